// The boards module as the kernel knows it: its row of the whole-state read and write, its folder,
// its sample space and its part of the state's JSON form.
#include <algorithm>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/boards/infrastructure/boards_module_storage.h"
#include "model/boards/boards_seed.h"

namespace {

using namespace state_json;

QStringList readBoards(const QString& root, WorkspaceRead& read) {
  BoardsRead boards = BoardsModuleStorage::read(root, listItems(read.state.workspaces));
  read.state.workspaces = makeSharedList(std::move(boards.workspaces));
  read.leftUnread += boards.leftUnread;
  return boards.keptAsidePaths;
}

void writeBoards(const QString& root, const WorkspaceState& state) {
  BoardsModuleStorage::write(root, listItems(state.workspaces));
}

void seedBoards(WorkspaceState& state, const QDateTime&) {
  state.workspaces = makeSharedList(buildSampleWorkspaces());
  state.activeWorkspaceId = QStringLiteral("workspace-default");
  state.activeBoardId = QStringLiteral("board-mvp");
}

// The selection is resolved after the read, by the reload.
void readBoardsJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.workspaces = recordsOr(json, "workspaces", fallback.workspaces);
  state.activeWorkspaceId = textOr(json, "activeWorkspaceId", fallback.activeWorkspaceId);
  state.activeBoardId = textOr(json, "activeBoardId", fallback.activeBoardId);
}

// Keeps the board selection pointing at a space and board that were read.
QCoro::Task<void> selectReadBoards(WorkspaceController& controller) {
  const WorkspaceState& current = controller.state();
  const std::vector<TaskWorkspace>& spaces = listItems(current.workspaces);
  WorkspaceState next = current;
  const auto space = std::find_if(spaces.begin(), spaces.end(), [&current](const TaskWorkspace& item) {
    return item.id == current.activeWorkspaceId;
  });
  const TaskWorkspace* selected = space != spaces.end() ? &*space : (spaces.empty() ? nullptr : &spaces.front());
  next.activeWorkspaceId = selected != nullptr ? selected->id : QString();
  if (selected == nullptr || selected->boards.isEmpty()) {
    next.activeBoardId = QString();
  } else {
    const bool kept = std::any_of(selected->boards.begin(), selected->boards.end(),
                                  [&current](const TaskBoard& board) { return board.id == current.activeBoardId; });
    next.activeBoardId = kept ? current.activeBoardId : selected->boards.front().id;
  }
  controller.replaceState(std::move(next));
  co_return;
}

// The boards route opens on the first space and its first board.
void enterBoardsRoute(WorkspaceRoute route, WorkspaceState& next) {
  const std::vector<TaskWorkspace>& spaces = listItems(next.workspaces);
  if (route != WorkspaceRoute::boards || spaces.empty()) {
    return;
  }
  const TaskWorkspace& first = spaces.front();
  next.activeWorkspaceId = first.id;
  next.activeBoardId = first.boards.isEmpty() ? QString() : first.boards.front().id;
}

const WorkspaceModuleRegistration boardsRegistration({
    .name = "boards",
    .label = "看板",
    .fields = {WorkspaceStateField::workspaces},
    .inWriteScope = true,
    .onlyWhenChanged = true,
    .damagedLog = "boards.corrupt",
    .read = readBoards,
    .write = writeBoards,
    .folders = {{"boards", true}},
    .seed = seedBoards,
    .readJson = readBoardsJson,
    .reload = selectReadBoards,
    .enterRoute = enterBoardsRoute,
});

}  // namespace
