/*
 * Declares a card that switches between two input sections over one shared set of editors and
 * itself keeps only layout and scroll bookkeeping.
 */
#pragma once

#include "features/it_tools/presentation/generator_tool_card.h"

class JwtToolEditors;
class QGridLayout;
class SectionCard;

// The "tool-jwt" card: parse a token ("解析 Token") or build one ("生成 Token").
class JwtToolCard : public GeneratorToolCard {
  Q_OBJECT
 public:
  // Least width inside the card margins, in pixels, for input and result to stand side by side.
  static constexpr int kSideBySideWidth = 980;

  JwtToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void setMode(const QString& mode);
  void run();

 protected:
  void refresh() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();

  JwtToolEditors& editors_;
  QPushButton* parseChip_ = nullptr;
  QPushButton* generateChip_ = nullptr;
  QPushButton* runButton_ = nullptr;
  SectionCard* parseCard_ = nullptr;
  SectionCard* generateCard_ = nullptr;
  SectionCard* resultCard_ = nullptr;
  QGridLayout* sections_ = nullptr;
  // False until arrange() has placed the sections once; refresh() clears it to force a new
  // placing.
  bool arranged_ = false;
  bool sideBySide_ = false;
  bool generateShown_ = false;
  // Last epochs handled, in the order input, header, payload, secret. The editors count from 0, so
  // -1 makes the first refresh() treat each field as new.
  int seenEpochs_[4] = {-1, -1, -1, -1};
};
