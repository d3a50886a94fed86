#include "features/notes/domain/notes_search.h"

#include <QSet>
#include <QThread>
#include <algorithm>
#include <array>
#include <future>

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

std::optional<NotesSnippetSpan> snippetSpanOf(const QString& collapsed, const QString& collapsedLower,
                                               const QString& query) {
  if (collapsed.isEmpty()) {
    return std::nullopt;
  }
  const qsizetype position = query.isEmpty() ? -1 : collapsedLower.indexOf(query);
  if (position < 0) {
    return collapsed.size() <= kWhole ? NotesSnippetSpan{QStringView(collapsed), false, false}
                                      : NotesSnippetSpan{QStringView(collapsed).left(kWhole), false, true};
  }
  const qsizetype start = std::max<qsizetype>(0, position - kBefore);
  const qsizetype end = std::min<qsizetype>(collapsed.size(), position + query.size() + kAfter);
  const QStringView piece = QStringView(collapsed).mid(start, end - start).trimmed();
  if (piece.isEmpty()) {
    return std::nullopt;
  }
  return NotesSnippetSpan{piece, start > 0, end < collapsed.size()};
}

std::optional<QString> snippetOf(const QString& collapsed, const QString& collapsedLower, const QString& query) {
  const std::optional<NotesSnippetSpan> span = snippetSpanOf(collapsed, collapsedLower, query);
  if (!span) {
    return std::nullopt;
  }
  // One allocation per snippet: a search over every note builds thousands of them.
  QString snippet;
  snippet.reserve(span->piece.size() + 2 * kEllipsis.size());
  if (span->leadingEllipsis) {
    snippet += kEllipsis;
  }
  snippet += span->piece;
  if (span->trailingEllipsis) {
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

namespace {

// Whether the tie order of the old list holds for the new one: the same files at the same
// places with the same names and dates (a changed text or title leaves it alone).
bool sameTieOrder(const std::vector<NoteEntry>& before, const std::vector<NoteEntry>& after) {
  if (before.size() != after.size()) {
    return false;
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (!sameText(before[i].id, after[i].id) || !sameText(before[i].fileName, after[i].fileName) ||
        !sameText(before[i].createdAt, after[i].createdAt)) {
      return false;
    }
  }
  return true;
}

constexpr int kCancelStride = 64;
// Below this many notes per slice a helper thread costs more than it saves.
constexpr size_t kNotesPerSearchSlice = 2000;
constexpr size_t kMaxSearchSlices = 4;
using NoteLevelBuckets = std::array<std::vector<NotesSearchMatch>, 5>;

}  // namespace

std::shared_ptr<const NotesSearchIndex> NotesSearchIndex::build(const SharedList<NoteFolder>& folderList,
                                                                const SharedList<NoteEntry>& noteList,
                                                                NotesTreeSortMode mode, NotesSearchTextCache& texts,
                                                                const NotesSearchIndex* previous,
                                                                const NotesSearchCancel& cancelled) {
  auto index = std::make_shared<NotesSearchIndex>();
  index->folders_ = folderList ? folderList : makeSharedList<NoteFolder>();
  index->notes_ = noteList ? noteList : makeSharedList<NoteEntry>();
  index->mode_ = mode;
  const std::vector<NoteFolder>& folders = *index->folders_;
  const std::vector<NoteEntry>& notes = *index->notes_;
  FolderLabels labels(folders);

  // Folders by name ignoring case; equal names keep the list's order.
  index->rankedFolders_.reserve(folders.size());
  for (const NoteFolder& folder : folders) {
    const QString pathLabel = labels.label(folder.id);
    index->rankedFolders_.push_back({&folder, pathLabel, lowerPerChar(folder.name), lowerPerChar(pathLabel)});
  }
  std::stable_sort(index->rankedFolders_.begin(), index->rankedFolders_.end(),
                   [](const Folder& a, const Folder& b) { return QString::compare(a.lowerName, b.lowerName) < 0; });

  // Each folder's label once.
  QHash<QString, int> labelOf;
  std::vector<Note> byList;
  byList.reserve(notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    if (i % kCancelStride == 0 && cancelled()) {
      return nullptr;
    }
    const NoteEntry& note = notes[i];
    auto found = labelOf.constFind(note.folderId);
    if (found == labelOf.constEnd()) {
      const QString label = labels.label(note.folderId);
      index->labels_.push_back({label, lowerPerChar(label)});
      found = labelOf.insert(note.folderId, int(index->labels_.size()) - 1);
    }
    byList.push_back({&note, *found, texts.textFor(note)});
  }
  texts.retainOnly(notes);

  // Files by file name ignoring case, then the tree's order; reused while it still holds.
  if (previous && previous->mode_ == mode && previous->notes_ && sameTieOrder(*previous->notes_, notes)) {
    index->order_ = previous->order_;
  } else {
    index->order_.resize(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
      index->order_[i] = int(i);
    }
    std::stable_sort(index->order_.begin(), index->order_.end(), [&](int a, int b) {
      const int byName = QString::compare(byList[size_t(a)].text.lowerFileName, byList[size_t(b)].text.lowerFileName);
      if (byName != 0) {
        return byName < 0;
      }
      return noteEntryBefore(notes[size_t(a)], notes[size_t(b)], mode);
    });
  }
  index->rankedNotes_.reserve(notes.size());
  for (int i : index->order_) {
    index->rankedNotes_.push_back(std::move(byList[size_t(i)]));
  }
  return index;
}

std::optional<NotesSearchMatches> searchNotesIndex(const std::shared_ptr<const NotesSearchIndex>& index,
                                                   const QString& query, const NotesSearchCancel& cancelled) {
  NotesSearchMatches matches;
  matches.index = index;
  matches.query = query;
  if (query.isEmpty() || !index) {
    return matches;
  }
  // Walking each list in its tie order and dropping every hit into its level's bucket sorts
  // the hits without comparing them.
  std::array<std::vector<NotesSearchMatch>, 4> folderLevels;
  const std::vector<NotesSearchIndex::Folder>& folders = index->folders();
  for (size_t i = 0; i < folders.size(); ++i) {
    const NotesSearchIndex::Folder& folder = folders[i];
    const bool inName = folder.lowerName.contains(query);
    if (!inName && !folder.lowerPath.contains(query)) {
      continue;
    }
    const int level = inName                               ? (folder.lowerName.startsWith(query) ? 0 : 1)
                      : folder.lowerPath.startsWith(query) ? 2
                                                           : 3;
    folderLevels[size_t(level)].push_back({int(i), level});
  }
  // Which folder labels hold the query, once per label.
  const std::vector<NotesSearchIndex::Label>& labels = index->labels();
  std::vector<char> labelHit(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    labelHit[i] = labels[i].lower.contains(query);
  }
  // The notes are matched in a few slices at once, each bucketing its own hits by level; the
  // slices' buckets joined in slice order are the buckets of one walk.
  const std::vector<NotesSearchIndex::Note>& notes = index->notes();
  const size_t sliceCountUsed = std::clamp<size_t>(
      notes.size() / kNotesPerSearchSlice, 1, std::min(kMaxSearchSlices, size_t(std::max(1, QThread::idealThreadCount()))));
  std::vector<NoteLevelBuckets> slices(sliceCountUsed);
  std::atomic<bool> stopped{false};
  const auto matchSlice = [&](size_t slice) {
    const size_t from = notes.size() * slice / sliceCountUsed;
    const size_t to = notes.size() * (slice + 1) / sliceCountUsed;
    NoteLevelBuckets& levels = slices[slice];
    for (size_t i = from; i < to; ++i) {
      if ((i - from) % (kCancelStride * 16) == 0 && (cancelled() || stopped.load(std::memory_order_relaxed))) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const NotesSearchIndex::Note& note = notes[i];
      // One look for both name levels: at the start is level 0, further in level 1.
      const qsizetype inName = note.text.lowerFileName.indexOf(query);
      int level;
      if (inName == 0) {
        level = 0;
      } else if (inName > 0) {
        level = 1;
      } else if (note.text.lowerTitle.contains(query)) {
        level = 2;
      } else if (labelHit[size_t(note.label)]) {
        level = 3;
      } else if (note.text.lower.contains(query)) {
        level = 4;
      } else {
        continue;
      }
      levels[size_t(level)].push_back({int(i), level});
    }
  };
  std::vector<std::future<void>> helpers;
  for (size_t slice = 1; slice < sliceCountUsed; ++slice) {
    helpers.push_back(std::async(std::launch::async, matchSlice, slice));
  }
  matchSlice(0);
  for (std::future<void>& helper : helpers) {
    helper.get();
  }
  if (stopped.load() || cancelled()) {
    return std::nullopt;
  }
  for (const auto& level : folderLevels) {
    matches.folders.insert(matches.folders.end(), level.begin(), level.end());
  }
  size_t total = 0;
  for (const NoteLevelBuckets& levels : slices) {
    for (const auto& level : levels) {
      total += level.size();
    }
  }
  matches.notes.reserve(total);
  for (size_t level = 0; level < 5; ++level) {
    for (const NoteLevelBuckets& levels : slices) {
      matches.notes.insert(matches.notes.end(), levels[level].begin(), levels[level].end());
    }
  }
  return matches;
}

NotesSearchResult NotesSearchMatches::at(int position) const {
  if (position < folderCount()) {
    const NotesSearchMatch& match = folders[size_t(position)];
    const NotesSearchIndex::Folder& folder = index->folders()[size_t(match.item)];
    return {NotesSearchResultKind::folder,
            folder.folder->id,
            folder.folder->name,
            folder.pathLabel,
            match.level,
            std::nullopt};
  }
  const NotesSearchMatch& match = notes[size_t(position - folderCount())];
  const NotesSearchIndex::Note& note = index->notes()[size_t(match.item)];
  return {NotesSearchResultKind::note,
          note.note->id,
          note.note->fileName,
          index->labels()[size_t(note.label)].text,
          match.level,
          snippetOf(note.text.collapsed, note.text.collapsedLower, query)};
}

std::optional<NotesSnippetSpan> NotesSearchMatches::snippetSpanAt(int position) const {
  if (position < folderCount()) {
    return std::nullopt;
  }
  const NotesSearchIndex::Note& note = index->notes()[size_t(notes[size_t(position - folderCount())].item)];
  return snippetSpanOf(note.text.collapsed, note.text.collapsedLower, query);
}

const QString& NotesSearchMatches::idAt(int position) const {
  if (position < folderCount()) {
    return index->folders()[size_t(folders[size_t(position)].item)].folder->id;
  }
  return index->notes()[size_t(notes[size_t(position - folderCount())].item)].note->id;
}

const QString& NotesSearchMatches::nameAt(int position) const {
  if (position < folderCount()) {
    return index->folders()[size_t(folders[size_t(position)].item)].folder->name;
  }
  return index->notes()[size_t(notes[size_t(position - folderCount())].item)].note->fileName;
}

NotesSearchResults materialisedResults(const NotesSearchMatches& matches) {
  NotesSearchResults results;
  results.folders.reserve(matches.folders.size());
  results.notes.reserve(matches.notes.size());
  for (int i = 0; i < matches.size(); ++i) {
    (i < matches.folderCount() ? results.folders : results.notes).push_back(matches.at(i));
  }
  return results;
}

std::vector<NotesSearchResult> folderSearchResults(const WorkspaceState& state, const QString& query) {
  if (query.isEmpty()) {
    return {};
  }
  NotesSearchTextCache texts;
  const auto index = NotesSearchIndex::build(state.folders, nullptr, NotesTreeSortMode::nameAsc, texts);
  return materialisedResults(*searchNotesIndex(index, query)).folders;
}

std::vector<NotesSearchResult> noteSearchResults(const WorkspaceState& state, const QString& query,
                                                 NotesTreeSortMode mode, NotesSearchTextCache* cache) {
  if (query.isEmpty()) {
    return {};
  }
  NotesSearchTextCache local;
  const auto index = NotesSearchIndex::build(state.folders, state.notes, mode, cache ? *cache : local);
  NotesSearchMatches matches = *searchNotesIndex(index, query);
  matches.folders.clear();
  return materialisedResults(matches).notes;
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
  if (query.isEmpty()) {
    return {};
  }
  NotesSearchTextCache local;
  const auto index = NotesSearchIndex::build(state.folders, state.notes, mode, cache ? *cache : local);
  return materialisedResults(*searchNotesIndex(index, query));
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
