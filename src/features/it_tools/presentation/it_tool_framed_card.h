#pragma once

#include <QString>

#include "features/it_tools/presentation/it_tool_card.h"

class QPushButton;
class QVBoxLayout;
class ItToolErrorBox;
class ItToolTabBar;

// A tool card with the shared frame: the header line, a divider, the tool's tab bar (every
// action handed to the tab model) and a divider, then the tool's own body in body().
// syncFrame draws the frame for the context; the error box is the card's to place.
class ItToolFramedCard : public ItToolCard {
  Q_OBJECT
 public:
  static constexpr int kCardMargin = 16;

  ItToolFramedCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId, QWidget* parent = nullptr);

  ItToolTabBar* tabBar() const { return tabBar_; }
  // True while a job of the shown tab runs: the run button is disabled and a progress mark
  // shows; the rest of the card stays live.
  bool busy() const { return busy_; }
  QWidget* busyMark() const { return busyMark_; }
  ItToolErrorBox* errorBox() const { return errorBox_; }

 protected:
  void syncFrame(const ItToolCardContext& context);
  QVBoxLayout* body() const { return body_; }
  const QString& shownToolId() const { return toolId_; }
  const QString& shownTabId() const { return tabId_; }
  // The button that starts the tool's work; it is disabled while the shown tab is busy.
  void setRunButton(QPushButton* button);
  // The job key of the shown tab (the tab id; a tool that runs one job at a time overrides).
  virtual QString jobKey() const { return tabId_; }

 private:
  QString toolId_;
  QString headerKey_;
  QVBoxLayout* header_ = nullptr;
  QWidget* headerWidget_ = nullptr;
  ItToolTabBar* tabBar_ = nullptr;
  ItToolErrorBox* errorBox_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QWidget* busyMark_ = nullptr;
  QString tabId_;
  bool busy_ = false;
  void updateBusy();
};
