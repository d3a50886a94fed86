// The developer tools as the kernel knows them: the built-in catalogue with what the user did
// with it (favourites, run log) from its own file, and the tool selection in the state's JSON
// form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/infrastructure/it_tool_catalogue_storage.h"
#include "model/it_tools/it_tool_catalogue_merge.h"

namespace {

using namespace state_json;

void seedItTools(WorkspaceState& state, const QDateTime&) {
  state.itToolCategories = makeSharedList(buildDefaultITToolCategories());
  state.activeItToolCategoryId = QStringLiteral("tool-category-general");
  state.activeItToolId = QStringLiteral("tool-json");
}

QStringList readItTools(const QString& root, WorkspaceRead& read) {
  ItToolCatalogueStorage::ReadResult catalogue =
      ItToolCatalogueStorage::read(root, listItems(read.state.itToolCategories));
  read.state.itToolCategories = makeSharedList(std::move(catalogue.categories));
  read.leftUnread += catalogue.leftUnread;
  return catalogue.keptAsidePaths;
}

void writeItTools(const QString& root, const WorkspaceState& state) {
  ItToolCatalogueStorage::write(root, listItems(state.itToolCategories));
}

// A stored catalogue gains the built-in tools it lacks; then its selection.
void readItToolsJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  if (std::optional<std::vector<ITToolCategory>> categories = readRecords<ITToolCategory>(json, "itToolCategories")) {
    state.itToolCategories = makeSharedList(mergeMissingDefaultItTools(*categories, buildDefaultITToolCategories()));
  } else if (listItems(state.itToolCategories).empty()) {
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
    .fields = {WorkspaceStateField::itToolCategories},
    .inWriteScope = true,
    // Written only when a favourite or a run changed the catalogue.
    .onlyWhenChanged = true,
    .damagedLog = "it_tools.corrupt",
    .read = readItTools,
    .write = writeItTools,
    .seed = seedItTools,
    .readJson = readItToolsJson,
});

}  // namespace
