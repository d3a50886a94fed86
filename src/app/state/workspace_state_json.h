#pragma once

// Helpers for reading the state's JSON form back: the kernel's fromJson and every module's
// part of it use them, so a stored list is taken whole or not at all everywhere.

#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "base/json_shape.h"
#include "base/json_value.h"
#include "base/shared_list.h"

namespace state_json {

template <typename T>
bool canReadRecord(const Json& item) {
  if (!item.is_object()) return false;
  if constexpr (requires { T::canReadJson(item); }) {
    return T::canReadJson(item);
  } else {
    return true;
  }
}

// The records of json[key]; none when the key is missing or not a list, or when any item is
// not a readable record: a partial list would drop records that the next persist then deletes.
template <typename T>
std::optional<std::vector<T>> readRecords(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<T> records;
  records.reserve(value->size());
  try {
    for (const Json& item : *value) {
      if (!canReadRecord<T>(item)) return std::nullopt;
      records.push_back(T::fromJson(item));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return records;
}

template <typename T>
SharedList<T> recordsOr(const Json& json, const char* key, const SharedList<T>& fallback) {
  std::optional<std::vector<T>> records = readRecords<T>(json, key);
  return records ? makeSharedList(std::move(*records)) : fallback;
}

// The register's lists keep what its file reader keeps: object items that read as valid records.
template <typename List>
std::shared_ptr<const List> validRecordsOr(const Json& json, const char* key,
                                           const std::shared_ptr<const List>& fallback) {
  using T = typename List::value_type;
  const Json* value = jsonField(json, key);
  if (!value || !value->is_array()) return fallback;
  std::vector<T> records;
  records.reserve(value->size());
  for (const Json& item : *value) {
    if (!item.is_object()) continue;
    try {
      T record = T::fromJson(item);
      if (record.isValid()) records.push_back(std::move(record));
    } catch (const std::exception&) {
    }
  }
  return std::make_shared<const List>(std::move(records));
}

inline std::optional<QStringList> readTexts(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  if (!value || !value->is_array()) return std::nullopt;
  QStringList texts;
  for (const Json& item : *value) texts.append(jsonTextForm(item));
  return texts;
}

inline QString textOr(const Json& json, const char* key, const QString& fallback) {
  return readJsonOptionalString(json, key).value_or(fallback);
}

// A non-blank stored selection, trimmed; otherwise the given default.
inline QString nonBlankOr(const QString& stored, const QString& otherwise) {
  const QString trimmed = stored.trimmed();
  return trimmed.isEmpty() ? otherwise : trimmed;
}

template <typename T>
const T* findById(const std::vector<T>& records, const QString& id) {
  for (const T& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

template <typename T>
QString firstId(const std::vector<T>& records) {
  return records.empty() ? QString() : records.front().id;
}

struct NestedSelection {
  QString parentId;
  QString childId;
};

// A selection inside a list of lists (tool categories and their tools, canvas spaces and their
// canvases): the stored parent when it exists, else the first; the stored child when that
// parent holds it, else the parent's first child; empty texts when there is no parent.
template <typename Parent, typename Child>
NestedSelection resolveNestedSelection(const std::vector<Parent>& parents, std::vector<Child> Parent::*children,
                                       const QString& storedParent, const QString& storedChild) {
  const QString wantedParent = storedParent.trimmed();
  const Parent* parent = wantedParent.isEmpty() ? nullptr : findById(parents, wantedParent);
  if (!parent && !parents.empty()) parent = &parents.front();
  if (!parent) return {};
  const std::vector<Child>& items = parent->*children;
  const QString firstChild = firstId(items);
  QString child = nonBlankOr(storedChild, firstChild);
  if (!findById(items, child)) child = firstChild;
  return {parent->id, child};
}

}  // namespace state_json
