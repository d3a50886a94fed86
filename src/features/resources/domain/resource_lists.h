#pragma once

#include <QString>
#include <vector>

#include "base/shared_list.h"

// List steps of the register's operations: records are found by exact id, and every change is
// a new list (an unchanged list stays the same object).
namespace resource_lists {

template <typename T>
const T* findById(const SharedList<T>& list, const QString& id) {
  for (const T& item : listItems(list)) {
    if (item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

template <typename T>
bool containsId(const SharedList<T>& list, const QString& id) {
  return findById(list, id) != nullptr;
}

// Every record of that id replaced, as ids may repeat in a file.
template <typename T>
SharedList<T> replacedById(const SharedList<T>& list, const QString& id, const T& value) {
  std::vector<T> items = listItems(list);
  for (T& item : items) {
    if (item.id == id) {
      item = value;
    }
  }
  return makeSharedList(std::move(items));
}

template <typename T>
SharedList<T> appended(const SharedList<T>& list, T value) {
  std::vector<T> items;
  items.reserve(listItems(list).size() + 1);
  items.insert(items.end(), listItems(list).begin(), listItems(list).end());
  items.push_back(std::move(value));
  return makeSharedList(std::move(items));
}

template <typename T, typename Pred>
SharedList<T> without(const SharedList<T>& list, Pred remove) {
  std::vector<T> items;
  items.reserve(listItems(list).size());
  for (const T& item : listItems(list)) {
    if (!remove(item)) {
      items.push_back(item);
    }
  }
  return makeSharedList(std::move(items));
}

}  // namespace resource_lists
