#pragma once

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "app/shell/navigation_rail_pane.h"
#include "model/workspace/workspace_route.h"

// Clicks on the real program's window, through the X server.

// Where a rail button sits in the main window: the rail is the window's left edge.
inline QPoint railButtonCentre(WorkspaceRoute route) {
  NavigationRailPane rail;
  rail.resize(NavigationRailPane::railWidth, 820);
  rail.showRoutes(WorkspaceRoute::overview,
                  {WorkspaceRoute::overview, WorkspaceRoute::boards, WorkspaceRoute::notes, WorkspaceRoute::stickies,
                   WorkspaceRoute::schedule, WorkspaceRoute::navigator, WorkspaceRoute::itTools,
                   WorkspaceRoute::passwords, WorkspaceRoute::canvases, WorkspaceRoute::resources},
                  false);
  rail.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&rail));
  QApplication::processEvents();
  const QWidget* button = rail.buttonFor(route);
  return button->mapTo(&rail, button->rect().center());
}

inline bool click(quint32 window, QPoint at) {
  QProcess tool;
  tool.start("xdotool", {"mousemove", "--window", QString::number(window), QString::number(at.x()),
                         QString::number(at.y()), "click", "1"});
  return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

