#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/cron/cron_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-cron" editors shared by its tabs; its card places them.
class CronToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit CronToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const output;
};
