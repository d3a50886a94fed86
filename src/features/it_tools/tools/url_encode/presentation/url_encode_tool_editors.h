#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/url_encode/url_encode_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-url-encode" editors shared by its tabs; its card places them.
class UrlToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit UrlToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const output;
};
