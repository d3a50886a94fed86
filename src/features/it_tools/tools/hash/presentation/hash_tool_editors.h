#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/hash/hash_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-hash" editors shared by its tabs; its card places them.
class HashToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit HashToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const compare;
  QPlainTextEdit* const output;

  // Shown options, from the current tab's record.
  QString mode = QStringLiteral("md5");
  bool uppercase = false;
  int bcryptCost = 10;

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
