#pragma once

#include <QString>
#include <vector>

#include "model/it_tools/it_tool_category.h"

class WorkspaceController;

// The controller's catalogue operations, reached as ItToolsActions(controller). Each builds a
// new catalogue list (untouched categories and tools carried over as they are), replaces the
// state and notifies and persists. An id that no category holds changes nothing and notifies
// nobody, except where an operation says otherwise.
class ItToolsActions {
 public:
  static constexpr std::size_t kMaxRecentRuns = 6;

  explicit ItToolsActions(WorkspaceController& controller) : controller_(controller) {}

  // Makes the tool and its category current; notifies and persists even when they were.
  void selectItTool(const QString& toolId);
  // Flips the tool's favourite flag and stamps lastEditedAt.
  void toggleItToolFavorite(const QString& toolId);
  // Makes the resolved category and tool current; with an empty catalogue both become empty.
  void selectItToolCategory(const QString& categoryId);
  // Puts a run (trimmed texts, one timestamp) in front of the tool's run history, keeps the
  // newest six, sets lastRunAt and makes the tool and its category current.
  void recordItToolRun(const QString& toolId, const QString& result, const QString& detail);

  // The category to make current for a requested id: that one, else the current one, else the
  // first; empty for an empty list.
  QString resolveNextActiveItToolCategoryId(const std::vector<ITToolCategory>& categories,
                                            const QString& requestedId) const;
  // The tool to make current in the resolved category: the candidate, else the current tool,
  // else the category's first; empty when there is none.
  QString resolveNextActiveItToolId(const std::vector<ITToolCategory>& categories, const QString& categoryId,
                                    const QString& candidateToolId) const;

 private:
  WorkspaceController& controller_;
};
