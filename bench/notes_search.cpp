#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/desktop/desktop_shell.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "app/state/workspace_store.h"
#include "bench_data_root.h"
#include "features/notes/domain/notes_search.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_search_results.h"
#include "features/notes/presentation/notes_search_runner.h"
#include "model/notes/note_file_format.h"
#include "notes_tree_fixture.h"

// Typing a six-character query over 10,000 notes in 500 folders, where every prefix matches
// nearly every note. The floor is a plain `contains` loop over the same pre-extracted,
// lower-cased texts and names (p95 per keystroke). Against it:
// - Keystrokes: the notes pane of a real shell, each key typed into the search field until
//   its results are listed and the list's first screen is painted; the index is ready (it is
//   built in the background once the notes are read). p95 per keystroke; target: within
//   30 ms and 4x the floor. Beside it, where a keystroke's time goes (each a p95): the key
//   handled until the run is asked for (key_p95_ms), the run's answer on the UI thread and
//   listed (listed_p95_ms), the first screen painted (paint_p95_ms).
// - ColdFirstKeystroke: the first search of a runner whose index is not built yet (every
//   note's text derived once), reported beside the others, not against the floor.
// - UiGapWhileTyping: the six keys typed 60 ms apart while a 10 ms timer runs on the UI
//   thread; the longest time between two of its ticks until the last results are laid out
//   (maxTimerGapMs, target: at most 50 ms).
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

void waitUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void typeKey(QWidget* field, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QCoreApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QCoreApplication::sendEvent(field, &release);
}

// The shell on the notes route over the big tree, its search index ready.
struct ShownNotesPane {
  QTemporaryDir home;
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  NotesPane* pane = nullptr;
  QLineEdit* field = nullptr;

  ShownNotesPane() {
    qunsetenv("USERPROFILE");
    qputenv("HOME", home.path().toUtf8());
    waitForTask(WorkspaceStore::configureRoot(home.filePath(QStringLiteral("data")), std::nullopt));
    waitForTask(controller.load());
    controller.replaceState(controller.state().copyWith(
        {.route = WorkspaceRoute::notes, .folders = tree().folders, .notes = tree().notes}));
    window.resize(1280, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    pane = qobject_cast<NotesPane*>(shell->middlePaneFor(WorkspaceRoute::notes));
    field = shell->services().searchField();
    field->setFocus();
    // One search builds the index (as the background build after the scan does).
    clearAndWait();
    typeKey(field, u'w');
    waitForResults();
    clearAndWait();
  }
  void clearAndWait() {
    field->clear();
    QCoreApplication::processEvents();
  }
  void waitForResults() {
    waitUntil([&] { return !pane->searchPending(); });
    QCoreApplication::processEvents();
  }
  // The list's first screen, painted as the window would.
  void paintList(QImage& image) {
    QListView* list = pane->searchResultsView()->list();
    list->viewport()->render(&image);
  }
};

void BM_NotesSearch_Keystrokes(benchmark::State& state) {
  ShownNotesPane shown;
  QImage image(400, 900, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> samples;
  std::vector<double> typed;
  std::vector<double> listed;
  std::vector<double> painted;
  for (auto _ : state) {
    state.PauseTiming();
    shown.clearAndWait();
    state.ResumeTiming();
    for (qsizetype length = 1; length <= kTyped.size(); ++length) {
      QElapsedTimer timer;
      timer.start();
      typeKey(shown.field, kTyped[length - 1]);
      const qint64 afterKey = timer.nsecsElapsed();
      shown.waitForResults();
      const qint64 afterList = timer.nsecsElapsed();
      shown.paintList(image);
      const qint64 afterPaint = timer.nsecsElapsed();
      samples.push_back(double(afterPaint) / 1e6);
      typed.push_back(double(afterKey) / 1e6);
      listed.push_back(double(afterList - afterKey) / 1e6);
      painted.push_back(double(afterPaint - afterList) / 1e6);
    }
    benchmark::DoNotOptimize(shown.pane->searchMatches().size());
  }
  state.counters["p95_ms"] = p95(samples);
  state.counters["key_p95_ms"] = p95(typed);
  state.counters["listed_p95_ms"] = p95(listed);
  state.counters["paint_p95_ms"] = p95(painted);
  state.counters["results"] = shown.pane->searchMatches().size();
}

void BM_NotesSearch_ColdFirstKeystroke(benchmark::State& state) {
  const WorkspaceState& workspace = tree();
  std::vector<double> samples;
  for (auto _ : state) {
    NotesSearchRunner runner;
    bool done = false;
    QObject::connect(&runner, &NotesSearchRunner::finished, [&](quint64, const NotesSearchMatches&) { done = true; });
    QElapsedTimer timer;
    timer.start();
    runner.search(workspace.folders, workspace.notes, NotesTreeSortMode::nameAsc, kTyped.left(1));
    waitUntil([&] { return done; });
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["p95_ms"] = p95(samples);
}

void BM_NotesSearch_UiGapWhileTyping(benchmark::State& state) {
  ShownNotesPane shown;
  QImage image(400, 900, QImage::Format_ARGB32_Premultiplied);
  qint64 longestNs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shown.clearAndWait();
    state.ResumeTiming();
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
      sinceTick.start();
    });
    sinceTick.start();
    probe.start(10);
    for (const QChar c : kTyped) {
      typeKey(shown.field, c);
      QElapsedTimer pause;
      pause.start();
      waitUntil([&] { return pause.elapsed() >= 60; });
    }
    shown.waitForResults();
    // Until the rows are laid out, batch after batch.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() >= 300; });
    longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
    probe.stop();
  }
  state.counters["maxTimerGapMs"] = double(longestNs) / 1e6;
}

}  // namespace

BENCHMARK(BM_NotesSearch_Floor_PlainContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSearch_Keystrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSearch_ColdFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSearch_UiGapWhileTyping)->Unit(benchmark::kMillisecond)->Iterations(3);
