/*
 * Creates the Base64 input and output editors, each bound to its field of the tab record by a
 * member pointer, and registers the factory through which ItToolsUiState::editors makes them on
 * first use.
 */
#include "features/it_tools/tools/base64/presentation/base64_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

Base64ToolEditors::Base64ToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-base64")),
      input(addLongText(QStringLiteral("tool-base64-input"), QStringLiteral("Base64 输入"), itToolField(&Base64ToolTabState::input), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-base64-output"), QStringLiteral("Base64 输出"), itToolField(&Base64ToolTabState::output), Listen::mirror)) {
}

namespace {

const ItToolEditorsRegistration registration("tool-base64", [](ItToolsUiState& tools) { return new Base64ToolEditors(tools); });

}  // namespace
