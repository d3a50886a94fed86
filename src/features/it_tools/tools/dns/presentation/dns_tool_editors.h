#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/dns/dns_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-dns" editors shared by its tabs; its card places them.
class DnsToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit DnsToolEditors(ItToolsUiState& tools);

  QLineEdit* const host;
  QPlainTextEdit* const output;
};
