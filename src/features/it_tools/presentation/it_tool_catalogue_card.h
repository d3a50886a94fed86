#pragma once

#include "features/it_tools/presentation/it_tool_framed_card.h"

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class SectionCard;

// The card of a catalogue tool without a card of its own: the entry's texts, its tags, "复制模板"
// and "模拟运行" (a run recorded in the catalogue's run log). From 860 wide the input draft and
// the output preview stand side by side over the notes (3 : 2 of the height); narrower, the
// three stack 3 : 3 : 2.
class ItToolCatalogueCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  static constexpr int kSideBySideWidth = 860;

  ItToolCatalogueCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  bool sideBySide() const { return sideBySide_; }
  QPushButton* copyButton() const { return copyButton_; }
  QPushButton* runButton() const { return runButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();
  void copyTemplate();
  void simulateRun();

  QPushButton* copyButton_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QWidget* tags_ = nullptr;
  QLabel* templateLabel_ = nullptr;
  QPlainTextEdit* template_ = nullptr;
  QLabel* runMode_ = nullptr;
  QPlainTextEdit* outputPreview_ = nullptr;
  QLabel* notes_ = nullptr;
  SectionCard* inputCard_ = nullptr;
  SectionCard* outputCard_ = nullptr;
  SectionCard* notesCard_ = nullptr;
  QGridLayout* sections_ = nullptr;
  bool sideBySide_ = true;
  bool arranged_ = false;
  QStringList shownTags_;
  QString toolTitle_;
  QString templateText_;
  QString templateLabelText_;
  QString status_;
};
