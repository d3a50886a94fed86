#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/base64/base64_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-base64" editors shared by its tabs; its card places them.
class Base64ToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit Base64ToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const output;
};
