/*
 * Creates the dice tool's four editors, each tied to a field of DiceToolTabState, and resets a tab
 * to its starting values. The three inputs are added with Listen::none; DiceToolCard::run() and
 * setSides() write them to the record.
 */
#include "features/it_tools/tools/dice/presentation/dice_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

DiceToolEditors::DiceToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-dice")),
      sides(addLineText(QStringLiteral("tool-dice-sides"), QStringLiteral("面数"), itToolField(&DiceToolTabState::sides), Listen::none)),
      count(addLineText(QStringLiteral("tool-dice-count"), QStringLiteral("骰子个数"), itToolField(&DiceToolTabState::count), Listen::none)),
      modifier(addLineText(QStringLiteral("tool-dice-modifier"), QStringLiteral("修正值"), itToolField(&DiceToolTabState::modifier), Listen::none)),
      output(addLongText(QStringLiteral("tool-dice-output"), QStringLiteral("掷骰结果"), itToolField(&DiceToolTabState::output), Listen::mirror)) {
}

// Expects the id of the shown tab, since the editors are shared and are overwritten along with
// that tab's record. An unknown id changes nothing.
void DiceToolEditors::clearTool(const QString& tabId) {
  const ItToolTabEntry* tab = tools().tabs().tab(tabId);
  if (!tab) return;
  auto record = std::dynamic_pointer_cast<DiceToolTabState>(
      tools().tabs().ensureRecord(*tab, tools().services().controller().state()));
  // The cast gives null for a record of another type, and the reset then stops before touching the
  // editors.
  if (!record) return;
  record->sides = QStringLiteral("6");
  record->count = QStringLiteral("2");
  record->modifier = QStringLiteral("0");
  record->output.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("未运行");
  // Must match the values just put in the record, or the page and the record would disagree.
  setEditorText(sides, QStringLiteral("6"));
  setEditorText(count, QStringLiteral("2"));
  setEditorText(modifier, QStringLiteral("0"));
  setEditorText(output, QString());
  setShownError(std::nullopt);
  setShownResultLabel(record->resultLabel);
  // Requested last, when the record is fully reset.
  requestSave();
}

namespace {

const ItToolEditorsRegistration registration("tool-dice", [](ItToolsUiState& tools) { return new DiceToolEditors(tools); });

}  // namespace
