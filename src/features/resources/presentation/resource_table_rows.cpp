/*
 * Turns the stored resource register into the texts of the page's five tables.
 * resourceTableShape() gives the fixed headers and empty-state texts of a section, and
 * resourceTableRows() gives the matching cells, so the two must agree on number and order of
 * columns. Rows are limited to the chosen namespace: host-bound records go through
 * scopedResourceHosts(), while port plans carry a namespace of their own. Lookups and counts are
 * built afresh on each call, and no state is kept between calls.
 */
#include "features/resources/presentation/resource_table_rows.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

const QString kMenuCell = QStringLiteral("⋯");

// Maps ids to pointers into the state's own list, so the result is valid only while that state
// stays unchanged. If an id occurs twice, the first host wins.
QHash<QString, const ResourceHost*> hostsById(const WorkspaceState& state) {
  QHash<QString, const ResourceHost*> hosts;
  for (const ResourceHost& host : listItems(state.resourceHosts)) {
    if (!hosts.contains(host.id)) hosts.insert(host.id, &host);
  }
  return hosts;
}

QSet<QString> idsOf(const std::vector<const ResourceHost*>& hosts) {
  QSet<QString> ids;
  for (const ResourceHost* host : hosts) ids.insert(host->id);
  return ids;
}

QString hostName(const QHash<QString, const ResourceHost*>& hosts, const QString& id) {
  // QHash::value() gives a null pointer for an unknown id, which becomes an empty name.
  const ResourceHost* host = hosts.value(id);
  return host ? host->name : QString();
}

}  // namespace

QString resourceSectionId(ResourceManagementSection section) {
  switch (section) {
    case ResourceManagementSection::ports:
      return QStringLiteral("ports");
    case ResourceManagementSection::portPlans:
      return QStringLiteral("portPlans");
    case ResourceManagementSection::redisDatabasePlans:
      return QStringLiteral("redisDatabasePlans");
    case ResourceManagementSection::redisDatabaseUsages:
      return QStringLiteral("redisDatabaseUsages");
    // Leaves the switch for the return below, which also answers for a value outside the enum.
    // With no default branch, a compiler can warn when a new section is not handled.
    case ResourceManagementSection::hosts:
      break;
  }
  return QStringLiteral("hosts");
}

ResourceManagementSection activeResourceSection(const QString& id) {
  // Searches by way of resourceSectionId(), so the ids are spelled in one place. A new section
  // must be added to this list too, or its id would lead to hosts. The match is exact: "ports" is
  // found, "Ports" gives hosts.
  for (const auto section : {ResourceManagementSection::ports, ResourceManagementSection::portPlans,
                             ResourceManagementSection::redisDatabasePlans,
                             ResourceManagementSection::redisDatabaseUsages}) {
    if (resourceSectionId(section) == id) return section;
  }
  return ResourceManagementSection::hosts;
}

const ResourceTableShape& resourceTableShape(ResourceManagementSection section) {
  // The number is the zero-based index of the "备注" column and must follow the headers when they
  // change. The last header has to be the action column. Each empty title has to begin with the
  // three characters "还没有", because the page cuts them off to get the table's name: "还没有主机"
  // becomes "主机".
  static const ResourceTableShape hosts{
      {"命名空间", "主机", "IP / 域名 / 别名", "端口", "备注", "操作"}, 4, "还没有主机", "先在当前命名空间中登记一台主机。"};
  static const ResourceTableShape ports{
      {"主机", "端口", "规划 / 来源", "备注", "操作"}, 3, "还没有端口", "可手工登记端口，或从端口规划中分配。"};
  static const ResourceTableShape plans{{"命名空间", "规划", "范围", "已分配 / 容量", "备注", "操作"},
                                        4,
                                        "还没有端口规划",
                                        "例如：Korvex 服务端口 · 10100-10199。"};
  static const ResourceTableShape redisPlans{{"主机", "规划", "DB范围", "已分配 / 容量", "备注", "操作"},
                                             4,
                                             "还没有Redis DB规划",
                                             "Redis DB规划必须绑定一台主机，例如 DB 0-15。"};
  static const ResourceTableShape usages{
      {"主机", "DB", "规划", "分配方式", "备注", "操作"}, 4, "还没有Redis DB使用", "从Redis DB规划中分配一个编号。"};
  switch (section) {
    case ResourceManagementSection::ports:
      return ports;
    case ResourceManagementSection::portPlans:
      return plans;
    case ResourceManagementSection::redisDatabasePlans:
      return redisPlans;
    case ResourceManagementSection::redisDatabaseUsages:
      return usages;
    case ResourceManagementSection::hosts:
      break;
  }
  return hosts;
}

std::vector<const ResourceHost*> scopedResourceHosts(const WorkspaceState& state) {
  // The result holds pointers into the given state and must not outlive it or a change to its host
  // list.
  std::vector<const ResourceHost*> hosts;
  const bool all = state.resourceNamespace == allResourceNamespaces();
  for (const ResourceHost& host : listItems(state.resourceHosts)) {
    if (all || host.namespaceName == state.resourceNamespace) hosts.push_back(&host);
  }
  // Plain character values, no locale collation.
  std::stable_sort(hosts.begin(), hosts.end(), [](const ResourceHost* a, const ResourceHost* b) {
    // Capital letters sort before small ones here, so "Zeta" comes before "alpha". The sort is
    // stable, so hosts with equal names keep their register order.
    return QStringView(a->name).compare(QStringView(b->name), Qt::CaseSensitive) < 0;
  });
  return hosts;
}

QString resourceStrategyText(const QString& strategy) {
  if (strategy == QLatin1String("random")) return QStringLiteral("随机");
  if (strategy == QLatin1String("specified")) return QStringLiteral("指定");
  // Unknown and empty strategies land here as well, not just a stored sequential one.
  return QStringLiteral("顺序");
}

QString resourceNoteCell(const QString& note) { return note.trimmed().isEmpty() ? QStringLiteral("—") : note; }

// Builds one row per record in scope. Hosts come sorted by name; the other sections keep the order
// in which the state stores them.
std::vector<ResourceTableRow> resourceTableRows(ResourceManagementSection section, const WorkspaceState& state) {
  std::vector<ResourceTableRow> rows;
  const std::vector<const ResourceHost*> scoped = scopedResourceHosts(state);
  switch (section) {
    case ResourceManagementSection::hosts: {
      QHash<QString, int> portCounts;
      // Counted in one pass over all ports, so each host needs only a lookup; a host without ports
      // reads as 0.
      for (const ResourcePort& port : listItems(state.resourcePorts)) portCounts[port.hostId] += 1;
      for (const ResourceHost* host : scoped) {
        const QString aliases = host->aliases.isEmpty() ? QStringLiteral("—") : host->aliases.join(QStringLiteral(" · "));
        rows.push_back({host->id,
                        {host->namespaceName, host->name, aliases, QString::number(portCounts.value(host->id)),
                         resourceNoteCell(host->note), kMenuCell},
                        host->note});
      }
      break;
    }
    case ResourceManagementSection::ports: {
      const QSet<QString> scopedIds = idsOf(scoped);
      const auto hosts = hostsById(state);
      QHash<QString, QString> planNames;
      for (const ResourcePortPlan& plan : listItems(state.resourcePortPlans)) {
        if (!planNames.contains(plan.id)) planNames.insert(plan.id, plan.name);
      }
      rows.reserve(listItems(state.resourcePorts).size());
      for (const ResourcePort& port : listItems(state.resourcePorts)) {
        // Drops ports of hosts outside the scope. The set holds existing hosts only, so a port
        // whose host is gone is left out even when all namespaces are shown.
        if (!scopedIds.contains(port.hostId)) continue;
        QString source;
        // A port from a plan shows the plan's name and the strategy, such as "web · 随机". If the
        // plan no longer exists, a fixed text takes the place of the name. A port without a plan
        // shows how it was entered instead.
        if (!port.planId.isEmpty()) {
          source = planNames.value(port.planId, QStringLiteral("已删除规划")) + QStringLiteral(" · ") +
                   resourceStrategyText(port.allocationStrategy);
        } else {
          source = port.allocationStrategy == QLatin1String("specified") ? QStringLiteral("指定端口") : QStringLiteral("手工登记");
        }
        rows.push_back({port.id,
                        {hostName(hosts, port.hostId), QString::number(port.port), source, resourceNoteCell(port.note),
                         kMenuCell},
                        port.note});
      }
      break;
    }
    case ResourceManagementSection::portPlans: {
      const bool all = state.resourceNamespace == allResourceNamespaces();
      QHash<QString, int> allocated;
      for (const ResourcePort& port : listItems(state.resourcePorts)) {
        // Ports of every host count, whatever the scope, so a plan's used number does not depend
        // on the chosen namespace. Ports entered without a plan are left out.
        if (!port.planId.isEmpty()) allocated[port.planId] += 1;
      }
      for (const ResourcePortPlan& plan : listItems(state.resourcePortPlans)) {
        // Plans are filtered by their own namespace, not through the hosts as the ports are.
        if (!all && plan.namespaceName != state.resourceNamespace) continue;
        // Both ends of the range belong to the plan, hence the + 1: 10100 to 10199 holds 100
        // ports, and with three assigned the cell reads "3 / 100".
        rows.push_back({plan.id,
                        {plan.namespaceName, plan.name, QStringLiteral("%1-%2").arg(plan.startPort).arg(plan.endPort),
                         QStringLiteral("%1 / %2").arg(allocated.value(plan.id)).arg(plan.endPort - plan.startPort + 1),
                         resourceNoteCell(plan.note), kMenuCell},
                        plan.note});
      }
      break;
    }
    case ResourceManagementSection::redisDatabasePlans: {
      const QSet<QString> scopedIds = idsOf(scoped);
      const auto hosts = hostsById(state);
      QHash<QString, int> allocated;
      for (const ResourceRedisDatabaseUsage& usage : listItems(state.resourceRedisDatabaseUsages)) {
        allocated[usage.planId] += 1;
      }
      for (const ResourceRedisDatabasePlan& plan : listItems(state.resourceRedisDatabasePlans)) {
        // Redis plans belong to a host, so they follow the host's scope; a plan whose host is gone
        // does not appear.
        if (!scopedIds.contains(plan.hostId)) continue;
        // The range is inclusive here too: 0 to 15 is a capacity of 16.
        rows.push_back(
            {plan.id,
             {hostName(hosts, plan.hostId), plan.name,
              QStringLiteral("%1-%2").arg(plan.startDatabase).arg(plan.endDatabase),
              QStringLiteral("%1 / %2").arg(allocated.value(plan.id)).arg(plan.endDatabase - plan.startDatabase + 1),
              resourceNoteCell(plan.note), kMenuCell},
             plan.note});
      }
      break;
    }
    case ResourceManagementSection::redisDatabaseUsages: {
      const QSet<QString> scopedIds = idsOf(scoped);
      const auto hosts = hostsById(state);
      QHash<QString, QString> planNames;
      for (const ResourceRedisDatabasePlan& plan : listItems(state.resourceRedisDatabasePlans)) {
        if (!planNames.contains(plan.id)) planNames.insert(plan.id, plan.name);
      }
      for (const ResourceRedisDatabaseUsage& usage : listItems(state.resourceRedisDatabaseUsages)) {
        if (!scopedIds.contains(usage.hostId)) continue;
        // The action text differs from the other sections because a usage has a single action: the
        // page starts the release directly and opens no menu.
        rows.push_back({usage.id,
                        {hostName(hosts, usage.hostId), QString::number(usage.database),
                         planNames.value(usage.planId, QStringLiteral("已删除规划")),
                         resourceStrategyText(usage.allocationStrategy), resourceNoteCell(usage.note),
                         QStringLiteral("释放")},
                        usage.note});
      }
      break;
    }
  }
  return rows;
}
