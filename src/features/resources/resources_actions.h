#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/state/workspace_state.h"
#include "model/resources/resources_records.h"

class WorkspaceController;

// The controller's register operations, reached as ResourcesActions(controller). Each one
// normalises the records it is given, runs its checks in a fixed order and returns the first
// failure as its message (the state is then exactly as before), or nothing once the new state
// is in place, listeners have heard of it and a persist has started. Everything happens in
// one synchronous step against the controller's current state, so two operations (two
// allocations among them) never see the same state.
class ResourcesActions {
 public:
  explicit ResourcesActions(WorkspaceController& controller) : controller_(controller) {}

  // --- filter and section --------------------------------------------------------------------
  // Always notifies and persists; the register file is not rewritten for it.
  void setResourceNamespace(const QString& selection);
  // A blank section, or the current one, does nothing.
  void setManagementSection(const QString& section);
  // The register file did not read cleanly at the load and is held unwritten: from now on it is
  // written from what the register holds (the copy kept at the load stays).
  void startRegisterFileAnew();

  // --- namespaces ----------------------------------------------------------------------------
  // The new namespace becomes the filter.
  std::optional<QString> createNamespace(const ResourceNamespace& value);
  // A new name is carried to the hosts, port plans and filter that used the old one.
  std::optional<QString> updateNamespace(const QString& id, const ResourceNamespace& value);
  std::optional<QString> deleteNamespace(const QString& id);
  // Named ones first, in the order given; the rest after them in their old order.
  std::optional<QString> reorderNamespaces(const QStringList& ids);

  // --- hosts ---------------------------------------------------------------------------------
  std::optional<QString> createHost(const ResourceHost& value);
  std::optional<QString> updateHost(const QString& id, const ResourceHost& value);
  // Removes the host with its entries, ports, Redis plans and usages.
  std::optional<QString> deleteHost(const QString& id);

  // --- ports ---------------------------------------------------------------------------------
  std::optional<QString> createPort(const ResourcePort& value);
  std::optional<QString> updatePort(const QString& id, const ResourcePort& value);
  std::optional<QString> deletePort(const QString& id);

  // --- port plans ----------------------------------------------------------------------------
  std::optional<QString> createPortPlan(const ResourcePortPlan& value);
  std::optional<QString> updatePortPlan(const QString& id, const ResourcePortPlan& value);
  std::optional<QString> deletePortPlan(const QString& id);

  // --- Redis database plans and usages -------------------------------------------------------
  std::optional<QString> createRedisDatabasePlan(const ResourceRedisDatabasePlan& value);
  std::optional<QString> updateRedisDatabasePlan(const QString& id, const ResourceRedisDatabasePlan& value);
  std::optional<QString> deleteRedisDatabasePlan(const QString& id);
  std::optional<QString> releaseRedisDatabase(const QString& usageId);

  // --- allocation ----------------------------------------------------------------------------
  // A free port for the host: inside the plan (the whole namespace of the plan shares one port
  // space) or at the requested number. The new port is in the state when this returns.
  ResourcePortAllocationResult allocatePort(const QString& hostId, const QString& note, const QString& planId,
                                            std::optional<qint64> requested, ResourcePortAllocationStrategy strategy);
  // A free database number inside the Redis plan (one host has one space of numbers).
  ResourceRedisDatabaseAllocationResult allocateRedisDatabase(const QString& note, const QString& planId,
                                                              std::optional<qint64> requested,
                                                              ResourcePortAllocationStrategy strategy);

 private:
  // The lists to put in; an unset one keeps the current list (the same object).
  struct Replacement {
    std::optional<SharedList<ResourceNamespace>> namespaces;
    std::optional<SharedList<ResourceHost>> hosts;
    std::optional<SharedList<ResourceEntry>> resources;
    std::optional<SharedRecordList<ResourcePort>> ports;
    std::optional<SharedList<ResourcePortPlan>> portPlans;
    std::optional<SharedList<ResourceRedisDatabasePlan>> redisDatabasePlans;
    std::optional<SharedList<ResourceRedisDatabaseUsage>> redisDatabaseUsages;
    std::optional<SharedList<ResourceTopologyPositionEntry>> topologyPositions;
    std::optional<QString> namespaceSelection;
  };

  const WorkspaceState& state() const;
  void replace(Replacement replacement);
  std::optional<QString> validatePort(const ResourcePort& port) const;
  std::optional<QString> validatePortPlan(const ResourcePortPlan& plan, const QString& excludedId) const;
  std::optional<QString> validateRedisDatabasePlan(const ResourceRedisDatabasePlan& plan,
                                                   const QString& excludedId) const;

  WorkspaceController& controller_;
};

// Whether a namespace other than the excluded id has that name, compared after normalising and
// without regard to letter case.
bool hasResourceNamespaceName(const std::vector<ResourceNamespace>& namespaces, const QString& name,
                              const QString& excludedId = QString());
// The first "host id|port" pair that repeats in the list: "该主机上的 N 已登记。", else none.
std::optional<QString> resourcePortConflict(const RecordList<ResourcePort>& ports);
