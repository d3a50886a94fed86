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
// The list is read from the meta files and sidecars alone; a scene is read when its canvas is
// opened. A scene file is written only for a new canvas and when the editor saved its drawing:
// what another program put in a scene file stays until then. What this process read or wrote
// is remembered per tree: a write deletes only spaces and canvases it knew and that the list no
// longer holds, and a scene that changed on disk since it was read is kept aside before the
// editor's drawing replaces it.
class CanvasesModuleStorage {
 public:
  // Scenes carry their images inline; a larger one is not opened (and never written over).
  static constexpr qint64 kSceneSizeLimit = qint64(32) * 1024 * 1024;

  // A tree without any space gets the fallback written (when given and not empty) and is read
  // back; without one, "canvases/meta.json" gets an empty order and the list is empty. The
  // canvases hold no scene.
  static std::vector<CanvasWorkspace> read(const QString& root,
                                           const std::optional<std::vector<CanvasWorkspace>>& fallback = std::nullopt);
  // Makes the tree hold the list: spaces and canvases found by id, moved when renamed, named
  // after their names (sanitised, " 2" for a taken name); meta files written only when their
  // text changed. A scene file is written only where none exists yet (from the canvas's scene,
  // or an empty one).
  static void write(const QString& root, const std::vector<CanvasWorkspace>& workspaces);

  // One scene file as it is on disk now.
  struct SceneRead {
    enum class Status { read, missing, damaged, tooLarge, unreadable };
    Status status = Status::missing;
    Json scene;             // the normalized scene, named after the canvas (an empty one unless read)
    QString file;           // absolute
    QString keptAsidePath;  // a damaged file's bytes, copied aside before anything is written over them
    bool ok() const { return status == Status::read; }
  };
  static SceneRead readCanvasScene(const QString& root, const QString& relativePath, const QString& name);
  // Whether the scene file now holds other bytes than this process last read or wrote there.
  static bool sceneChangedOnDisk(const QString& root, const QString& relativePath);

  // Rewrites one canvas's sidecar, and its scene file when sceneFromEditor, both only when
  // the scene file exists (never creates it). A scene file another program changed since this
  // process read it is kept aside first; the copy's path is returned.
  static QString writeCanvasFile(const QString& root, const CanvasFile& canvas, bool sceneFromEditor = false);
  // The scene of the canvas at sourceRelativePath as on disk, named anew, for a copy; throws
  // FileSystemError when it cannot be read whole.
  static Json copySceneFromDisk(const QString& root, const QString& sourceRelativePath, const QString& name);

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
