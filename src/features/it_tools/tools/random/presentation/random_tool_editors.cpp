/*
 * Creates the five text editors of the random tool and keeps its three option flags in step with
 * the loaded tab. Each editor is tied to one field of RandomToolTabState, while the flags have no
 * editor and are copied by hand.
 */
#include "features/it_tools/tools/random/presentation/random_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// The base class is constructed first, which is why the member initialisers can already call its
// add functions.
RandomToolEditors::RandomToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-random")),
      min(addLineText(QStringLiteral("tool-random-min"), QStringLiteral("最小值"), itToolField(&RandomToolTabState::min), Listen::none)),
      max(addLineText(QStringLiteral("tool-random-max"), QStringLiteral("最大值"), itToolField(&RandomToolTabState::max), Listen::none)),
      count(addLineText(QStringLiteral("tool-random-count"), QStringLiteral("生成数量"), itToolField(&RandomToolTabState::count), Listen::none)),
      decimals(addLineText(QStringLiteral("tool-random-decimals"), QStringLiteral("小数位数"), itToolField(&RandomToolTabState::decimals), Listen::none)),
      output(addLongText(QStringLiteral("tool-random-output"), QStringLiteral("生成结果"), itToolField(&RandomToolTabState::output), Listen::mirror)) {
}

void RandomToolEditors::loadShownOptions(ItToolTabState& record) {
  // An unchecked cast: the record must be a RandomToolTabState.
  const auto& state = static_cast<const RandomToolTabState&>(record);
  integerMode = state.integerMode;
  unique = state.unique;
  sort = state.sort;
}

// The same values as the member initialisers and a new record.
void RandomToolEditors::resetShownOptions() {
  integerMode = true;
  unique = false;
  sort = false;
}

namespace {

const ItToolEditorsRegistration registration("tool-random", [](ItToolsUiState& tools) { return new RandomToolEditors(tools); });

}  // namespace
