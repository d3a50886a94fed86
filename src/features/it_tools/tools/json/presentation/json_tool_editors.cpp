/*
 * Creates the JSON tool's two editors, binds each to its field in the tab record, and registers
 * the factory that the card's cast depends on.
 */
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// Only the input listens with mirrorClearingError; the output is plainly mirrored.
JsonToolEditors::JsonToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-json")),
      input(addLongText(QStringLiteral("tool-json-input"), QStringLiteral("JSON 输入"), itToolField(&JsonToolTabState::input), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-json-output"), QStringLiteral("JSON 输出"), itToolField(&JsonToolTabState::output), Listen::mirror)) {
}

namespace {

const ItToolEditorsRegistration registration("tool-json", [](ItToolsUiState& tools) { return new JsonToolEditors(tools); });

}  // namespace
