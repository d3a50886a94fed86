#pragma once

#include <QString>

#include "model/workspace/workspace_route.h"

// How a route presents itself: the header's section label, title and description, the
// rail's label and the icon (a name of the icon font).
struct RouteMeta {
  QString section;
  QString title;
  QString railLabel;
  QString description;
  QString icon;
};

const RouteMeta& routeMetaFor(WorkspaceRoute route);
