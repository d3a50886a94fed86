/*
 * Creates the length, count and output editors, binds them to fields of the tab's record, and
 * copies the six option flags in when a tab is shown. The flags have no widget here, so changing
 * one on screen is left to the card.
 */
#include "features/it_tools/tools/password_generator/presentation/password_generator_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// The limits, 6 to 128 and 1 to 100, are repeated in the card's note to the user and have to agree
// with it.
PasswordGeneratorToolEditors::PasswordGeneratorToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-password-generator")),
      length(addLineText(QStringLiteral("tool-password-generator-length"), QStringLiteral("密码长度"), itToolField(&PasswordGeneratorToolTabState::length), Listen::mirrorClearingError, ItToolNumericClamp{16, 6, 128})),
      count(addLineText(QStringLiteral("tool-password-generator-count"), QStringLiteral("生成数量"), itToolField(&PasswordGeneratorToolTabState::count), Listen::mirrorClearingError, ItToolNumericClamp{10, 1, 100})),
      output(addLongText(QStringLiteral("tool-password-generator-output"), QStringLiteral("生成结果"), itToolField(&PasswordGeneratorToolTabState::output), Listen::mirror)) {
}

// The cast is unchecked, so the record must be this tool's own state type.
void PasswordGeneratorToolEditors::loadShownOptions(ItToolTabState& record) {
  const auto& state = static_cast<const PasswordGeneratorToolTabState&>(record);
  includeLowercase = state.includeLowercase;
  includeUppercase = state.includeUppercase;
  includeDigits = state.includeDigits;
  includeSymbols = state.includeSymbols;
  requireEachCategory = state.requireEachCategory;
  excludeAmbiguous = state.excludeAmbiguous;
}

// These values match the header's initializers and the card's reset.
void PasswordGeneratorToolEditors::resetShownOptions() {
  includeLowercase = true;
  includeUppercase = true;
  includeDigits = true;
  includeSymbols = true;
  requireEachCategory = true;
  excludeAmbiguous = false;
}

namespace {

const ItToolEditorsRegistration registration("tool-password-generator", [](ItToolsUiState& tools) { return new PasswordGeneratorToolEditors(tools); });

}  // namespace
