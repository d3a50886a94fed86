/*
 * Completes a stored tool catalogue in two passes: the first walks the stored categories and fills
 * each from its twin, the second adds the built-in categories that had no stored counterpart. The
 * second relies on the id set that the first one fills.
 */
#include "model/it_tools/it_tool_catalogue_merge.h"

#include <QSet>
#include <algorithm>

std::vector<ITToolCategory> mergeMissingDefaultItTools(const std::vector<ITToolCategory>& stored,
                                                       const std::vector<ITToolCategory>& builtIn) {
  std::vector<ITToolCategory> result;
  result.reserve(stored.size() + builtIn.size());
  QSet<QString> storedCategoryIds;
  for (const ITToolCategory& category : stored) {
    storedCategoryIds.insert(category.id);
    const auto twin = std::find_if(builtIn.begin(), builtIn.end(),
                                   [&](const ITToolCategory& candidate) { return candidate.id == category.id; });
    if (twin == builtIn.end()) {
      result.push_back(category);
      continue;
    }
    QSet<QString> toolIds;
    for (const ITToolItem& tool : category.tools) toolIds.insert(tool.id);
    std::vector<ITToolItem> tools = category.tools;
    // Stored tools b, x and built-in tools a, b, c give b, x, a, c.
    for (const ITToolItem& tool : twin->tools) {
      if (!toolIds.contains(tool.id)) tools.push_back(tool);
    }
    // Tools are only ever added to the list, so an equal size means that nothing was missing.
    result.push_back(tools.size() == category.tools.size() ? category : category.copyWith(std::move(tools)));
  }
  for (const ITToolCategory& category : builtIn) {
    if (!storedCategoryIds.contains(category.id)) result.push_back(category);
  }
  return result;
}
