/*
 * Turns the workspace state into the start page's module cards and narrows them by a search text.
 * Building counts over the shared lists and writes the counts twice, into the visible stat lines
 * and into the card's match text. Filtering looks at that match text alone, so subtitles and icons
 * are not searched. Nothing is kept between calls.
 */
#include "features/overview/domain/overview_cards.h"

#include "app/state/workspace_state.h"
#include "base/date_time.h"
#include "model/boards/task_rules.h"

namespace {
// Lower-cased because the needle in matchingOverviewCards is lower-cased too; both sides must stay
// that way.
QString joinWords(const QStringList& words) { return words.join(u' ').toLower(); }
}  // namespace

std::vector<OverviewCard> buildOverviewCards(const WorkspaceState& state, const QDate& today) {
  const int boardSpaces = int(state.workspaces->size());
  int boards = 0;
  int activeTasks = 0;
  for (const TaskWorkspace& space : *state.workspaces) {
    boards += int(space.boards.size());
    for (const TaskBoard& board : space.boards) {
      for (const TaskItem& task : board.tasks) {
        // Whatever isTaskCompleted does not accept counts as active.
        activeTasks += isTaskCompleted(task) ? 0 : 1;
      }
    }
  }
  const int folders = int(state.folders->size());
  const int notes = int(state.notes->size());
  // Events carry their date as text, so today is formatted once and compared as a string; an event
  // date written in another form is not counted.
  const QString todayText = formatTaskDate(today);
  int todayEvents = 0;
  for (const ScheduleEvent& event : *state.events) {
    todayEvents += event.date == todayText ? 1 : 0;
  }
  const int allEvents = int(state.events->size());
  const int navSpaces = int(state.navSpaces->size());
  int links = 0;
  for (const NavCategory& category : *state.navCategories) {
    links += int(category.items.size());
  }
  auto n = [](int value) { return QString::number(value); };

  // With 2 spaces, 5 boards and 7 open tasks the first match text is "看板 任务 2 5 7", so the query
  // "5" finds that card.
  return {
      {QStringLiteral("boards"), QStringLiteral("看板"), QStringLiteral("任务推进、看板分布与进行中工作。"),
       QStringLiteral("view_kanban"),
       {n(boardSpaces) + QStringLiteral(" 个空间"), n(boards) + QStringLiteral(" 个看板"),
        n(activeTasks) + QStringLiteral(" 个进行中任务")},
       0xFF2D68C4, WorkspaceRoute::boards,
       joinWords({QStringLiteral("看板"), QStringLiteral("任务"), n(boardSpaces), n(boards), n(activeTasks)})},
      {QStringLiteral("notes"), QStringLiteral("笔记"), QStringLiteral("目录结构与内容沉淀。"), QStringLiteral("note_alt"),
       {n(folders) + QStringLiteral(" 个目录"), n(notes) + QStringLiteral(" 条内容")},
       0xFF2F7E74, WorkspaceRoute::notes,
       joinWords({QStringLiteral("笔记"), QStringLiteral("目录"), n(folders), n(notes)})},
      {QStringLiteral("schedule"), QStringLiteral("日程"), QStringLiteral("今日安排与全部日程记录。"),
       QStringLiteral("calendar_month"),
       {n(todayEvents) + QStringLiteral(" 条今日日程"), n(allEvents) + QStringLiteral(" 条总记录")},
       0xFFC48A2D, WorkspaceRoute::schedule,
       joinWords({QStringLiteral("日程"), QStringLiteral("安排"), n(todayEvents), n(allEvents)})},
      {QStringLiteral("navigator"), QStringLiteral("导航"), QStringLiteral("导航空间与链接入口。"),
       QStringLiteral("explore"),
       {n(navSpaces) + QStringLiteral(" 个空间"), n(links) + QStringLiteral(" 个链接")},
       0xFF6A61C8, WorkspaceRoute::navigator,
       joinWords({QStringLiteral("导航"), QStringLiteral("链接"), n(navSpaces), n(links)})},
  };
}

std::vector<OverviewCard> matchingOverviewCards(const std::vector<OverviewCard>& cards, const QString& query) {
  const QString needle = query.trimmed().toLower();
  std::vector<OverviewCard> matching;
  for (const OverviewCard& card : cards) {
    // A substring test: "1" also finds a count of 12. The cards' order is kept.
    if (needle.isEmpty() || card.matchText.contains(needle)) {
      matching.push_back(card);
    }
  }
  return matching;
}
