#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "base/json_value.h"
#include "model/canvases/canvas_file.h"

// A canvas space: one folder under "canvases" holding its canvases.
struct CanvasWorkspace {
  QString id;
  QString name;
  QString description;
  QString relativePath;              // "/"-separated, from the data root; empty until read back from disk
  std::vector<CanvasFile> canvases;  // display order
  QStringList canvasOrder;           // the canvas ids in the space's order

  Json toJson() const;
  // Lenient. The order keeps its first mention of each known id (entries compared untrimmed,
  // blank ones dropped), followed by the unnamed canvases in array order.
  static CanvasWorkspace fromJson(const Json& json);
};

// The built-in names of the seed space come back exactly when only blanks surround them;
// every other text is returned unchanged.
QString normalizeCanvasWorkspaceText(const QString& text);

// The one built-in space with its three sample canvases.
std::vector<CanvasWorkspace> buildCanvasSeedWorkspaces();
