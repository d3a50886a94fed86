#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/shared_list.h"
#include "model/notes/notes_records.h"

struct WorkspaceState;

// The notes search as plain functions of the state: which folders and files match the
// shared search text, how well, in which order, and the snippet and marks shown for them.

enum class NotesSearchResultKind { folder, note };

struct NotesSearchResult {
  NotesSearchResultKind kind = NotesSearchResultKind::note;
  QString id;
  QString name;       // a folder's name, or a file's name with its extension
  QString pathLabel;  // a folder's own path label, or the path label of a file's folder
  int level = 0;      // 0 is the best match
  std::optional<QString> snippet;

  bool operator==(const NotesSearchResult&) const = default;
};

// Lower-cases every UTF-16 unit on its own, so each position of the result is the same
// position of the input (marks and snippets are cut from the text as typed).
QString lowerPerChar(const QString& text);
// The search text trimmed and lower-cased; empty means no search.
QString normalizedNotesSearch(const QString& searchText);

// What a file's text is searched as, derived once per content: the searchable text, its
// lower-cased form, and the white-space-collapsed form the snippet is cut from.
struct NoteSearchText {
  QString lower;
  QString collapsed;
  QString collapsedLower;
  QString lowerFileName;
  QString lowerTitle;
};

// Keeps each file's searchable text by id for as long as its content (and kind) stays the
// same, so a keystroke does not parse every note again.
class NotesSearchTextCache {
 public:
  // Also the lower-cased file name and title, kept the same way; one look-up per note.
  const NoteSearchText& textFor(const NoteEntry& note);
  // Forgets files that are not in the list any more.
  void retainOnly(const std::vector<NoteEntry>& notes);
  int size() const { return int(entries_.size()); }
  // How many texts were derived from content so far (each parse of a document counts).
  int derivedTexts() const { return derived_; }

 private:
  struct Entry {
    QString content;
    NoteEntryKind kind = NoteEntryKind::nativeNote;
    QString fileName;
    QString title;
    NoteSearchText text;
    bool derived = false;
  };
  QHash<QString, Entry> entries_;
  int derived_ = 0;
};

// The text a file is searched in: its document's plain text for a native note, the content
// for a text file, nothing for a binary file.
QString noteSearchableText(const NoteEntry& note);

// A run asks this between pieces of work: true once a newer run has been started.
struct NotesSearchCancel {
  const std::atomic<quint64>* current = nullptr;
  quint64 mine = 0;
  bool operator()() const { return current && current->load(std::memory_order_relaxed) != mine; }
};

class NotesSearchIndex;

// Where a snippet stands in a file's collapsed text, without copying it: "..." before the
// piece when leadingEllipsis, after it when trailingEllipsis. Valid while the index lives.
struct NotesSnippetSpan {
  QStringView piece;
  bool leadingEllipsis = false;
  bool trailingEllipsis = false;
};

struct NotesSearchMatch {
  int item = 0;  // position in the index's ranked folders or notes
  int level = 0;
};

// What a query matched, in the result order, without the rows' texts: a row's name, path label
// and snippet are made when it is asked for (only the rows drawn ask).
struct NotesSearchMatches {
  std::shared_ptr<const NotesSearchIndex> index;
  QString query;  // normalised
  std::vector<NotesSearchMatch> folders;
  std::vector<NotesSearchMatch> notes;

  int folderCount() const { return int(folders.size()); }
  int noteCount() const { return int(notes.size()); }
  int size() const { return int(folders.size() + notes.size()); }
  bool empty() const { return folders.empty() && notes.empty(); }
  // The row at that position of the combined list (folders first), snippet included.
  NotesSearchResult at(int index) const;
  // The kind and id of that row, without its texts.
  NotesSearchResultKind kindAt(int index) const {
    return index < folderCount() ? NotesSearchResultKind::folder : NotesSearchResultKind::note;
  }
  const QString& idAt(int index) const;
  const QString& nameAt(int index) const;
  // The span the row's snippet is made of; none for a folder or a file without text.
  std::optional<NotesSnippetSpan> snippetSpanAt(int index) const;
};

// The folders and files of one state ranked for searching: lower-cased names, titles, path
// labels and texts, each list already in its tie order (name ignoring case, then the tree's
// order), so a query only sorts its hits into levels. Immutable once built; texts come from
// a cache kept by whoever builds the index, so a rebuild after one changed note derives one
// text again.
class NotesSearchIndex {
 public:
  struct Folder {
    const NoteFolder* folder = nullptr;
    QString pathLabel;
    QString lowerName;
    QString lowerPath;
  };
  struct Note {
    const NoteEntry* note = nullptr;
    int label = 0;  // into labels()
    NoteSearchText text;
  };
  struct Label {
    QString text;
    QString lower;
  };

  // None when cancelled on the way. previous (may be null) lends its tie order when the notes
  // kept their names, dates and places.
  static std::shared_ptr<const NotesSearchIndex> build(const SharedList<NoteFolder>& folders,
                                                       const SharedList<NoteEntry>& notes, NotesTreeSortMode mode,
                                                       NotesSearchTextCache& texts,
                                                       const NotesSearchIndex* previous = nullptr,
                                                       const NotesSearchCancel& cancelled = {});
  bool covers(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes, NotesTreeSortMode mode) const {
    return folders == folders_ && notes == notes_ && mode == mode_;
  }
  const std::vector<Folder>& folders() const { return rankedFolders_; }
  const std::vector<Note>& notes() const { return rankedNotes_; }
  const std::vector<Label>& labels() const { return labels_; }
  // A ranked note's lower-cased file name and title as a run reads them.
  QStringView searchedName(size_t note) const { return spanOf(searched_[note].name); }
  QStringView searchedTitle(size_t note) const { return spanOf(searched_[note].title); }

 private:
  SharedList<NoteFolder> folders_;
  SharedList<NoteEntry> notes_;
  NotesTreeSortMode mode_ = NotesTreeSortMode::nameAsc;
  std::vector<Folder> rankedFolders_;
  std::vector<Note> rankedNotes_;
  std::vector<Label> labels_;
  std::vector<int> order_;  // list position of each ranked note
  struct Span {
    qsizetype from = 0;
    qsizetype size = 0;
  };
  struct Searched {
    Span name;
    Span title;
  };
  QStringView spanOf(Span span) const { return QStringView(searchedChars_).mid(span.from, span.size); }
  // Every ranked note's lower-cased file name and title one after the other in rank order: a
  // run reads them front to back instead of chasing two allocations per note.
  QString searchedChars_;
  std::vector<Searched> searched_;
};

// What a finished run learned about each file's text, so that a query typed on from it looks
// only where its hits can be: every hit of the longer query is a hit of the shorter one, so
// its first hit is never before the shorter one's, and a text without the shorter has
// neither. Belongs to one index.
struct NotesSearchTrail {
  // Not kept alive by the trail: a rebuilt index never passes for the one it replaced.
  std::weak_ptr<const NotesSearchIndex> index;
  QString query;
  struct Note {
    // No hit before this position in the lower-cased text; -1 when the text holds none.
    int textFrom = 0;
    // False when the file name (the title) holds no hit.
    bool nameMayHold = true;
    bool titleMayHold = true;
  };
  std::vector<Note> notes;  // per ranked note

  // Whether a run for that query on that index may start from this trail.
  bool leadsTo(const std::shared_ptr<const NotesSearchIndex>& other, const QString& longer) const {
    return other && index.lock() == other && !query.isEmpty() && longer.startsWith(query);
  }
};

// Folder rows by level (name starts with / contains the query, path label starts with /
// contains it); file rows by level (file name starts with / contains, title, folder path
// label, text); each level in the index's tie order. None when cancelled. With a trail, a
// query typed on from the trail's starts there; a finished run leaves its own trail in it.
std::optional<NotesSearchMatches> searchNotesIndex(const std::shared_ptr<const NotesSearchIndex>& index,
                                                   const QString& query, const NotesSearchCancel& cancelled = {},
                                                   NotesSearchTrail* trail = nullptr);

// Folder rows: by level, then by name ignoring case.
std::vector<NotesSearchResult> folderSearchResults(const WorkspaceState& state, const QString& query);
// File rows: by level, then by file name ignoring case, then the tree's order.
std::vector<NotesSearchResult> noteSearchResults(const WorkspaceState& state, const QString& query,
                                                 NotesTreeSortMode mode, NotesSearchTextCache* cache = nullptr);

struct NotesSearchResults {
  std::vector<NotesSearchResult> folders;
  std::vector<NotesSearchResult> notes;
  // Folder rows followed by file rows; the selected index counts in this list.
  std::vector<NotesSearchResult> combined() const;
  int size() const { return int(folders.size() + notes.size()); }
  bool empty() const { return folders.empty() && notes.empty(); }
  const NotesSearchResult& at(int index) const;
};
NotesSearchResults notesSearchResults(const WorkspaceState& state, const QString& searchText, NotesTreeSortMode mode,
                                      NotesSearchTextCache* cache = nullptr);
// Every row of the matches with its texts.
NotesSearchResults materialisedResults(const NotesSearchMatches& matches);

// Up to 24 characters before the first hit and 48 after the query, with "..." where the
// text goes on; the first 96 characters when the text holds no hit; none for blank text.
std::optional<QString> searchSnippet(const QString& text, const QString& query);

// "folder:" or "note:" followed by the id: the key a result's row is known by.
QString notesSearchResultKeyId(const NotesSearchResult& result);

// The selected index after an arrow key, kept inside the results.
int movedSearchIndex(int index, int step, int count);
// The result Enter opens: the selected one, the last when the list shrank below the index,
// none without results.
std::optional<int> searchIndexToOpen(int index, int count);

// One piece of a marked text: every case-insensitive occurrence of the query, left to
// right, without overlaps; the pieces cover the text in order.
struct MarkRun {
  int start = 0;
  int length = 0;
  bool marked = false;

  bool operator==(const MarkRun&) const = default;
};
std::vector<MarkRun> markRuns(const QString& text, const QString& lowerQuery);
