/*
 * Creates the cron tool's two text editors and ties each to its field of CronToolTabState; both
 * are added with a mirroring mode, and the input's mode also covers clearing the error.
 */
#include "features/it_tools/tools/cron/presentation/cron_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

CronToolEditors::CronToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-cron")),
      input(addLongText(QStringLiteral("tool-cron-input"), QStringLiteral("Cron 表达式"), itToolField(&CronToolTabState::input), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-cron-output"), QStringLiteral("解析结果"), itToolField(&CronToolTabState::output), Listen::mirror)) {
}

namespace {

const ItToolEditorsRegistration registration("tool-cron", [](ItToolsUiState& tools) { return new CronToolEditors(tools); });

}  // namespace
