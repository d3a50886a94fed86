/*
 * Builds the pattern, sample and output editors of the "tool-regex" tool, each bound to one field
 * of RegexToolTabState, and turns edits of the two inputs into previewWanted.
 */
#include "features/it_tools/tools/regex/presentation/regex_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

RegexToolEditors::RegexToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-regex")),
      pattern(addLineText(QStringLiteral("tool-regex-pattern"), QStringLiteral("正则表达式"), itToolField(&RegexToolTabState::pattern), Listen::mirror)),
      sample(addLongText(QStringLiteral("tool-regex-sample"), QStringLiteral("样本文本"), itToolField(&RegexToolTabState::input), Listen::mirror)),
      output(addLongText(QStringLiteral("tool-regex-output"), QStringLiteral("匹配结果"), itToolField(&RegexToolTabState::output), Listen::mirror)) {
}

// The output holds a preview's result, so a change to it must not ask for another preview.
void RegexToolEditors::edited(QWidget* editor) {
  if (editor != output) Q_EMIT previewWanted();
}

namespace {

const ItToolEditorsRegistration registration("tool-regex", [](ItToolsUiState& tools) { return new RegexToolEditors(tools); });

}  // namespace
