#pragma once

#include "features/it_tools/presentation/generator_tool_card.h"

class DiceToolEditors;
class QVBoxLayout;

// The "tool-dice" card: 1 to 20 dice of 2 to 1000 sides and a modifier.
class DiceToolCard : public GeneratorToolCard {
  Q_OBJECT
 public:
  DiceToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void setSides(int sides);
  void run();
  // The result card's lines as shown.
  QStringList shownLines() const;

 protected:
  void refresh() override;
  void fillShownDefaults() override;

 private:
  DiceToolEditors& editors_;
  QList<QPushButton*> sideChips_;
  QWidget* result_ = nullptr;
  QVBoxLayout* resultLines_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* copyThis_ = nullptr;
  QString shownOutput_;
};
