/*
 * Builds register records with short calls and gives tests a loaded controller to put them into.
 * The builders fill only the fields a test cares about and leave the others at the record's
 * defaults. The fixture's lay writes the lists straight into the controller's state, actions()
 * then works on that same state, and registerFile() reads back what was persisted.
 */
#pragma once

#include <type_traits>

#include "app/state/workspace_controller.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/resources/resources_actions.h"
#include "support/data_root_fixture.h"

// Records of the register as the dialogs build them.
namespace register_records {

// The register's list kind for T: ports share their records, the rest are plain lists.
template <typename T>
auto list(std::vector<T> items) {
  // The two kinds come from different factories, so the choice is made at compile time and a test
  // can write list<T>(...) for any record without knowing which one the state holds.
  if constexpr (std::is_same_v<T, ResourcePort>) {
    return makeSharedRecordList(std::move(items));
  } else {
    return makeSharedList(std::move(items));
  }
}

inline ResourceNamespace ns(const QString& id, const QString& name) { return {id, name, {}, {}}; }

// Only an empty name falls back to the id. A blank one such as " \t" is kept, which lets a test
// offer a host with a blank name.
inline ResourceHost host(const QString& id, const QString& namespaceName, const QString& name = {}) {
  ResourceHost h;
  h.id = id;
  h.namespaceName = namespaceName;
  h.name = name.isEmpty() ? id : name;
  return h;
}

inline ResourcePort port(const QString& id, const QString& hostId, qint64 number, const QString& planId = {}) {
  ResourcePort p;
  p.id = id;
  p.hostId = hostId;
  p.port = number;
  p.planId = planId;
  // A port with a plan is marked as allocated from it in sequence; one without a plan has no
  // strategy, like a port entered by hand.
  p.allocationStrategy = planId.isEmpty() ? QString() : QStringLiteral("sequential");
  return p;
}

inline ResourcePortPlan plan(const QString& id, const QString& namespaceName, qint64 start, qint64 end,
                             const QString& name = {}) {
  ResourcePortPlan p;
  p.id = id;
  p.namespaceName = namespaceName;
  p.name = name.isEmpty() ? id : name;
  p.startPort = start;
  p.endPort = end;
  return p;
}

inline ResourceRedisDatabasePlan redisPlan(const QString& id, const QString& hostId, qint64 start, qint64 end) {
  ResourceRedisDatabasePlan p;
  p.id = id;
  p.hostId = hostId;
  p.name = id;
  p.startDatabase = start;
  p.endDatabase = end;
  return p;
}

inline ResourceRedisDatabaseUsage usage(const QString& id, const QString& planId, const QString& hostId,
                                        qint64 database) {
  ResourceRedisDatabaseUsage u;
  u.id = id;
  u.planId = planId;
  u.hostId = hostId;
  u.database = database;
  return u;
}

inline ResourceEntry entry(const QString& id, const QString& hostId) {
  ResourceEntry e;
  e.id = id;
  e.hostId = hostId;
  e.name = id;
  return e;
}

}  // namespace register_records

// A loaded controller on a fresh data root, and a way to lay a register into its state as a
// file would bring it (records used as they stand).
class ResourceRegisterTest : public DataRootTest {
 protected:
  ResourceRegisterTest() {
    await(controller_.load());
    await(controller_.persist());
  }
  // The wait runs before controller_ and the base class are destroyed, so a persist still under
  // way ends while both the controller and its data root exist.
  ~ResourceRegisterTest() override { await(controller_.waitForPersistIdle()); }

  // Lists left unset keep what the state already holds, so a second call may replace just one of
  // them. Nothing is checked against the rules of the actions, and the selection is stored as
  // given. Returning only after the persist has settled keeps this write apart from those of the
  // test.
  void lay(ResourceRegister value, const QString& selection = QStringLiteral("全部")) {
    WorkspaceState next = controller_.state();
    if (value.namespaces) next.resourceNamespaces = value.namespaces;
    if (value.hosts) next.resourceHosts = value.hosts;
    if (value.resources) next.resources = value.resources;
    if (value.ports) next.resourcePorts = value.ports;
    if (value.portPlans) next.resourcePortPlans = value.portPlans;
    if (value.redisDatabasePlans) next.resourceRedisDatabasePlans = value.redisDatabasePlans;
    if (value.redisDatabaseUsages) next.resourceRedisDatabaseUsages = value.redisDatabaseUsages;
    if (value.topologyPositions) next.resourceTopologyPositions = value.topologyPositions;
    next.resourceNamespace = selection;
    controller_.replaceState(std::move(next));
    controller_.notifyAndPersist();
    await(controller_.waitForPersistIdle());
  }
  const WorkspaceState& state() const { return controller_.state(); }
  ResourcesActions actions() { return ResourcesActions(controller_); }
  // Waiting first makes the read see the outcome of the changes made so far, not a file from
  // before them.
  Json registerFile() {
    await(controller_.waitForPersistIdle());
    return readJsonFile(file(QStringLiteral("resources/resources.json")));
  }

  WorkspaceController controller_;
};
