/*
 * Maps a file kind to its stored name and back. The names in both functions must change together,
 * or saved entries would read back as native notes.
 */
#include "model/notes/note_entry_kind.h"

QString toStorageName(NoteEntryKind kind) {
  switch (kind) {
    case NoteEntryKind::textFile:
      return QStringLiteral("textFile");
    case NoteEntryKind::binaryFile:
      return QStringLiteral("binaryFile");
    case NoteEntryKind::nativeNote:
      break;
  }
  return QStringLiteral("nativeNote");
}

NoteEntryKind noteEntryKindFromStorageName(const QString& name) {
  if (name == QLatin1String("textFile")) {
    return NoteEntryKind::textFile;
  }
  if (name == QLatin1String("binaryFile")) {
    return NoteEntryKind::binaryFile;
  }
  return NoteEntryKind::nativeNote;
}
