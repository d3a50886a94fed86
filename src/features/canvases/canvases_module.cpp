// The canvases module as the kernel knows it: its row of the whole-state write (written every
// time; its storage has not come yet, so nothing is read or written), its folder, its built-in
// spaces and its part of the state's JSON form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"

namespace {

using namespace state_json;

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

const WorkspaceModuleRegistration canvasesRegistration({
    .name = "canvases",
    .label = "画布",
    .fields = {WorkspaceStateField::canvasWorkspaces},
    .inWriteScope = true,
    .damagedLog = "canvases.corrupt",
    .folders = {{"canvases", true}},
    .seed = seedCanvases,
    .readJson = readCanvasesJson,
});

}  // namespace
