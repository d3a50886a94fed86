#pragma once

#include "features/it_tools/presentation/it_tool_text_card.h"

class Base64ToolEditors;

// The Base64 card: encode, decode and copy over the tab's input and output.
class Base64ToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  Base64ToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  QPushButton* encodeButton() const { return encode_; }
  QPushButton* decodeButton() const { return decode_; }
  QPushButton* copyButton() const { return copy_; }

  void runBase64Tool(bool encode);

 protected:
  void showShownValues() override;

 private:
  Base64ToolEditors* base64Editors_;
  QPushButton* encode_;
  QPushButton* decode_;
  QPushButton* copy_;
};
