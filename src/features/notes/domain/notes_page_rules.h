#pragma once

#include <QString>
#include <optional>

#include "base/json_value.h"
#include "model/notes/note_entry.h"

struct WorkspaceState;

// What the notes page shows and counts, as plain functions of the state.

// The note whose id is the state's active note id (as stored); none when the trimmed id is
// empty or no note has it.
std::optional<NoteEntry> currentNote(const WorkspaceState& state);
// The trash note with that id; none for an empty id or no match.
std::optional<NoteEntry> currentTrashNote(const WorkspaceState& state, const QString& trashNoteId);

// The state's active folder, or the notes root when it is blank.
QString activeFolderOrRoot(const WorkspaceState& state);

// The names of a folder and its ancestors from the top down, joined by " / "; "笔记根目录"
// for the notes root or an unknown id.
QString folderPathLabel(const WorkspaceState& state, const QString& folderId);
// The same among the trash folders, after "垃圾桶 / "; "垃圾桶" for the top of the trash or
// an unknown id.
QString trashFolderPathLabel(const WorkspaceState& state, const QString& folderId);

// "全部笔记 / " + label + " / " + title, or "全部笔记 / " + title for a blank label or the
// notes root; a blank title is "未命名笔记".
QString noteBreadcrumb(const QString& folderLabel, const QString& title);

// Past this many characters in one paragraph the rich editor would stall the window for
// seconds: such a note is shown as read-only plain text.
inline constexpr int kNotesEditorParagraphBound = 100000;
// The note's plain text for that view, every paragraph cut into lines of at most lineChars
// characters so each lays out on its own; none when no paragraph passes bound.
std::optional<QString> notesOverlongParagraphText(const QString& plainText, int bound = kNotesEditorParagraphBound,
                                                  int lineChars = 1000);

// Each CJK unified ideograph is a word, and so is each run of ASCII letters, digits and "_".
int noteWordCount(const QString& text);
// 0 for empty text, else the number of line breaks plus one.
int noteLineCount(const QString& text);

bool isImageFileExtension(const QString& extension);
bool isVideoFileExtension(const QString& extension);
bool isAudioFileExtension(const QString& extension);

// The embed that shows a file imported into a note, chosen by the path's extension: an image
// attachment (new embed id, no width), a video, or an "audio_file" / "file_attachment"
// custom embed of {"kind", "path", "name", "extension"}.
Json inlineEmbedObjectForImportedPath(const QString& path);
