#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

#include "model/it_tools/it_tool_tab_entry.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class MacOSTitlebarExclusionRegion;

// A chip's width: its title laid out on one line in the chip font, + 52 with a delete button,
// + 36 without.
int estimateItToolTabChipWidth(const QFont& font, const QString& title, bool closable);
// Whether "+" (36 wide) follows the chips inside the strip: the chips' widths, each + 8, and 36
// fit in the available width + 12.
bool itToolAddButtonInline(const std::vector<int>& chipWidths, int availableWidth);

// The tab strip of one tool under its card's header: one chip per tab (selected when current,
// a delete button only while the tool has two tabs or more) and, for tools that open more
// tabs, "+" ("新建标签页") inline after the chips or at the right. It only reports what the
// user chose; the page hands that to the tab model.
class ItToolTabBar : public QWidget {
  Q_OBJECT
 public:
  explicit ItToolTabBar(const QString& toolId, QWidget* parent = nullptr);

  void setTabs(const std::vector<ItToolTabEntry>& tabs, const QString& currentTabId, bool offersNewTab);
  const QString& toolId() const { return toolId_; }
  bool addButtonInline() const { return addInline_; }
  QPushButton* addButton() const { return addButton_; }
  QFont chipFont() const;

 Q_SIGNALS:
  void tabChosen(const QString& tabId);
  void tabCloseRequested(const QString& tabId);
  void newTabRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildChips();
  void placeAddButton();

  QString toolId_;
  std::vector<ItToolTabEntry> tabs_;
  QString currentTabId_;
  bool offersNewTab_ = false;
  bool addInline_ = true;
  QScrollArea* scroll_ = nullptr;
  QWidget* strip_ = nullptr;
  QHBoxLayout* stripLayout_ = nullptr;
  QHBoxLayout* barLayout_ = nullptr;
  QWidget* chipsRegion_ = nullptr;
  QWidget* addRegion_ = nullptr;
  QPushButton* addButton_ = nullptr;
  std::vector<int> chipWidths_;
};
