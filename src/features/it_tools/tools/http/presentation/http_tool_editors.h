#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/http/http_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-http" editors shared by its tabs; its card places them.
class HttpToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit HttpToolEditors(ItToolsUiState& tools);

  QLineEdit* const url;
  QPlainTextEdit* const headers;
  QPlainTextEdit* const body;
  QPlainTextEdit* const response;

  // Shown options, from the current tab's record.
  QString method = QStringLiteral("GET");

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
