#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/port/port_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-port" editors shared by its tabs; its card places them.
class PortToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit PortToolEditors(ItToolsUiState& tools);

  QLineEdit* const host;
  QLineEdit* const port;
  QPlainTextEdit* const output;

  // Shown options, from the current tab's record.
  QString protocol = QStringLiteral("tcp");

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
