#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "app/state/workspace_state.h"
#include "features/notes/domain/notes_search.h"
#include "features/notes/presentation/notes_search_results.h"
#include "model/notes/note_file_format.h"
#include "notes_tree_fixture.h"

// Typing a six-character query over 10,000 notes in 500 folders: each keystroke computes the
// results and the list rows, over texts cached by content (the cache is warm after the
// first search, as it is in the pane). The floor is a plain `contains` loop over the same
// pre-extracted, lower-cased texts and names. Both report the p95 time per keystroke;
// target: at most 2x the floor, and within 30 ms. The first keystroke on a cold cache (the
// pane's first search after the notes were read) is measured on its own: it parses every
// note once, so it is reported beside the warm ones, not against the floor.
namespace {

const char* const kWords[] = {"meeting", "project", "review",  "budget",  "design", "notes",   "plan",
                              "release", "planet",  "product", "profile", "weekly", "summary", "会议",
                              "项目",    "计划",    "总结",    "设计",    "预算",   "发布"};

// A note file holding the text as one paragraph.
QString paragraphNote(const QString& text) { return serializeNoteDocument(legacyNoteDocument(text)); }

WorkspaceState bigTree() {
  const std::vector<NoteFolder> folders = benchNoteFolders();
  std::vector<NoteEntry> notes;
  unsigned seed = 7;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int n = 0; n < 10000; ++n) {
    const NoteFolder& folder = folders[size_t(n % 500)];
    QStringList words;
    for (int w = 0; w < 80; ++w) {
      words << QString::fromUtf8(kWords[next() % std::size(kWords)]);
    }
    NoteEntry note;
    note.fileName = QStringLiteral("note %1.note").arg(n);
    note.id = folder.id + u'/' + note.fileName;
    note.folderId = folder.id;
    note.title = note.fileName.chopped(5);
    note.content = paragraphNote(words.join(u' '));
    notes.push_back(note);
  }
  WorkspaceState state;
  state.folders = makeSharedList(std::move(folders));
  state.notes = makeSharedList(std::move(notes));
  return state;
}

const WorkspaceState& tree() {
  static const WorkspaceState state = bigTree();
  return state;
}

const QString kTyped = QStringLiteral("projec");

double p95(std::vector<double> samples) {
  if (samples.empty()) {
    return 0;
  }
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.95))];
}

void BM_NotesSearch_Floor_PlainContains(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  std::vector<QString> texts;
  std::vector<QString> names;
  for (const NoteEntry& note : listItems(workspace.notes)) {
    texts.push_back(lowerPerChar(noteSearchableText(note)));
    names.push_back(lowerPerChar(note.fileName));
  }
  std::vector<double> samples;
  for (auto _ : state) {
    for (qsizetype length = 1; length <= kTyped.size(); ++length) {
      const QString query = kTyped.left(length);
      QElapsedTimer timer;
      timer.start();
      int hits = 0;
      for (size_t i = 0; i < texts.size(); ++i) {
        hits += names[i].contains(query) || texts[i].contains(query);
      }
      benchmark::DoNotOptimize(hits);
      samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
  }
  state.counters["p95_ms"] = p95(samples);
}

void BM_NotesSearch_Keystrokes(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  NotesSearchTextCache cache;
  notesSearchResults(workspace, QStringLiteral("warm"), NotesTreeSortMode::nameAsc, &cache);
  NotesSearchResultsModel model;
  std::vector<double> samples;
  for (auto _ : state) {
    for (qsizetype length = 1; length <= kTyped.size(); ++length) {
      QElapsedTimer timer;
      timer.start();
      NotesSearchResults results =
          notesSearchResults(workspace, kTyped.left(length), NotesTreeSortMode::nameAsc, &cache);
      model.show(std::move(results), kTyped.left(length), 0);
      benchmark::DoNotOptimize(model.rowCount());
      samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
  }
  state.counters["p95_ms"] = p95(samples);
}

void BM_NotesSearch_ColdFirstKeystroke(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  NotesSearchResultsModel model;
  std::vector<double> samples;
  for (auto _ : state) {
    NotesSearchTextCache cache;
    QElapsedTimer timer;
    timer.start();
    NotesSearchResults results = notesSearchResults(workspace, kTyped.left(1), NotesTreeSortMode::nameAsc, &cache);
    model.show(std::move(results), kTyped.left(1), 0);
    benchmark::DoNotOptimize(model.rowCount());
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["p95_ms"] = p95(samples);
}

}  // namespace

BENCHMARK(BM_NotesSearch_Floor_PlainContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSearch_Keystrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSearch_ColdFirstKeystroke)->Unit(benchmark::kMillisecond);
