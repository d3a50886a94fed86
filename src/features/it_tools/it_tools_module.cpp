// The developer tools as the kernel knows them: the catalogue is rebuilt at every start from the
// built-in tools (no file holds it), and the tool selection is part of the state's JSON form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "model/it_tools/it_tool_catalogue_merge.h"
#include "model/it_tools/it_tools_seed.h"

namespace {

using namespace state_json;

void seedItTools(WorkspaceState& state, const QDateTime&) {
  state.itToolCategories = makeSharedList(buildDefaultITToolCategories());
  state.activeItToolCategoryId = QStringLiteral("tool-category-general");
  state.activeItToolId = QStringLiteral("tool-json");
}

// A stored catalogue gains the built-in tools it lacks; then its selection.
void readItToolsJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  if (std::optional<std::vector<ITToolCategory>> categories = readRecords<ITToolCategory>(json, "itToolCategories")) {
    state.itToolCategories = makeSharedList(mergeMissingDefaultItTools(*categories, buildDefaultITToolCategories()));
  } else if (listItems(state.itToolCategories).empty()) {
    // The catalogue has no file: with nothing stored and nothing to keep, the built-in one stands.
    state.itToolCategories = makeSharedList(buildDefaultITToolCategories());
  }
  const NestedSelection tool =
      resolveNestedSelection(listItems(state.itToolCategories), &ITToolCategory::tools,
                             textOr(json, "activeItToolCategoryId", fallback.activeItToolCategoryId),
                             textOr(json, "activeItToolId", fallback.activeItToolId));
  state.activeItToolCategoryId = tool.parentId;
  state.activeItToolId = tool.childId;
}

const WorkspaceModuleRegistration itToolsRegistration({
    .name = "itTools",
    .label = "IT 工具",
    .unstoredFields = {WorkspaceStateField::itToolCategories},
    .seed = seedItTools,
    .readJson = readItToolsJson,
});

}  // namespace
