#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <functional>

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/presentation/it_tool_text_card.h"
#include "it_tool_bench_shell.h"
#include "timer_gap_probe.h"

// A large text pasted from the clipboard into a tool's input on the UI thread, the longest gap
// of a 10 ms timer there as its measure (maxTimerGapMs, target: at most 50 ms) and the
// process's resident memory with the text in place (rssMB):
// - the JSON and the Base64 card in the shell, paste until the input holds the whole text and
//   the window is drawn;
// - the floor: the same paste into a bare code editor, which takes the whole text at once.
// Texts: 1 MB on one line, 5 MB and 19 MB of indented JSON. Run one case per process so the
// memory figure is its own.
namespace {

QString indentedJson(qsizetype chars) {
  QString formatted = QStringLiteral("[\n");
  for (int i = 0; formatted.size() < chars; ++i) {
    const QString id = QString::number(i);
    if (i > 0) formatted += QStringLiteral(",\n");
    formatted += QStringLiteral("  {\n    \"id\": ") + id + QStringLiteral(",\n    \"name\": \"item ") + id +
                 QStringLiteral("\",\n    \"tags\": [\n      \"a\",\n      \"b\"\n    ],\n    \"active\": true\n  }");
  }
  formatted += QStringLiteral("\n]");
  return formatted;
}

QString oneLine(qsizetype chars) {
  QString line = QStringLiteral("[");
  for (int i = 0; line.size() < chars; ++i) {
    if (i > 0) line += u',';
    line += QStringLiteral("{\"id\":") + QString::number(i) + QStringLiteral(",\"name\":\"item\"}");
  }
  line += u']';
  return line;
}

const QString& pastedText(int kind) {
  static const QString texts[3] = {oneLine(1'000'000), indentedJson(5'000'000), indentedJson(19'000'000)};
  return texts[kind];
}

double residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// The shell with one tool open and its input found.
struct ShownToolCard : ItToolBenchShell {
  ItToolEditors* editors = nullptr;
  QPlainTextEdit* input = nullptr;

  ShownToolCard(const QString& toolId, const QString& inputName) : ItToolBenchShell(toolId) {
    input = page->findChild<QPlainTextEdit*>(inputName);
    editors = tools().editors(toolId);
    settle();
  }
};

void pasteRounds(benchmark::State& state, QWidget& window, QPlainTextEdit* input,
                 const std::function<qsizetype()>& shownChars) {
  const QString& text = pastedText(int(state.range(0)));
  TimerGapProbe probe;
  for (auto _ : state) {
    state.PauseTiming();
    input->clear();
    settle();
    QGuiApplication::clipboard()->setText(text);
    input->setFocus();
    settle();
    state.ResumeTiming();
    probe.start();
    input->paste();
    waitUntil([&] { return shownChars() == text.size(); });
    window.repaint();
    settle();
    probe.stop();
  }
  probe.report(state);
  state.counters["rssMB"] = residentMb();
  state.counters["textMB"] = double(text.size()) / 1e6;
}

void runCard(benchmark::State& state, const QString& toolId, const QString& inputName) {
  ShownToolCard shown(toolId, inputName);
  pasteRounds(state, shown.window, shown.input, [&] { return shown.editors->textOf(shown.input).size(); });
  if (shown.editors->textOf(shown.input) != pastedText(int(state.range(0)))) state.SkipWithError("the input differs");
}

void BM_JsonInputPaste(benchmark::State& state) {
  runCard(state, QStringLiteral("tool-json"), QStringLiteral("tool-json-input"));
}

void BM_Base64InputPaste(benchmark::State& state) {
  runCard(state, QStringLiteral("tool-base64"), QStringLiteral("tool-base64-input"));
}

void BM_BareCodeEditorPaste(benchmark::State& state) {
  QMainWindow window;
  auto* editor = new QPlainTextEdit;
  styleItToolCodeEditor(editor, false);
  window.setCentralWidget(editor);
  window.resize(640, 900);
  window.show();
  settle();
  pasteRounds(state, window, editor, [&] { return editor->document()->characterCount() - 1; });
}

}  // namespace

// 0: 1 MB on one line, 1: 5 MB indented, 2: 19 MB indented.
BENCHMARK(BM_JsonInputPaste)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Base64InputPaste)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareCodeEditorPaste)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
