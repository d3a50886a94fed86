/*
 * Reads and writes canvas spaces and builds the seed space. The canvases and their order are
 * stored separately, so fromJson first reads the canvases and then repairs the order against their
 * ids. Afterwards canvasOrder names each id found among the canvases exactly once. toJson writes
 * both lists as they stand, without that repair.
 */
#include "model/canvases/canvas_workspace.h"

#include <QSet>

#include "base/json_shape.h"

namespace {

// The path and file name stay empty and the element count stays 0, which agrees with the empty
// scene made here.
CanvasFile seedCanvas(const QString& id, const QString& name, const QString& updatedAt, const QString& lastOpenedAt) {
  CanvasFile canvas;
  canvas.id = id;
  canvas.name = name;
  canvas.updatedAt = updatedAt;
  canvas.lastOpenedAt = lastOpenedAt;
  canvas.scene = std::make_shared<const Json>(createEmptyCanvasScene(name));
  return canvas;
}

}  // namespace

Json CanvasWorkspace::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  json["relativePath"] = ::toJson(relativePath);
  json["canvasOrder"] = toJsonArray(canvasOrder);
  json["canvases"] = recordsToJson(canvases);
  return json;
}

CanvasWorkspace CanvasWorkspace::fromJson(const Json& json) {
  CanvasWorkspace space;
  space.id = readJsonString(json, "id");
  space.name = normalizeCanvasWorkspaceText(readJsonString(json, "name"));
  space.description = normalizeCanvasWorkspaceText(readJsonString(json, "description"));
  space.relativePath = readJsonString(json, "relativePath");
  for (const Json* item : readJsonObjectList(json, "canvases")) {
    space.canvases.push_back(CanvasFile::fromJson(*item));
  }

  // With canvases a, b, c and a stored order of c, x, c, the first pass keeps c, drops the unknown
  // x and the second c, and the last loop appends a and b: c, a, b.
  QSet<QString> known;
  for (const CanvasFile& canvas : space.canvases) {
    known.insert(canvas.id);
  }
  QSet<QString> listed;
  const Json* order = jsonField(json, "canvasOrder");
  if (order && order->is_array()) {
    for (const Json& entry : *order) {
      const QString id = jsonTextForm(entry);
      // A blank entry is dropped here even if a canvas has that blank id; the loop below then
      // lists it among the unnamed ones.
      if (id.trimmed().isEmpty() || !known.contains(id) || listed.contains(id)) {
        continue;
      }
      listed.insert(id);
      space.canvasOrder.append(id);
    }
  }
  for (const CanvasFile& canvas : space.canvases) {
    if (!listed.contains(canvas.id)) {
      listed.insert(canvas.id);
      space.canvasOrder.append(canvas.id);
    }
  }
  return space;
}

QString normalizeCanvasWorkspaceText(const QString& text) {
  const QString trimmed = text.trimmed();
  for (const QString& builtIn : {QStringLiteral("默认"), QStringLiteral("默认画布空间")}) {
    // " 默认 " comes back as "默认", while " Work " keeps its blanks, because the untrimmed text is
    // returned when nothing matches.
    if (trimmed == builtIn) {
      return builtIn;
    }
  }
  return text;
}

std::vector<CanvasWorkspace> buildCanvasSeedWorkspaces() {
  CanvasWorkspace space;
  space.id = QStringLiteral("canvas-workspace-default");
  space.name = QStringLiteral("默认");
  space.description = QStringLiteral("默认画布空间");
  space.canvases = {
      seedCanvas(QStringLiteral("canvas-ia"), QStringLiteral("Windows MVP IA"), QStringLiteral("2026-03-21 10:32"),
                 QStringLiteral("2026-03-21 10:32")),
      seedCanvas(QStringLiteral("canvas-editor"), QStringLiteral("Editor Flow"), QStringLiteral("2026-03-21 16:18"),
                 QString()),
      seedCanvas(QStringLiteral("canvas-weekly"), QStringLiteral("Weekly Plan"), QStringLiteral("2026-03-22 09:20"),
                 QString()),
  };
  for (const CanvasFile& canvas : space.canvases) {
    space.canvasOrder.append(canvas.id);
  }
  return {space};
}
