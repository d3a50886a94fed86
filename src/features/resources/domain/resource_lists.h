#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "base/shared_list.h"

// List steps of the register's operations: records are found by exact id, and every change is
// a new list (an unchanged list stays the same object).
namespace resource_lists {

template <typename List>
const typename List::value_type* findById(const std::shared_ptr<const List>& list, const QString& id) {
  for (const auto& item : listItems(list)) {
    if (item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

template <typename List>
bool containsId(const std::shared_ptr<const List>& list, const QString& id) {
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

// The same steps on a list that shares its records: one pointer copied per record.
template <typename T>
SharedRecordList<T> replacedById(const SharedRecordList<T>& list, const QString& id, const T& value) {
  return makeSharedRecordList(listItems(list).replaced([&id](const T& item) { return item.id == id; }, value));
}

template <typename T>
SharedRecordList<T> appended(const SharedRecordList<T>& list, T value) {
  return makeSharedRecordList(listItems(list).appended(std::move(value)));
}

template <typename T, typename Pred>
SharedRecordList<T> without(const SharedRecordList<T>& list, Pred remove) {
  return makeSharedRecordList(listItems(list).filtered([&remove](const T& item) { return !remove(item); }));
}

}  // namespace resource_lists
