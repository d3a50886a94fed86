#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/regex/regex_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-regex" editors shared by its tabs; its card places them.
class RegexToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit RegexToolEditors(ItToolsUiState& tools);

  QLineEdit* const pattern;
  QPlainTextEdit* const sample;
  QPlainTextEdit* const output;

  // The pattern or the sample changed while the regex tool is not loading: the live preview is
  // recomputed (the regex card connects here).
 Q_SIGNALS:
  void previewWanted();

 protected:
  void edited(QWidget* editor) override;
};
