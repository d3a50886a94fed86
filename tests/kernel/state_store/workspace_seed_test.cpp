/*
 * Checks the state that WorkspaceSeed::build makes from a moment passed in, which lets the
 * expected dates be written out by hand. The first test builds at two moments close to midnight
 * and looks sample events up by id through eventById to compare their dates and stamps. The second
 * builds once for an ordinary day, goes through the selections, preferences, boards, canvases and
 * resource defaults, and then builds again an hour later to set equal content against separate
 * identity.
 */
#include "app/state/workspace_seed.h"
#include "support/test_support.h"

namespace {

// The result refers into the list held by the state, so the state must outlive it. A missing id
// records a failure and gives back a static empty event, so the caller's comparisons go on and
// fail one by one instead of reading through nothing.
const ScheduleEvent& eventById(const WorkspaceState& state, const char* id) {
  for (const ScheduleEvent& event : listItems(state.events)) {
    if (event.id == QString::fromLatin1(id)) {
      return event;
    }
  }
  static const ScheduleEvent none;
  ADD_FAILURE() << "no event " << id;
  return none;
}

TEST(WorkspaceSeed, SampleEventsFollowTheLocalDateOfTheCall) {
  struct Case {
    QDateTime now;
    const char* yesterday;
    const char* today;
    const char* tomorrow;
    const char* week;
    const char* fortnight;
  };
  // Both moments make plain day arithmetic cross a boundary. From 2026-03-01 00:30, yesterday
  // falls in February, which has 28 days in 2026, and 7 and 14 days on give 03-08 and 03-15. From
  // 2026-12-31 23:59, tomorrow, the week and the fortnight all fall in 2027.
  const Case cases[] = {
      {QDateTime(QDate(2026, 3, 1), QTime(0, 30)), "2026-02-28", "2026-03-01", "2026-03-02", "2026-03-08",
       "2026-03-15"},
      {QDateTime(QDate(2026, 12, 31), QTime(23, 59)), "2026-12-30", "2026-12-31", "2027-01-01", "2027-01-07",
       "2027-01-14"},
  };
  for (const Case& c : cases) {
    const WorkspaceState seed = WorkspaceSeed::build(c.now);
    const QString label = c.now.toString(Qt::ISODate);
    // Stops the test on a wrong count, because the loop below indexes the list by position up to
    // 7.
    ASSERT_EQ(listItems(seed.events).size(), 8u);
    const std::vector<QString> order = {"event-review", "event-focus", "event-focus-r1", "event-focus-r2",
                                        "event-sync",   "event-check-in", "event-personal", "event-1"};
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(listItems(seed.events)[i].id, order[i]) << label.toStdString();
    }
    const ScheduleEvent& review = eventById(seed, "event-review");
    EXPECT_EQ(review.date, QString::fromLatin1(c.yesterday));
    EXPECT_EQ(review.createdAt, QString::fromLatin1(c.yesterday) + QStringLiteral(" 16:00"));
    EXPECT_EQ(review.updatedAt, QString::fromLatin1(c.yesterday) + QStringLiteral(" 17:10"));
    EXPECT_TRUE(review.done);
    EXPECT_EQ(eventById(seed, "event-focus").date, QString::fromLatin1(c.today));
    EXPECT_EQ(eventById(seed, "event-focus-r1").date, QString::fromLatin1(c.week));
    EXPECT_EQ(eventById(seed, "event-focus-r2").date, QString::fromLatin1(c.fortnight));
    // The r2 event is a generated repeat: it carries the weekly rule and names event-focus as its
    // series, which is why its date lies 14 days after that event's.
    EXPECT_TRUE(eventById(seed, "event-focus-r2").generated);
    EXPECT_EQ(eventById(seed, "event-focus-r2").seriesId, QStringLiteral("event-focus"));
    EXPECT_EQ(eventById(seed, "event-focus-r2").repeat, ScheduleRepeat::weekly);
    const ScheduleEvent& personal = eventById(seed, "event-personal");
    EXPECT_EQ(personal.date, QString::fromLatin1(c.tomorrow));
    EXPECT_TRUE(personal.allDay);
    EXPECT_TRUE(personal.time.isEmpty());
    // An all-day event has no time of its own, and its creation stamp is the event's day at
    // midnight, so it follows tomorrow and not the moment of the build.
    EXPECT_EQ(personal.createdAt, QString::fromLatin1(c.tomorrow) + QStringLiteral(" 00:00"));
    // This event is the exception to the moving dates: the same fixed day is expected in both
    // cases.
    EXPECT_EQ(eventById(seed, "event-1").date, QStringLiteral("2026-03-21"));
    EXPECT_TRUE(eventById(seed, "event-1").createdAt.isEmpty());
  }
}

TEST(WorkspaceSeed, BuiltInStateHoldsTheSampleSpaceAndDefaults) {
  const QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
  const WorkspaceState seed = WorkspaceSeed::build(now);
  EXPECT_EQ(seed.route, WorkspaceRoute::overview);
  EXPECT_EQ(listItems(seed.routeOrder), defaultPrimaryRouteOrder());
  EXPECT_TRUE(listItems(seed.hiddenPrimaryRoutes).empty());
  EXPECT_EQ(seed.activeWorkspaceId, QStringLiteral("workspace-default"));
  EXPECT_EQ(seed.activeBoardId, QStringLiteral("board-mvp"));
  EXPECT_EQ(seed.activeItToolCategoryId, QStringLiteral("tool-category-general"));
  EXPECT_EQ(seed.activeItToolId, QStringLiteral("tool-json"));
  EXPECT_EQ(seed.activeCanvasWorkspaceId, QStringLiteral("canvas-workspace-default"));
  EXPECT_EQ(seed.activeCanvasId, QStringLiteral("canvas-ia"));
  EXPECT_TRUE(seed.activeNoteId.isEmpty() && seed.activeFolderId.isEmpty() && seed.activePasswordVaultId.isEmpty());
  const PreferenceProfile& p = seed.preferences;
  EXPECT_TRUE(p.desktopNotify && p.offlineCache && p.autoOpenLastBoard && !p.compactSidebar &&
              p.scheduleShowCompletedEvents && p.scheduleShowTaskDueItems);
  EXPECT_EQ(listItems(seed.scheduleCategories),
            (std::vector<QString>{"待办::#2D68C4", "重要::#C48A2D", "紧急::#C63B3B"}));

  ASSERT_EQ(listItems(seed.workspaces).size(), 1u);
  const TaskWorkspace& space = listItems(seed.workspaces)[0];
  EXPECT_EQ(space.name, QStringLiteral("默认"));
  EXPECT_EQ(space.boardColumns, (QList<QStringList>{{"board-mvp"}, {"board-desktop"}, {"board-personal"}}));
  QStringList taskIds;
  // Collects the ids across the boards in list order, so the comparison after the loops catches a
  // task that is missing, added or moved, while the loop body checks what holds for each task.
  for (const TaskBoard& board : space.boards) {
    for (const TaskItem& task : board.tasks) {
      taskIds.append(task.id);
      EXPECT_FALSE(task.completed.has_value()) << task.id.toStdString();
      EXPECT_EQ(task.assignee, WorkspaceSeed::placeholderUserName());
      EXPECT_EQ(task.quadrantOrder, task.id == QStringLiteral("task-shell") ? 1 : 0) << task.id.toStdString();
    }
  }
  EXPECT_EQ(taskIds, (QStringList{"task-proto", "task-ia", "task-shell", "task-toolbar", "task-review"}));
  for (const ScheduleEvent& event : listItems(seed.events)) {
    EXPECT_EQ(event.owner, WorkspaceSeed::placeholderUserName());
  }

  ASSERT_EQ(listItems(seed.canvasWorkspaces).size(), 1u);
  EXPECT_EQ(listItems(seed.canvasWorkspaces)[0].canvasOrder, (QStringList{"canvas-ia", "canvas-editor", "canvas-weekly"}));
  EXPECT_EQ(seed.stickyViewport.scale, 1);
  EXPECT_TRUE(listItems(seed.stickyNotes).empty());
  ASSERT_EQ(listItems(seed.resourceNamespaces).size(), 1u);
  EXPECT_EQ(listItems(seed.resourceNamespaces)[0].name, QStringLiteral("默认"));
  EXPECT_TRUE(listItems(seed.resourceNamespaces)[0].createdAt.isEmpty());
  EXPECT_EQ(seed.resourceNamespace, QStringLiteral("全部"));
  EXPECT_EQ(seed.resourceManagementSection, QStringLiteral("hosts"));

  // Two builds on the same day are equal in content, never in identity.
  const WorkspaceState again = WorkspaceSeed::build(now.addSecs(3600));
  // The list members compare as handles, so two separately built lists differ even with equal
  // items. The JSON comparison looks at the content instead, and 10:00 plus 3600 seconds is still
  // the same day, so the derived dates agree.
  EXPECT_NE(again.events, seed.events);
  EXPECT_EQ(dumpJson(again.toJson()), dumpJson(seed.toJson()));
}

}  // namespace
