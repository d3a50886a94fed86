#include <benchmark/benchmark.h>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "notes_tree_fixture.h"

// The explorer's rows for 10,000 notes in 500 open folders: the first build, and the rebuild
// after one note's content changed (each editor commit hands the pane a new notes list),
// beside a plain loop over the same records (the floor). Target: at most 3x the floor, the
// rebuild within 16 ms.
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
BENCHMARK(BM_ExplorerRows_FirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerRows_RebuildAfterContentChange)->Unit(benchmark::kMillisecond);
