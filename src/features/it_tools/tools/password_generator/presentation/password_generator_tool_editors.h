#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/password_generator/password_generator_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-password-generator" editors shared by its tabs; its card places them.
class PasswordGeneratorToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit PasswordGeneratorToolEditors(ItToolsUiState& tools);

  QLineEdit* const length;
  QLineEdit* const count;
  QPlainTextEdit* const output;

  // Shown options, from the current tab's record.
  bool includeLowercase = true;
  bool includeUppercase = true;
  bool includeDigits = true;
  bool includeSymbols = true;
  bool requireEachCategory = true;
  bool excludeAmbiguous = false;

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
