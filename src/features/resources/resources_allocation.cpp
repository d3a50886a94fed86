// The two allocations of ResourcesActions: each decides and stores its number in one step
// against the controller's current state, so allocations started back to back never hand out
// one number twice.

#include <algorithm>

#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "base/unique_clock.h"
#include "features/resources/domain/resource_lists.h"
#include "features/resources/domain/resource_number_pick.h"
#include "features/resources/domain/resource_port_number_index.h"
#include "features/resources/resources_actions.h"

using namespace resource_lists;

// Settles plan, host and requested number first, then looks for a free number, and only then
// builds and stores the port. A failure returns before anything is changed, with an empty port and
// a message.
ResourcePortAllocationResult ResourcesActions::allocatePort(const QString& hostId, const QString& note,
                                                            const QString& planId, std::optional<qint64> requested,
                                                            ResourcePortAllocationStrategy strategy) {
  const WorkspaceState& current = state();
  // A blank plan id means allocation without a plan. An id that is given but unknown is an error
  // and does not fall back to that.
  const QString wantedPlan = planId.trimmed();
  const ResourcePortPlan* plan = nullptr;
  if (!wantedPlan.isEmpty()) {
    plan = findById(current.resourcePortPlans, wantedPlan);
    if (!plan) {
      return {std::nullopt, QStringLiteral("请选择有效的端口规划。")};
    }
  }
  const ResourceHost* host = findById(current.resourceHosts, hostId);
  if (!host) {
    return {std::nullopt, QStringLiteral("请选择一台已登记的主机。")};
  }
  if (plan && host->namespaceName != plan->namespaceName) {
    return {std::nullopt, QStringLiteral("主机必须属于端口规划所在的命名空间。")};
  }
  if (requested && (*requested < kPortNumberSpace.lowest || *requested > kPortNumberSpace.highest)) {
    return {std::nullopt, QStringLiteral("指定端口必须在 1-65535 之间。")};
  }
  // Without a plan there is no range to search, so the caller has to name the number. This also
  // lets the branch without a plan read *requested below.
  if (!plan && !requested) {
    return {std::nullopt, QStringLiteral("未选择端口规划时，请指定端口。")};
  }
  if (plan && requested && (*requested < plan->startPort || *requested > plan->endPort)) {
    return {std::nullopt,
            QStringLiteral("指定端口必须位于规划范围 %1-%2 内。").arg(plan->startPort).arg(plan->endPort)};
  }
  std::optional<qint64> pick;
  if (!plan) {
    // Without a plan only this host counts: 8080 on another host does not stand in the way.
    const auto& ports = listItems(current.resourcePorts);
    const bool held = std::any_of(ports.begin(), ports.end(), [&](const ResourcePort& port) {
      return port.port == *requested && port.hostId == hostId;
    });
    if (!held) pick = requested;
  } else {
    // The whole namespace shares one port space, plan or no plan.
    const std::vector<qint64>& held =
        resourcePortNumberIndex().numbers(current.resourcePorts, current.resourceHosts, plan->namespaceName);
    // Both branches rely on held being in ascending order, as the binary search needs. For plan
    // 8000-8002 with 8000 and 8001 held, a request for 8001 leaves pick empty, while a search can
    // only give 8002.
    if (!requested) {
      pick = pickFreeResourceNumber(plan->startPort, plan->endPort, kPortNumberSpace, held, strategy);
    } else if (!std::binary_search(held.begin(), held.end(), *requested)) {
      pick = requested;
    }
  }
  // An empty pick means a full plan or a taken number. No request implies a plan, because the case
  // with neither was turned away earlier.
  if (!pick) {
    if (!requested) {
      return {std::nullopt, QStringLiteral("该命名空间在此端口规划内没有可分配端口。")};
    }
    return {std::nullopt, plan ? QStringLiteral("该命名空间中的 %1 已被占用。").arg(*requested)
                               : QStringLiteral("该主机上的 %1 已被占用。").arg(*requested)};
  }
  // The record does not go through validatePort(); the checks above have already settled its host,
  // range and plan namespace.
  ResourcePort port;
  port.id = makeTimeId(QStringLiteral("resource-port-"));
  port.hostId = hostId;
  port.protocol = resourcePortProtocol();
  port.port = *pick;
  port.planId = plan ? plan->id : QString();
  // A requested number is recorded as specified, even if the strategy passed in would have picked
  // the same one.
  port.allocationStrategy = requested ? specifiedAllocationStrategy() : toStorageName(strategy);
  port.allocatedAt = currentTimestamp();
  port.note = note;
  SharedRecordList<ResourcePort> ports = appended(current.resourcePorts, port);
  // Must run before replace(), while current still refers to the old list and ports has not been
  // moved away. The index receives the old and new lists along with the added number.
  if (plan) {
    resourcePortNumberIndex().addAppended(current.resourcePorts, ports, current.resourceHosts, plan->namespaceName,
                                          port.port);
  }
  replace({.ports = std::move(ports)});
  return {port, QString()};
}

ResourceRedisDatabaseAllocationResult ResourcesActions::allocateRedisDatabase(const QString& note, const QString& planId,
                                                                              std::optional<qint64> requested,
                                                                              ResourcePortAllocationStrategy strategy) {
  const WorkspaceState& current = state();
  // The host is not a parameter here: it comes from the plan, so the two cannot disagree.
  const ResourceRedisDatabasePlan* plan = findById(current.resourceRedisDatabasePlans, planId);
  if (!plan) {
    return {std::nullopt, QStringLiteral("请选择有效的 Redis DB 规划。")};
  }
  if (!findById(current.resourceHosts, plan->hostId)) {
    return {std::nullopt, QStringLiteral("规划关联的主机不存在。")};
  }
  // One host has one space of database numbers, whatever the plan.
  if (requested && (*requested < plan->startDatabase || *requested > plan->endDatabase)) {
    return {std::nullopt, QStringLiteral("指定 DB 编号必须位于规划范围 %1-%2 内。")
                              .arg(plan->startDatabase)
                              .arg(plan->endDatabase)};
  }
  // Usages from other plans on this host are included, since their numbers are just as occupied.
  std::vector<qint64> held;
  for (const ResourceRedisDatabaseUsage& usage : listItems(current.resourceRedisDatabaseUsages)) {
    if (usage.hostId == plan->hostId) held.push_back(usage.database);
  }
  // Sorting is what makes the binary search below valid. Usages 5, 2, 5 become 2, 5, so a request
  // for 5 is found and refused, while 3 is free.
  const std::vector<qint64> taken = sortedDistinctResourceNumbers(std::move(held));
  std::optional<qint64> pick;
  if (requested) {
    if (!std::binary_search(taken.begin(), taken.end(), *requested)) pick = requested;
  } else {
    // The search stays between the plan's two ends, and the strategy decides which free number is
    // taken.
    pick = pickFreeResourceNumber(plan->startDatabase, plan->endDatabase, kRedisDatabaseNumberSpace, taken, strategy);
  }
  if (!pick) {
    return {std::nullopt, requested ? QStringLiteral("该主机上的 Redis DB %1 已被占用。").arg(*requested)
                                    : QStringLiteral("该主机在此 Redis DB 规划内没有可分配编号。")};
  }
  ResourceRedisDatabaseUsage usage;
  usage.id = makeTimeId(QStringLiteral("redis-db-"));
  usage.planId = plan->id;
  usage.hostId = plan->hostId;
  usage.database = *pick;
  usage.allocationStrategy = requested ? specifiedAllocationStrategy() : toStorageName(strategy);
  usage.allocatedAt = currentTimestamp();
  usage.note = note;
  // The usage is stored before it is returned, so the next call already counts its number as
  // taken.
  replace({.redisDatabaseUsages = appended(current.resourceRedisDatabaseUsages, usage)});
  return {usage, QString()};
}
