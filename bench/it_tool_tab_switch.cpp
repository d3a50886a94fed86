#include <QPlainTextEdit>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"

// Choosing a JSON tab whose input holds 10 MB, from a tab with an empty input: the tab model's
// choice and the loading of the shared editors, beside the floor of a bare
// QPlainTextEdit::setPlainText of the same text (target: within 1.2x). Once a tab was shown its
// editor document stays, so a choice again and the first choice are measured apart.
namespace {

const QString& largeText() {
  static const QString text = [] {
    QString line = QStringLiteral("{\"key\": \"value\", \"n\": 12345, \"list\": [1, 2, 3]}\n");
    QString out;
    out.reserve(10 * 1024 * 1024);
    while (out.size() < 10 * 1024 * 1024) out += line;
    return out;
  }();
  return text;
}

// A shell whose current tool is "tool-json", with its tools state.
struct TabSwitchShell {
  WorkspaceController controller;
  const ITToolItem& json = seed(controller);
  QWidget window;
  ShellServices services{controller, &window, DesktopShellConfig{}};
  ItToolsUiState& tools = ItToolsUiState::of(services);
  static const ITToolItem& seed(WorkspaceController& controller) {
    WorkspaceState seeded = controller.state();
    seeded.itToolCategories = makeSharedList(buildDefaultITToolCategories());
    seeded.activeItToolCategoryId = QStringLiteral("tool-category-general");
    seeded.activeItToolId = QStringLiteral("tool-json");
    controller.replaceState(seeded);
    return *itToolDefinitionById(controller.state(), QStringLiteral("tool-json"));
  }
};

void BM_ChooseLargeTab(benchmark::State& state) {
  TabSwitchShell shell;
  WorkspaceController& controller = shell.controller;
  ItToolsUiState& tools = shell.tools;
  const ITToolItem& json = shell.json;
  tools.tabs().openTab(controller.state(), json, true);
  const QString large = tools.tabs().tabs().back().id;
  tools.tabs().recordAs<JsonToolTabState>(large)->input = largeText();
  tools.tabs().openTab(controller.state(), json, true);
  const QString empty = tools.tabs().tabs().back().id;
  tools.syncTabs();
  for (auto _ : state) {
    state.PauseTiming();
    tools.tabs().chooseTab(controller.state(), empty);
    tools.syncTabs();
    state.ResumeTiming();
    tools.tabs().chooseTab(controller.state(), large);
    tools.syncTabs();
  }
  benchmark::DoNotOptimize(tools.editorsAs<JsonToolEditors>(QStringLiteral("tool-json"))->input->document()->blockCount());
}

// The first time a tab with a 10 MB input is shown (its editor document is made then).
void BM_ChooseLargeTabFirstTime(benchmark::State& state) {
  TabSwitchShell shell;
  WorkspaceController& controller = shell.controller;
  ItToolsUiState& tools = shell.tools;
  const ITToolItem& json = shell.json;
  tools.tabs().openTab(controller.state(), json, true);
  const QString empty = tools.tabs().tabs().back().id;
  tools.syncTabs();
  for (auto _ : state) {
    state.PauseTiming();
    tools.tabs().openTab(controller.state(), json, true);
    const QString fresh = tools.tabs().tabs().back().id;
    tools.tabs().recordAs<JsonToolTabState>(fresh)->input = largeText();
    tools.tabs().chooseTab(controller.state(), empty);
    tools.syncTabs();
    state.ResumeTiming();
    tools.tabs().chooseTab(controller.state(), fresh);
    tools.syncTabs();
    state.PauseTiming();
    tools.tabs().chooseTab(controller.state(), empty);
    tools.syncTabs();
    tools.tabs().closeTab(controller.state(), fresh);
    tools.syncTabs();
    state.ResumeTiming();
  }
}

void BM_SetPlainTextFloor(benchmark::State& state) {
  QPlainTextEdit editor;
  for (auto _ : state) {
    state.PauseTiming();
    editor.setPlainText(QString());
    state.ResumeTiming();
    editor.setPlainText(largeText());
  }
  benchmark::DoNotOptimize(editor.document()->blockCount());
}

}  // namespace

BENCHMARK(BM_ChooseLargeTab)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChooseLargeTabFirstTime)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SetPlainTextFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
