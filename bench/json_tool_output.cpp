#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/presentation/it_tool_text_card.h"
#include "features/it_tools/tools/json/presentation/json_tool_card.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"
#include "it_tool_bench_shell.h"
#include "timer_gap_probe.h"

// A formatted JSON result of about 5 MB shown on the UI thread, the longest gap of a 10 ms timer
// there as its measure (maxTimerGapMs, target: at most 50 ms):
// - the JSON card in the shell: "格式化" pressed until the result is shown and the window drawn
//   (the parse and dump run on the job runner);
// - the display step alone in a read-only code editor, two ways: the whole text handed to the
//   editor (what the card did before) and the large-text view over the same text.
namespace {

// Minified and formatted forms of one array of small objects; the formatted one is about 5 MB.
const std::pair<QString, QString>& documents() {
  static const std::pair<QString, QString> both = [] {
    QString compact = QStringLiteral("[");
    QString formatted = QStringLiteral("[\n");
    for (int i = 0; formatted.size() < 5'000'000; ++i) {
      const QString id = QString::number(i);
      if (i > 0) {
        compact += u',';
        formatted += QStringLiteral(",\n");
      }
      compact += QStringLiteral("{\"id\":") + id + QStringLiteral(",\"name\":\"item ") + id +
                 QStringLiteral("\",\"tags\":[\"a\",\"b\"],\"active\":true}");
      formatted += QStringLiteral("  {\n    \"id\": ") + id + QStringLiteral(",\n    \"name\": \"item ") + id +
                   QStringLiteral("\",\n    \"tags\": [\n      \"a\",\n      \"b\"\n    ],\n    \"active\": true\n  }");
    }
    compact += u']';
    formatted += QStringLiteral("\n]");
    return std::pair{compact, formatted};
  }();
  return both;
}

// The shell with the JSON tool open, a minified document in its input.
struct ShownJsonCard : ItToolBenchShell {
  JsonToolCard* card = nullptr;
  JsonToolEditors* editors = nullptr;

  ShownJsonCard() : ItToolBenchShell(QStringLiteral("tool-json")) {
    card = qobject_cast<JsonToolCard*>(page->currentCard());
    editors = tools().editorsAs<JsonToolEditors>(QStringLiteral("tool-json"));
    editors->input->setPlainText(documents().first);
    settle();
  }
  QPushButton* button(const QString& name) const {
    for (QPushButton* candidate : card->findChildren<QPushButton*>()) {
      if (candidate->accessibleName() == name && candidate->isVisible()) return candidate;
    }
    return nullptr;
  }
};

void BM_JsonCard_FormatUntilShown(benchmark::State& state) {
  ShownJsonCard shown;
  QPushButton* format = shown.button(QStringLiteral("格式化"));
  TimerGapProbe probe;
  for (auto _ : state) {
    state.PauseTiming();
    shown.editors->showEditorText(shown.editors->output, QString());
    settle();
    state.ResumeTiming();
    probe.start();
    format->click();
    waitUntil([&] { return !shown.card->busy() && itToolShownText(shown.editors->output).size() > 1'000'000; });
    shown.window.repaint();
    probe.stop();
  }
  if (itToolShownText(shown.editors->output) != documents().second) state.SkipWithError("the shown result differs");
  probe.report(state);
}

// A read-only code editor in a window, as the cards place their outputs.
struct ShownEditor {
  QMainWindow window;
  QPlainTextEdit* editor = new QPlainTextEdit;
  ShownEditor() {
    styleItToolCodeEditor(editor, true);
    window.setCentralWidget(editor);
    window.resize(640, 900);
    window.show();
    settle();
  }
};

void runDisplay(benchmark::State& state, const std::function<void(QPlainTextEdit*, const QString&)>& show) {
  ShownEditor shown;
  TimerGapProbe probe;
  for (auto _ : state) {
    state.PauseTiming();
    show(shown.editor, QString());
    settle();
    state.ResumeTiming();
    probe.start();
    show(shown.editor, documents().second);
    shown.window.repaint();
    settle();
    probe.stop();
  }
  probe.report(state);
}

void BM_OutputDisplay_WholeTextIntoEditor(benchmark::State& state) {
  runDisplay(state, [](QPlainTextEdit* editor, const QString& text) { editor->setPlainText(text); });
}

void BM_OutputDisplay_LargeTextView(benchmark::State& state) {
  runDisplay(state, [](QPlainTextEdit* editor, const QString& text) {
    if (!showItToolLargeText(editor, text)) editor->setPlainText(text);
  });
}

}  // namespace

BENCHMARK(BM_JsonCard_FormatUntilShown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OutputDisplay_WholeTextIntoEditor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutputDisplay_LargeTextView)->Unit(benchmark::kMillisecond)->Iterations(5);
