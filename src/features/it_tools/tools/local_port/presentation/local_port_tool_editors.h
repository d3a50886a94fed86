#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/local_port/local_port_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-local-port" editors shared by its tabs; its card places them.
class LocalPortToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit LocalPortToolEditors(ItToolsUiState& tools);

  QLineEdit* const query;
  QPlainTextEdit* const output;
};
