#pragma once

#include <QStringList>

#include "base/shared_list.h"

// A shared list of texts as a QStringList and back.
inline QStringList toStringList(const SharedList<QString>& list) {
  const std::vector<QString>& items = listItems(list);
  return QStringList(items.begin(), items.end());
}

inline SharedList<QString> toSharedList(const QStringList& texts) {
  return makeSharedList(std::vector<QString>(texts.begin(), texts.end()));
}
