#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-json" editors shared by its tabs; its card places them.
class JsonToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit JsonToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const output;
};
