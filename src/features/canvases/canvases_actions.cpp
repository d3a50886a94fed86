/*
 * Carries out canvas and canvas space operations on the controller's state and on the files under
 * its storage root. File work is queued under one path per root. Changes to the tree edit the list
 * as it stands when their job runs, write it, read it back and merge the result into the state;
 * scene saves write a single canvas. Creations and saves show in the state before they reach disk,
 * and a pending record per root keeps reads from hiding them meanwhile. Jobs check the controller
 * and its root again after waiting, since either may have changed.
 */
#include "features/canvases/canvases_actions.h"

#include <QHash>
#include <QPointer>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/write_queue.h"
#include "base/date_time.h"
#include "base/unique_clock.h"
#include "features/canvases/infrastructure/canvases_module_storage.h"

namespace {

using CanvasSpaces = std::vector<CanvasWorkspace>;

// What the operations of one data root asked for and the queue has not yet carried out.
// UI thread only.
struct RootPending {
  // Canvas id -> scene saves asked for and not yet written.
  QHash<QString, int> saves;
  // Optimistic creations not yet written: a read that lands meanwhile keeps showing them.
  std::vector<std::pair<QString, CanvasFile>> canvases;  // space id, canvas
  std::vector<CanvasWorkspace> spaces;
};

// The static map outlives the short-lived CanvasesActions values, so a queued job finds the same
// record as the call that queued it. An unknown root gets an empty record. Do not keep the
// reference across a co_await: looking up another root may grow the hash and move its entries.
RootPending& pendingOf(const QString& root) {
  static QHash<QString, RootPending> roots;
  return roots[root];
}

// Lays what is still waiting for its write over spaces just read from disk.
void overlayPending(const QString& root, CanvasSpaces& spaces) {
  RootPending& pending = pendingOf(root);
  // Spaces go first, because a waiting canvas may belong to a space that is itself still waiting
  // and must be in the list before the canvas can be placed.
  for (const CanvasWorkspace& space : pending.spaces) {
    if (std::none_of(spaces.begin(), spaces.end(), [&](const CanvasWorkspace& s) { return s.id == space.id; })) {
      spaces.push_back(space);
    }
  }
  for (const auto& [spaceId, canvas] : pending.canvases) {
    for (CanvasWorkspace& space : spaces) {
      // The id check prevents a double entry when the list already holds the canvas. A canvas
      // whose space is missing from the list is left out.
      if (space.id == spaceId && std::none_of(space.canvases.begin(), space.canvases.end(),
                                              [&](const CanvasFile& c) { return c.id == canvas.id; })) {
        space.canvases.push_back(canvas);
        space.canvasOrder.append(canvas.id);
      }
    }
  }
}

// Records an opening nobody waits for; a failed write only reaches the log.
QCoro::Task<void> recordOpening(QPointer<WorkspaceController> controller, QString canvasId) {
  if (controller.isNull()) {
    co_return;
  }
  try {
    // The temporary CanvasesActions ends with this statement, while the task it started may still
    // be waiting for its write.
    auto marking = CanvasesActions(*controller).markCanvasOpened(canvasId);
    co_await std::move(marking);
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("canvases.write"), std::current_exception());
  }
}

// The canvas as the controller holds it now.
std::optional<CanvasFile> canvasWithId(const WorkspaceController& controller, const QString& canvasId) {
  for (const CanvasWorkspace& space : listItems(controller.state().canvasWorkspaces)) {
    for (const CanvasFile& canvas : space.canvases) {
      if (canvas.id == canvasId) {
        // Returns a copy, so a job can carry it to another thread while the state moves on. The
        // copy still shares the scene, which is constant.
        return canvas;
      }
    }
  }
  return std::nullopt;
}

// The editor marks an image "pending" until it has stored it; the file stores it, so it is saved.
void markImagesSaved(Json& scene) {
  // Entries without a text status, and statuses other than "pending", stay as they are.
  const auto files = scene.find("files");
  if (files == scene.end() || !files->is_object()) {
    return;
  }
  for (Json& file : *files) {
    if (file.is_object()) {
      const auto status = file.find("status");
      if (status != file.end() && status->is_string() && status->get<std::string>() == "pending") {
        *status = "saved";
      }
    }
  }
}

template <typename T>
void eraseById(std::vector<T>& items, const QString& id) {
  items.erase(std::remove_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; }), items.end());
}

}  // namespace

// Reads, rewrites and scene saves of a root all queue under this path, and waitForCanvasWrites
// waits on the same one. A job queued elsewhere would lose its order relative to them.
QString CanvasesActions::queuePath(const QString& root) { return PathUtils::join(root, QStringLiteral("canvases")); }

QString CanvasesActions::root() const { return controller_.state().storage.path; }

// The two indexes hold only for the list that was searched; look the canvas up again after a wait
// or a state change.
CanvasesActions::Location CanvasesActions::findCanvas(const CanvasSpaces& spaces, const QString& canvasId) {
  for (int s = 0; s < int(spaces.size()); ++s) {
    const auto& canvases = spaces[std::size_t(s)].canvases;
    for (int c = 0; c < int(canvases.size()); ++c) {
      if (canvases[std::size_t(c)].id == canvasId) {
        return {s, c};
      }
    }
  }
  return {};
}

int CanvasesActions::findSpace(const CanvasSpaces& spaces, const QString& workspaceId) {
  for (int s = 0; s < int(spaces.size()); ++s) {
    if (spaces[std::size_t(s)].id == workspaceId) {
      return s;
    }
  }
  return -1;
}

Json CanvasesActions::namedSceneCopy(const Json& scene, const QString& name) {
  // A scene that is not an object, such as null, is replaced by an empty object, since a name
  // cannot be set on it. The given scene stays untouched.
  Json copy = scene.is_object() ? scene : Json::object();
  copy["name"] = toJson(name);
  return copy;
}

qint64 CanvasesActions::countCanvasElements(const Json& scene) { return CanvasesModuleStorage::countElementsInScene(scene); }

// Tries the preferred space, then the active one, then the first. With spaces a and c, c active
// and a preferred b that no longer exists, the result is c. No spaces give an empty id.
QString CanvasesActions::resolveNextActiveCanvasWorkspaceId(const CanvasSpaces& spaces,
                                                            const std::optional<QString>& preferred) const {
  if (spaces.empty()) {
    return {};
  }
  if (preferred && findSpace(spaces, *preferred) >= 0) {
    return *preferred;
  }
  const QString& present = controller_.state().activeCanvasWorkspaceId;
  if (findSpace(spaces, present) >= 0) {
    return present;
  }
  return spaces.front().id;
}

// Uses the same order as for spaces, but within one space, so that the active canvas belongs to
// the active space. An empty space gives an empty id.
QString CanvasesActions::resolveNextActiveCanvasId(const CanvasSpaces& spaces, const std::optional<QString>& preferred,
                                                   const QString& workspaceId) const {
  if (spaces.empty()) {
    return {};
  }
  const int index = findSpace(spaces, workspaceId);
  // An unknown space id falls back to the first space; the list was checked above, so index 0
  // exists.
  const CanvasWorkspace& space = spaces[std::size_t(index >= 0 ? index : 0)];
  if (space.canvases.empty()) {
    return {};
  }
  auto holds = [&space](const QString& id) {
    return std::any_of(space.canvases.begin(), space.canvases.end(), [&id](const CanvasFile& c) { return c.id == id; });
  };
  if (preferred && holds(*preferred)) {
    return *preferred;
  }
  const QString& present = controller_.state().activeCanvasId;
  if (holds(present)) {
    return present;
  }
  return space.canvases.front().id;
}

// Merges a list read from disk with what the state knows better, then replaces the state once.
// Callers must first make sure that the controller still uses this root, or the canvases of one
// root would appear under another.
void CanvasesActions::applyRead(const QString& root, CanvasSpaces spaces, const Preferred& preferred, bool notify) {
  overlayPending(root, spaces);
  // A canvas whose newer scene is still waiting for its write keeps the scene the state has.
  const RootPending& pending = pendingOf(root);
  // This refers to the list inside the current state, so all use of it has to come before
  // replaceState below.
  const CanvasSpaces& present = listItems(controller_.state().canvasWorkspaces);
  for (CanvasWorkspace& space : spaces) {
    for (CanvasFile& canvas : space.canvases) {
      const Location at = findCanvas(present, canvas.id);
      // The list is read without scenes: an opened canvas keeps the scene it was given.
      if (!canvas.scene && at.found()) {
        canvas.scene = present[std::size_t(at.space)].canvases[std::size_t(at.canvas)].scene;
      }
      if (pending.saves.value(canvas.id) <= 0) {
        continue;
      }
      if (at.found()) {
        const CanvasFile& held = present[std::size_t(at.space)].canvases[std::size_t(at.canvas)];
        // The count and the times belong to the held scene and move with it. The name, path and
        // order still come from the list that was passed in.
        canvas.scene = held.scene;
        canvas.elementCount = held.elementCount;
        canvas.updatedAt = held.updatedAt;
        canvas.lastOpenedAt = held.lastOpenedAt;
      }
    }
  }
  // The space is settled first, because the canvas is then looked for inside it.
  const QString spaceId = resolveNextActiveCanvasWorkspaceId(spaces, preferred.workspaceId);
  const QString canvasId = resolveNextActiveCanvasId(spaces, preferred.canvasId, spaceId);
  controller_.replaceState(controller_.state().copyWith(
      {.activeCanvasWorkspaceId = spaceId, .activeCanvasId = canvasId, .canvasWorkspaces = makeSharedList(std::move(spaces))}));
  if (notify) {
    controller_.notify();
  }
}

void CanvasesActions::resolveLoadedCanvases() {
  // Feeds the state's own list through the merge, which replaces a stale selection with ids that
  // exist. Nobody is notified, so that is left to the caller.
  applyRead(root(), listItems(controller_.state().canvasWorkspaces), Preferred{}, false);
}

QCoro::Task<void> CanvasesActions::reloadCanvasesFromStorage(bool notify, std::optional<QString> preferredCanvasId,
                                                            std::optional<QString> preferredCanvasWorkspaceId) {
  // The root is fixed when the reload is asked for. If the user moves to another root before the
  // read returns, the comparison below drops the result.
  const QString root = this->root();
  QPointer<WorkspaceController> controller(&controller_);
  const Preferred preferred{std::move(preferredCanvasId), std::move(preferredCanvasWorkspaceId)};
  auto job = [root, controller, preferred, notify]() -> QCoro::Task<void> {
    auto reading = runOn(fileIoPool(), [root] { return CanvasesModuleStorage::read(root, buildCanvasSeedWorkspaces()); });
    CanvasSpaces read = co_await std::move(reading);
    if (!controller.isNull() && controller->state().storage.path == root) {
      CanvasesActions(*controller).applyRead(root, std::move(read), preferred, notify);
    }
  };
  auto queued = WriteQueue::enqueue(queuePath(root), std::move(job));
  co_await std::move(queued);
}

// Runs one change of the whole tree as a queued job. Returning nullopt from change abandons it:
// nothing is written and the state stays. The preferred selection is asked for after the write, so
// it may use what change recorded. Prepare runs on the file thread just before the write and must
// not touch the controller.
QCoro::Task<void> CanvasesActions::rewriteTree(Change change, std::function<Preferred()> preferred, Prepare prepare) {
  const QString root = this->root();
  QPointer<WorkspaceController> controller(&controller_);
  auto job = [root, controller, change, preferred, prepare]() -> QCoro::Task<void> {
    if (controller.isNull() || controller->state().storage.path != root) {
      co_return;
    }
    // The change gets the list as it is at the job's turn, not as it was at the call. Two renames
    // queued together therefore both survive, where a list captured early would undo the first.
    std::optional<CanvasSpaces> next = change(listItems(controller->state().canvasWorkspaces));
    if (!next) {
      co_return;
    }
    auto rewriting = runOn(fileIoPool(), [root, prepare, written = std::move(*next)]() mutable {
      if (prepare) {
        prepare(root, written);
      }
      CanvasesModuleStorage::write(root, written);
      // Reading back in the same job makes the state show what the disk now holds, including
      // values the storage filled in while writing.
      return CanvasesModuleStorage::read(root, buildCanvasSeedWorkspaces());
    });
    CanvasSpaces read = co_await std::move(rewriting);
    // A switch of root during the write does not take the write back; only the update of the state
    // is skipped.
    if (!controller.isNull() && controller->state().storage.path == root) {
      CanvasesActions(*controller).applyRead(root, std::move(read), preferred(), true);
    }
  };
  auto queued = WriteQueue::enqueue(queuePath(root), std::move(job));
  co_await std::move(queued);
}

QCoro::Task<std::optional<CanvasFile>> CanvasesActions::createCanvas(QString name, QString workspaceId) {
  // The operation may outlive this CanvasesActions value; the controller outlives both.
  WorkspaceController& controller = controller_;
  const QString trimmed = name.trimmed();
  const CanvasSpaces& spaces = listItems(controller.state().canvasWorkspaces);
  const int index = findSpace(spaces, workspaceId);
  // A blank name or an unknown space ends here, before the state or the queue is touched.
  if (trimmed.isEmpty() || index < 0) {
    co_return std::nullopt;
  }
  const QString now = currentTimestamp();
  CanvasFile canvas;
  canvas.id = makeTimeId(QStringLiteral("canvas-"));
  canvas.name = trimmed;
  canvas.updatedAt = now;
  canvas.lastOpenedAt = now;
  canvas.scene = std::make_shared<const Json>(createEmptyCanvasScene(trimmed));

  // Kept for the failure path, which puts the selection back.
  const QString previousSpace = controller.state().activeCanvasWorkspaceId;
  const QString previousCanvas = controller.state().activeCanvasId;
  // The list is copied before the state is replaced; spaces refers into the old state and must not
  // be used after that.
  CanvasSpaces next = spaces;
  next[std::size_t(index)].canvases.push_back(canvas);
  next[std::size_t(index)].canvasOrder.append(canvas.id);
  controller.replaceState(controller.state().copyWith(
      {.activeCanvasWorkspaceId = workspaceId, .activeCanvasId = canvas.id, .canvasWorkspaces = makeSharedList(std::move(next))}));
  controller.notify();

  const QString root = this->root();
  // From here until the job's turn, a reload that was already queued would read a disk without
  // this canvas. The record lets applyRead put it back into the list.
  pendingOf(root).canvases.emplace_back(workspaceId, canvas);
  auto forget = [root, id = canvas.id] {
    auto& list = pendingOf(root).canvases;
    list.erase(std::remove_if(list.begin(), list.end(), [&id](const auto& entry) { return entry.second.id == id; }),
               list.end());
  };
  try {
    auto rewriting = rewriteTree(
        [canvas, workspaceId, forget](CanvasSpaces current) -> std::optional<CanvasSpaces> {
          // The record has done its work once this job runs, because the list written and read
          // back below contains the canvas.
          forget();
          // The space may have been deleted while the job waited. The change is then abandoned,
          // and the caller gets nullopt because the canvas went with its space.
          const int at = findSpace(current, workspaceId);
          if (at < 0) {
            return std::nullopt;
          }
          // The canvas is usually present from the optimistic step above. Adding it without this
          // test would list it twice.
          if (!findCanvas(current, canvas.id).found()) {
            current[std::size_t(at)].canvases.push_back(canvas);
            current[std::size_t(at)].canvasOrder.append(canvas.id);
          }
          return current;
        },
        [canvas, workspaceId] { return Preferred{canvas.id, workspaceId}; });
    co_await std::move(rewriting);
  } catch (...) {
    // The failure may come before the change ran, so the record is dropped here too. Forgetting
    // twice does no harm, as the second call finds nothing.
    forget();
    // Undoing starts from the present list and takes out just this canvas, so other changes made
    // during the wait are kept. Restoring a list saved at the start would lose them.
    CanvasSpaces undone = listItems(controller.state().canvasWorkspaces);
    for (CanvasWorkspace& space : undone) {
      eraseById(space.canvases, canvas.id);
      space.canvasOrder.removeAll(canvas.id);
    }
    controller.replaceState(controller.state().copyWith({.activeCanvasWorkspaceId = previousSpace,
                                                           .activeCanvasId = previousCanvas,
                                                           .canvasWorkspaces = makeSharedList(std::move(undone))}));
    controller.notify();
    throw;
  }
  const CanvasSpaces& after = listItems(controller.state().canvasWorkspaces);
  // Looks the canvas up again instead of returning the local one, since the read back may have
  // filled in more, such as its path.
  const Location at = findCanvas(after, canvas.id);
  if (!at.found()) {
    co_return std::nullopt;
  }
  co_return after[std::size_t(at.space)].canvases[std::size_t(at.canvas)];
}

// Follows the steps of createCanvas for a space: show it, record it as pending, write it, and take
// it out again on failure.
QCoro::Task<std::optional<CanvasWorkspace>> CanvasesActions::createCanvasWorkspace(QString name) {
  // The operation may outlive this CanvasesActions value; the controller outlives both.
  WorkspaceController& controller = controller_;
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    co_return std::nullopt;
  }
  CanvasWorkspace space;
  space.id = makeTimeId(QStringLiteral("canvas-workspace-"));
  space.name = trimmed;
  const QString previousSpace = controller.state().activeCanvasWorkspaceId;
  const QString previousCanvas = controller.state().activeCanvasId;
  CanvasSpaces next = listItems(controller.state().canvasWorkspaces);
  next.push_back(space);
  // The new space has no canvases, so the active canvas id is emptied along with the switch.
  controller.replaceState(controller.state().copyWith(
      {.activeCanvasWorkspaceId = space.id, .activeCanvasId = QString(), .canvasWorkspaces = makeSharedList(std::move(next))}));
  controller.notify();

  const QString root = this->root();
  // Lets a reload that lands before the write keep the new space in the list.
  pendingOf(root).spaces.push_back(space);
  auto forget = [root, id = space.id] { eraseById(pendingOf(root).spaces, id); };
  try {
    // The preferred canvas id is empty for the same reason as above; the space is what has to stay
    // selected after the read back.
    auto rewriting = rewriteTree(
        [space, forget](CanvasSpaces current) -> std::optional<CanvasSpaces> {
          forget();
          if (findSpace(current, space.id) < 0) {
            current.push_back(space);
          }
          return current;
        },
        [id = space.id] { return Preferred{QString(), id}; });
    co_await std::move(rewriting);
  } catch (...) {
    forget();
    // Only the new space is taken out of the present list, so changes made during the wait stay.
    CanvasSpaces undone = listItems(controller.state().canvasWorkspaces);
    eraseById(undone, space.id);
    controller.replaceState(controller.state().copyWith({.activeCanvasWorkspaceId = previousSpace,
                                                           .activeCanvasId = previousCanvas,
                                                           .canvasWorkspaces = makeSharedList(std::move(undone))}));
    controller.notify();
    throw;
  }
  const CanvasSpaces& after = listItems(controller.state().canvasWorkspaces);
  // The space is missing here if a later operation removed it, and the caller then gets nullopt.
  const int at = findSpace(after, space.id);
  if (at < 0) {
    co_return std::nullopt;
  }
  co_return after[std::size_t(at)];
}

QCoro::Task<void> CanvasesActions::renameCanvas(QString canvasId, QString name) {
  const QString trimmed = name.trimmed();
  // This early test saves a pointless job. The change tests again, because a job ahead in the
  // queue may delete the canvas.
  if (trimmed.isEmpty() || !findCanvas(listItems(controller_.state().canvasWorkspaces), canvasId).found()) {
    co_return;
  }
  // Carries the space id from the change to the preferred selection. It is filled at the job's
  // turn, so it names the space that holds the canvas then.
  auto holder = std::make_shared<QString>();
  auto rewriting = rewriteTree(
      [canvasId, trimmed, holder](CanvasSpaces current) -> std::optional<CanvasSpaces> {
        const Location at = findCanvas(current, canvasId);
        if (!at.found()) {
          return std::nullopt;
        }
        CanvasFile& canvas = current[std::size_t(at.space)].canvases[std::size_t(at.canvas)];
        canvas.name = trimmed;
        canvas.updatedAt = currentTimestamp();
        // The scene repeats the canvas name, so both must change together. A new scene object is
        // made because the held one is constant and may be shared with other copies of the state.
        canvas.scene = std::make_shared<const Json>(namedSceneCopy(canvas.sceneJson(), trimmed));
        *holder = current[std::size_t(at.space)].id;
        return current;
      },
      [canvasId, holder] { return Preferred{canvasId, *holder}; });
  co_await std::move(rewriting);
}

QCoro::Task<void> CanvasesActions::duplicateCanvas(QString canvasId) {
  if (!findCanvas(listItems(controller_.state().canvasWorkspaces), canvasId).found()) {
    co_return;
  }
  // The id is made before queueing so that the change, the preparation and the selection all speak
  // of the same copy.
  const QString copyId = makeTimeId(QStringLiteral("canvas-"));
  auto holder = std::make_shared<QString>();
  auto rewriting = rewriteTree(
      [canvasId, copyId, holder](CanvasSpaces current) -> std::optional<CanvasSpaces> {
        const Location at = findCanvas(current, canvasId);
        if (!at.found()) {
          return std::nullopt;
        }
        CanvasWorkspace& space = current[std::size_t(at.space)];
        // This reference points into the vector that push_back below may move, so everything
        // needed from the source is taken before that.
        const CanvasFile& source = space.canvases[std::size_t(at.canvas)];
        CanvasFile copy;
        copy.id = copyId;
        copy.name = source.name + QStringLiteral(" Copy");
        copy.relativePath = source.relativePath;  // where the copy's scene is read from
        copy.updatedAt = currentTimestamp();
        // A first value only; the preparation counts again from the scene it reads.
        copy.elementCount = source.elementCount;
        space.canvases.push_back(std::move(copy));
        space.canvasOrder.append(copyId);
        *holder = space.id;
        return current;
      },
      [copyId, holder] { return Preferred{copyId, *holder}; },
      [copyId](const QString& root, CanvasSpaces& spaces) {
        // The copy is of the scene file as it is now, hand edits included.
        const Location at = findCanvas(spaces, copyId);
        // Without the copy in the list there is nothing to prepare, and the write goes on with the
        // list as it is.
        if (!at.found()) {
          return;
        }
        CanvasFile& copy = spaces[std::size_t(at.space)].canvases[std::size_t(at.canvas)];
        // Runs on the file thread ahead of the write, while relativePath still names the source's
        // file.
        Json scene = CanvasesModuleStorage::copySceneFromDisk(root, copy.relativePath, copy.name);
        // The borrowed path must go before the write, or two canvases would name the same scene
        // file.
        copy.relativePath.clear();
        copy.elementCount = countCanvasElements(scene);
        copy.scene = std::make_shared<const Json>(std::move(scene));
      });
  co_await std::move(rewriting);
}

QCoro::Task<void> CanvasesActions::deleteCanvas(QString canvasId) {
  if (!findCanvas(listItems(controller_.state().canvasWorkspaces), canvasId).found()) {
    co_return;
  }
  auto holder = std::make_shared<QString>();
  // With no preferred canvas, the selection keeps the active one if it is in this space and was
  // not the one deleted; otherwise it moves to the space's first. The space of the deleted canvas
  // becomes the active one.
  auto rewriting = rewriteTree(
      [canvasId, holder](CanvasSpaces current) -> std::optional<CanvasSpaces> {
        const Location at = findCanvas(current, canvasId);
        if (!at.found()) {
          return std::nullopt;
        }
        CanvasWorkspace& space = current[std::size_t(at.space)];
        eraseById(space.canvases, canvasId);
        // The order list names canvases by id, so it has to lose the id together with the canvas.
        space.canvasOrder.removeAll(canvasId);
        *holder = space.id;
        return current;
      },
      [holder] { return Preferred{std::nullopt, *holder}; });
  co_await std::move(rewriting);
}

QCoro::Task<void> CanvasesActions::reorderCanvases(int newIndex, int oldIndex, QString workspaceId) {
  // The selection is worked out after the write, when the controller may be gone, hence the
  // guarded pointer.
  QPointer<WorkspaceController> controller(&controller_);
  auto rewriting = rewriteTree(
      [newIndex, oldIndex, workspaceId](CanvasSpaces current) -> std::optional<CanvasSpaces> {
        const int at = findSpace(current, workspaceId);
        if (at < 0) {
          return std::nullopt;
        }
        auto& canvases = current[std::size_t(at)].canvases;
        const int count = int(canvases.size());
        // The new index may equal the count, which means behind the last canvas; the old one must
        // name an existing canvas. Indexes that no longer fit at the job's turn abandon the move.
        if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
          return std::nullopt;
        }
        CanvasFile moved = canvases[std::size_t(oldIndex)];
        canvases.erase(canvases.begin() + oldIndex);
        // The new index counts positions before the canvas is taken out, so a move to the right
        // shrinks by one. In a, b, c, d, moving 0 to 3 gives target 2 and the order b, c, a, d;
        // moving 3 to 1 keeps target 1 and gives a, d, b, c.
        const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
        canvases.insert(canvases.begin() + target, std::move(moved));
        // Built anew from the moved list, so the stored order agrees with it even if the two
        // differed before.
        QStringList order;
        for (const CanvasFile& canvas : canvases) {
          order.append(canvas.id);
        }
        current[std::size_t(at)].canvasOrder = order;
        return current;
      },
      [controller, workspaceId] {
        // Reads the active canvas after the write, so a selection made while the job waited is
        // respected if it lies in this space.
        return Preferred{controller.isNull() ? QString() : controller->state().activeCanvasId, workspaceId};
      });
  co_await std::move(rewriting);
}

QCoro::Task<void> CanvasesActions::renameCanvasWorkspace(QString name, QString workspaceId) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    co_return;
  }
  QPointer<WorkspaceController> controller(&controller_);
  // An unknown space id is noticed only inside the change, which then writes nothing.
  auto rewriting = rewriteTree(
      [trimmed, workspaceId](CanvasSpaces current) -> std::optional<CanvasSpaces> {
        const int at = findSpace(current, workspaceId);
        if (at < 0) {
          return std::nullopt;
        }
        current[std::size_t(at)].name = trimmed;
        current[std::size_t(at)].description.clear();
        return current;
      },
      [controller, workspaceId] {
        // Keeps the canvas active now if the renamed space holds it; otherwise that space's first
        // canvas is chosen.
        return Preferred{controller.isNull() ? QString() : controller->state().activeCanvasId, workspaceId};
      });
  co_await std::move(rewriting);
}

// Returns true only when the space was really taken out and the rewrite finished; a failed write
// reaches the caller as an exception.
QCoro::Task<bool> CanvasesActions::deleteCanvasWorkspace(QString workspaceId) {
  if (listItems(controller_.state().canvasWorkspaces).size() <= 1) {
    co_return false;
  }
  auto deleted = std::make_shared<bool>(false);
  auto rewriting = rewriteTree(
      [workspaceId, deleted](CanvasSpaces current) -> std::optional<CanvasSpaces> {
        // The count is tested again at the job's turn. If two deletions are queued while two
        // spaces exist, the first leaves one and the second stops here and returns false.
        if (current.size() <= 1 || findSpace(current, workspaceId) < 0) {
          return std::nullopt;
        }
        eraseById(current, workspaceId);
        *deleted = true;
        return current;
      },
      [] { return Preferred{}; });
  // The empty preference keeps the active space if it survived and otherwise moves to the first
  // one left.
  co_await std::move(rewriting);
  co_return *deleted;
}

// Puts a changed canvas back into the state and notifies. The space index must come from the
// current list, with no wait between the lookup and this call, because it is used unchecked.
void CanvasesActions::replaceCanvas(const CanvasFile& canvas, int spaceIndex, bool select) {
  CanvasSpaces spaces = listItems(controller_.state().canvasWorkspaces);
  CanvasWorkspace& space = spaces[std::size_t(spaceIndex)];
  for (CanvasFile& held : space.canvases) {
    if (held.id == canvas.id) {
      held = canvas;
    }
  }
  // Without select, the active ids are passed through unchanged, so background work does not move
  // the user.
  const QString spaceId = select ? space.id : controller_.state().activeCanvasWorkspaceId;
  const QString canvasId = select ? canvas.id : controller_.state().activeCanvasId;
  controller_.replaceState(controller_.state().copyWith(
      {.activeCanvasWorkspaceId = spaceId, .activeCanvasId = canvasId, .canvasWorkspaces = makeSharedList(std::move(spaces))}));
  controller_.notify();
}

void CanvasesActions::selectCanvas(const QString& canvasId) {
  const CanvasSpaces& spaces = listItems(controller_.state().canvasWorkspaces);
  const Location at = findCanvas(spaces, canvasId);
  if (!at.found()) {
    return;
  }
  // The selection shows at once and does not wait for the disk; recording the opening follows as a
  // detached task.
  controller_.replaceState(controller_.state().copyWith(
      {.activeCanvasWorkspaceId = spaces[std::size_t(at.space)].id, .activeCanvasId = canvasId}));
  controller_.notify();
  startDetached(recordOpening(&controller_, canvasId));
}

void CanvasesActions::selectCanvasWorkspace(const QString& workspaceId) {
  const CanvasSpaces& spaces = listItems(controller_.state().canvasWorkspaces);
  const int index = findSpace(spaces, workspaceId);
  if (index < 0) {
    return;
  }
  const CanvasWorkspace& space = spaces[std::size_t(index)];
  const QString& present = controller_.state().activeCanvasId;
  QString canvasId;
  // An active canvas that already lies in this space stays active. Otherwise the first canvas is
  // taken, and an empty space leaves the id empty.
  if (std::any_of(space.canvases.begin(), space.canvases.end(), [&](const CanvasFile& c) { return c.id == present; })) {
    canvasId = present;
  } else if (!space.canvases.empty()) {
    canvasId = space.canvases.front().id;
  }
  controller_.replaceState(controller_.state().copyWith({.activeCanvasWorkspaceId = workspaceId, .activeCanvasId = canvasId}));
  controller_.notify();
  // An empty space has no canvas whose opening could be recorded.
  if (!canvasId.isEmpty()) {
    startDetached(recordOpening(&controller_, canvasId));
  }
}

QCoro::Task<void> CanvasesActions::markCanvasOpened(QString canvasId) {
  const CanvasSpaces& spaces = listItems(controller_.state().canvasWorkspaces);
  const Location at = findCanvas(spaces, canvasId);
  if (!at.found()) {
    co_return;
  }
  // Works on a copy, because the lists in the state are replaced as a whole and not edited in
  // place.
  CanvasFile canvas = spaces[std::size_t(at.space)].canvases[std::size_t(at.canvas)];
  canvas.lastOpenedAt = currentTimestamp();
  replaceCanvas(canvas, at.space);
  // The false flag tells the write that no new drawing is involved, so the counted scene saves are
  // left for their own jobs.
  auto writing = writeCanvasAtTurn(canvasId, false);
  co_await std::move(writing);
}

// Shows the new scene in the state at once and queues its write. The job later takes the scene
// from the state, so a quick series of saves ends with the newest one on disk.
QCoro::Task<void> CanvasesActions::saveCanvasScene(QString canvasId, Json scene, ConflictHandler onConflict) {
  const CanvasSpaces& spaces = listItems(controller_.state().canvasWorkspaces);
  const Location at = findCanvas(spaces, canvasId);
  if (!at.found()) {
    co_return;
  }
  CanvasFile canvas = spaces[std::size_t(at.space)].canvases[std::size_t(at.canvas)];
  const QString now = currentTimestamp();
  // The canvas name replaces whatever name the editor's scene carries, so a scene opened before a
  // rename cannot bring the old name back.
  Json named = namedSceneCopy(scene, canvas.name);
  // Has to happen before the scene is wrapped below, after which it is constant.
  markImagesSaved(named);
  canvas.elementCount = countCanvasElements(named);
  canvas.scene = std::make_shared<const Json>(std::move(named));
  canvas.updatedAt = now;
  canvas.lastOpenedAt = now;
  // The selection is left alone, because a save may arrive after the user has gone to another
  // canvas.
  replaceCanvas(canvas, at.space, false);
  // Must be counted before the write is queued, since the job takes a zero as nothing left to
  // write. The count also makes reads keep the state's scene over the file's.
  pendingOf(root()).saves[canvasId] += 1;
  auto writing = writeCanvasAtTurn(canvasId, true, std::move(onConflict));
  co_await std::move(writing);
}

// Reads one canvas's scene at its turn in the queue and puts it into the state. The result is
// shared with the job; if the job stops early, the caller gets it in its default form.
QCoro::Task<CanvasesModuleStorage::SceneRead> CanvasesActions::loadCanvasScene(QString canvasId) {
  const QString root = this->root();
  QPointer<WorkspaceController> controller(&controller_);
  auto result = std::make_shared<CanvasesModuleStorage::SceneRead>();
  auto job = [root, controller, canvasId, result]() -> QCoro::Task<void> {
    if (controller.isNull() || controller->state().storage.path != root) {
      co_return;
    }
    // The canvas is looked up at the job's turn, because a job ahead of it may have changed its
    // path or name.
    const std::optional<CanvasFile> held = canvasWithId(*controller, canvasId);
    if (!held) {
      co_return;
    }
    auto reading = runOn(fileIoPool(), [root, held = *held] {
      return CanvasesModuleStorage::readCanvasScene(root, held.relativePath, held.name);
    });
    *result = co_await std::move(reading);
    // Checked once more, as the user may have changed the root while the file was being read.
    if (controller.isNull() || controller->state().storage.path != root) {
      co_return;
    }
    using Status = CanvasesModuleStorage::SceneRead::Status;
    // With another status there is no scene to show, so the state stays and the caller learns the
    // status from the result.
    if (result->status != Status::read && result->status != Status::damaged) {
      co_return;
    }
    // The list is fetched after the read and not before, so that changes made during it are not
    // overwritten.
    CanvasSpaces spaces = listItems(controller->state().canvasWorkspaces);
    const RootPending& pending = pendingOf(root);
    // Canvases other than the requested one give up their scene, except those with a save still
    // waiting: their write takes the scene from the state, and dropping it would lose the drawing.
    for (CanvasWorkspace& space : spaces) {
      for (CanvasFile& canvas : space.canvases) {
        if (canvas.id == canvasId) {
          // A drawing saved after this read was asked for is newer than the file.
          if (pending.saves.value(canvas.id) <= 0 || !canvas.scene) {
            canvas.scene = std::make_shared<const Json>(result->scene);
            canvas.elementCount = countCanvasElements(result->scene);
          }
        } else if (pending.saves.value(canvas.id) <= 0) {
          // Only the open canvas's scene is held: scenes may be large.
          canvas.scene.reset();
        }
      }
    }
    controller->replaceState(controller->state().copyWith({.canvasWorkspaces = makeSharedList(std::move(spaces))}));
    controller->notify();
  };
  auto queued = WriteQueue::enqueue(queuePath(root), std::move(job));
  co_await std::move(queued);
  co_return CanvasesModuleStorage::SceneRead(*result);
}

// Queued behind earlier jobs, so that a save still waiting is written before the comparison. A
// canvas that is gone or a changed root gives false.
QCoro::Task<bool> CanvasesActions::canvasChangedOnDisk(QString canvasId) {
  const QString root = this->root();
  QPointer<WorkspaceController> controller(&controller_);
  auto changed = std::make_shared<bool>(false);
  auto job = [root, controller, canvasId, changed]() -> QCoro::Task<void> {
    if (controller.isNull() || controller->state().storage.path != root) {
      co_return;
    }
    const std::optional<CanvasFile> held = canvasWithId(*controller, canvasId);
    if (!held) {
      co_return;
    }
    // Only the path is handed to the file thread, as the comparison does not need the scene.
    auto checking = runOn(fileIoPool(), [root, relativePath = held->relativePath] {
      return CanvasesModuleStorage::sceneChangedOnDisk(root, relativePath);
    });
    *changed = co_await std::move(checking);
  };
  auto queued = WriteQueue::enqueue(queuePath(root), std::move(job));
  co_await std::move(queued);
  co_return bool(*changed);
}

// Writes one canvas with the content the state has when the job runs. Editor saves are merged:
// after three quick saves the count is 3, the first job clears it and writes the newest scene, and
// the other two find 0 and stop. Opening records skip the count and write on each call.
QCoro::Task<void> CanvasesActions::writeCanvasAtTurn(QString canvasId, bool sceneFromEditor, ConflictHandler onConflict) {
  const QString root = this->root();
  QPointer<WorkspaceController> controller(&controller_);
  auto job = [root, controller, canvasId, sceneFromEditor, onConflict]() -> QCoro::Task<void> {
    RootPending& pending = pendingOf(root);
    if (sceneFromEditor) {
      // An earlier save of this canvas already wrote the newest scene.
      if (pending.saves.value(canvasId) <= 0) {
        co_return;
      }
      // Cleared before the write starts, not after it. A save asked for during the write then
      // counts from 0 to 1 and gets its own write; clearing afterwards would swallow it. It also
      // comes before the root check, so a root no longer in use keeps no stale count.
      pending.saves.remove(canvasId);
    }
    if (controller.isNull() || controller->state().storage.path != root) {
      co_return;
    }
    const std::optional<CanvasFile> held = canvasWithId(*controller, canvasId);
    if (!held) {
      co_return;
    }
    // The job's copy goes to the file thread, so the state may change while the file is written.
    auto writing = runOn(fileIoPool(), [root, canvas = *held, sceneFromEditor] {
      return CanvasesModuleStorage::writeCanvasFile(root, canvas, sceneFromEditor);
    });
    const QString conflictCopy = co_await std::move(writing);
    // An empty name means that no conflict copy was made. Of several merged saves, only the
    // handler of the one that wrote is called.
    if (!conflictCopy.isEmpty() && onConflict) {
      onConflict(conflictCopy);
    }
  };
  auto queued = WriteQueue::enqueue(queuePath(root), std::move(job));
  co_await std::move(queued);
}

QCoro::Task<void> CanvasesActions::waitForCanvasWrites() {
  // Waits on the path that the jobs above are queued under, for the root in use at the time of the
  // call.
  auto waiting = WriteQueue::waitForWritesUnder(queuePath(root()));
  co_await std::move(waiting);
}
