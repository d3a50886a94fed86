#pragma once

#include <QString>
#include <QStringList>

#include "base/json_value.h"
#include "model/notes/note_entry_kind.h"

// The id of the notes folder itself, used as folderId of top-level files.
inline const QString kNotesRootId = QStringLiteral("__notes_root__");

// One file of the notes tree. id and relativePath are the file's data-root-relative path.
struct NoteEntry {
  QString id;
  QString folderId;
  QString title;  // file name without extension
  QString relativePath;
  QString fileName;
  QString extension;  // with its dot, in its own case; empty when none
  NoteEntryKind kind = NoteEntryKind::nativeNote;
  QString content;    // empty for a binary file
  QString createdAt;  // "yyyy-MM-dd HH:mm"
  QString updatedAt;
  bool starred = false;
  QStringList tags;
  QString trashedAt;  // empty outside the trash
  // Too large to load with the tree: content stays empty and is read when the note is shown
  // (NotesModuleStorage::readContent); its text is not searched.
  bool contentDeferred = false;

  // Replaces the content and the update label, keeps everything else.
  NoteEntry copyWith(const QString& newContent, const QString& newUpdatedAt) const;

  Json toJson() const;
  // Throws JsonTypeError when "id", "folderId", "title", "content" or "updatedAt" is not a
  // text, "starred" not a boolean or "tags" not a list; other fields get defaults.
  static NoteEntry fromJson(const Json& json);

  bool operator==(const NoteEntry&) const = default;
};

struct NoteDocument;

// The document of a notes-tree entry: a native note's content as a ".note" text; the content
// of a text or binary file always in the plain-text reading.
NoteDocument noteDocumentFor(const NoteEntry& entry);
