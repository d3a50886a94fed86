/*
 * Creates the record maps in the registry's order, finds a tool's map by linear search and copies
 * a whole set for saving.
 */
#include "features/it_tools/domain/it_tool_tab_set.h"

#include "features/it_tools/domain/it_tool_registry.h"

ItToolTabSet ItToolTabSet::empty() {
  ItToolTabSet set;
  for (const ItToolTabKindEntry& kind : itToolTabKinds()) set.stateMaps.emplace_back(kind.toolId, ItToolStateMap());
  return set;
}

ItToolStateMap* ItToolTabSet::statesOf(const QString& toolId) {
  return const_cast<ItToolStateMap*>(std::as_const(*this).statesOf(toolId));
}

const ItToolStateMap* ItToolTabSet::statesOf(const QString& toolId) const {
  for (const auto& [id, states] : stateMaps) {
    if (id == toolId) return &states;
  }
  return nullptr;
}

ItToolTabSet ItToolTabSet::snapshot() const {
  ItToolTabSet copy;
  copy.tabs = tabs;
  copy.activeTabIds = activeTabIds;
  for (const auto& [toolId, states] : stateMaps) {
    ItToolStateMap copied;
    // Copying the map alone would share the records through their pointers; clone gives the writer
    // its own, and a null record stays null.
    for (const auto& [tabId, record] : states.entries()) copied.set(tabId, record ? record->clone() : nullptr);
    copy.stateMaps.emplace_back(toolId, std::move(copied));
  }
  return copy;
}
