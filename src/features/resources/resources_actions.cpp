/*
 * Edits the resource register held in the controller's workspace state: namespaces, hosts, ports,
 * port plans, Redis database plans and usages. An edit looks up its target in the current state,
 * checks the incoming record against the other lists, builds new lists beside the old ones and
 * hands them to replace(), which installs them in one go, notifies and persists. Hosts and port
 * plans point to a namespace by its name, while the other links go by id, so a rename has to be
 * carried along and an id never changes in an update. References taken from state() are for
 * reading before replace() runs, not after it.
 */
#include "features/resources/resources_actions.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "app/state/workspace_controller.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/resources/domain/resource_lists.h"

namespace {

using namespace resource_lists;

// The prefix keeps the kinds apart in one key space: a host and a port that both have the id "7"
// become "host:7" and "port:7". The keys rest on ids and not on names, so a renamed item keeps its
// topology position.
QString namespaceNodeId(const QString& id) { return QStringLiteral("namespace:") + id; }
QString hostNodeId(const QString& id) { return QStringLiteral("host:") + id; }
QString resourceNodeId(const QString& id) { return QStringLiteral("resource:") + id; }
QString portNodeId(const QString& id) { return QStringLiteral("port:") + id; }

// Drops the positions whose key is in the set; keys that have no stored position are simply not
// met. A delete passes the result to the same replace() as the shortened lists, so no position
// outlives its item.
SharedList<ResourceTopologyPositionEntry> withoutTopologyNodes(const SharedList<ResourceTopologyPositionEntry>& positions,
                                                               const QSet<QString>& keys) {
  return without(positions, [&keys](const ResourceTopologyPositionEntry& entry) { return keys.contains(entry.key); });
}

}  // namespace

// An empty excludedId leaves nobody out. An update passes the namespace's own id, since otherwise
// saving it under an unchanged name would collide with itself.
bool hasResourceNamespaceName(const std::vector<ResourceNamespace>& namespaces, const QString& name,
                              const QString& excludedId) {
  // Only the wanted name is normalised here; stored names are just lower-cased, so the match
  // relies on their having been normalised when they were stored. With "Prod" in the list, "prod"
  // counts as taken.
  const QString wanted = normalizeResourceNamespace(name).toLower();
  return std::any_of(namespaces.begin(), namespaces.end(), [&](const ResourceNamespace& item) {
    return (excludedId.isEmpty() || item.id != excludedId) && item.name.toLower() == wanted;
  });
}

// Runs over a candidate list before it is installed, so a conflict costs nothing but the
// candidate. It looks at the whole list, not just at the port being edited.
std::optional<QString> resourcePortConflict(const RecordList<ResourcePort>& ports) {
  QSet<QString> seen;
  seen.reserve(qsizetype(ports.size()));
  for (const ResourcePort& port : ports) {
    // The protocol and the plan are not part of the key. Port 8080 on host h1 gives "h1|8080",
    // which a second 8080 on h1 repeats, while 8080 on h2 gives another key and is allowed.
    const QString key = port.hostId + u'|' + QString::number(port.port);
    if (seen.contains(key)) {
      return QStringLiteral("该主机上的 %1 已登记。").arg(port.port);
    }
    seen.insert(key);
  }
  return std::nullopt;
}

// Hands out a reference into the controller, not a snapshot. Finish with it, and with pointers
// found through it, before calling replace().
const WorkspaceState& ResourcesActions::state() const { return controller_.state(); }

// Common last step of the list edits. It makes no checks of its own, so callers must have finished
// theirs: whatever lists arrive here become the state.
void ResourcesActions::replace(Replacement r) {
  const WorkspaceState& current = state();
  // The copy starts from the current state, so fields that the replacement does not name carry
  // over unchanged, including those outside the register.
  WorkspaceState next = current;
  if (r.namespaces) next.resourceNamespaces = *r.namespaces;
  if (r.hosts) next.resourceHosts = *r.hosts;
  if (r.resources) next.resources = *r.resources;
  if (r.ports) next.resourcePorts = *r.ports;
  if (r.portPlans) next.resourcePortPlans = *r.portPlans;
  if (r.redisDatabasePlans) next.resourceRedisDatabasePlans = *r.redisDatabasePlans;
  if (r.redisDatabaseUsages) next.resourceRedisDatabaseUsages = *r.redisDatabaseUsages;
  if (r.topologyPositions) next.resourceTopologyPositions = *r.topologyPositions;
  // Comes after the namespace list is in place, because the filter has to be resolved against the
  // new list. A namespace created in this same call can then be selected, and an edit that sets no
  // selection has the old one resolved again.
  next.resourceNamespace = resolveResourceNamespaceSelection(listItems(next.resourceNamespaces),
                                                             r.namespaceSelection.value_or(current.resourceNamespace));
  // The new state must be in before the notification, so that listeners and the persist work from
  // it and not from the old one.
  controller_.replaceState(std::move(next));
  controller_.notifyAndPersist();
}

// --- filter and section ------------------------------------------------------------------------

void ResourcesActions::setResourceNamespace(const QString& selection) {
  // What gets stored is the resolver's answer for the current namespaces, not the raw argument.
  WorkspaceState next = state();
  next.resourceNamespace = resolveResourceNamespaceSelection(listItems(next.resourceNamespaces), selection);
  controller_.replaceState(std::move(next));
  controller_.notifyAndPersist();
}

void ResourcesActions::setManagementSection(const QString& section) {
  // Comparing the trimmed text means that the current section with spaces around it also counts as
  // no change. Another non-blank text is stored without a check against a list of sections.
  const QString trimmed = section.trimmed();
  if (trimmed.isEmpty() || trimmed == state().resourceManagementSection) {
    return;
  }
  WorkspaceState next = state();
  next.resourceManagementSection = trimmed;
  controller_.replaceState(std::move(next));
  controller_.notifyAndPersist();
}

// --- namespaces --------------------------------------------------------------------------------

std::optional<QString> ResourcesActions::createNamespace(const ResourceNamespace& value) {
  // The checks and the stored record both use the normalised entry, so the name that is tested is
  // the one that ends up in the list.
  const ResourceNamespace item = normalizeResourceNamespaceEntry(value);
  if (item.id.isEmpty()) {
    return QStringLiteral("命名空间 ID 不能为空。");
  }
  if (hasResourceNamespaceName(listItems(state().resourceNamespaces), item.name)) {
    return QStringLiteral("命名空间名称已存在。");
  }
  // List and selection travel in one replacement, which lets the filter resolve to the new name
  // and gives listeners one change instead of two.
  replace({.namespaces = appended(state().resourceNamespaces, item), .namespaceSelection = item.name});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::updateNamespace(const QString& id, const ResourceNamespace& value) {
  const WorkspaceState& current = state();
  const ResourceNamespace* existing = findById(current.resourceNamespaces, id);
  if (!existing) {
    return QStringLiteral("命名空间不存在或已被删除。");
  }
  // The id is the link that topology positions are keyed by, so an update may not change it.
  if (value.id != id) {
    return QStringLiteral("命名空间 ID 不匹配。");
  }
  const ResourceNamespace item = normalizeResourceNamespaceEntry(value);
  if (hasResourceNamespaceName(listItems(current.resourceNamespaces), item.name, id)) {
    return QStringLiteral("命名空间名称已存在。");
  }
  const QString oldName = existing->name;
  Replacement r{.namespaces = replacedById(current.resourceNamespaces, id, item)};
  // The comparison is exact, so a change of letter case alone also counts as a rename. Without
  // one, the host and port plan lists stay unset and keep their current objects.
  if (oldName != item.name) {
    // The shared lists are not edited in place: the items are copied, changed and wrapped as new
    // lists. With "dev" renamed to "test", each host that says "dev" says "test" afterwards, and
    // hosts of other namespaces are copied as they are.
    std::vector<ResourceHost> hosts = listItems(current.resourceHosts);
    for (ResourceHost& host : hosts) {
      if (host.namespaceName == oldName) host.namespaceName = item.name;
    }
    std::vector<ResourcePortPlan> plans = listItems(current.resourcePortPlans);
    for (ResourcePortPlan& plan : plans) {
      if (plan.namespaceName == oldName) plan.namespaceName = item.name;
    }
    r.hosts = makeSharedList(std::move(hosts));
    r.portPlans = makeSharedList(std::move(plans));
  }
  // Only a filter that stood on the old name follows the rename. Left alone, it would be resolved
  // under a name that the new list no longer has.
  if (current.resourceNamespace == oldName) {
    r.namespaceSelection = item.name;
  }
  replace(std::move(r));
  return std::nullopt;
}

std::optional<QString> ResourcesActions::deleteNamespace(const QString& id) {
  const WorkspaceState& current = state();
  const ResourceNamespace* existing = findById(current.resourceNamespaces, id);
  if (!existing) {
    return QStringLiteral("命名空间不存在或已被删除。");
  }
  // Hosts and port plans need a managed namespace to pass their checks, so the last one stays even
  // when it is empty.
  if (listItems(current.resourceNamespaces).size() <= 1) {
    return QStringLiteral("至少需要保留一个命名空间。");
  }
  const QString name = existing->name;
  // Hosts are matched by name because that is the link they store. They are counted, not just
  // detected, since the message gives the number. Nothing is deleted along with the namespace:
  // hosts and plans have to be moved or removed first.
  const auto& hosts = listItems(current.resourceHosts);
  const auto hostCount = std::count_if(hosts.begin(), hosts.end(),
                                       [&name](const ResourceHost& host) { return host.namespaceName == name; });
  if (hostCount > 0) {
    return QStringLiteral("命名空间下仍有 %1 台主机，请先移动或删除这些主机。").arg(hostCount);
  }
  const auto& plans = listItems(current.resourcePortPlans);
  if (std::any_of(plans.begin(), plans.end(), [&name](const ResourcePortPlan& plan) { return plan.namespaceName == name; })) {
    return QStringLiteral("命名空间下仍有端口规划，请先删除或迁移端口规划。");
  }
  Replacement r{
      .namespaces = without(current.resourceNamespaces, [&id](const ResourceNamespace& item) { return item.id == id; }),
      .topologyPositions = withoutTopologyNodes(current.resourceTopologyPositions, {namespaceNodeId(id)})};
  // A filter on another namespace is left as it was. If it stood on the deleted one, it moves to
  // the first that remains: deleting "a" from "a", "b", "c" selects "b".
  if (current.resourceNamespace == name) {
    // This reads the shortened list inside r, so it has to happen before r is moved into
    // replace().
    const auto& remaining = listItems(*r.namespaces);
    r.namespaceSelection = remaining.empty() ? allResourceNamespaces() : remaining.front().name;
  }
  replace(std::move(r));
  return std::nullopt;
}

std::optional<QString> ResourcesActions::reorderNamespaces(const QStringList& ids) {
  // Works in three steps: index the namespaces by id, take the requested ones, then add those left
  // over. The index holds pointers into the current list, which stays untouched until replace();
  // the result holds copies.
  const std::vector<ResourceNamespace>& current = listItems(state().resourceNamespaces);
  // Id -> (position of its first occurrence, the last namespace with that id).
  QHash<QString, std::pair<std::size_t, const ResourceNamespace*>> index;
  std::vector<QString> order;
  for (std::size_t i = 0; i < current.size(); ++i) {
    auto found = index.find(current[i].id);
    if (found == index.end()) {
      index.insert(current[i].id, {i, &current[i]});
      order.push_back(current[i].id);
    } else {
      found->second = &current[i];
    }
  }
  std::vector<ResourceNamespace> result;
  // Unknown ids are skipped. With a, b, c stored, the request c, x, c gives c from this loop and
  // then a, b from the next one.
  for (const QString& id : ids) {
    auto found = index.find(id);
    if (found != index.end()) {
      result.push_back(*found->second);
      // Erasing marks the id as used: a repeat in the request finds nothing, and the loop over the
      // leftovers does not add it a second time.
      index.erase(found);
    }
  }
  for (const QString& id : order) {
    auto found = index.find(id);
    if (found != index.end()) {
      result.push_back(*found->second);
    }
  }
  // Each distinct id yields one entry, so the sizes differ only when the stored list itself
  // repeats an id. Stored a, b, a would give two entries for three, and the order is refused
  // because accepting it would drop a namespace.
  if (result.size() != current.size()) {
    return QStringLiteral("命名空间排序数据无效。");
  }
  replace({.namespaces = makeSharedList(std::move(result))});
  return std::nullopt;
}

// --- hosts -------------------------------------------------------------------------------------

std::optional<QString> ResourcesActions::createHost(const ResourceHost& value) {
  // Normalising comes first, so the emptiness checks below see the values that would be stored.
  const ResourceHost host = normalizeResourceHost(value);
  if (host.id.isEmpty()) {
    return QStringLiteral("主机 ID 不能为空。");
  }
  if (host.name.isEmpty()) {
    return QStringLiteral("请填写主机显示名。");
  }
  if (!hasResourceNamespaceName(listItems(state().resourceNamespaces), host.namespaceName)) {
    return QStringLiteral("请选择一个已管理的命名空间。");
  }
  // Ports, entries and Redis plans find their host by id, so a second host with the same id would
  // make those links ambiguous.
  if (containsId(state().resourceHosts, host.id)) {
    return QStringLiteral("主机 ID 已存在。");
  }
  replace({.hosts = appended(state().resourceHosts, host)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::updateHost(const QString& id, const ResourceHost& value) {
  if (!containsId(state().resourceHosts, id)) {
    return QStringLiteral("主机不存在或已被删除。");
  }
  if (value.id != id) {
    return QStringLiteral("主机 ID 不匹配。");
  }
  // The id was already compared on the raw value. From here on the normalised record is used, both
  // for the checks and for the list.
  const ResourceHost host = normalizeResourceHost(value);
  if (host.name.isEmpty()) {
    return QStringLiteral("请填写主机显示名。");
  }
  if (!hasResourceNamespaceName(listItems(state().resourceNamespaces), host.namespaceName)) {
    return QStringLiteral("请选择一个已管理的命名空间。");
  }
  replace({.hosts = replacedById(state().resourceHosts, id, host)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::deleteHost(const QString& id) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourceHosts, id)) {
    return QStringLiteral("主机不存在或已被删除。");
  }
  // The node keys are gathered from the current lists while the host's entries and ports can still
  // be found there. The host's own key goes in first, so a host without either still loses its
  // position.
  QSet<QString> nodes{hostNodeId(id)};
  for (const ResourceEntry& entry : listItems(current.resources)) {
    if (entry.hostId == id) nodes.insert(resourceNodeId(entry.id));
  }
  for (const ResourcePort& port : listItems(current.resourcePorts)) {
    if (port.hostId == id) nodes.insert(portNodeId(port.id));
  }
  // Generic, because four different record types go through it; each has a hostId.
  const auto onHost = [&id](const auto& item) { return item.hostId == id; };
  // All the lists change in one replacement, so no listener sees an entry, port or Redis plan
  // whose host is already gone. Port plans are not touched, since they belong to a namespace and
  // not to a host.
  replace({.hosts = without(current.resourceHosts, [&id](const ResourceHost& host) { return host.id == id; }),
           .resources = without(current.resources, onHost),
           .ports = without(current.resourcePorts, onHost),
           .redisDatabasePlans = without(current.resourceRedisDatabasePlans, onHost),
           .redisDatabaseUsages = without(current.resourceRedisDatabaseUsages, onHost),
           .topologyPositions = withoutTopologyNodes(current.resourceTopologyPositions, nodes)});
  return std::nullopt;
}

// --- ports -------------------------------------------------------------------------------------

std::optional<QString> ResourcesActions::validatePort(const ResourcePort& port) const {
  // Checks one port against the records it points to. Clashes with other ports are left to
  // resourcePortConflict(), which needs the finished list.
  const WorkspaceState& current = state();
  if (port.id.isEmpty()) {
    return QStringLiteral("端口 ID 不能为空。");
  }
  if (port.port < 1 || port.port > 65535) {
    return QStringLiteral("端口必须在 1 到 65535 之间。");
  }
  // The pointer is kept, not just the fact that the host exists, because the plan check below
  // compares the host's namespace.
  const ResourceHost* host = findById(current.resourceHosts, port.hostId);
  if (!host) {
    return QStringLiteral("请选择一台已登记的主机。");
  }
  // The link to a resource is optional, and an empty id means none. A given one must exist and sit
  // on the port's own host; deleting that host then removes both together.
  if (!port.resourceId.isEmpty()) {
    const ResourceEntry* entry = findById(current.resources, port.resourceId);
    if (!entry) {
      return QStringLiteral("关联的资源不存在。");
    }
    if (entry->hostId != port.hostId) {
      return QStringLiteral("端口只能关联同一主机上的资源。");
    }
  }
  if (!port.planId.isEmpty()) {
    const ResourcePortPlan* plan = findById(current.resourcePortPlans, port.planId);
    if (!plan) {
      return QStringLiteral("关联的端口规划或主机不存在。");
    }
    // Both ends belong to the plan: 8000-8010 accepts 8000 and 8010 and refuses 8011. The
    // namespace is compared through the host, as a port stores none itself.
    if (host->namespaceName != plan->namespaceName || port.port < plan->startPort || port.port > plan->endPort) {
      return QStringLiteral("规划分配的端口必须保留在原规划的命名空间、协议和范围内。");
    }
  }
  return std::nullopt;
}

std::optional<QString> ResourcesActions::createPort(const ResourcePort& value) {
  const ResourcePort port = normalizeResourcePort(value);
  if (auto error = validatePort(port)) {
    return error;
  }
  if (containsId(state().resourcePorts, port.id)) {
    return QStringLiteral("端口 ID 已存在。");
  }
  // The candidate list already contains the new port, so the conflict check sees it beside the
  // stored ones. The state changes only if that check passes.
  SharedRecordList<ResourcePort> ports = appended(state().resourcePorts, port);
  if (auto conflict = resourcePortConflict(*ports)) {
    return conflict;
  }
  replace({.ports = std::move(ports)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::updatePort(const QString& id, const ResourcePort& value) {
  if (!containsId(state().resourcePorts, id)) {
    return QStringLiteral("端口不存在或已被删除。");
  }
  if (value.id != id) {
    return QStringLiteral("端口 ID 不匹配。");
  }
  const ResourcePort port = normalizeResourcePort(value);
  if (auto error = validatePort(port)) {
    return error;
  }
  // The old version of this port is no longer in the candidate, so keeping the same host and
  // number does not count as a conflict with itself.
  SharedRecordList<ResourcePort> ports = replacedById(state().resourcePorts, id, port);
  if (auto conflict = resourcePortConflict(*ports)) {
    return conflict;
  }
  replace({.ports = std::move(ports)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::deletePort(const QString& id) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourcePorts, id)) {
    return QStringLiteral("端口不存在或已被删除。");
  }
  // Removing the port is also how a planned number is released: deletePortPlan() counts the
  // remaining ports, so this one no longer blocks it.
  replace({.ports = without(current.resourcePorts, [&id](const ResourcePort& port) { return port.id == id; }),
           .topologyPositions = withoutTopologyNodes(current.resourceTopologyPositions, {portNodeId(id)})});
  return std::nullopt;
}

// --- port plans --------------------------------------------------------------------------------

std::optional<QString> ResourcesActions::validatePortPlan(const ResourcePortPlan& plan, const QString& excludedId) const {
  if (plan.id.isEmpty()) {
    return QStringLiteral("端口规划 ID 不能为空。");
  }
  if (plan.name.isEmpty()) {
    return QStringLiteral("请填写端口规划名称。");
  }
  const auto& namespaces = listItems(state().resourceNamespaces);
  // The name must match exactly here, since plans are later compared with hosts and with each
  // other by plain equality of the namespace name.
  if (std::none_of(namespaces.begin(), namespaces.end(),
                   [&plan](const ResourceNamespace& item) { return item.name == plan.namespaceName; })) {
    return QStringLiteral("请选择一个已管理的命名空间。");
  }
  // Three comparisons are enough: with start at least 1, end at most 65535 and end not below
  // start, both numbers are in range. A plan of a single port is allowed.
  if (plan.startPort < 1 || plan.endPort > 65535 || plan.endPort < plan.startPort) {
    return QStringLiteral("端口范围必须在 1-65535 内，且起始端口不能大于结束端口。");
  }
  // Two closed ranges overlap when each starts no later than the other ends. 8000-8010 and
  // 8010-8020 share 8010 and are refused; 8011-8020 passes, because 8011 <= 8010 is false. An
  // update excludes its own id, or the plan would overlap with its stored version.
  for (const ResourcePortPlan& other : listItems(state().resourcePortPlans)) {
    if ((excludedId.isEmpty() || other.id != excludedId) && other.namespaceName == plan.namespaceName &&
        plan.startPort <= other.endPort && other.startPort <= plan.endPort) {
      return QStringLiteral("同一命名空间下的端口规划不能重叠。");
    }
  }
  return std::nullopt;
}

std::optional<QString> ResourcesActions::createPortPlan(const ResourcePortPlan& value) {
  const ResourcePortPlan plan = normalizeResourcePortPlan(value);
  if (auto error = validatePortPlan(plan, QString())) {
    return error;
  }
  // Runs after the range checks, so a repeated id with an overlapping range is reported as an
  // overlap.
  if (containsId(state().resourcePortPlans, plan.id)) {
    return QStringLiteral("端口规划 ID 已存在。");
  }
  replace({.portPlans = appended(state().resourcePortPlans, plan)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::updatePortPlan(const QString& id, const ResourcePortPlan& value) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourcePortPlans, id)) {
    return QStringLiteral("端口规划不存在或已被删除。");
  }
  if (value.id != id) {
    return QStringLiteral("端口规划 ID 不匹配。");
  }
  const ResourcePortPlan plan = normalizeResourcePortPlan(value);
  if (auto error = validatePortPlan(plan, id)) {
    return error;
  }
  // Collects the ports drawn from this plan. The pointers go into the current list and are valid
  // here because nothing is replaced until both loops have passed.
  std::vector<const ResourcePort*> allocated;
  for (const ResourcePort& port : listItems(current.resourcePorts)) {
    if (port.planId == id) allocated.push_back(&port);
  }
  // A separate loop from the range check, so a namespace mismatch on any port is reported before a
  // range problem on another. A port whose host cannot be found also blocks the change.
  for (const ResourcePort* port : allocated) {
    const ResourceHost* host = findById(current.resourceHosts, port->hostId);
    if (!host || host->namespaceName != plan.namespaceName) {
      return QStringLiteral("规划中已有端口分配到其他命名空间的主机，不能直接修改命名空间。");
    }
  }
  for (const ResourcePort* port : allocated) {
    // The plan may grow or shrink as long as it still covers its ports. With 8005 allocated from
    // 8000-8010, a change to 8005-8020 passes and one to 8006-8010 is refused.
    if (port->port < plan.startPort || port->port > plan.endPort) {
      return QStringLiteral("规划中已有已分配端口，不能将范围或协议改到不包含它们的状态。");
    }
  }
  replace({.portPlans = replacedById(current.resourcePortPlans, id, plan)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::deletePortPlan(const QString& id) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourcePortPlans, id)) {
    return QStringLiteral("端口规划不存在或已被删除。");
  }
  const auto& ports = listItems(current.resourcePorts);
  // Ports that name the plan block its deletion. They would otherwise keep a plan id that
  // validatePort() can no longer find, and later edits of them would fail.
  const auto count = std::count_if(ports.begin(), ports.end(), [&id](const ResourcePort& port) { return port.planId == id; });
  if (count > 0) {
    return QStringLiteral("该规划已有 %1 个已分配端口，请先释放或改为手工端口。").arg(count);
  }
  replace({.portPlans = without(current.resourcePortPlans, [&id](const ResourcePortPlan& plan) { return plan.id == id; })});
  return std::nullopt;
}

// --- Redis database plans and usages -----------------------------------------------------------

std::optional<QString> ResourcesActions::validateRedisDatabasePlan(const ResourceRedisDatabasePlan& plan,
                                                                   const QString& excludedId) const {
  if (plan.id.isEmpty()) {
    return QStringLiteral("Redis DB 规划 ID 不能为空。");
  }
  if (plan.name.isEmpty()) {
    return QStringLiteral("请填写 Redis DB 规划名称。");
  }
  // A Redis plan belongs to one host, where a port plan belongs to a namespace. That is why
  // deleteHost() removes Redis plans.
  if (!containsId(state().resourceHosts, plan.hostId)) {
    return QStringLiteral("请选择一台已登记的主机。");
  }
  // Numbering starts at 0, so 0-0 is a valid plan of one database. The end may equal the start but
  // not come before it.
  if (plan.startDatabase < 0 || plan.endDatabase > 1023 || plan.endDatabase < plan.startDatabase) {
    return QStringLiteral("Redis DB 范围必须在 0-1023 内，且起始编号不能大于结束编号。");
  }
  // The same closed-range test as for port plans, limited to one host: 0-3 and 3-5 clash on 3,
  // while 0-3 and 4-5 can stand side by side. Equal ranges on different hosts do not meet.
  for (const ResourceRedisDatabasePlan& other : listItems(state().resourceRedisDatabasePlans)) {
    if ((excludedId.isEmpty() || other.id != excludedId) && other.hostId == plan.hostId &&
        plan.startDatabase <= other.endDatabase && other.startDatabase <= plan.endDatabase) {
      return QStringLiteral("同一主机上的 Redis DB 规划不能重叠。");
    }
  }
  return std::nullopt;
}

std::optional<QString> ResourcesActions::createRedisDatabasePlan(const ResourceRedisDatabasePlan& value) {
  const ResourceRedisDatabasePlan plan = normalizeResourceRedisDatabasePlan(value);
  if (auto error = validateRedisDatabasePlan(plan, QString())) {
    return error;
  }
  if (containsId(state().resourceRedisDatabasePlans, plan.id)) {
    return QStringLiteral("Redis DB 规划 ID 已存在。");
  }
  replace({.redisDatabasePlans = appended(state().resourceRedisDatabasePlans, plan)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::updateRedisDatabasePlan(const QString& id,
                                                                 const ResourceRedisDatabasePlan& value) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourceRedisDatabasePlans, id)) {
    return QStringLiteral("Redis DB 规划不存在或已被删除。");
  }
  if (value.id != id) {
    return QStringLiteral("Redis DB 规划 ID 不匹配。");
  }
  const ResourceRedisDatabasePlan plan = normalizeResourceRedisDatabasePlan(value);
  if (auto error = validateRedisDatabasePlan(plan, id)) {
    return error;
  }
  // Each usage keeps its own copy of the host id, so moving the plan to another host would leave
  // the two disagreeing. With database 2 in use, 0-5 may become 2-8 but not 3-8.
  for (const ResourceRedisDatabaseUsage& usage : listItems(current.resourceRedisDatabaseUsages)) {
    if (usage.planId == id && (usage.hostId != plan.hostId || usage.database < plan.startDatabase ||
                               usage.database > plan.endDatabase)) {
      return QStringLiteral("规划中已有已分配 Redis DB，不能将主机或范围改到不包含它们的状态。");
    }
  }
  replace({.redisDatabasePlans = replacedById(current.resourceRedisDatabasePlans, id, plan)});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::deleteRedisDatabasePlan(const QString& id) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourceRedisDatabasePlans, id)) {
    return QStringLiteral("Redis DB 规划不存在或已被删除。");
  }
  const auto& usages = listItems(current.resourceRedisDatabaseUsages);
  // Usages point to the plan by id, so it can go only when none is left; releaseRedisDatabase()
  // removes them one at a time.
  const auto count = std::count_if(usages.begin(), usages.end(),
                                   [&id](const ResourceRedisDatabaseUsage& usage) { return usage.planId == id; });
  if (count > 0) {
    return QStringLiteral("该规划已有 %1 个已分配 Redis DB，请先释放。").arg(count);
  }
  replace({.redisDatabasePlans = without(current.resourceRedisDatabasePlans,
                                         [&id](const ResourceRedisDatabasePlan& plan) { return plan.id == id; })});
  return std::nullopt;
}

std::optional<QString> ResourcesActions::releaseRedisDatabase(const QString& usageId) {
  const WorkspaceState& current = state();
  if (!containsId(current.resourceRedisDatabaseUsages, usageId)) {
    return QStringLiteral("Redis DB 使用记录不存在或已被释放。");
  }
  // Dropping the record is the whole release. allocateRedisDatabase() works out the taken numbers
  // from the usages each time, so the number is free at the next call, and the plan stays as it
  // is.
  replace({.redisDatabaseUsages = without(current.resourceRedisDatabaseUsages, [&usageId](
                                              const ResourceRedisDatabaseUsage& usage) { return usage.id == usageId; })});
  return std::nullopt;
}

void ResourcesActions::startRegisterFileAnew() {
  // The hold has to be lifted first, because the replace() below starts the persist and a held
  // file is not written.
  ModuleFileGuard::releaseHeld(ResourcesModuleStorage::stateFile(state().storage.path));
  // A new list object: the store writes the register now, not only after the next change.
  replace({.hosts = makeSharedList(listItems(state().resourceHosts))});
}
