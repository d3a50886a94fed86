#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/dice/dice_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-dice" editors shared by its tabs; its card places them.
class DiceToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit DiceToolEditors(ItToolsUiState& tools);

  QLineEdit* const sides;
  QLineEdit* const count;
  QLineEdit* const modifier;
  QPlainTextEdit* const output;

  // The card's reset button: the tab's values back to their start, its runs kept.
  void clearTool(const QString& tabId);
};
