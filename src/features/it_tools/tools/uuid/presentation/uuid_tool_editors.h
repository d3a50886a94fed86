#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/uuid/uuid_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-uuid" editors shared by its tabs; its card places them.
class UuidToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit UuidToolEditors(ItToolsUiState& tools);

  QLineEdit* const count;
  QPlainTextEdit* const output;

  // Shown options, from the current tab's record.
  QString version = QStringLiteral("v4");
  bool uppercase = false;

  // The card's reset button: the tab's values back to their start, its runs kept.
  void clearTool(const QString& tabId);

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
