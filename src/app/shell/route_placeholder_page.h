#pragma once

#include "app/shell/shell_page.h"
#include "model/workspace/workspace_route.h"

// The page of a route whose module is not part of this build: its title and description.
class RoutePlaceholderPage : public ShellPage {
  Q_OBJECT
 public:
  explicit RoutePlaceholderPage(WorkspaceRoute route, QWidget* parent = nullptr);
  void sync(const WorkspaceState&) override {}
};

// The empty middle pane of such a route.
class EmptyMiddlePane : public ShellPage {
  Q_OBJECT
 public:
  using ShellPage::ShellPage;
  void sync(const WorkspaceState&) override {}
};
