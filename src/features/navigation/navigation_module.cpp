// The link navigator as the kernel knows it: it writes its own files, so it has no part in the
// whole-state write; its folder, its part of the state's JSON form and its reload after each
// load, which reads the navigator tree.
#include "app/state/workspace_controller.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/navigation/navigation_actions.h"

namespace {

using namespace state_json;

// An unknown stored space is kept; the navigator's own reload resolves it.
void readNavigationJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.navCategories = recordsOr(json, "navCategories", fallback.navCategories);
  state.navSpaces = recordsOr(json, "navSpaces", fallback.navSpaces);
  if (listItems(state.navSpaces).empty()) {
    QStringList categoryIds;
    for (const NavCategory& category : listItems(state.navCategories)) categoryIds.append(category.id);
    state.navSpaces = makeSharedList(std::vector<NavSpace>{NavSpace::defaultSpace(categoryIds)});
  }
  state.activeNavSpaceId =
      nonBlankOr(textOr(json, "activeNavSpaceId", fallback.activeNavSpaceId), firstId(listItems(state.navSpaces)));
}

// The seed's navigator never survives a load: the tree on disk replaces it, quietly.
QCoro::Task<void> reloadNavigation(WorkspaceController& controller) {
  auto task = NavigationActions(controller).reloadNavigationFromStorage(false);
  co_await std::move(task);
}

const WorkspaceModuleRegistration navigationRegistration({
    .name = "navigator",
    .label = "导航",
    .fields = {WorkspaceStateField::navSpaces, WorkspaceStateField::navCategories},
    .folders = {{"navigation", true}},
    .readJson = readNavigationJson,
    .reload = reloadNavigation,
});

}  // namespace
