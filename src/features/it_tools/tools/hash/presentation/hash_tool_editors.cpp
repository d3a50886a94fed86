/*
 * Creates the hash tool's three text editors, each tied to a field of HashToolTabState, and copies
 * the remaining options between tabs by loading them from a record or resetting them.
 */
#include "features/it_tools/tools/hash/presentation/hash_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

HashToolEditors::HashToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-hash")),
      input(addLongText(QStringLiteral("tool-hash-input"), QStringLiteral("输入文本"), itToolField(&HashToolTabState::input), Listen::mirrorClearingError)),
      compare(addLongText(QStringLiteral("tool-hash-compare"), QStringLiteral("bcrypt 哈希"), itToolField(&HashToolTabState::compare), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-hash-output"), QStringLiteral("摘要结果"), itToolField(&HashToolTabState::output), Listen::mirror)) {
}

// The cast is unchecked, so the record must be a HashToolTabState.
void HashToolEditors::loadShownOptions(ItToolTabState& record) {
  const auto& state = static_cast<const HashToolTabState&>(record);
  mode = state.mode;
  uppercase = state.uppercase;
  bcryptCost = state.bcryptCost;
}

// These values repeat the defaults in HashToolTabState and in this class; change them together, or
// an empty view and a new tab will differ.
void HashToolEditors::resetShownOptions() {
  mode = QStringLiteral("md5");
  uppercase = false;
  bcryptCost = 10;
}

namespace {

const ItToolEditorsRegistration registration("tool-hash", [](ItToolsUiState& tools) { return new HashToolEditors(tools); });

}  // namespace
