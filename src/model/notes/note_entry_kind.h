#pragma once

#include <QString>

// What a file of the notes tree is: a ".note" document, a plain-text file edited as text,
// or any other file, shown read-only and never written.
enum class NoteEntryKind { nativeNote, textFile, binaryFile };

QString toStorageName(NoteEntryKind kind);
// "textFile" and "binaryFile" map to their kinds; any other text is a native note.
NoteEntryKind noteEntryKindFromStorageName(const QString& name);
