#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <atomic>
#include <functional>
#include <set>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/domain/notes_search.h"
#include "model/notes/note_file_format.h"
#include "support/records.h"

// The indexed search against a plain one written the long way: every folder and file looked
// at per query, levels worked out, sorted by level and name, snippets cut from the text. Over
// a tree of varied notes, many queries and every sort mode, and after each kind of change, the
// two give the same rows in the same order with the same texts.
namespace {

// ---- the plain search ------------------------------------------------------------------------

QString referenceFolderLabel(const std::vector<NoteFolder>& folders, const QString& folderId) {
  QStringList names;
  QString id = folderId;
  for (int depth = 0; depth < 64; ++depth) {
    const auto found =
        std::find_if(folders.begin(), folders.end(), [&](const NoteFolder& folder) { return folder.id == id; });
    if (found == folders.end()) {
      break;
    }
    names.prepend(found->name);
    if (!found->parentId) {
      break;
    }
    id = *found->parentId;
  }
  return names.isEmpty() ? QStringLiteral("笔记根目录") : names.join(QStringLiteral(" / "));
}

std::optional<QString> referenceSnippet(const QString& text, const QString& query) {
  const QString flat = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).simplified();
  if (flat.isEmpty()) {
    return std::nullopt;
  }
  const qsizetype p = flat.toLower().indexOf(query);
  if (p < 0) {
    return flat.size() <= 96 ? flat : flat.left(96) + QStringLiteral("...");
  }
  const qsizetype start = std::max<qsizetype>(0, p - 24);
  const qsizetype end = std::min<qsizetype>(flat.size(), p + query.size() + 48);
  const QString piece = flat.mid(start, end - start).trimmed();
  if (piece.isEmpty()) {
    return std::nullopt;
  }
  return (start > 0 ? QStringLiteral("...") : QString()) + piece +
         (end < flat.size() ? QStringLiteral("...") : QString());
}

NotesSearchResults referenceSearch(const WorkspaceState& state, const QString& searchText, NotesTreeSortMode mode) {
  NotesSearchResults results;
  const QString query = searchText.trimmed().toLower();
  if (query.isEmpty()) {
    return results;
  }
  const std::vector<NoteFolder>& folders = listItems(state.folders);
  for (const NoteFolder& folder : folders) {
    const QString label = referenceFolderLabel(folders, folder.id);
    const QString name = folder.name.toLower();
    const QString path = label.toLower();
    if (!name.contains(query) && !path.contains(query)) {
      continue;
    }
    const int level = name.startsWith(query) ? 0 : name.contains(query) ? 1 : path.startsWith(query) ? 2 : 3;
    results.folders.push_back({NotesSearchResultKind::folder, folder.id, folder.name, label, level, std::nullopt});
  }
  std::vector<NoteEntry> notes = listItems(state.notes);
  std::stable_sort(notes.begin(), notes.end(),
                   [mode](const NoteEntry& a, const NoteEntry& b) { return noteEntryBefore(a, b, mode); });
  for (const NoteEntry& note : notes) {
    const QString label = referenceFolderLabel(folders, note.folderId);
    const QString text = noteSearchableText(note);
    const QString fileName = note.fileName.toLower();
    int level;
    if (fileName.startsWith(query)) {
      level = 0;
    } else if (fileName.contains(query)) {
      level = 1;
    } else if (note.title.toLower().contains(query)) {
      level = 2;
    } else if (label.toLower().contains(query)) {
      level = 3;
    } else if (text.toLower().contains(query)) {
      level = 4;
    } else {
      continue;
    }
    results.notes.push_back(
        {NotesSearchResultKind::note, note.id, note.fileName, label, level, referenceSnippet(text, query)});
  }
  const auto byLevelThenName = [](const NotesSearchResult& a, const NotesSearchResult& b) {
    if (a.level != b.level) {
      return a.level < b.level;
    }
    return compareNoteNames(a.name, b.name) < 0;
  };
  std::stable_sort(results.folders.begin(), results.folders.end(), byLevelThenName);
  std::stable_sort(results.notes.begin(), results.notes.end(), byLevelThenName);
  return results;
}

// ---- the fixture -----------------------------------------------------------------------------

const char* const kReferenceWords[] = {"plan",  "Plans",  "PLANET", "review", "budget", "会议", "项目",
                                       "计划",  "笔记",   "note",   "Notes",  "a b",    "ab",   "x-ray",
                                       "Ärger", "ärgern", "e",      "release", "总结",  "2024"};

NoteFolder referenceFolder(const QString& id, const QString& name, std::optional<QString> parent = std::nullopt,
                           const QString& created = QStringLiteral("2024-01-01 10:00")) {
  NoteFolder folder = makeFolder(id, std::move(parent));
  folder.name = name;
  folder.createdAt = created;
  return folder;
}

NoteEntry referenceNote(const NoteFolder* folder, const QString& fileName, NoteEntryKind kind, const QString& text,
                        const QString& created) {
  const QString folderId = folder ? folder->id : kNotesRootId;
  NoteEntry note = makeNote((folder ? folder->id : QStringLiteral("notes")) + u'/' + fileName, folderId);
  note.kind = kind;
  note.createdAt = created;
  if (kind == NoteEntryKind::nativeNote) {
    note.content = text.isEmpty() ? QString() : serializeNoteDocument(legacyNoteDocument(text));
  } else if (kind == NoteEntryKind::textFile) {
    note.content = text;
  }
  return note;
}

struct ReferenceTree {
  std::vector<NoteFolder> folders;
  std::vector<NoteEntry> notes;
  unsigned seed = 11;

  unsigned next() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  }
  QString words(int count, const QString& gap) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
      out << QString::fromUtf8(kReferenceWords[next() % std::size(kReferenceWords)]);
    }
    return out.join(gap);
  }
  QString created() {
    // Few distinct dates, so that equal dates and equal names both happen.
    return QStringLiteral("2024-0%1-1%2 09:00").arg(1 + next() % 3).arg(next() % 3);
  }
  // Folders nested three deep, names that differ only in case, the same name under two parents.
  explicit ReferenceTree(int noteCount = 240) {
    folders = {referenceFolder("notes/项目", "项目"),
               referenceFolder("notes/项目/Planning", "Planning", QStringLiteral("notes/项目")),
               referenceFolder("notes/项目/Planning/2024 plans", "2024 plans", QStringLiteral("notes/项目/Planning")),
               referenceFolder("notes/planning", "planning", std::nullopt, QStringLiteral("2023-05-01 08:00")),
               referenceFolder("notes/归档", "归档"),
               referenceFolder("notes/归档/Planning", "Planning", QStringLiteral("notes/归档")),
               referenceFolder("notes/Notes", "Notes"),
               referenceFolder("notes/Notes/a b", "a b", QStringLiteral("notes/Notes")),
               referenceFolder("notes/planning/Drafts", "Drafts", QStringLiteral("notes/planning")),
               referenceFolder("notes/项目/Planning/Ideas", "Ideas", QStringLiteral("notes/项目/Planning"))};
    for (int i = 0; i < noteCount; ++i) {
      const NoteFolder* folder = i % 9 == 0 ? nullptr : &folders[size_t(i) % folders.size()];
      const int shape = int(next() % 6);
      // Names repeat across folders and differ in case; some hold the words themselves.
      const QString stem = i % 4 == 0 ? words(1, QString()) : QStringLiteral("n%1").arg(i % 37);
      const QString suffix = i % 5 == 0 ? QStringLiteral("") : QString::number(i % 3);
      const QString caseShift = i % 2 ? stem.toUpper() : stem;
      switch (shape) {
        case 0:  // a native note with one long paragraph
          notes.push_back(referenceNote(folder, caseShift + suffix + QStringLiteral(".note"), NoteEntryKind::nativeNote,
                                        words(int(next() % 60), QStringLiteral(" ")), created()));
          break;
        case 1:  // a text file with line breaks, tabs and runs of blanks
          notes.push_back(referenceNote(folder, caseShift + suffix + QStringLiteral(".txt"), NoteEntryKind::textFile,
                                        QStringLiteral("  ") + words(int(next() % 30), QStringLiteral("\r\n\t  ")) +
                                            QStringLiteral(" \r\n"),
                                        created()));
          break;
        case 2:  // a binary file: searched by name and folder only
          notes.push_back(referenceNote(folder, caseShift + suffix + QStringLiteral(".png"), NoteEntryKind::binaryFile,
                                        QString(), created()));
          break;
        case 3:  // an empty note
          notes.push_back(referenceNote(folder, caseShift + suffix + QStringLiteral(".note"), NoteEntryKind::nativeNote,
                                        QString(), created()));
          break;
        case 4:  // a short text with the hit near its start or end
          notes.push_back(referenceNote(folder, caseShift + suffix + QStringLiteral(".md"), NoteEntryKind::textFile,
                                        words(3, QStringLiteral(" ")), created()));
          break;
        default:  // a note of blanks only
          notes.push_back(referenceNote(folder, caseShift + suffix + QStringLiteral(".txt"), NoteEntryKind::textFile,
                                        QStringLiteral(" \r\n\t "), created()));
          break;
      }
      notes.back().title = notes.back().fileName.section(u'.', 0, 0) + (i % 7 == 0 ? QStringLiteral(" plan") : QString());
    }
  }
  WorkspaceState state() const {
    WorkspaceState state;
    state.folders = makeSharedList(folders);
    state.notes = makeSharedList(notes);
    return state;
  }
};

const QStringList& referenceQueries() {
  static const QStringList queries{
      QStringLiteral("plan"), QStringLiteral("  PLAN "), QStringLiteral("p"),   QStringLiteral("an"),
      QStringLiteral("笔记"), QStringLiteral("项目"),    QStringLiteral("a b"), QStringLiteral("ab"),
      QStringLiteral("note"), QStringLiteral(".txt"),    QStringLiteral("/"),   QStringLiteral("e"),
      QStringLiteral("ä"),    QStringLiteral("ÄRGER"),   QStringLiteral("N1"),  QStringLiteral("zzz"),
      QStringLiteral("x-r"),  QStringLiteral("计划 总结"), QStringLiteral(" "),  QStringLiteral("2024 p")};
  return queries;
}

constexpr NotesTreeSortMode kReferenceModes[] = {NotesTreeSortMode::nameAsc, NotesTreeSortMode::nameDesc,
                                                 NotesTreeSortMode::createdAsc, NotesTreeSortMode::createdDesc};

QString describeRow(const NotesSearchResult& row) {
  return QStringLiteral("%1 %2 [%3] L%4 \"%5\"")
      .arg(row.kind == NotesSearchResultKind::folder ? QStringLiteral("folder") : QStringLiteral("note"), row.id,
           row.pathLabel)
      .arg(row.level)
      .arg(row.snippet.value_or(QStringLiteral("<none>")));
}

// Row by row, so a failure names the first row that differs.
void expectSameRows(const std::vector<NotesSearchResult>& actual, const std::vector<NotesSearchResult>& expected,
                    const QString& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what.toStdString();
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << what.toStdString() << " row " << i << ": "
                                      << describeRow(actual[i]).toStdString() << " instead of "
                                      << describeRow(expected[i]).toStdString();
  }
}

// Every query in every sort mode through a kept index (as the runner keeps it), and on request
// through a fresh search, against the plain search.
void expectLikeTheReference(const WorkspaceState& state, NotesSearchTextCache& texts,
                            std::shared_ptr<const NotesSearchIndex>& kept, const QString& step,
                            bool alsoFresh = false) {
  for (const NotesTreeSortMode mode : kReferenceModes) {
    kept = NotesSearchIndex::build(state.folders, state.notes, mode, texts, kept.get());
    for (const QString& query : referenceQueries()) {
      const QString what = QStringLiteral("%1, mode %2, query '%3'").arg(step).arg(int(mode)).arg(query);
      const NotesSearchResults expected = referenceSearch(state, query, mode);
      const std::optional<NotesSearchMatches> matches = searchNotesIndex(kept, normalizedNotesSearch(query));
      ASSERT_TRUE(matches.has_value());
      EXPECT_EQ(matches->folderCount(), int(expected.folders.size())) << what.toStdString();
      EXPECT_EQ(matches->noteCount(), int(expected.notes.size())) << what.toStdString();
      const NotesSearchResults indexed = materialisedResults(*matches);
      expectSameRows(indexed.folders, expected.folders, what + QStringLiteral(" (folders)"));
      expectSameRows(indexed.notes, expected.notes, what + QStringLiteral(" (files)"));
      // The ids and names a row offers without its texts are those of the same row.
      for (int i = 0; i < matches->size(); ++i) {
        ASSERT_EQ(matches->idAt(i), expected.at(i).id) << what.toStdString();
        ASSERT_EQ(matches->nameAt(i), expected.at(i).name) << what.toStdString();
      }
      if (alsoFresh) {
        const NotesSearchResults fresh = notesSearchResults(state, query, mode);
        expectSameRows(fresh.combined(), expected.combined(), what + QStringLiteral(" (fresh)"));
      }
    }
  }
}

TEST(NotesSearchReferenceTest, TheIndexedSearchGivesThePlainSearchsRowsInOrder) {
  ReferenceTree tree;
  const WorkspaceState state = tree.state();
  // The fixture does hold what it is meant to: every level of both kinds, ties, and no-snippet rows.
  const NotesSearchResults plan = referenceSearch(state, QStringLiteral("plan"), NotesTreeSortMode::nameAsc);
  std::set<int> folderLevels;
  std::set<int> noteLevels;
  for (const NotesSearchResult& row : plan.folders) folderLevels.insert(row.level);
  for (const NotesSearchResult& row : referenceSearch(state, QStringLiteral("p"), NotesTreeSortMode::nameAsc).notes) {
    noteLevels.insert(row.level);
  }
  for (const NotesSearchResult& row : plan.notes) noteLevels.insert(row.level);
  EXPECT_EQ(folderLevels, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(noteLevels, (std::set<int>{0, 1, 2, 3, 4}));
  NotesSearchTextCache texts;
  std::shared_ptr<const NotesSearchIndex> kept;
  expectLikeTheReference(state, texts, kept, QStringLiteral("as read"), true);
}

// A tree of thousands of notes, many of them alike: the order of the plain search holds.
TEST(NotesSearchReferenceTest, ALargeTreeKeepsTheOrder) {
  ReferenceTree tree(9000);
  const WorkspaceState state = tree.state();
  NotesSearchTextCache texts;
  for (const NotesTreeSortMode mode : {NotesTreeSortMode::nameAsc, NotesTreeSortMode::createdDesc}) {
    const auto index = NotesSearchIndex::build(state.folders, state.notes, mode, texts);
    for (const QString& query : {QStringLiteral("plan"), QStringLiteral("e")}) {
      const QString what = QStringLiteral("mode %1, query '%2'").arg(int(mode)).arg(query);
      const NotesSearchResults expected = referenceSearch(state, query, mode);
      ASSERT_GT(expected.notes.size(), 2000u);
      const NotesSearchResults indexed = materialisedResults(*searchNotesIndex(index, query));
      expectSameRows(indexed.folders, expected.folders, what);
      expectSameRows(indexed.notes, expected.notes, what);
    }
  }
}

// A query typed on letter by letter from the previous run's trail, also past a backspace, a
// run that was cancelled, and an index rebuilt under it: each step gives the plain search's rows.
TEST(NotesSearchReferenceTest, TypingOnFromTheLastRunGivesThePlainSearchsRows) {
  ReferenceTree tree;
  NotesSearchTextCache texts;
  const WorkspaceState before = tree.state();
  auto index = NotesSearchIndex::build(before.folders, before.notes, NotesTreeSortMode::nameAsc, texts);
  NotesSearchTrail trail;
  const auto expectStep = [&](const WorkspaceState& state, const QString& typed) {
    const QString what = QStringLiteral("typed '%1' after '%2'").arg(typed, trail.query);
    const NotesSearchResults expected = referenceSearch(state, typed, NotesTreeSortMode::nameAsc);
    const QString query = normalizedNotesSearch(typed);
    const std::optional<NotesSearchMatches> matches = searchNotesIndex(index, query, {}, &trail);
    ASSERT_TRUE(matches.has_value());
    // The next letter starts where this run left off.
    EXPECT_EQ(trail.query, query);
    EXPECT_TRUE(trail.leadsTo(index, query + u'x'));
    const NotesSearchResults indexed = materialisedResults(*matches);
    expectSameRows(indexed.folders, expected.folders, what + QStringLiteral(" (folders)"));
    expectSameRows(indexed.notes, expected.notes, what + QStringLiteral(" (files)"));
  };
  // Hits by name, title, folder and text, texts without the query (and so without any longer
  // one), blanks inside the query, case, umlauts, CJK, and a query that stops matching.
  const QStringList words{QStringLiteral("plan"),   QStringLiteral("an"),   QStringLiteral("a b"),
                          QStringLiteral("ÄRGER"),  QStringLiteral("计划 总结"), QStringLiteral("note"),
                          QStringLiteral("planzz"), QStringLiteral("e")};
  for (const QString& word : words) {
    for (qsizetype length = 1; length <= word.size(); ++length) {
      expectStep(before, word.left(length));
      if (HasFatalFailure()) {
        return;
      }
    }
  }
  // Backspace: a shorter query starts afresh.
  for (const QString& typed : {QStringLiteral("plan"), QStringLiteral("pla"), QStringLiteral("plan")}) {
    expectStep(before, typed);
  }
  // A cancelled run leaves the trail of the last finished one.
  std::atomic<quint64> generation{2};
  EXPECT_FALSE(searchNotesIndex(index, QStringLiteral("planz"), NotesSearchCancel{&generation, 1}, &trail));
  EXPECT_EQ(trail.query, QStringLiteral("plan"));
  expectStep(before, QStringLiteral("plann"));
  // Texts edited under the trail: the rebuilt index is searched from the start.
  tree.notes[3] = referenceNote(nullptr, tree.notes[3].fileName, NoteEntryKind::nativeNote,
                                QStringLiteral("a planned budget"), tree.notes[3].createdAt);
  tree.notes[3].id = tree.notes[3].relativePath;
  tree.notes[4].content = QString();
  const WorkspaceState after = tree.state();
  expectStep(before, QStringLiteral("pla"));
  index = NotesSearchIndex::build(after.folders, after.notes, NotesTreeSortMode::nameAsc, texts, index.get());
  expectStep(after, QStringLiteral("plan"));
  expectStep(after, QStringLiteral("plann"));
  // A title changed under the trail: the rebuilt index keeps the order but not the old title.
  tree.notes[6].title = QStringLiteral("Plan B");
  tree.notes[7].title = QString();
  const WorkspaceState retitled = tree.state();
  index = NotesSearchIndex::build(retitled.folders, retitled.notes, NotesTreeSortMode::nameAsc, texts, index.get());
  for (const QString& typed :
       {QStringLiteral("p"), QStringLiteral("pl"), QStringLiteral("plan"), QStringLiteral("plan b")}) {
    expectStep(retitled, typed);
  }
}

// Typed on in a tree of thousands of notes: each step matches as a run without a trail does.
TEST(NotesSearchReferenceTest, TypingOnInALargeTreeMatchesAsAFreshRun) {
  ReferenceTree tree(9000);
  const WorkspaceState state = tree.state();
  NotesSearchTextCache texts;
  const auto index = NotesSearchIndex::build(state.folders, state.notes, NotesTreeSortMode::createdDesc, texts);
  NotesSearchTrail trail;
  for (const QString& word : {QStringLiteral("plan"), QStringLiteral("budget")}) {
    for (qsizetype length = 1; length <= word.size(); ++length) {
      const QString query = word.left(length);
      const NotesSearchMatches fresh = *searchNotesIndex(index, query);
      const NotesSearchMatches typedOn = *searchNotesIndex(index, query, {}, &trail);
      ASSERT_EQ(typedOn.folderCount(), fresh.folderCount()) << query.toStdString();
      ASSERT_EQ(typedOn.noteCount(), fresh.noteCount()) << query.toStdString();
      for (int i = 0; i < fresh.size(); ++i) {
        ASSERT_EQ(typedOn.idAt(i), fresh.idAt(i)) << query.toStdString() << " row " << i;
      }
    }
  }
}

// The kept index after each kind of change to the notes, as a rescan or an edit brings them:
// it answers as the plain search over the changed notes does.
TEST(NotesSearchReferenceTest, TheKeptIndexFollowsEveryKindOfChange) {
  ReferenceTree tree;
  NotesSearchTextCache texts;
  std::shared_ptr<const NotesSearchIndex> kept;
  expectLikeTheReference(tree.state(), texts, kept, QStringLiteral("as read"));

  struct Change {
    const char* name;
    std::function<void(ReferenceTree&)> apply;
  };
  const std::vector<Change> changes{
      {"text edited",
       [](ReferenceTree& t) {
         t.notes[3] = referenceNote(nullptr, t.notes[3].fileName, NoteEntryKind::nativeNote,
                                    QStringLiteral("now about 计划 and a budget review"), t.notes[3].createdAt);
         t.notes[3].id = t.notes[3].relativePath;
       }},
      {"title changed", [](ReferenceTree& t) { t.notes[10].title = QStringLiteral("Big Plan"); }},
      {"created",
       [](ReferenceTree& t) {
         t.notes.push_back(referenceNote(&t.folders[2], QStringLiteral("AA plan.note"), NoteEntryKind::nativeNote,
                                         QStringLiteral("fresh plan text"), QStringLiteral("2024-02-10 09:00")));
       }},
      {"renamed",
       [](ReferenceTree& t) {
         NoteEntry& note = t.notes[20];
         note.fileName = QStringLiteral("0 renamed plan.txt");
         note.id = note.relativePath = note.folderId + u'/' + note.fileName;
         note.title = QStringLiteral("0 renamed plan");
       }},
      {"deleted", [](ReferenceTree& t) { t.notes.erase(t.notes.begin() + 5, t.notes.begin() + 9); }},
      {"moved to another folder",
       [](ReferenceTree& t) {
         NoteEntry& note = t.notes[30];
         note.folderId = t.folders[7].id;
         note.id = note.relativePath = note.folderId + u'/' + note.fileName;
       }},
      {"created date changed", [](ReferenceTree& t) { t.notes[40].createdAt = QStringLiteral("2020-01-01 00:00"); }},
      {"folder renamed", [](ReferenceTree& t) { t.folders[1].name = QStringLiteral("Roadmap"); }},
      {"folder deleted with its notes",
       [](ReferenceTree& t) {
         const QString gone = t.folders[6].id;
         std::erase_if(t.notes, [&](const NoteEntry& n) { return n.folderId.startsWith(gone); });
         std::erase_if(t.folders, [&](const NoteFolder& f) { return f.id.startsWith(gone); });
       }},
      {"kind changed",
       [](ReferenceTree& t) {
         t.notes[12].kind = NoteEntryKind::textFile;
         t.notes[12].content = QStringLiteral("plain plan");
       }},
      {"every note gone", [](ReferenceTree& t) { t.notes.clear(); }},
  };
  for (const Change& change : changes) {
    change.apply(tree);
    expectLikeTheReference(tree.state(), texts, kept, QString::fromUtf8(change.name));
    if (HasFatalFailure()) {
      return;
    }
  }
}

}  // namespace
