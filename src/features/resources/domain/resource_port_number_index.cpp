/*
 * Answers which port numbers a namespace holds from up to four remembered results, each tied to
 * one port list object, one host list object and one namespace name. A lookup either hits an entry
 * and refreshes its use stamp, or walks the ports and overwrites the stalest entry. After an
 * allocation, addAppended derives the entry for the new list from the old one without a walk. Each
 * thread has its own index, so no locking takes place.
 */
#include "features/resources/domain/resource_port_number_index.h"

#include <algorithm>

#include "features/resources/domain/resource_id_set.h"
#include "features/resources/domain/resource_number_pick.h"

namespace {

template <typename T>
bool isSameList(const std::weak_ptr<const T>& known, const std::shared_ptr<const T>& list) {
  // Compares owners, not contents, and needs no lock() even when the remembered list is gone: the
  // weak pointer keeps the control block, so a new list cannot take over its identity.
  return !known.owner_before(list) && !list.owner_before(known);
}

// The whole namespace shares one port space: every port on one of its hosts holds its number.
std::vector<qint64> collectNamespacePortNumbers(const RecordList<ResourcePort>& ports,
                                                const std::vector<ResourceHost>& hosts,
                                                const QString& namespaceName) {
  std::vector<QStringView> namespaceHostIds;
  for (const ResourceHost& host : hosts) {
    if (host.namespaceName == namespaceName) namespaceHostIds.push_back(host.id);
  }
  // Takes views into the ids of hosts, so the set must not outlive that list.
  const ResourceIdSet namespaceHosts(std::move(namespaceHostIds));
  std::vector<qint64> numbers;
  for (const ResourcePort& port : ports) {
    if (port.port >= kPortNumberSpace.lowest && port.port <= kPortNumberSpace.highest &&
        namespaceHosts.contains(port.hostId)) {
      numbers.push_back(port.port);
    }
  }
  return sortedDistinctResourceNumbers(std::move(numbers));
}

}  // namespace

ResourcePortNumberIndex::Entry* ResourcePortNumberIndex::find(const SharedRecordList<ResourcePort>& ports,
                                                              const SharedList<ResourceHost>& hosts,
                                                              const QString& namespaceName) {
  if (!ports || !hosts) return nullptr;
  for (Entry& entry : entries_) {
    // A lastUse of 0 marks an entry not filled yet.
    if (entry.lastUse != 0 && isSameList(entry.ports, ports) && isSameList(entry.hosts, hosts) &&
        entry.namespaceName == namespaceName) {
      entry.lastUse = ++uses_;
      return &entry;
    }
  }
  return nullptr;
}

ResourcePortNumberIndex::Entry& ResourcePortNumberIndex::leastRecent(const Entry* keep) {
  Entry* oldest = nullptr;
  for (Entry& entry : entries_) {
    // Unfilled entries carry 0 and so go first; after that the smallest stamp loses.
    if (&entry != keep && (!oldest || entry.lastUse < oldest->lastUse)) oldest = &entry;
  }
  return *oldest;
}

const std::vector<qint64>& ResourcePortNumberIndex::numbers(const SharedRecordList<ResourcePort>& ports,
                                                            const SharedList<ResourceHost>& hosts,
                                                            const QString& namespaceName) {
  if (Entry* known = find(ports, hosts, namespaceName)) return known->numbers;
  std::vector<qint64> collected = collectNamespacePortNumbers(listItems(ports), listItems(hosts), namespaceName);
  // Without both lists there is no identity to remember, so the result goes to a spare slot that
  // the next such call overwrites.
  if (!ports || !hosts) {
    uncached_ = std::move(collected);
    return uncached_;
  }
  Entry& entry = leastRecent(nullptr);
  entry = Entry{ports, hosts, namespaceName, std::move(collected), ++uses_};
  // The reference holds until this entry is reused, so callers should not keep it across later
  // calls.
  return entry.numbers;
}

void ResourcePortNumberIndex::addAppended(const SharedRecordList<ResourcePort>& ports,
                                          const SharedRecordList<ResourcePort>& next,
                                          const SharedList<ResourceHost>& hosts, const QString& namespaceName,
                                          qint64 number) {
  const Entry* known = find(ports, hosts, namespaceName);
  if (!known || !next) return;
  // Passing known keeps the source of the copy below from being picked as its own target; both
  // versions then stay findable.
  Entry& entry = leastRecent(known);
  entry.ports = next;
  entry.hosts = hosts;
  entry.namespaceName = namespaceName;
  entry.numbers = known->numbers;
  if (number >= kPortNumberSpace.lowest && number <= kPortNumberSpace.highest) {
    // Keeps the order and the single occurrence: 100 added to {80, 443} goes in before 443, while
    // 80, perhaps held on another host, changes nothing.
    const auto at = std::lower_bound(entry.numbers.begin(), entry.numbers.end(), number);
    if (at == entry.numbers.end() || *at != number) entry.numbers.insert(at, number);
  }
  entry.lastUse = ++uses_;
}

ResourcePortNumberIndex& resourcePortNumberIndex() {
  thread_local ResourcePortNumberIndex index;
  return index;
}
