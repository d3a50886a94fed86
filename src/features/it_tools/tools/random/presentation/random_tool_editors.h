#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/random/random_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-random" editors shared by its tabs; its card places them.
class RandomToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit RandomToolEditors(ItToolsUiState& tools);

  QLineEdit* const min;
  QLineEdit* const max;
  QLineEdit* const count;
  QLineEdit* const decimals;
  QPlainTextEdit* const output;

  // Shown options, from the current tab's record.
  bool integerMode = true;
  bool unique = false;
  bool sort = false;

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
