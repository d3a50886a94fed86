/*
 * Keeps one selected-image key for the whole process and builds such keys; set() signals on a real
 * change alone, so a handler that sets the same key again ends there.
 */
#include "features/notes/presentation/editor/note_image_selection.h"

void NotesEditorSelectedImage::set(std::optional<QString> key) {
  if (key == value_) {
    return;
  }
  value_ = std::move(key);
  Q_EMIT changed();
}

NotesEditorSelectedImage& notesEditorSelectedImageEmbedId() {
  static NotesEditorSelectedImage* value = new NotesEditorSelectedImage;
  return *value;
}

QString notesEditorImageSelectionKey(quintptr controllerIdentity, const std::optional<QString>& embedId,
                                     const QString& source) {
  return QString::number(controllerIdentity) + u':' + embedId.value_or(source);
}
