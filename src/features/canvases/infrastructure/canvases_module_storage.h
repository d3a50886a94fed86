#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "model/canvases/canvases_records.h"

// The canvas spaces as a folder tree under "canvases/" of a data root: "meta.json" with the
// order of the spaces; one folder per space (named after it) with its "meta.json" (id, name,
// description, order of the canvases); one "<name>.excalidraw" scene file per canvas with its
// "<name>.excalidraw.meta.json" sidecar (id, times, element count). Synchronous: its callers
// run it one operation at a time off the UI thread.
//
// What this process read or wrote is remembered per tree: a write deletes only spaces and
// canvases it knew and that the list no longer holds, so what another program added to the
// tree meanwhile stays; a scene file that could not be parsed is never written over until the
// editor saves that canvas.
class CanvasesModuleStorage {
 public:
  // A tree without any space gets the fallback written (when given and not empty) and is read
  // back; without one, "canvases/meta.json" gets an empty order and the list is empty.
  static std::vector<CanvasWorkspace> read(const QString& root,
                                           const std::optional<std::vector<CanvasWorkspace>>& fallback = std::nullopt);
  // Makes the tree hold the list: spaces and canvases found by id, moved when renamed, named
  // after their names (sanitised, " 2" for a taken name); meta files and scenes written only
  // when their text changed.
  static void write(const QString& root, const std::vector<CanvasWorkspace>& workspaces);
  // Rewrites one canvas's scene file and sidecar when the scene file exists (never creates
  // it). A scene file that could not be parsed keeps its bytes unless sceneFromEditor is set.
  static void writeCanvasFile(const QString& root, const CanvasFile& canvas, bool sceneFromEditor = false);

  // --- rules shared with the operations ---------------------------------------------------
  // A new object in the scene file format, named `name`; unknown keys keep their places.
  static Json normalizeScene(const Json& scene, const QString& name);
  // Element objects whose "isDeleted" is not true.
  static qint64 countElementsInScene(const Json& scene);
  // The file name without a final ".excalidraw" (any letter case).
  static QString canvasNameFromFile(const QString& fileName);
  static bool isCanvasSceneFile(const QString& path);
  // The sidecar beside a scene file.
  static QString canvasMetaPath(const QString& sceneFile);
  // Trimmed, known, first mentions; then the known ids not named, in their order.
  static QStringList normalizedCanvasOrder(const QStringList& order, const QStringList& knownIds);
  static Json canvasMetaJson(const CanvasFile& canvas);
  // Forgets what was read or written under root (tests: a new run of the program).
  static void forgetTree(const QString& root);
};
