/*
 * Declares the JSON card, which lays out editors it shares with the tool's other tabs and runs the
 * chosen action on the shown tab.
 */
#pragma once

#include "features/it_tools/presentation/it_tool_text_card.h"
#include "features/it_tools/tools/json/json_tool_logic.h"

class JsonToolEditors;
class QBoxLayout;

// The JSON card: format, minify, validate, escape and unescape the tab's input.
class JsonToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  // Least width between the card's margins, in pixels, for side-by-side panels.
  static constexpr int kSideBySideWidth = 920;

  JsonToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void handleJsonToolAction(JsonToolAction action);
  void handleJsonEscapeAction(bool unescape);
  bool sideBySide() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void clearJsonTool();
  // The same object as the base class's editors_, kept under its concrete type.
  JsonToolEditors* jsonEditors_;
  QBoxLayout* panels_ = nullptr;
};
