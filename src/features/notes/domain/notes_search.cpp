/*
 * Searches folders and notes in two stages: NotesSearchIndex::build prepares lowered texts and a
 * fixed tie order, then searchNotesIndex runs a query over them and returns positions with match
 * levels. Names, labels and snippets are looked up from those positions when a row is asked for.
 * NotesSearchTextCache carries derived texts from one build to the next, and a NotesSearchTrail
 * carries what one query learned to a longer one. Queries must be lowered like the texts, which
 * normalizedNotesSearch does. Both stages can be cancelled, build answering null and the search an
 * empty optional.
 */
#include "features/notes/domain/notes_search.h"

#include <QSet>
#include <algorithm>
#include <array>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/domain/notes_page_rules.h"
#include "model/notes/note_document.h"
#include "model/notes/note_plain_text.h"

namespace {

const QString kEllipsis = QStringLiteral("...");
// The snippet window in UTF-16 units: up to 24 before the hit and 48 after it, or the first 96 of
// the text when there is no hit.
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
      // A blank is only noted here and written before the next visible character, so leading and
      // trailing white space leave nothing behind: "  a \r\n b " gives "a b".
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

// Fills only the parts that depend on the note's content; the lowered file name and title stay
// empty here and are the caller's to set.
NoteSearchText deriveSearchText(const NoteEntry& note) {
  NoteSearchText text;
  const QString searchable = noteSearchableText(note);
  text.lower = lowerPerChar(searchable);
  text.collapsed = collapseWhiteSpace(searchable);
  text.collapsedLower = lowerPerChar(text.collapsed);
  return text;
}

// The first hit of the query at or after from, -1 when none: what indexOf answers, without the
// skip table it would set up per text for a longer query. The first letter is sought with the
// vectorised character scan, the rest compared in place.
qsizetype notesQueryHitFrom(QStringView text, QStringView query, qsizetype from) {
  // An empty query hits wherever the search starts. from must not be negative, because indexOf
  // would count it from the end.
  if (query.isEmpty()) {
    return from <= text.size() ? from : -1;
  }
  // The last place where the whole query still fits. It is negative when the query is longer than
  // the text, and then the loop does not run.
  const qsizetype last = text.size() - query.size();
  const QChar first = query.front();
  const QStringView rest = query.mid(1);
  while (from <= last) {
    const qsizetype at = text.indexOf(first, from);
    if (at < 0 || at > last) {
      return -1;
    }
    if (text.mid(at + 1, rest.size()) == rest) {
      return at;
    }
    from = at + 1;
  }
  return -1;
}

// The piece is a view into collapsed, so that string must outlive the span. Positions found in
// collapsedLower cut collapsed, which works only while both have the same length.
std::optional<NotesSnippetSpan> snippetSpanOf(const QString& collapsed, const QString& collapsedLower,
                                               const QString& query) {
  if (collapsed.isEmpty()) {
    return std::nullopt;
  }
  // An empty query and a query found only in a name or label both end up at -1 and show the head
  // of the text instead.
  const qsizetype position = query.isEmpty() ? -1 : notesQueryHitFrom(collapsedLower, query, 0);
  if (position < 0) {
    return collapsed.size() <= kWhole ? NotesSnippetSpan{QStringView(collapsed), false, false}
                                      : NotesSnippetSpan{QStringView(collapsed).left(kWhole), false, true};
  }
  // With a hit at 100, a query of 5 and a text of 300, the window runs from 76 to 153 and gets
  // both ellipses. The ellipses follow the window's edges, not the blanks trimmed off the piece.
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
  // Only pointers are kept, so the folder vector must outlive this object and must not be resized
  // meanwhile. Of several folders with one id, the last is used.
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
    // An unknown id gives a null pointer, so no names are collected and the root label is cached
    // for it. The seen set stops a loop of parent links.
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

// Lowers each UTF-16 unit by itself so the length never changes; QString::toLower may turn one
// character into two. Snippets, mark runs and the cache's size tests all rely on offsets and
// lengths being equal in both forms.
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
      // Binary files have no text to search, so they are found only by file name, title or folder
      // label.
      return QString();
  }
  return QString();
}

// Entries are keyed by note id, and the text, file name and title are refreshed separately, so a
// rename does not derive the whole text again. The returned reference lasts only until entries_
// next gains or loses an entry.
const NoteSearchText& NotesSearchTextCache::textFor(const NoteEntry& note) {
  Entry& entry = entries_[note.id];
  // The derived flag covers a new entry, whose empty content would otherwise look up to date for a
  // note with empty text.
  if (!entry.derived || entry.kind != note.kind || !sameText(entry.content, note.content)) {
    entry.content = note.content;
    entry.kind = note.kind;
    // deriveSearchText answers a fresh struct with empty names, so the names already lowered are
    // put aside and restored.
    const QString lowerFileName = entry.text.lowerFileName;
    const QString lowerTitle = entry.text.lowerTitle;
    entry.text = deriveSearchText(note);
    entry.text.lowerFileName = lowerFileName;
    entry.text.lowerTitle = lowerTitle;
    entry.derived = true;
    ++derived_;
  }
  // The size test catches a lowered name that was not yet filled in; it works because lowering
  // keeps the length.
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
  // build calls this after textFor has run for the whole list, so each listed id has an entry.
  // With unique ids, no more entries than notes then means none is stale, and the id set need not
  // be built.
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
  // The stored order consists of list positions, so the same files in a different sequence do not
  // qualify. The sort mode is compared by the caller.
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

// Notes handled between two cancel checks while building; the search, whose steps are cheaper,
// checks every 64 * 16 = 1024 notes.
constexpr int kCancelStride = 64;
constexpr size_t kTextsAhead = 8;
using NoteLevelBuckets = std::array<std::vector<NotesSearchMatch>, 5>;

}  // namespace

std::shared_ptr<const NotesSearchIndex> NotesSearchIndex::build(const SharedList<NoteFolder>& folderList,
                                                                const SharedList<NoteEntry>& noteList,
                                                                NotesTreeSortMode mode, NotesSearchTextCache& texts,
                                                                const NotesSearchIndex* previous,
                                                                const NotesSearchCancel& cancelled) {
  auto index = std::make_shared<NotesSearchIndex>();
  // The index holds the shared lists themselves because its ranked folders and notes point into
  // them. A null list is replaced by an empty one.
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
    // The check also runs at note 0, so a build cancelled early derives no text. Texts derived
    // before a later cancel stay in the cache for the next build.
    if (i % kCancelStride == 0 && cancelled()) {
      return nullptr;
    }
    const NoteEntry& note = notes[i];
    // Notes of one folder share one entry in labels_ and hold its position, so a search tests that
    // label once and not per note.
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
    // Positions are sorted rather than notes, so the order can be handed to a later index. Notes
    // equal in name and tree order keep the list's sequence.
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
  qsizetype chars = 0;
  for (int i : index->order_) {
    const NoteSearchText& text = byList[size_t(i)].text;
    chars += text.lowerFileName.size() + text.lowerTitle.size();
    // Each position occurs once in order_, so no entry is moved twice. The sizes are read before
    // the move because text refers to the entry being moved.
    index->rankedNotes_.push_back(std::move(byList[size_t(i)]));
  }
  index->searchedChars_.reserve(chars);
  index->searched_.reserve(notes.size());
  QString& all = index->searchedChars_;
  const auto append = [&all](const QString& part) {
    const Span span{all.size(), part.size()};
    all += part;
    return span;
  };
  for (const Note& note : index->rankedNotes_) {
    const Span name = append(note.text.lowerFileName);
    index->searched_.push_back({name, append(note.text.lowerTitle)});
  }
  return index;
}

std::optional<NotesSearchMatches> searchNotesIndex(const std::shared_ptr<const NotesSearchIndex>& index,
                                                   const QString& query, const NotesSearchCancel& cancelled,
                                                   NotesSearchTrail* trail) {
  NotesSearchMatches matches;
  matches.index = index;
  matches.query = query;
  // A null index, as a cancelled build leaves, gives no matches rather than an empty optional, and
  // the trail is not touched.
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
    // Lower levels rank first. For the query "wo", "Work" is level 0, "Homework" 1, "Plans" with
    // the path "Work / Plans" 2, and "Plans" under "Old / Work" 3.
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
  // A query typed on from the last run's looks only where its hits can be; a finished run
  // leaves what it learned for the next one.
  const std::vector<NotesSearchIndex::Note>& notes = index->notes();
  const bool typedOn = trail && trail->leadsTo(index, query) && trail->notes.size() == notes.size();
  // Findings are collected apart from the trail and stored only after the last note, so a
  // cancelled run leaves the earlier trail whole.
  std::vector<NotesSearchTrail::Note> learned(trail ? notes.size() : 0);
  NoteLevelBuckets levels;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (i % (kCancelStride * 16) == 0 && cancelled()) {
      return std::nullopt;
    }
    if (i + kTextsAhead < notes.size()) {
      // Each text is read where its hits can start, a few notes ahead: the reads overlap
      // instead of each waiting for memory in turn.
      const size_t ahead = i + kTextsAhead;
      const int from = typedOn ? trail->notes[ahead].textFrom : 0;
      const QString& text = notes[ahead].text.lower;
      if (from >= 0 && from < text.size()) {
        __builtin_prefetch(text.constData() + from);
      }
    }
    // A hit of a longer query is also a hit of the query it begins with, so a name that lacked the
    // shorter one is skipped and the text is read from its earlier first hit. In "a note, a nose",
    // "no" hits at 2, and "nos" is then sought from 2 and found at 10.
    NotesSearchTrail::Note seen = typedOn ? trail->notes[i] : NotesSearchTrail::Note{};
    // One look for both name levels: at the start is level 0, further in level 1.
    const qsizetype inName = seen.nameMayHold ? notesQueryHitFrom(index->searchedName(i), query, 0) : -1;
    seen.nameMayHold = inName >= 0;
    int level = 4;
    if (inName == 0) {
      level = 0;
    } else if (inName > 0) {
      level = 1;
    } else if (seen.titleMayHold && notesQueryHitFrom(index->searchedTitle(i), query, 0) >= 0) {
      level = 2;
    } else {
      // Reached only when the title is known not to hold the query. After a hit in the name the
      // title is not read, so its flag keeps the earlier value and stays usable for the next
      // query.
      seen.titleMayHold = false;
      if (labelHit[size_t(notes[i].label)]) {
        level = 3;
      } else {
        // The text, the longest part, is read only when name, title and label all fail. Otherwise
        // textFrom keeps its earlier value, which is still a valid place to start.
        seen.textFrom = seen.textFrom < 0 ? -1 : int(notesQueryHitFrom(notes[i].text.lower, query, seen.textFrom));
      }
    }
    if (trail) {
      learned[i] = seen;
    }
    // Level 4 is also the value for no hit so far, so it counts only when the text search found a
    // place.
    if (level < 4 || seen.textFrom >= 0) {
      levels[size_t(level)].push_back({int(i), level});
    }
  }
  if (trail) {
    *trail = NotesSearchTrail{index, query, std::move(learned)};
  }
  for (const auto& level : folderLevels) {
    matches.folders.insert(matches.folders.end(), level.begin(), level.end());
  }
  size_t total = 0;
  for (const auto& level : levels) {
    total += level.size();
  }
  matches.notes.reserve(total);
  for (const auto& level : levels) {
    matches.notes.insert(matches.notes.end(), level.begin(), level.end());
  }
  return matches;
}

// Positions run through the folders first, then the notes: with 3 folders, position 5 is notes[2].
// The caller keeps the position below size(). The snippet is built here, so rows not asked for
// cost nothing.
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

// The reference points into a list the index holds, so it is valid only while the index lives.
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

// Copies every match and builds every note's snippet, which costs far more than reading single
// rows through at().
NotesSearchResults materialisedResults(const NotesSearchMatches& matches) {
  NotesSearchResults results;
  results.folders.reserve(matches.folders.size());
  results.notes.reserve(matches.notes.size());
  for (int i = 0; i < matches.size(); ++i) {
    (i < matches.folderCount() ? results.folders : results.notes).push_back(matches.at(i));
  }
  return results;
}

// The query must already be lowered and trimmed. Without notes in the index, the sort mode passed
// has no effect.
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
  // The folders are needed even though only notes are returned: they supply the path labels shown
  // and the label matches of level 3. Without a cache from the caller, each call derives all texts
  // anew.
  const auto index = NotesSearchIndex::build(state.folders, state.notes, mode, cache ? *cache : local);
  NotesSearchMatches matches = *searchNotesIndex(index, query);
  // Dropped before the results are built, so no folder rows are copied just to be thrown away.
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

// The query must be lowered by the caller. "Buy   milk\nand eggs" with "milk" gives "Buy milk and
// eggs" without ellipses, since the window covers all 17 characters.
std::optional<QString> searchSnippet(const QString& text, const QString& query) {
  const QString collapsed = collapseWhiteSpace(text);
  return snippetOf(collapsed, lowerPerChar(collapsed), query);
}

// The prefix keeps a folder and a note with the same id apart.
QString notesSearchResultKeyId(const NotesSearchResult& result) {
  return (result.kind == NotesSearchResultKind::folder ? QStringLiteral("folder:") : QStringLiteral("note:")) +
         result.id;
}

// Only the sign of step counts: a positive one moves one row down, any other one row up. The ends
// do not wrap, so row 4 of 5 stays at 4 going down.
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
  // An index left over from a longer list still opens a row: 7 of 3 results becomes 2.
  return std::clamp(index, 0, count - 1);
}

// The runs cover the text in order without gaps or overlaps: "Banana" with "an" gives 0-1 plain,
// 1-3 marked, 3-5 marked and 5-6 plain. Offsets found in the lowered copy hold for the text
// itself.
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
    // Continues behind the hit, so marks do not overlap; the query is not empty here, so the loop
    // always advances.
    counter = found + query.size();
  }
  return runs;
}
