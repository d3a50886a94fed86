#pragma once

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/jwt/jwt_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-jwt" editors shared by its tabs; its card places them.
class JwtToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit JwtToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const header;
  QPlainTextEdit* const payload;
  QPlainTextEdit* const secret;  // multi-line, kept in memory only
  QPlainTextEdit* const output;

  // Shown options, from the current tab's record.
  QString mode = QStringLiteral("parse");

  // The fields' identities: raising one makes the card show that field afresh.
  int inputEpoch = 0;
  int headerEpoch = 0;
  int payloadEpoch = 0;
  int secretEpoch = 0;
  void bumpFieldEpochs(bool input = false, bool secret = false);

 protected:
  void loadShownOptions(ItToolTabState& record) override;
  void resetShownOptions() override;
};
