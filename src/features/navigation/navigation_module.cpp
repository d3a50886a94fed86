// The link navigator as the kernel knows it: it will write its own files, so it has no part in
// the whole-state write; its folder and its part of the state's JSON form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"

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

const WorkspaceModuleRegistration navigationRegistration({
    .name = "navigator",
    .label = "导航",
    .fields = {WorkspaceStateField::navSpaces, WorkspaceStateField::navCategories},
    .folders = {{"navigation", true}},
    .readJson = readNavigationJson,
});

}  // namespace
