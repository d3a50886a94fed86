#include "features/notes/domain/notes_search.h"

#include <QSet>
#include <algorithm>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/domain/notes_page_rules.h"
#include "model/notes/note_document.h"
#include "model/notes/note_plain_text.h"

namespace {

const QString kEllipsis = QStringLiteral("...");
constexpr int kBefore = 24;
constexpr int kAfter = 48;
constexpr int kWhole = 96;

bool sameText(const QString& a, const QString& b) {
  // Lists of a new state share their strings with the old one: the pointer check is the
  // common case, the comparison the fallback.
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// CR LF as LF, every run of white space as one blank, trimmed.
QString collapseWhiteSpace(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool pendingBlank = false;
  for (const QChar c : text) {
    if (c.isSpace()) {
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) {
      out += u' ';
      pendingBlank = false;
    }
    out += c;
  }
  return out;
}

NoteSearchText deriveSearchText(const NoteEntry& note) {
  NoteSearchText text;
  const QString searchable = noteSearchableText(note);
  text.lower = lowerPerChar(searchable);
  text.collapsed = collapseWhiteSpace(searchable);
  text.collapsedLower = lowerPerChar(text.collapsed);
  return text;
}

std::optional<QString> snippetOf(const QString& collapsed, const QString& collapsedLower, const QString& query) {
  if (collapsed.isEmpty()) {
    return std::nullopt;
  }
  const qsizetype position = query.isEmpty() ? -1 : collapsedLower.indexOf(query);
  if (position < 0) {
    return collapsed.size() <= kWhole ? collapsed : collapsed.left(kWhole) + kEllipsis;
  }
  const qsizetype start = std::max<qsizetype>(0, position - kBefore);
  const qsizetype end = std::min<qsizetype>(collapsed.size(), position + query.size() + kAfter);
  // One allocation per snippet: a search over every note builds thousands of them.
  const QStringView piece = QStringView(collapsed).mid(start, end - start).trimmed();
  if (piece.isEmpty()) {
    return std::nullopt;
  }
  QString snippet;
  snippet.reserve(piece.size() + 2 * kEllipsis.size());
  if (start > 0) {
    snippet += kEllipsis;
  }
  snippet += piece;
  if (end < collapsed.size()) {
    snippet += kEllipsis;
  }
  return snippet;
}

// Path labels of every folder, each walked once.
class FolderLabels {
 public:
  explicit FolderLabels(const std::vector<NoteFolder>& folders) {
    for (const NoteFolder& folder : folders) {
      byId_.insert(folder.id, &folder);
    }
  }
  QString label(const QString& folderId) {
    if (folderId == kNotesRootId) {
      return QStringLiteral("笔记根目录");
    }
    const auto cached = labels_.constFind(folderId);
    if (cached != labels_.constEnd()) {
      return *cached;
    }
    QStringList names;
    QSet<QString> seen;
    const NoteFolder* folder = byId_.value(folderId);
    while (folder && !seen.contains(folder->id)) {
      seen.insert(folder->id);
      names.prepend(folder->name);
      folder = folder->parentId ? byId_.value(*folder->parentId) : nullptr;
    }
    const QString joined = names.join(QStringLiteral(" / "));
    const QString label = joined.isEmpty() ? QStringLiteral("笔记根目录") : joined;
    labels_.insert(folderId, label);
    return label;
  }

 private:
  QHash<QString, const NoteFolder*> byId_;
  QHash<QString, QString> labels_;
};

}  // namespace

QString lowerPerChar(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    c = c.toLower();
  }
  return out;
}

QString normalizedNotesSearch(const QString& searchText) { return lowerPerChar(searchText.trimmed()); }

QString noteSearchableText(const NoteEntry& note) {
  switch (note.kind) {
    case NoteEntryKind::nativeNote:
      return noteDocumentPlainText(noteDocumentFor(note));
    case NoteEntryKind::textFile:
      return note.content;
    case NoteEntryKind::binaryFile:
      return QString();
  }
  return QString();
}

const NoteSearchText& NotesSearchTextCache::textFor(const NoteEntry& note) {
  Entry& entry = entries_[note.id];
  if (!entry.derived || entry.kind != note.kind || !sameText(entry.content, note.content)) {
    entry.content = note.content;
    entry.kind = note.kind;
    const QString lowerFileName = entry.text.lowerFileName;
    const QString lowerTitle = entry.text.lowerTitle;
    entry.text = deriveSearchText(note);
    entry.text.lowerFileName = lowerFileName;
    entry.text.lowerTitle = lowerTitle;
    entry.derived = true;
    ++derived_;
  }
  if (!sameText(entry.fileName, note.fileName) || entry.text.lowerFileName.size() != note.fileName.size()) {
    entry.fileName = note.fileName;
    entry.text.lowerFileName = lowerPerChar(note.fileName);
  }
  if (!sameText(entry.title, note.title) || entry.text.lowerTitle.size() != note.title.size()) {
    entry.title = note.title;
    entry.text.lowerTitle = lowerPerChar(note.title);
  }
  return entry.text;
}

void NotesSearchTextCache::retainOnly(const std::vector<NoteEntry>& notes) {
  if (entries_.size() <= qsizetype(notes.size())) {
    return;
  }
  QSet<QString> ids;
  ids.reserve(qsizetype(notes.size()));
  for (const NoteEntry& note : notes) {
    ids.insert(note.id);
  }
  entries_.removeIf([&](const QHash<QString, Entry>::iterator& it) { return !ids.contains(it.key()); });
}

std::vector<NotesSearchResult> folderSearchResults(const WorkspaceState& state, const QString& query) {
  std::vector<NotesSearchResult> rows;
  if (query.isEmpty()) {
    return rows;
  }
  const std::vector<NoteFolder>& folders = listItems(state.folders);
  FolderLabels labels(folders);
  std::vector<QString> lowerNames;
  for (const NoteFolder& folder : folders) {
    const QString name = lowerPerChar(folder.name);
    const QString pathLabel = labels.label(folder.id);
    const QString path = lowerPerChar(pathLabel);
    if (!name.contains(query) && !path.contains(query)) {
      continue;
    }
    const int level = name.startsWith(query) ? 0 : name.contains(query) ? 1 : path.startsWith(query) ? 2 : 3;
    rows.push_back({NotesSearchResultKind::folder, folder.id, folder.name, pathLabel, level, std::nullopt});
    lowerNames.push_back(name);
  }
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (rows[a].level != rows[b].level) {
      return rows[a].level < rows[b].level;
    }
    return QString::compare(lowerNames[a], lowerNames[b]) < 0;
  });
  std::vector<NotesSearchResult> sorted;
  sorted.reserve(rows.size());
  for (size_t i : order) {
    sorted.push_back(std::move(rows[i]));
  }
  return sorted;
}

std::vector<NotesSearchResult> noteSearchResults(const WorkspaceState& state, const QString& query,
                                                 NotesTreeSortMode mode, NotesSearchTextCache* cache) {
  std::vector<NotesSearchResult> rows;
  if (query.isEmpty()) {
    return rows;
  }
  NotesSearchTextCache local;
  NotesSearchTextCache& texts = cache ? *cache : local;
  const std::vector<NoteEntry>& notes = listItems(state.notes);
  FolderLabels labels(listItems(state.folders));
  // Each folder's label and its lower-cased form, looked up once per folder.
  QHash<QString, std::pair<QString, QString>> folderLabels;
  // The lower-cased name is held by value: the cache grows (and may be pruned) while
  // matches are collected, so nothing here may point into it.
  struct Match {
    const NoteEntry* note;
    QString lowerName;
    NotesSearchResult row;
  };
  std::vector<Match> matches;
  matches.reserve(notes.size());
  for (const NoteEntry& note : notes) {
    const NoteSearchText& text = texts.textFor(note);
    const QString& name = text.lowerFileName;
    const QString& title = text.lowerTitle;
    auto labelIt = folderLabels.constFind(note.folderId);
    if (labelIt == folderLabels.constEnd()) {
      const QString label = labels.label(note.folderId);
      labelIt = folderLabels.insert(note.folderId, {label, lowerPerChar(label)});
    }
    const QString& path = labelIt->second;
    int level = -1;
    if (name.startsWith(query)) {
      level = 0;
    } else if (name.contains(query)) {
      level = 1;
    } else if (title.contains(query)) {
      level = 2;
    } else if (path.contains(query)) {
      level = 3;
    } else if (text.lower.contains(query)) {
      level = 4;
    }
    if (level < 0) {
      continue;
    }
    matches.push_back({&note,
                       name,
                       {NotesSearchResultKind::note, note.id, note.fileName, labelIt->first, level,
                        snippetOf(text.collapsed, text.collapsedLower, query)}});
  }
  if (cache) {
    cache->retainOnly(notes);
  }
  std::sort(matches.begin(), matches.end(), [mode](const Match& a, const Match& b) {
    if (a.row.level != b.row.level) {
      return a.row.level < b.row.level;
    }
    const int byName = QString::compare(a.lowerName, b.lowerName);
    if (byName != 0) {
      return byName < 0;
    }
    return noteEntryBefore(*a.note, *b.note, mode);
  });
  rows.reserve(matches.size());
  for (Match& match : matches) {
    rows.push_back(std::move(match.row));
  }
  return rows;
}

std::vector<NotesSearchResult> NotesSearchResults::combined() const {
  std::vector<NotesSearchResult> all = folders;
  all.insert(all.end(), notes.begin(), notes.end());
  return all;
}

const NotesSearchResult& NotesSearchResults::at(int index) const {
  return index < int(folders.size()) ? folders[size_t(index)] : notes[size_t(index) - folders.size()];
}

NotesSearchResults notesSearchResults(const WorkspaceState& state, const QString& searchText, NotesTreeSortMode mode,
                                      NotesSearchTextCache* cache) {
  const QString query = normalizedNotesSearch(searchText);
  return {folderSearchResults(state, query), noteSearchResults(state, query, mode, cache)};
}

std::optional<QString> searchSnippet(const QString& text, const QString& query) {
  const QString collapsed = collapseWhiteSpace(text);
  return snippetOf(collapsed, lowerPerChar(collapsed), query);
}

QString notesSearchResultKeyId(const NotesSearchResult& result) {
  return (result.kind == NotesSearchResultKind::folder ? QStringLiteral("folder:") : QStringLiteral("note:")) +
         result.id;
}

int movedSearchIndex(int index, int step, int count) {
  if (count <= 0) {
    return index;
  }
  return step > 0 ? std::min(index + 1, count - 1) : std::max(index - 1, 0);
}

std::optional<int> searchIndexToOpen(int index, int count) {
  if (count <= 0) {
    return std::nullopt;
  }
  return std::clamp(index, 0, count - 1);
}

std::vector<MarkRun> markRuns(const QString& text, const QString& lowerQuery) {
  std::vector<MarkRun> runs;
  if (lowerQuery.isEmpty()) {
    if (!text.isEmpty()) {
      runs.push_back({0, int(text.size()), false});
    }
    return runs;
  }
  const QString lower = lowerPerChar(text);
  const QString query = lowerPerChar(lowerQuery);
  qsizetype counter = 0;
  while (counter < lower.size()) {
    const qsizetype found = lower.indexOf(query, counter);
    if (found < 0) {
      runs.push_back({int(counter), int(lower.size() - counter), false});
      break;
    }
    if (counter < found) {
      runs.push_back({int(counter), int(found - counter), false});
    }
    runs.push_back({int(found), int(query.size()), true});
    counter = found + query.size();
  }
  return runs;
}
