#pragma once

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "features/it_tools/domain/it_tool_tab_state.h"
#include "model/it_tools/it_tool_tab_entry.h"

// A map that keeps its keys in insertion order (the runtime file writes them so).
template <typename V>
class ItToolOrderedMap {
 public:
  using Entry = std::pair<QString, V>;

  const V* find(const QString& key) const {
    for (const Entry& entry : entries_) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  V* find(const QString& key) { return const_cast<V*>(std::as_const(*this).find(key)); }
  // Replaces the value in its place, or appends the key.
  void set(const QString& key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
    } else {
      entries_.emplace_back(key, std::move(value));
    }
  }
  template <typename Pred>
  void removeIf(Pred pred) {
    std::erase_if(entries_, [&](const Entry& entry) { return pred(entry.first); });
  }
  void remove(const QString& key) {
    removeIf([&](const QString& candidate) { return candidate == key; });
  }
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>& entries() { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

using ItToolStateMap = ItToolOrderedMap<std::shared_ptr<ItToolTabState>>;

// What the runtime file holds: the open tabs of all tools, the tab each tool showed last and
// one record map per tab tool (in the runtime file's order).
struct ItToolTabSet {
  std::vector<ItToolTabEntry> tabs;  // opening order
  ItToolOrderedMap<QString> activeTabIds;
  std::vector<std::pair<QString, ItToolStateMap>> stateMaps;  // tool id -> records, file order

  // The sixteen empty maps in file order.
  static ItToolTabSet empty();
  ItToolStateMap* statesOf(const QString& toolId);
  const ItToolStateMap* statesOf(const QString& toolId) const;
  // An independent copy whose records a worker may read while the UI changes the originals.
  ItToolTabSet snapshot() const;
};
