#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"
#include "base/json_value.h"
#include "features/canvases/infrastructure/canvases_module_storage.h"

class WorkspaceController;

// The controller's canvas operations, reached as CanvasesActions(controller). They write the
// canvases tree themselves and only notify: the workspace persist never writes a canvas file.
// Every change of the tree (structure, openings, scene saves, reloads) is one job on the write
// queue of "<root>/canvases", run in the order the operations were asked for, so a later
// request never meets an older tree; a structural operation applies its change to the state
// of its turn, writes the tree and reads it back. Saves of one canvas still waiting for their
// turn merge: the first to run writes the newest scene and the rest have nothing left to do.
class CanvasesActions {
 public:
  explicit CanvasesActions(WorkspaceController& controller) : controller_(controller) {}

  // The new canvas as read back, or none for a blank name or an unknown space.
  QCoro::Task<std::optional<CanvasFile>> createCanvas(QString name, QString workspaceId);
  QCoro::Task<std::optional<CanvasWorkspace>> createCanvasWorkspace(QString name);
  QCoro::Task<void> renameCanvas(QString canvasId, QString name);
  QCoro::Task<void> duplicateCanvas(QString canvasId);
  QCoro::Task<void> deleteCanvas(QString canvasId);
  // newIndex counts the slots before the move (as a list's drop reports it).
  QCoro::Task<void> reorderCanvases(int newIndex, int oldIndex, QString workspaceId);
  QCoro::Task<void> renameCanvasWorkspace(QString name, QString workspaceId);
  // False when it is the last space (nothing is written then).
  QCoro::Task<bool> deleteCanvasWorkspace(QString workspaceId);

  void selectCanvas(const QString& canvasId);
  void selectCanvasWorkspace(const QString& workspaceId);
  QCoro::Task<void> markCanvasOpened(QString canvasId);
  // Told on the UI thread the path another program's version of a scene was kept under.
  using ConflictHandler = std::function<void(QString keptPath)>;
  // The editor's scene: named after the canvas, counted, timed, and written at its turn. Its
  // images are stored as saved. The selection stays as it is.
  QCoro::Task<void> saveCanvasScene(QString canvasId, Json scene, ConflictHandler onConflict = {});
  // Reads the canvas's scene file as it is on disk at its turn; when it reads (or is damaged,
  // and kept aside), the state's canvas holds that scene and other canvases with no write
  // waiting let theirs go.
  QCoro::Task<CanvasesModuleStorage::SceneRead> loadCanvasScene(QString canvasId);
  // Whether the canvas's scene file changed on disk since this program last read or wrote it.
  QCoro::Task<bool> canvasChangedOnDisk(QString canvasId);

  // After a load: picks the active space and canvas for the spaces the load read.
  void resolveLoadedCanvases();
  // Reads the tree (the seed spaces fill a tree without any) and picks the active space and
  // canvas: the preferred ones when they exist, else the present ones, else the first.
  QCoro::Task<void> reloadCanvasesFromStorage(bool notify = true, std::optional<QString> preferredCanvasId = std::nullopt,
                                              std::optional<QString> preferredCanvasWorkspaceId = std::nullopt);
  // Ends when every canvas write asked for so far under the current root has ended.
  QCoro::Task<void> waitForCanvasWrites();

  QString resolveNextActiveCanvasWorkspaceId(const std::vector<CanvasWorkspace>& spaces,
                                             const std::optional<QString>& preferred) const;
  QString resolveNextActiveCanvasId(const std::vector<CanvasWorkspace>& spaces, const std::optional<QString>& preferred,
                                    const QString& workspaceId) const;

  // The deep copy of a scene with its "name" set; the count rule of the scene files.
  static Json namedSceneCopy(const Json& scene, const QString& name);
  static qint64 countCanvasElements(const Json& scene);
  // The canvases queue of a data root.
  static QString queuePath(const QString& root);

 private:
  struct Location {
    int space = -1;
    int canvas = -1;
    bool found() const { return space >= 0 && canvas >= 0; }
  };
  // How a structural operation changes the spaces of its turn; none when it has nothing to do.
  using Change = std::function<std::optional<std::vector<CanvasWorkspace>>(std::vector<CanvasWorkspace>)>;
  struct Preferred {
    std::optional<QString> canvasId;
    std::optional<QString> workspaceId;
  };

  static Location findCanvas(const std::vector<CanvasWorkspace>& spaces, const QString& canvasId);
  static int findSpace(const std::vector<CanvasWorkspace>& spaces, const QString& workspaceId);
  QString root() const;
  // Writes the changed tree at the operation's turn and reads it back into the state.
  // prepare runs on the worker before the write (a copy's scene read from disk).
  using Prepare = std::function<void(const QString& root, std::vector<CanvasWorkspace>& spaces)>;
  QCoro::Task<void> rewriteTree(Change change, std::function<Preferred()> preferred, Prepare prepare = {});
  void applyRead(const QString& root, std::vector<CanvasWorkspace> spaces, const Preferred& preferred, bool notify);
  void replaceCanvas(const CanvasFile& canvas, int spaceIndex, bool select = true);
  // Queues the write of one canvas's files as the state holds them at the write's turn.
  QCoro::Task<void> writeCanvasAtTurn(QString canvasId, bool sceneFromEditor, ConflictHandler onConflict = {});

  WorkspaceController& controller_;
};
