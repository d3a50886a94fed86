/*
 * Answers questions about notes from the workspace state without changing it: which note is open,
 * where a folder sits, how long a text is and which embed an imported file gets. The path
 * functions walk parent links upwards and fall back to a fixed label when no name comes out.
 * noteBreadcrumb recognises the notes root by the very text that folderPathLabel returns for it,
 * so those two literals must stay equal.
 */
#include "features/notes/domain/notes_page_rules.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "app/state/workspace_state.h"
#include "model/notes/note_embeds.h"

namespace {

// Names from the top down; empty when the id names no folder.
QString joinedFolderNames(const std::vector<NoteFolder>& folders, const QString& id) {
  QStringList names;
  QSet<QString> seen;
  const NoteFolder* folder = findNoteFolder(folders, id);
  // The seen set ends the walk when parent links form a loop: with A under B and B under A,
  // starting at A gives "B / A" and stops. A parent id that names no folder should end it as well,
  // leaving the names found so far.
  while (folder && !seen.contains(folder->id)) {
    seen.insert(folder->id);
    names.prepend(folder->name);
    folder = folder->parentId ? findNoteFolder(folders, *folder->parentId) : nullptr;
  }
  return names.join(QStringLiteral(" / "));
}

std::optional<NoteEntry> noteWithId(const std::vector<NoteEntry>& notes, const QString& id) {
  for (const NoteEntry& note : notes) {
    if (note.id == id) {
      return note;
    }
  }
  return std::nullopt;
}

Json fileLikeEmbed(const QString& type, const char* kind, const QString& path) {
  Json payload = Json::object();
  payload["kind"] = kind;
  payload["path"] = toJson(path);
  payload["name"] = toJson(lastPathSegment(path));
  payload["extension"] = toJson(extensionOfPath(path));
  return customEmbedInsertMap(type, payload);
}

}  // namespace

std::optional<NoteEntry> currentNote(const WorkspaceState& state) {
  if (state.activeNoteId.trimmed().isEmpty()) {
    return std::nullopt;
  }
  return noteWithId(listItems(state.notes), state.activeNoteId);
}

std::optional<NoteEntry> currentTrashNote(const WorkspaceState& state, const QString& trashNoteId) {
  if (trashNoteId.isEmpty()) {
    return std::nullopt;
  }
  return noteWithId(listItems(state.trashNotes), trashNoteId);
}

QString activeFolderOrRoot(const WorkspaceState& state) {
  const QString id = state.activeFolderId.trimmed();
  // Trimming only decides whether the id is blank; a non-blank id is returned as stored, spaces
  // included.
  return id.isEmpty() ? kNotesRootId : state.activeFolderId;
}

QString folderPathLabel(const WorkspaceState& state, const QString& folderId) {
  const QString names = folderId == kNotesRootId ? QString() : joinedFolderNames(listItems(state.folders), folderId);
  return names.isEmpty() ? QStringLiteral("笔记根目录") : names;
}

QString trashFolderPathLabel(const WorkspaceState& state, const QString& folderId) {
  const QString names =
      folderId == kNotesRootId ? QString() : joinedFolderNames(listItems(state.trashFolders), folderId);
  return names.isEmpty() ? QStringLiteral("垃圾桶") : QStringLiteral("垃圾桶 / ") + names;
}

QString noteBreadcrumb(const QString& folderLabel, const QString& title) {
  const QString shownTitle = title.trimmed().isEmpty() ? QStringLiteral("未命名笔记") : title.trimmed();
  const QString label = folderLabel.trimmed();
  if (label.isEmpty() || label == QStringLiteral("笔记根目录")) {
    return QStringLiteral("全部笔记 / ") + shownTitle;
  }
  return QStringLiteral("全部笔记 / ") + label + QStringLiteral(" / ") + shownTitle;
}

int noteWordCount(const QString& text) {
  // Text outside both classes only separates words: "第3章 abc" counts 4 (第, 3, 章, abc), "don't"
  // counts 2, and an accented letter splits the word around it.
  static const QRegularExpression word(QStringLiteral("[\\x{4E00}-\\x{9FFF}]|[A-Za-z0-9_]+"));
  int count = 0;
  for (auto it = word.globalMatch(text); it.hasNext(); it.next()) {
    ++count;
  }
  return count;
}

int noteLineCount(const QString& text) { return text.isEmpty() ? 0 : int(text.count(u'\n')) + 1; }

bool isImageFileExtension(const QString& extension) {
  // The entries carry the leading dot, so an extension given without it does not match; case is
  // ignored.
  static const QSet<QString> set{".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"};
  return set.contains(extension.toLower());
}

bool isVideoFileExtension(const QString& extension) {
  static const QSet<QString> set{".mp4", ".mov", ".avi", ".mkv", ".webm", ".wmv"};
  return set.contains(extension.toLower());
}

bool isAudioFileExtension(const QString& extension) {
  static const QSet<QString> set{".mp3", ".wav", ".m4a", ".aac", ".ogg", ".flac"};
  return set.contains(extension.toLower());
}

Json inlineEmbedObjectForImportedPath(const QString& path) {
  const QString extension = extensionOfPath(path);
  if (isImageFileExtension(extension)) {
    return notesEditorImageAttachmentInsertMap(path);
  }
  if (isVideoFileExtension(extension)) {
    Json insert = Json::object();
    insert["video"] = toJson(path);
    return insert;
  }
  if (isAudioFileExtension(extension)) {
    return fileLikeEmbed(QStringLiteral("audio_file"), "audio", path);
  }
  return fileLikeEmbed(QStringLiteral("file_attachment"), "file", path);
}

std::optional<QString> notesOverlongParagraphText(const QString& plainText, int bound, int lineChars) {
  qsizetype start = 0;
  bool overlong = false;
  // This first pass only measures and stops at the first paragraph longer than bound, so ordinary
  // notes are not copied. A paragraph of exactly bound characters still passes. After the last
  // paragraph start becomes size + 1, which ends the loop.
  while (start <= plainText.size() && !overlong) {
    qsizetype end = plainText.indexOf(u'\n', start);
    if (end < 0) end = plainText.size();
    overlong = end - start > bound;
    start = end + 1;
  }
  if (!overlong) {
    return std::nullopt;
  }
  QString shown;
  // Room for one added break per lineChars characters; the max keeps a zero lineChars from
  // dividing by zero.
  shown.reserve(plainText.size() + plainText.size() / std::max(1, lineChars) + 1);
  qsizetype run = 0;
  for (qsizetype i = 0; i < plainText.size(); ++i) {
    const QChar c = plainText.at(i);
    if (c == u'\n') {
      run = 0;
    } else if (run >= lineChars && !(c.isLowSurrogate() && i > 0 && plainText.at(i - 1).isHighSurrogate())) {
      // The break goes in only when another character follows a full line: with lineChars 3,
      // "abcdefg" becomes "abc\ndef\ng", while "abc" gets none. If the limit falls inside a
      // surrogate pair, the break waits for the low half, so that line holds one unit more.
      shown.append(u'\n');
      run = 0;
    }
    shown.append(c);
    if (c != u'\n') ++run;
  }
  return shown;
}
