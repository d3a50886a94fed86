// The canvases module as the kernel knows it: its row reads the canvases tree at load (the
// seed spaces fill a root lacking them) but no persist writes it: the canvas operations write
// their own files in order and reload (canvases_actions.h). Also its folder, its built-in
// spaces, its part of the state's JSON form and its reload after a load.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/canvases/canvases_actions.h"
#include "features/canvases/infrastructure/canvases_module_storage.h"

namespace {

using namespace state_json;

QStringList readCanvases(const QString& root, WorkspaceRead& read) {
  read.state.canvasWorkspaces =
      makeSharedList(CanvasesModuleStorage::read(root, listItems(read.state.canvasWorkspaces)));
  return {};
}

void seedCanvases(WorkspaceState& state, const QDateTime&) {
  state.canvasWorkspaces = makeSharedList(buildCanvasSeedWorkspaces());
  state.activeCanvasWorkspaceId = QStringLiteral("canvas-workspace-default");
  state.activeCanvasId = QStringLiteral("canvas-ia");
}

void readCanvasesJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.canvasWorkspaces = recordsOr(json, "canvasWorkspaces", fallback.canvasWorkspaces);
  const NestedSelection canvas =
      resolveNestedSelection(listItems(state.canvasWorkspaces), &CanvasWorkspace::canvases,
                             textOr(json, "activeCanvasWorkspaceId", fallback.activeCanvasWorkspaceId),
                             textOr(json, "activeCanvasId", fallback.activeCanvasId));
  state.activeCanvasWorkspaceId = canvas.parentId;
  state.activeCanvasId = canvas.childId;
}

// After a load: the active ids resolved against the spaces the row read, without a
// notification (the tree is read once per load).
QCoro::Task<void> reloadCanvases(WorkspaceController& controller) {
  CanvasesActions(controller).resolveLoadedCanvases();
  co_return;
}

const WorkspaceModuleRegistration canvasesRegistration({
    .name = "canvases",
    .label = "画布",
    .fields = {WorkspaceStateField::canvasWorkspaces},
    // In the write scope for the active ids' sake, but with no write: no persist touches the tree.
    .inWriteScope = true,
    .damagedLog = "canvases.corrupt",
    .read = readCanvases,
    .folders = {{"canvases", true}},
    .seed = seedCanvases,
    .readJson = readCanvasesJson,
    .reload = reloadCanvases,
});

}  // namespace
