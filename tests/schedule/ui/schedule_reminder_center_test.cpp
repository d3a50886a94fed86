/*
 * Runs the reminder center inside a real shell window, with the clock set to 2024-05-03 09:00 and
 * the host's notification call replaced by a coroutine that records its arguments. A test puts
 * events into the controller, starts a scan and then looks at the recorded notifications, the
 * reminderNotifiedAt stamps and the cards shown after a refusal. Delivery is asynchronous, so
 * results are mostly awaited with QTRY checks instead of being read straight after a scan. The
 * events lie on 2024-05-07, away from both the clock and the reminder times, which shows that
 * opening a reminder goes to the event's own day.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "features/boards/presentation/boards_ui_state.h"
#include "features/schedule/presentation/schedule_reminder_center.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "model/boards/boards_seed.h"
#include "model/schedule/schedule_dates.h"
#include "support/data_root_fixture.h"
#include "support/records.h"
#include "support/shell_window.h"
#include "support/widget_lookup.h"

namespace {

struct Shown {
  QString id;
  QString title;
  QString body;
};

// The event's date stays 2024-05-07 whatever reminderAt says, so a test can tell the day of the
// event from the day of its reminder.
ScheduleEvent reminded(const QString& id, const QString& reminderAt, const QString& linkedTaskId = {}) {
  ScheduleEvent e = makeEvent(id, "2024-05-07");
  e.title = "提醒 " + id;
  e.owner = "you";
  e.reminderAt = reminderAt;
  e.linkedTaskId = linkedTaskId;
  return e;
}

class ReminderCenterTest : public DataRootTest {
 protected:
  // The order matters: the state is loaded before the shell is built on it, and the notifier is in
  // place before the window is shown, because showing it already starts a scan.
  void SetUp() override {
    setClock(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    await(controller.load());
    shell = putShell(controller, window, {.size = {1200, 800}});
    center = &ScheduleReminderCenter::of(shell->services());
    // hostAccepts is read when a notification arrives, not here, so a test can still set it to
    // false after SetUp.
    center->setNotifier([this](QString id, QString title, QString body) -> QCoro::Task<bool> {
      shown.push_back({id, title, body});
      co_return hostAccepts;
    });
    // One entry is added per changed signal, even for a repeated date, so comparing with a list of
    // one date also proves that the day was opened once.
    QObject::connect(&ScheduleUiState::of(shell->services()), &ScheduleUiState::changed, [this] {
      openedDates.append(ScheduleUiState::of(shell->services()).scheduleSelectedDate());
    });
    showShellWindow(controller, window);
    // The first frame runs one scan, with no event yet.
    QTRY_TRUE(shell->isVisible());
    QApplication::processEvents();
  }
  // Saves still under way must end before the controller and the window are destroyed.
  void TearDown() override { await(controller.waitForPersistIdle()); }

  // Replaces the whole event list and returns once it is saved, so a later wait for the persist
  // queue concerns what the test did afterwards.
  void setEvents(std::vector<ScheduleEvent> events) {
    controller.replaceState(controller.state().copyWith({.events = makeSharedList(std::move(events))}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
  }
  // The pointer leads into the current state's list. Delivery replaces that state when it stamps
  // an event, so the tests look the event up anew for each check instead of keeping the pointer.
  const ScheduleEvent* event(const QString& id) const {
    for (const ScheduleEvent& e : *controller.state().events) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // Connects before scanning, so that a delivery ending at once is not missed. A scan with nothing
  // to deliver is covered by the second condition, which holds as soon as no delivery is running.
  void scanAndWait() {
    bool finished = false;
    auto connection = QObject::connect(center, &ScheduleReminderCenter::deliveryFinished, [&] { finished = true; });
    center->checkScheduleReminders();
    QTRY_TRUE(finished || !center->delivering());
    // The slot writes to a local variable, so the connection is cut before that variable goes
    // away.
    QObject::disconnect(connection);
  }

  // Declared before the window and therefore destroyed after it, since the shell in the window
  // works on this controller.
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  ScheduleReminderCenter* center = nullptr;
  std::vector<Shown> shown;
  bool hostAccepts = true;
  QList<QDate> openedDates;
};

// The list starts with "late" to show that delivery goes by reminder time, not by list order. At
// 09:00 the reminders of 08:00 and 08:50 are due and the one of 09:30 is not.
TEST_F(ReminderCenterTest, DeliversDueRemindersOnceEarliestFirstAndRecordsThem) {
  setEvents({reminded("late", "2024-05-03T08:50:00.000"), reminded("early", "2024-05-03T08:00:00.000"),
             reminded("future", "2024-05-03T09:30:00.000")});
  // Goes through the shell's signal instead of calling the center, which also checks that the two
  // are connected.
  Q_EMIT shell->services().reminderScanDue();
  QTRY_EQ(shown.size(), 2u);
  // The notification id starts with the event id and the reminder time, joined by "::". A click
  // later brings this id back, and the event is found from it.
  EXPECT_EQ(shown[0].id, "early::2024-05-03T08:00:00.000::");
  EXPECT_EQ(shown[0].title, "日程提醒：提醒 early");
  EXPECT_EQ(shown[0].body, "2024-05-03 08:00");
  EXPECT_EQ(shown[1].id, "late::2024-05-03T08:50:00.000::");
  // The stamp follows the host's answer, so it may come after the notification was recorded. It
  // holds the time of delivery, 09:00, not the reminder's own time.
  QTRY_TRUE(!event("late")->reminderNotifiedAt.isEmpty());
  EXPECT_EQ(event("early")->reminderNotifiedAt, "2024-05-03T09:00:00.000");
  EXPECT_TRUE(event("future")->reminderNotifiedAt.isEmpty());
  EXPECT_EQ(center->overlay(), nullptr) << "accepted notifications show no card";

  await(controller.waitForPersistIdle());
  // No reminder here is set for 09:00, so the match cannot come from a reminderAt value.
  const QByteArray onDisk = readFileBytes(file("schedule/events.json"));
  EXPECT_TRUE(onDisk.contains("2024-05-03T09:00:00.000")) << onDisk.constData();

  scanAndWait();
  EXPECT_EQ(shown.size(), 2u) << "a recorded delivery is not announced again";
}

// The scan runs every few seconds: a record in a verbose log only, never a console line.
TEST_F(ReminderCenterTest, TheScanIsADebugRecordAndNoConsoleLine) {
  // Static because a message handler is a plain function pointer: its lambda can capture nothing.
  // Cleared at the start since it outlives a run of the test.
  static QStringList console;
  console.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { console.append(message); });
  // Puts the former handler back however the test is left, so later tests do not write into this
  // list.
  struct Restore {
    QtMessageHandler handler;
    ~Restore() { qInstallMessageHandler(handler); }
  } restore{previous};
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose log" : "plain log");
    startLog(verbose);
    // The reminder is half an hour ahead, so the scan runs without delivering anything.
    setEvents({reminded("a", "2024-05-03T09:30:00.000")});
    scanAndWait();
    EXPECT_EQ(logRecordsNamed("schedule.reminders.scan").empty(), !verbose);
    // The log is closed before its file is removed, and the verbose round then begins with no
    // records from the plain one.
    await(DiagnosticLog::close());
    QFile::remove(logFile());
  }
  EXPECT_TRUE(console.filter(QStringLiteral("[reminders]")).isEmpty()) << console.join(u'\n').toStdString();
}

// Both reminders are days overdue. Had the scan with notifications off marked them as delivered,
// the second scan would find nothing to announce.
TEST_F(ReminderCenterTest, SwitchedOffNotificationsAnnounceNothingUntilSwitchedOn) {
  PreferenceProfile preferences = controller.state().preferences;
  preferences.desktopNotify = false;
  controller.replaceState(controller.state().copyWith({.preferences = preferences}));
  setEvents({reminded("a", "2024-05-01T08:00:00.000"), reminded("b", "2024-05-02T08:00:00.000")});
  center->checkScheduleReminders();
  // Gives a delivery started by mistake the chance to reach the notifier before the check.
  QApplication::processEvents();
  EXPECT_TRUE(shown.empty());

  preferences.desktopNotify = true;
  controller.replaceState(controller.state().copyWith({.preferences = preferences}));
  scanAndWait();
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ReminderCenterTest, RefusedNotificationsBecomeCardsThatOpenTheDay) {
  hostAccepts = false;
  setEvents({reminded("a", "2024-05-03T08:00:00.000"), reminded("b", "2024-05-03T08:30:00.000")});
  scanAndWait();
  ASSERT_EQ(center->cards().size(), 2u);
  QWidget* overlay = center->overlay();
  ASSERT_NE(overlay, nullptr);
  QTRY_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->width(), 360);
  // QRect::right() is the last column inside the rectangle, hence the extra 1. In a shell 1200
  // wide the overlay spans columns 824 to 1183, leaving a margin of 16.
  EXPECT_EQ(overlay->geometry().right(), shell->width() - 16 - 1);
  EXPECT_EQ(overlay->y(), 14);
  // A refused notification is stamped too, because its card counts as the delivery.
  QTRY_TRUE(!event("a")->reminderNotifiedAt.isEmpty() && !event("b")->reminderNotifiedAt.isEmpty());

  scanAndWait();
  EXPECT_EQ(center->cards().size(), 2u) << "no second card for a recorded delivery";
  EXPECT_EQ(shown.size(), 2u);

  // Cards without a linked task offer the day only.
  EXPECT_EQ(findButton(overlay, "打开任务"), nullptr);
  QAbstractButton* openDay = findButton(overlay, "打开日程");
  ASSERT_NE(openDay, nullptr);
  QTest::mouseClick(openDay, Qt::LeftButton);
  QTRY_EQ(center->cards().size(), 1u);
  // Both events share the date, so the result does not depend on which card was clicked.
  EXPECT_EQ(openedDates, QList<QDate>{QDate(2024, 5, 7)});
  EXPECT_EQ(controller.state().route, WorkspaceRoute::schedule);

  // The overlay is asked for again instead of using the earlier pointer, since it becomes null
  // when the last card is gone.
  QTRY_TRUE(findButton(center->overlay(), "关闭提醒") != nullptr);
  QTest::mouseClick(findButton(center->overlay(), "关闭提醒"), Qt::LeftButton);
  QTRY_TRUE(center->cards().empty());
  QTRY_TRUE(center->overlay() == nullptr);
}

TEST_F(ReminderCenterTest, LinkedTaskOpensOnItsBoardOrSaysItIsGone) {
  controller.replaceState(controller.state().copyWith({.workspaces = makeSharedList(buildSampleWorkspaces())}));
  const TaskWorkspace& space = controller.state().workspaces->back();
  const TaskBoard& board = space.boards.back();
  // The ids are copied because the references lead into lists of a state that setEvents is about
  // to replace.
  const QString taskId = board.tasks.front().id;
  const QString spaceId = space.id;
  const QString boardId = board.id;
  hostAccepts = false;
  setEvents({reminded("linked", "2024-05-03T08:00:00.000", taskId),
             reminded("gone", "2024-05-03T08:10:00.000", "task-missing")});
  scanAndWait();
  ASSERT_EQ(center->cards().size(), 2u);
  QTRY_TRUE(center->overlay() && center->overlay()->isVisible());

  // The card of the earlier reminder, 08:00, supplies the first matching button; the one for the
  // missing task is left for the second click.
  QTest::mouseClick(findButton(center->overlay(), "打开任务"), Qt::LeftButton);
  QTRY_EQ(controller.state().route, WorkspaceRoute::boards);
  EXPECT_EQ(controller.state().activeWorkspaceId, spaceId);
  EXPECT_EQ(controller.state().activeBoardId, boardId);
  BoardsUiState& boards = BoardsUiState::of(shell->services());
  EXPECT_EQ(boards.viewMode(), BoardsPageViewMode::boards);
  EXPECT_EQ(boards.selectedTaskId(), std::optional<QString>(taskId));
  QTRY_EQ(center->cards().size(), 1u);

  // A missing task still uses up the card; the toast is the only sign of why nothing opened.
  QTest::mouseClick(findButton(center->overlay(), "打开任务"), Qt::LeftButton);
  QTRY_TRUE(center->cards().empty());
  EXPECT_EQ(shell->services().toast().text(), "关联任务不存在。");
}

TEST_F(ReminderCenterTest, NotificationClicksOpenTheEventOrDoNothingForADeletedOne) {
  setEvents({reminded("day", "2024-05-03T08:00:00.000")});
  Q_EMIT shell->services().systemNotificationActivated("missing::2024-05-03T08:00:00.000::");
  QApplication::processEvents();
  EXPECT_TRUE(openedDates.isEmpty());
  EXPECT_NE(controller.state().route, WorkspaceRoute::schedule);

  // The activation is handled within the emit, so the results can be read at once. The day opened
  // is the event's 7 May, not the 3 May in the id.
  Q_EMIT shell->services().systemNotificationActivated("day::2024-05-03T08:00:00.000::");
  EXPECT_EQ(openedDates, QList<QDate>{QDate(2024, 5, 7)});
  EXPECT_EQ(controller.state().route, WorkspaceRoute::schedule);
}

TEST_F(ReminderCenterTest, AScanDuringADeliveryLeavesItsEventsAlone) {
  int asked = 0;
  bool release = false;
  center->setNotifier([&](QString, QString, QString) -> QCoro::Task<bool> {
    ++asked;
    // Keeps the delivery open until the test sets release. Sleeping between looks lets the event
    // loop go on, so a second scan can run meanwhile.
    while (!release) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    co_return true;
  });
  setEvents({reminded("slow", "2024-05-03T08:00:00.000")});
  center->checkScheduleReminders();
  QTRY_EQ(asked, 1);
  // The event has no stamp yet, so the running delivery alone must keep this scan from asking
  // again. The scan after the release is held back by the stamp instead.
  center->checkScheduleReminders();
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
  release = true;
  QTRY_TRUE(!center->delivering());
  QTRY_TRUE(!event("slow")->reminderNotifiedAt.isEmpty());
  center->checkScheduleReminders();
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
}

}  // namespace
