#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The one selected inline image of all note editors: its selection key (the editor document's
// identity, ":" and the embed id, or the source without one). Every editor redraws its images
// when it changes.
class NotesEditorSelectedImage : public QObject {
  Q_OBJECT
 public:
  const std::optional<QString>& value() const { return value_; }
  void set(std::optional<QString> key);

 Q_SIGNALS:
  void changed();

 private:
  std::optional<QString> value_;
};

NotesEditorSelectedImage& notesEditorSelectedImageEmbedId();

// The selection key of an image in the document with that identity.
QString notesEditorImageSelectionKey(quintptr controllerIdentity, const std::optional<QString>& embedId,
                                     const QString& source);
