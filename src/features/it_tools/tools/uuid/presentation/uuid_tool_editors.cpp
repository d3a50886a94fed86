/*
 * Creates the count and output editors and keeps the shown version and case in step with the tab's
 * record. Loading copies the options from a record, resetting returns them to v4 and lower case,
 * and clearTool resets record, editors and options together.
 */
#include "features/it_tools/tools/uuid/presentation/uuid_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

UuidToolEditors::UuidToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-uuid")),
      count(addLineText(QStringLiteral("tool-uuid-count"), QStringLiteral("生成数量"), itToolField(&UuidToolTabState::count), Listen::mirrorClearingError, ItToolNumericClamp{1, 1, 100})),
      output(addLongText(QStringLiteral("tool-uuid-output"), QStringLiteral("生成结果"), itToolField(&UuidToolTabState::output), Listen::mirror)) {
}

void UuidToolEditors::loadShownOptions(ItToolTabState& record) {
  // The cast is unchecked and relies on being given only records of this tool.
  const auto& state = static_cast<const UuidToolTabState&>(record);
  version = state.version;
  uppercase = state.uppercase;
}

void UuidToolEditors::resetShownOptions() {
  version = QStringLiteral("v4");
  uppercase = false;
}

// Does nothing for an unknown tab or a record of another type. The editors are shared and written
// without a check of which tab is shown, so the caller passes the shown tab's id.
void UuidToolEditors::clearTool(const QString& tabId) {
  const ItToolTabEntry* tab = tools().tabs().tab(tabId);
  if (!tab) return;
  auto record = std::dynamic_pointer_cast<UuidToolTabState>(
      tools().tabs().ensureRecord(*tab, tools().services().controller().state()));
  if (!record) return;
  record->version = QStringLiteral("v4");
  record->count = QStringLiteral("1");
  record->uppercase = false;
  record->output.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("未运行");
  setEditorText(count, QStringLiteral("1"));
  setEditorText(output, QString());
  version = QStringLiteral("v4");
  uppercase = false;
  setShownError(std::nullopt);
  setShownResultLabel(record->resultLabel);
  // Sent after record, editors and options all hold their new values, so a listener does not see a
  // half-reset state.
  Q_EMIT shownValuesChanged();
  requestSave();
}

namespace {

const ItToolEditorsRegistration registration("tool-uuid", [](ItToolsUiState& tools) { return new UuidToolEditors(tools); });

}  // namespace
