// The resource register as the kernel knows it: its row of the whole-state read and write, its
// folder, its built-in namespace and its part of the state's JSON form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/resources/infrastructure/resources_module_storage.h"

namespace {

using namespace state_json;
using F = WorkspaceStateField;

// The initialisers are positional, so their order must follow the member order of
// ResourceRegister. The chosen namespace and management section are not packed here, so
// writeResources never passes them to the storage.
ResourceRegister registerOf(const WorkspaceState& state) {
  return ResourceRegister{state.resourceNamespaces,
                          state.resourceHosts,
                          state.resources,
                          state.resourcePorts,
                          state.resourcePortPlans,
                          state.resourceRedisDatabasePlans,
                          state.resourceRedisDatabaseUsages,
                          state.resourceTopologyPositions};
}

// Hands the lists already in the state to the storage, then replaces all eight with what comes
// back. The return value is the storage's list of paths kept aside.
QStringList readResources(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  ResourcesModuleStorage::ReadResult resources = ResourcesModuleStorage::read(root, registerOf(state));
  const ResourceRegister& loaded = resources.value;
  state.resourceNamespaces = loaded.namespaces;
  state.resourceHosts = loaded.hosts;
  state.resources = loaded.resources;
  state.resourcePorts = loaded.ports;
  state.resourcePortPlans = loaded.portPlans;
  state.resourceRedisDatabasePlans = loaded.redisDatabasePlans;
  state.resourceRedisDatabaseUsages = loaded.redisDatabaseUsages;
  state.resourceTopologyPositions = loaded.topologyPositions;
  // Added rather than assigned, because the caller's WorkspaceRead may already carry a tally from
  // before this call.
  read.leftUnread += resources.leftUnread;
  return resources.keptAsidePaths;
}

void writeResources(const QString& root, const WorkspaceState& state) {
  ResourcesModuleStorage::write(root, registerOf(state));
}

// Puts a single namespace in place of the list and resets the two view selections. The starting
// selection is a different text from the new namespace's name, and the date argument is not used.
void seedResources(WorkspaceState& state, const QDateTime&) {
  ResourceNamespace defaultNamespace;
  defaultNamespace.id = QStringLiteral("resource-namespace-default");
  defaultNamespace.name = QStringLiteral("默认");
  state.resourceNamespaces = makeSharedList(std::vector<ResourceNamespace>{defaultNamespace});
  state.resourceNamespace = QStringLiteral("全部");
  state.resourceManagementSection = QStringLiteral("hosts");
}

// Positions are stored as a JSON object, so they don't go through validRecordsOr like the other
// lists. A missing key or a value of another kind keeps the fallback.
SharedList<ResourceTopologyPositionEntry> readTopologyPositions(
    const Json& json, const SharedList<ResourceTopologyPositionEntry>& fallback) {
  const Json* value = jsonField(json, "resourceTopologyPositions");
  if (!value || !value->is_object()) return fallback;
  return makeSharedList(resourceTopologyPositionsFromJson(*value));
}

// Invalid records are dropped as the register file's reader drops them.
void readResourcesJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.resources = validRecordsOr(json, "resources", fallback.resources);
  state.resourceNamespaces = validRecordsOr(json, "resourceNamespaces", fallback.resourceNamespaces);
  state.resourceHosts = validRecordsOr(json, "resourceHosts", fallback.resourceHosts);
  state.resourcePorts = validRecordsOr(json, "resourcePorts", fallback.resourcePorts);
  state.resourcePortPlans = validRecordsOr(json, "resourcePortPlans", fallback.resourcePortPlans);
  state.resourceRedisDatabasePlans =
      validRecordsOr(json, "resourceRedisDatabasePlans", fallback.resourceRedisDatabasePlans);
  state.resourceRedisDatabaseUsages =
      validRecordsOr(json, "resourceRedisDatabaseUsages", fallback.resourceRedisDatabaseUsages);
  state.resourceTopologyPositions = readTopologyPositions(json, fallback.resourceTopologyPositions);
  // Must follow the assignment of resourceNamespaces above: the selection is resolved against the
  // namespaces just read, not those of the fallback.
  state.resourceNamespace = resolveResourceNamespaceSelection(
      listItems(state.resourceNamespaces), textOr(json, "resourceNamespace", fallback.resourceNamespace));
  state.resourceManagementSection = textOr(json, "resourceManagementSection", fallback.resourceManagementSection);
}

// The fields named here are the eight lists that registerOf packs and readResources fills, so a
// new list has to be added in all three places. The two selection texts are set only by the seed
// and the JSON reader, and are not among the fields.
const WorkspaceModuleRegistration resourcesRegistration({
    .name = "resources",
    .label = "资源台账",
    .fields = {F::resourceNamespaces, F::resourceHosts, F::resources, F::resourcePorts, F::resourcePortPlans,
               F::resourceRedisDatabasePlans, F::resourceRedisDatabaseUsages, F::resourceTopologyPositions},
    .inWriteScope = true,
    .onlyWhenChanged = true,
    .damagedLog = "resources.corrupt",
    .read = readResources,
    .write = writeResources,
    .folders = {{"resources", false}},
    .seed = seedResources,
    .readJson = readResourcesJson,
});

}  // namespace
