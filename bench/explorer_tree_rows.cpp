#include <QHash>
#include <QSet>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "notes_tree_fixture.h"

// The explorer's rows for 10,000 notes in 500 open folders: the first build, and the rebuild
// after one note's content changed (each editor commit hands the pane a new notes list),
// beside a plain loop over the same records and beside a floor that does the same work by hand
// (grouping, lowering each name once, sorting the open levels, listing). Target: at most 3x the
// floor that does the same work, the rebuild within 16 ms.
namespace {

WorkspaceState bigTree() {
  std::vector<NoteFolder> folders = benchNoteFolders();
  std::vector<NoteEntry> notes;
  std::vector<QString> open;
  for (const NoteFolder& folder : folders) {
    open.push_back(folder.id);
  }
  for (int n = 0; n < 10000; ++n) {
    const NoteFolder& folder = folders[size_t(n % 500)];
    NoteEntry note;
    note.fileName = QStringLiteral("笔记 %1.note").arg(n);
    note.id = folder.id + u'/' + note.fileName;
    note.folderId = folder.id;
    note.title = note.fileName.chopped(5);
    note.content = QStringLiteral("{\"blocks\":[]}");
    note.createdAt = QStringLiteral("2024-02-%1 08:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    notes.push_back(note);
  }
  WorkspaceState state;
  state.folders = makeSharedList(std::move(folders));
  state.notes = makeSharedList(std::move(notes));
  state.openFolders = makeSharedList(std::move(open));
  return state;
}

const WorkspaceState& tree() {
  static const WorkspaceState state = bigTree();
  return state;
}

void BM_ExplorerRows_Floor_PlainLoop(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  for (auto _ : state) {
    qsizetype total = 0;
    for (const NoteFolder& folder : listItems(workspace.folders)) total += folder.id.size();
    for (const NoteEntry& note : listItems(workspace.notes)) total += note.folderId.size() + note.fileName.size();
    benchmark::DoNotOptimize(total);
  }
}

// The floor that does the rows' own work by hand: notes and folders grouped under their parent
// once, each open level's names lowered and sorted, the rows written out depth first.
void BM_ExplorerRows_Floor_GroupSortAndList(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  const std::vector<NoteFolder>& folders = listItems(workspace.folders);
  const std::vector<NoteEntry>& notes = listItems(workspace.notes);
  for (auto _ : state) {
    QHash<QString, std::vector<int>> foldersByParent;
    QHash<QString, std::vector<int>> notesByFolder;
    for (int i = 0; i < int(folders.size()); ++i)
      foldersByParent[folders[size_t(i)].parentId.value_or(kNotesRootId)].push_back(i);
    for (int i = 0; i < int(notes.size()); ++i) notesByFolder[notes[size_t(i)].folderId].push_back(i);
    QSet<QString> open;
    for (const QString& id : listItems(workspace.openFolders)) open.insert(id);
    std::vector<std::pair<QString, int>> rows;
    rows.reserve(notes.size() + folders.size());
    const auto sortedByName = [](const std::vector<int>& indexes, auto nameOf) {
      std::vector<std::pair<QString, int>> keyed;
      for (int i : indexes) keyed.emplace_back(nameOf(i).toLower(), i);
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      return keyed;
    };
    auto level = [&](auto& self, const QString& parent, int depth) -> void {
      for (const auto& [key, i] :
           sortedByName(foldersByParent.value(parent), [&](int n) { return folders[size_t(n)].name; })) {
        rows.emplace_back(folders[size_t(i)].id, depth);
        if (open.contains(folders[size_t(i)].id)) self(self, folders[size_t(i)].id, depth + 1);
      }
      for (const auto& [key, i] :
           sortedByName(notesByFolder.value(parent), [&](int n) { return notes[size_t(n)].fileName; })) {
        rows.emplace_back(notes[size_t(i)].id, depth);
      }
    };
    level(level, kNotesRootId, 1);
    benchmark::DoNotOptimize(rows.size());
  }
}

void BM_ExplorerRows_FirstBuild(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildExplorerRows(workspace, NotesTreeSortMode::nameAsc).size());
  }
}

void BM_ExplorerRows_RebuildAfterContentChange(benchmark::State& state) {
  WorkspaceState workspace = tree();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<NoteEntry> notes = listItems(workspace.notes);
    notes[5000].content = QStringLiteral("{\"round\":%1}").arg(++round);
    workspace.notes = makeSharedList(std::move(notes));
    state.ResumeTiming();
    benchmark::DoNotOptimize(buildExplorerRows(workspace, NotesTreeSortMode::nameAsc).size());
  }
}

}  // namespace

BENCHMARK(BM_ExplorerRows_Floor_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerRows_Floor_GroupSortAndList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerRows_FirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerRows_RebuildAfterContentChange)->Unit(benchmark::kMillisecond);
