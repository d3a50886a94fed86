/*
 * Applies selections, favourite flips and finished runs to the tool catalogue held in the
 * workspace state. An action reads the current state, builds a changed copy, hands it to
 * replaceState() and then calls notifyAndPersist(), in that order, so the notification follows the
 * new state. Catalogue edits go through one helper that rebuilds the list around a single tool.
 * The two resolve methods turn a possibly stale id into one the list holds, with the category's
 * answer feeding the tool's.
 */
#include "features/it_tools/it_tools_actions.h"

#include "app/state/workspace_controller.h"
#include "base/date_time.h"

namespace {

// The pointer leads into the list passed in, so it is good only while that list lives unchanged.
// With duplicate ids the first one wins.
const ITToolCategory* categoryById(const std::vector<ITToolCategory>& categories, const QString& id) {
  for (const ITToolCategory& category : categories) {
    if (category.id == id) return &category;
  }
  return nullptr;
}

bool holdsTool(const ITToolCategory& category, const QString& toolId) {
  for (const ITToolItem& tool : category.tools) {
    if (tool.id == toolId) return true;
  }
  return false;
}

// The catalogue with every tool of that id in that category replaced by change(tool); other
// categories stay as they are.
template <typename Change>
std::vector<ITToolCategory> withTool(const std::vector<ITToolCategory>& categories, const QString& categoryId,
                                     const QString& toolId, Change change) {
  std::vector<ITToolCategory> out;
  out.reserve(categories.size());
  for (const ITToolCategory& category : categories) {
    if (category.id != categoryId) {
      out.push_back(category);
      continue;
    }
    std::vector<ITToolItem> tools;
    tools.reserve(category.tools.size());
    for (const ITToolItem& tool : category.tools) {
      tools.push_back(tool.id == toolId ? change(tool) : tool);
    }
    out.push_back(category.copyWith(std::move(tools)));
  }
  return out;
}

}  // namespace

void ItToolsActions::selectItTool(const QString& toolId) {
  const std::optional<ITToolLocation> location = findItToolLocation(listItems(controller_.state().itToolCategories), toolId);
  if (!location) return;
  controller_.replaceState(controller_.state().copyWith(
      {.activeItToolCategoryId = location->category.id, .activeItToolId = location->item.id}));
  controller_.notifyAndPersist();
}

// The change works on a tool passed by value, so the flag flips in a copy and the list held by the
// current state is not edited in place.
void ItToolsActions::toggleItToolFavorite(const QString& toolId) {
  const WorkspaceState& state = controller_.state();
  const std::optional<ITToolLocation> location = findItToolLocation(listItems(state.itToolCategories), toolId);
  if (!location) return;
  const QString now = currentTimestamp();
  std::vector<ITToolCategory> categories =
      withTool(listItems(state.itToolCategories), location->category.id, toolId, [&](ITToolItem tool) {
        tool.favorite = !tool.favorite;
        tool.lastEditedAt = now;
        return tool;
      });
  controller_.replaceState(state.copyWith({.itToolCategories = makeSharedList(std::move(categories))}));
  controller_.notifyAndPersist();
}

// With category A holding a1 and a2, category B holding b1, and a2 current, asking for B selects
// b1, while asking for an unknown id stays on A and a2. Even then the state is replaced and
// listeners are notified.
void ItToolsActions::selectItToolCategory(const QString& categoryId) {
  const WorkspaceState& state = controller_.state();
  const std::vector<ITToolCategory>& categories = listItems(state.itToolCategories);
  const QString nextCategoryId = resolveNextActiveItToolCategoryId(categories, categoryId);
  // The category just resolved goes in here, not the requested one, so the tool is chosen from the
  // category that really becomes current.
  const QString nextToolId = resolveNextActiveItToolId(categories, nextCategoryId, state.activeItToolId);
  controller_.replaceState(state.copyWith({.activeItToolCategoryId = nextCategoryId, .activeItToolId = nextToolId}));
  controller_.notifyAndPersist();
}

void ItToolsActions::recordItToolRun(const QString& toolId, const QString& result, const QString& detail) {
  const WorkspaceState& state = controller_.state();
  const std::optional<ITToolLocation> location = findItToolLocation(listItems(state.itToolCategories), toolId);
  if (!location) return;
  // Taken once, so the run's own time and the tool's lastRunAt are the same value.
  const QString now = currentTimestamp();
  const ITToolRunRecord run{now, result.trimmed(), detail.trimmed()};
  std::vector<ITToolCategory> categories =
      withTool(listItems(state.itToolCategories), location->category.id, toolId, [&](ITToolItem tool) {
        std::vector<ITToolRunRecord> runs{run};
        for (const ITToolRunRecord& earlier : tool.recentRuns) {
          // The new run already counts as one, so at most five earlier ones follow: with six
          // stored, the last in the list falls out.
          if (runs.size() >= kMaxRecentRuns) break;
          runs.push_back(earlier);
        }
        tool.recentRuns = std::move(runs);
        tool.lastRunAt = now;
        return tool;
      });
  // Selection and catalogue change in one copy, so a single notification covers both and no
  // listener sees the new run with the old selection.
  controller_.replaceState(state.copyWith({.activeItToolCategoryId = location->category.id,
                                           .activeItToolId = toolId,
                                           .itToolCategories = makeSharedList(std::move(categories))}));
  controller_.notifyAndPersist();
}

QString ItToolsActions::resolveNextActiveItToolCategoryId(const std::vector<ITToolCategory>& categories,
                                                          const QString& requestedId) const {
  if (categories.empty()) return QString();
  // A current category that the list no longer holds is passed over too, which is why both ids are
  // looked up before falling back to the first.
  if (categoryById(categories, requestedId)) return requestedId;
  const QString& activeId = controller_.state().activeItToolCategoryId;
  if (categoryById(categories, activeId)) return activeId;
  return categories.front().id;
}

QString ItToolsActions::resolveNextActiveItToolId(const std::vector<ITToolCategory>& categories,
                                                  const QString& categoryId, const QString& candidateToolId) const {
  if (categories.empty()) return QString();
  // Resolving again lets a caller pass an unknown category id; for an id the list already holds
  // this returns the same id.
  const QString resolvedId = resolveNextActiveItToolCategoryId(categories, categoryId);
  const ITToolCategory* category = categoryById(categories, resolvedId);
  if (!category) category = &categories.front();
  // A category without tools can still be current; the tool selection is then empty and does not
  // point into another category.
  if (category->tools.empty()) return QString();
  if (holdsTool(*category, candidateToolId)) return candidateToolId;
  const QString& activeId = controller_.state().activeItToolId;
  // Matters when the candidate is some other tool than the current one; selectItToolCategory()
  // passes the current tool itself, so there this repeats the test above.
  if (holdsTool(*category, activeId)) return activeId;
  return category->tools.front().id;
}
