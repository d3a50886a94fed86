/*
 * Turns pointer positions and card sizes into drop placements and insert indices, and sorts tasks
 * into the four quadrant sections. The drop functions work from their arguments alone. The
 * quadrant functions share one fixed section list, whose positions index the four-element arrays
 * and flags. Entries are gathered by walking spaces, boards and tasks in order, then sorted with
 * one comparison. Change detection compares two states and reports which sections need that
 * gathering again; it has to stay in step with the sort, because ties keep the walk order.
 */
#include "features/boards/domain/board_arrange_rules.h"

#include <algorithm>

#include "model/boards/task_rules.h"
#include "model/boards/task_values.h"

// The zones are tested in order, so the top and bottom bands win over the side zones in the
// corners. A position outside the card is not rejected: a negative y gives before, a y beyond the
// height gives after.
std::optional<BoardDropPlacement> boardCardDropPlacement(const QPointF& local, const QSizeF& size) {
  const double w = size.width();
  const double h = size.height();
  if (w <= 0 || h <= 0) {
    return std::nullopt;
  }
  // The band is 32% of the height up to 36: a card 100 high gets 32, one 200 high gets 36. It
  // stays under half the height, so the two bands cannot overlap.
  const double band = std::min(0.32 * h, 36.0);
  const double x = local.x();
  const double y = local.y();
  if (y <= band) return BoardDropPlacement::before;
  if (y >= h - band) return BoardDropPlacement::after;
  if (x <= 0.22 * w) return BoardDropPlacement::left;
  if (x >= 0.78 * w) return BoardDropPlacement::right;
  // The middle of the card has no zone of its own and falls to the nearer half; exactly half way
  // counts as before.
  return y > h / 2 ? BoardDropPlacement::after : BoardDropPlacement::before;
}

std::optional<TaskDropPlacement> taskCardDropPlacement(double localY, double height) {
  if (height <= 0) {
    return std::nullopt;
  }
  return localY > height / 2 ? TaskDropPlacement::after : TaskDropPlacement::before;
}

// The result counts the skipped positions too, so it indexes the full list: midpoints 50, none,
// 150 with y = 100 give 2. A y equal to a midpoint goes past it.
int laneInsertIndex(double y, const QList<std::optional<double>>& midpointYs) {
  for (int i = 0; i < midpointYs.size(); ++i) {
    if (midpointYs[i] && y < *midpointYs[i]) {
      return i;
    }
  }
  return int(midpointYs.size());
}

// Rows must come top to bottom, since the first match ends the search. Rows (0, 40) and (40, 40)
// have their middles at 20 and 60, so y = 50 gives 1 and y = 60 gives 2.
int listInsertIndex(double y, const QList<std::pair<double, double>>& rows) {
  for (int i = 0; i < rows.size(); ++i) {
    if (y < rows[i].first + rows[i].second / 2) {
      return i;
    }
  }
  return int(rows.size());
}

// The list is built once and lives until the program ends, so references and pointers into it stay
// valid. Its order and its length of four are relied on by QuadrantSectionFlags and the
// per-section arrays: a fifth entry would index past their end unless they grow with it.
const QList<QuadrantSection>& quadrantSections() {
  static const QList<QuadrantSection> sections{
      {QStringLiteral("importantUrgent"), QStringLiteral("重要且紧急"), QStringLiteral("#C16455"),
       QStringLiteral("high"), QStringLiteral("high")},
      {QStringLiteral("importantNotUrgent"), QStringLiteral("重要不紧急"), QStringLiteral("#2D68C4"),
       QStringLiteral("high"), QStringLiteral("low")},
      {QStringLiteral("notImportantUrgent"), QStringLiteral("不重要但紧急"), QStringLiteral("#C48A2D"),
       QStringLiteral("low"), QStringLiteral("high")},
      {QStringLiteral("notImportantNotUrgent"), QStringLiteral("不重要不紧急"), QStringLiteral("#1D7F88"),
       QStringLiteral("low"), QStringLiteral("low")},
  };
  return sections;
}

// Matches the id exactly and returns null for an unknown one, so callers must check before use.
const QuadrantSection* findQuadrantSection(const QString& quadrantId) {
  for (const QuadrantSection& section : quadrantSections()) {
    if (section.id == quadrantId) {
      return &section;
    }
  }
  return nullptr;
}

int compareQuadrantTaskEntries(const QuadrantTaskEntry& a, const QuadrantTaskEntry& b) {
  const bool aDone = isTaskCompleted(a.task);
  const bool bDone = isTaskCompleted(b.task);
  if (aDone != bDone) {
    return aDone ? 1 : -1;
  }
  const std::optional<qint64>& ao = a.task.quadrantOrder;
  const std::optional<qint64>& bo = b.task.quadrantOrder;
  // Equal orders fall through to the texts, as do two unset ones. Orders 3 and 7 put the 3 first;
  // 7 against unset puts the 7 first.
  if (ao && bo && *ao != *bo) {
    return *ao < *bo ? -1 : 1;
  }
  if (ao.has_value() != bo.has_value()) {
    return ao ? -1 : 1;
  }
  // The first text that differs decides. Pointers keep the strings from being copied at each
  // comparison. Due is compared as plain text, so an empty due sorts ahead of a filled one.
  for (const auto& [x, y] : {std::pair{&a.task.due, &b.task.due}, std::pair{&a.task.title, &b.task.title},
                             std::pair{&a.workspaceName, &b.workspaceName}, std::pair{&a.boardName, &b.boardName}}) {
    if (const int c = QString::compare(*x, *y, Qt::CaseSensitive)) {
      return c;
    }
  }
  return 0;
}

namespace {

// The section a task is drawn in, as an index of quadrantSections(); -1 for none.
int quadrantSectionIndex(const TaskItem& task) {
  const QString quadrant = taskQuadrantId(task);
  const QList<QuadrantSection>& order = quadrantSections();
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (order[i].id == quadrant) {
      return int(i);
    }
  }
  return -1;
}

// Only sets flags and never clears them, so repeated calls add up; a task that belongs to no
// section leaves them as they are.
void markQuadrantSectionOf(const TaskItem& task, QuadrantSectionFlags& flags) {
  const int index = quadrantSectionIndex(task);
  if (index >= 0) {
    flags[size_t(index)] = true;
  }
}

}  // namespace

std::array<QList<QuadrantTaskEntry>, 4> quadrantEntriesBySection(const std::vector<TaskWorkspace>& spaces,
                                                                 bool showCompleted, QuadrantSectionFlags wanted) {
  std::array<QList<QuadrantTaskEntry>, 4> sections;
  for (const TaskWorkspace& space : spaces) {
    for (const TaskBoard& board : space.boards) {
      for (const TaskItem& task : board.tasks) {
        if (!showCompleted && isTaskCompleted(task)) {
          continue;
        }
        const int index = quadrantSectionIndex(task);
        // Checked before the append, so tasks of unwanted sections are not copied into entries.
        if (index >= 0 && wanted[size_t(index)]) {
          sections[size_t(index)].append({space.id, space.name, board.id, board.name, task});
        }
      }
    }
  }
  for (QList<QuadrantTaskEntry>& entries : sections) {
    // A stable sort keeps entries that compare equal in the order of the walk: space, board, then
    // place in the task list. quadrantSectionsChanged counts on this.
    std::stable_sort(entries.begin(), entries.end(), [](const QuadrantTaskEntry& a, const QuadrantTaskEntry& b) {
      return compareQuadrantTaskEntries(a, b) < 0;
    });
  }
  return sections;
}

QuadrantSectionFlags quadrantSectionsChanged(const std::vector<TaskWorkspace>& before,
                                             const std::vector<TaskWorkspace>& after) {
  const QuadrantSectionFlags all = {true, true, true, true};
  if (before.size() != after.size()) {
    return all;
  }
  QuadrantSectionFlags changed = {false, false, false, false};
  for (size_t s = 0; s < after.size(); ++s) {
    const TaskWorkspace& old = before[s];
    const TaskWorkspace& now = after[s];
    if (old.id != now.id || old.name != now.name || old.boards.size() != now.boards.size()) {
      return all;
    }
    // Lists that share one buffer hold the same boards, so the whole space can be skipped; the
    // sizes were found equal above. Both states are alive here, so an equal address cannot be a
    // reused one.
    if (old.boards.constData() == now.boards.constData()) {
      continue;
    }
    for (qsizetype b = 0; b < now.boards.size(); ++b) {
      const TaskBoard& oldBoard = old.boards[b];
      const TaskBoard& board = now.boards[b];
      if (oldBoard.id != board.id || oldBoard.name != board.name) {
        return all;
      }
      if (oldBoard.tasks.size() == board.tasks.size() && oldBoard.tasks.constData() == board.tasks.constData()) {
        continue;
      }
      // A task at another place among equal ones changes where ties fall: compared by place.
      const qsizetype common = std::min(oldBoard.tasks.size(), board.tasks.size());
      // Pairing by place marks generously: going from tasks A, B, C to B, C compares A with B and
      // B with C, then treats the last C as removed, so the sections of all three are marked.
      for (qsizetype t = 0; t < common; ++t) {
        if (!sameTaskValues(oldBoard.tasks[t], board.tasks[t])) {
          // Both versions are marked because an edit may move a task between sections: the old one
          // loses it and the new one gains it. Completed tasks count too, whether or not they are
          // shown.
          markQuadrantSectionOf(oldBoard.tasks[t], changed);
          markQuadrantSectionOf(board.tasks[t], changed);
        }
      }
      // At most one of these two loops runs, for the tail of the longer list.
      for (qsizetype t = common; t < oldBoard.tasks.size(); ++t) markQuadrantSectionOf(oldBoard.tasks[t], changed);
      for (qsizetype t = common; t < board.tasks.size(); ++t) markQuadrantSectionOf(board.tasks[t], changed);
      if (changed == all) {
        return all;
      }
    }
  }
  return changed;
}

QList<QuadrantTaskEntry> quadrantEntriesForWorkspaces(const std::vector<TaskWorkspace>& spaces,
                                                      const QString& quadrantId, bool showCompleted) {
  const QList<QuadrantSection>& order = quadrantSections();
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (order[i].id == quadrantId) {
      // All four sections are gathered and sorted to return one; when several are needed, a single
      // quadrantEntriesBySection call does the walk once.
      return quadrantEntriesBySection(spaces, showCompleted)[size_t(i)];
    }
  }
  return {};
}

// Title and priority are added unconditionally, the other parts only when something is left after
// trimming. A priority that is neither high nor low reads as medium.
QString quadrantTaskTooltipMessage(const QuadrantTaskEntry& entry, const std::optional<QString>& description) {
  QStringList parts;
  parts.append(entry.task.title.trimmed());
  if (description) {
    const QString text = description->trimmed();
    if (!text.isEmpty() && text != QStringLiteral("Local task placeholder")) {
      parts.append(text);
    }
  }
  const QString& priority = entry.task.priority;
  parts.append(QStringLiteral("优先级：") + (priority == kTaskPriorityHigh  ? QStringLiteral("高优先")
                                            : priority == kTaskPriorityLow ? QStringLiteral("低优先")
                                                                           : QStringLiteral("中优先")));
  auto add = [&parts](const QString& label, const QString& value) {
    const QString text = value.trimmed();
    if (!text.isEmpty()) {
      parts.append(label + text);
    }
  };
  add(QStringLiteral("创建时间："), entry.task.createdAt.value_or(QString()));
  add(QStringLiteral("截止时间："), entry.task.due);
  add(QStringLiteral("所属空间："), entry.workspaceName);
  add(QStringLiteral("所属看板："), entry.boardName);
  return parts.join(QStringLiteral("\n\n"));
}

QString quadrantPillText(int count) { return QString::number(count) + QStringLiteral(" 项待办"); }

QuadrantSectionLayout quadrantSectionLayout(double availableWidth) {
  QuadrantSectionLayout layout;
  // The 12 equals three gaps of 4 between four sections, so it must change together with
  // QuadrantSectionLayout::gap. A width of 1000 gives 247 each: compact but not narrow. Widths
  // below 12 are clamped to 0, and narrow implies compact.
  layout.sectionWidth = std::max(0.0, (availableWidth - 12) / 4);
  layout.compact = layout.sectionWidth < 250;
  layout.narrow = layout.sectionWidth < 210;
  return layout;
}

// Without a card the placement is ignored and the task goes to the end. With a card at 2, before
// gives 2 and after gives 3; entryCount plays no part then.
int quadrantDropIndex(std::optional<int> cardPosition, TaskDropPlacement placement, int entryCount) {
  if (!cardPosition) {
    return entryCount;
  }
  return *cardPosition + (placement == TaskDropPlacement::after ? 1 : 0);
}

QString workspaceCountText(int count) { return QString::number(count) + QStringLiteral(" 个空间"); }

QString workspaceBoardCountText(int count) { return QString::number(count) + QStringLiteral(" 个看板"); }
