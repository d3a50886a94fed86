#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "model/boards/task_workspace.h"

// Where dragged boards and tasks land, and the quadrant view's order. Pure: no widgets.

enum class BoardDropPlacement { before, after, left, right };
enum class TaskDropPlacement { before, after };

// The placement over a board card for the dragged image's top-left corner in the card's own
// coordinates; none while the card has no size yet.
std::optional<BoardDropPlacement> boardCardDropPlacement(const QPointF& local, const QSizeF& size);
// Upper half before, lower half after; none while the card has no height.
std::optional<TaskDropPlacement> taskCardDropPlacement(double localY, double height);
// The first position whose left-edge midpoint lies below y, else the count. A position
// without a laid-out view (none) is skipped.
int laneInsertIndex(double y, const QList<std::optional<double>>& midpointYs);
// Where a dragged row goes in a list of rows given as (top, height), counted before the row is
// taken out: the first row whose middle lies below y, else the count.
int listInsertIndex(double y, const QList<std::pair<double, double>>& rows);

// --- quadrant view ---------------------------------------------------------------------------

struct QuadrantSection {
  QString id;
  QString title;
  QString colorHex;
  QString importance;
  QString urgency;
};
// The four sections, left to right.
const QList<QuadrantSection>& quadrantSections();
const QuadrantSection* findQuadrantSection(const QString& quadrantId);

struct QuadrantTaskEntry {
  QString workspaceId;
  QString workspaceName;
  QString boardId;
  QString boardName;
  TaskItem task;
};

// Negative when a goes first: open before completed, quadrant order (set before unset), due
// text, title, space name, board name; texts by UTF-16 code units.
int compareQuadrantTaskEntries(const QuadrantTaskEntry& a, const QuadrantTaskEntry& b);
QList<QuadrantTaskEntry> quadrantEntriesForWorkspaces(const std::vector<TaskWorkspace>& spaces,
                                                      const QString& quadrantId, bool showCompleted);
// The four sections' entries at once, in the order of quadrantSections(): one walk of the tasks.
// Only the wanted sections are filled; the others stay empty.
using QuadrantSectionFlags = std::array<bool, 4>;
std::array<QList<QuadrantTaskEntry>, 4> quadrantEntriesBySection(const std::vector<TaskWorkspace>& spaces,
                                                                 bool showCompleted,
                                                                 QuadrantSectionFlags wanted = {true, true, true,
                                                                                                true});
// The sections whose entries may differ between the two states, found by the identity of the
// task lists that stayed: a task changed, added, removed or moved marks the sections it left
// and joined. All four when a space or board was renamed, added, removed or moved.
QuadrantSectionFlags quadrantSectionsChanged(const std::vector<TaskWorkspace>& before,
                                             const std::vector<TaskWorkspace>& after);
QString quadrantTaskTooltipMessage(const QuadrantTaskEntry& entry, const std::optional<QString>& description);
// "n 项待办"
QString quadrantPillText(int count);

struct QuadrantSectionLayout {
  double sectionWidth = 0;
  bool compact = false;
  bool narrow = false;
  static constexpr int gap = 4;
};
QuadrantSectionLayout quadrantSectionLayout(double availableWidth);

// Where in a section a drop puts the task: the card's position (after: one more), the end
// area (the count) or the empty section's area (0).
int quadrantDropIndex(std::optional<int> cardPosition, TaskDropPlacement placement, int entryCount);

// "n 个空间", "n 个看板"
QString workspaceCountText(int count);
QString workspaceBoardCountText(int count);
