#pragma once

#include <QString>

#include "model/workspace/workspace_route.h"

// The width of a route's middle pane: fixed, the shared dragged width, or none.
enum class MiddlePaneWidth { none, fixed, shared };
struct MiddlePaneLayout {
  MiddlePaneWidth kind = MiddlePaneWidth::none;
  int fixedWidth = 0;
  bool draggable = false;
};

// How a route presents itself: the header's section label, title and description, the
// rail's label, the icon (a name of the icon font) and its middle pane.
struct RouteMeta {
  QString section;
  QString title;
  QString railLabel;
  QString description;
  QString icon;
  MiddlePaneLayout middlePane;
};

const RouteMeta& routeMetaFor(WorkspaceRoute route);
