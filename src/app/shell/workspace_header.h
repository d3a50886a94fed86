#pragma once

#include <QWidget>
#include <functional>

#include "model/workspace/workspace_route.h"

class QBoxLayout;
class QLabel;
class QPushButton;

// The header above the overview and settings pages: section label (not on the overview),
// title and description; on the overview also the quick-create button, beside the texts
// from 760 pixels of width on and under them when narrower.
class WorkspaceHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sideBySideMinWidth = 760;

  explicit WorkspaceHeader(QWidget* parent = nullptr);

  void showRoute(WorkspaceRoute route);
  WorkspaceRoute route() const { return route_; }
  // The overview's quick-create action; without one the button is not offered.
  void setQuickCreateHandler(std::function<void()> handler);

  QLabel* sectionLabel() const { return section_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* descriptionLabel() const { return description_; }
  QPushButton* quickCreateButton() const { return quickCreate_; }
  bool quickCreateBesideTexts() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();
  void placeInTitleBarRegion(bool inRegion);

  WorkspaceRoute route_ = WorkspaceRoute::overview;
  QWidget* content_ = nullptr;
  QWidget* region_ = nullptr;
  QBoxLayout* row_ = nullptr;
  QLabel* section_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QWidget* quickCreateRegion_ = nullptr;
  QPushButton* quickCreate_ = nullptr;
  std::function<void()> quickCreateHandler_;
};
