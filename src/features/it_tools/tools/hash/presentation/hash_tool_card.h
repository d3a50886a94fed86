#pragma once

#include "features/it_tools/presentation/generator_tool_card.h"

class HashToolEditors;
class QGridLayout;
class SectionCard;

// The "tool-hash" card: MD5 / SHA digests, bcrypt hashes and their verification. Every run goes
// through the job runner, so neither a huge paste nor a costly hash holds the window.
class HashToolCard : public GeneratorToolCard {
  Q_OBJECT
 public:
  static constexpr int kSideBySideWidth = 940;

  HashToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void setMode(const QString& mode);
  void setUppercase(bool uppercase);
  void setBcryptCost(int cost);
  void clear();
  void run();

 protected:
  void refresh() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool force = false);

  HashToolEditors& editors_;
  QList<QPushButton*> modeChips_;
  QWidget* costRow_ = nullptr;
  QList<QPushButton*> costChips_;
  QPushButton* caseChip_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* compareBox_ = nullptr;
  SectionCard* inputCard_ = nullptr;
  SectionCard* resultCard_ = nullptr;
  QGridLayout* sections_ = nullptr;
  bool arranged_ = false;
  bool sideBySide_ = false;
};
