#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

#include "base/shared_list.h"
#include "model/resources/resource_host.h"
#include "model/resources/resource_port.h"

// The port numbers held in a namespace, worked out once for one version of the register's port
// and host lists (the very list objects, which never change): allocations one after another
// reuse it and extend it with the number each hands out, so none walks every port again. Any
// other change makes new lists, which are not found here and are collected afresh.
class ResourcePortNumberIndex {
 public:
  // The numbers held by the ports of namespaceName's hosts, sorted, each once.
  const std::vector<qint64>& numbers(const SharedRecordList<ResourcePort>& ports,
                                     const SharedList<ResourceHost>& hosts, const QString& namespaceName);
  // Tells the index that next is ports with one more port, holding number, on a host of
  // namespaceName (the hosts unchanged).
  void addAppended(const SharedRecordList<ResourcePort>& ports, const SharedRecordList<ResourcePort>& next,
                   const SharedList<ResourceHost>& hosts, const QString& namespaceName, qint64 number);

 private:
  struct Entry {
    // Weak: the index never keeps a list alive, and a live list cannot share an owner with one
    // that is gone, so a match is always the very list.
    std::weak_ptr<const RecordList<ResourcePort>> ports;
    std::weak_ptr<const std::vector<ResourceHost>> hosts;
    QString namespaceName;
    std::vector<qint64> numbers;
    quint64 lastUse = 0;
  };
  Entry* find(const SharedRecordList<ResourcePort>& ports, const SharedList<ResourceHost>& hosts,
              const QString& namespaceName);
  // The entry used longest ago, other than keep.
  Entry& leastRecent(const Entry* keep);

  // A few versions: the current one and those a dialog or an undo may come back to.
  std::array<Entry, 4> entries_;
  quint64 uses_ = 0;
  std::vector<qint64> uncached_;
};

// The index of the thread that decides allocations (the UI thread).
ResourcePortNumberIndex& resourcePortNumberIndex();
