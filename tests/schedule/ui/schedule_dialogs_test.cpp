/*
 * Drives the schedule editor and the create, edit, delete, quick-add and schedule-a-task flows as
 * a user would, then checks what they leave in the controller's state and in schedule/events.json.
 * The flows are coroutines which pause at a dialog, so a test starts one detached, waits for its
 * dialog by name, works the widgets, and waits until the flow has ended before it checks results.
 * File checks go through a helper that first waits for pending writes. Days reported by the flows
 * gather in one list for the whole test, so later counts include earlier flows.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "app/diagnostics/detached_task.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "features/schedule/presentation/schedule_dialogs.h"
#include "features/schedule/presentation/schedule_flows.h"
#include "features/schedule/presentation/schedule_interactions.h"
#include "features/schedule/schedule_actions.h"
#include "model/boards/boards_seed.h"
#include "model/schedule/schedule_dates.h"
#include "support/data_root_fixture.h"
#include "support/records.h"
#include "support/typing.h"
#include "support/widget_lookup.h"

namespace {

// Used both as the clock's day in SetUp and as the fallback day given to the edit flow, so labels
// that fall back to today read 2026-03-18.
const QDate kToday(2026, 3, 18);

// Polls for up to five seconds with the event loop running, which is what lets a detached flow go
// on to open its dialog. The result is null on a time-out and also when the dialog found is not a
// T, so callers assert on it before use.
template <typename T = QDialog>
T* waitForDialog(const QString& name) {
  QDialog* found = nullptr;
  (void)QTest::qWaitFor([&] { return (found = visibleDialog(name)) != nullptr; }, 5000);
  if (found) {
    // Keyboard focus belongs to the active window, and the editor test checks that the title input
    // has it.
    QApplication::setActiveWindow(found);
  }
  return qobject_cast<T*>(found);
}

// Matches the accessible name exactly and skips buttons hidden within root. Names of the date
// buttons hold their current value, so looking up "开始：2026-03-10 09:00" also checks that the name
// followed the last change.
QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (button->accessibleName() == name && button->isVisibleTo(root)) return button;
  }
  return nullptr;
}

// The assertion returns from this helper, not from the test that called it: a missing button is
// recorded as a failure and the test goes on to its next wait. The same holds for pickDate and
// pickTime.
void click(QWidget* root, const QString& name) {
  QAbstractButton* button = buttonNamed(root, name);
  ASSERT_NE(button, nullptr) << name.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the first step of a pick. With all-day off, a time picker follows and has to be answered
// with pickTime before the editor takes the new value; with all-day on, the date alone completes
// it.
void pickDate(const QDate& date) {
  QDialog* picker = waitForDialog("datePickerDialog");
  ASSERT_NE(picker, nullptr);
  picker->findChild<QCalendarWidget*>()->setSelectedDate(date);
  click(picker, "确定");
}

// Call after pickDate, since the time picker opens once the date is confirmed.
void pickTime(int hour, int minute) {
  QDialog* picker = waitForDialog("timePickerDialog");
  ASSERT_NE(picker, nullptr);
  picker->findChild<QTimeEdit*>()->setTime(QTime(hour, minute));
  click(picker, "确定");
}

QStringList choiceTexts(QComboBox* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts.append(list->itemText(i));
  return texts;
}

// Empty time strings are allowed and are used for all-day and unreadable events. The owner is set
// so that the edit test can see it carried through a save.
ScheduleEvent single(const QString& id, const QString& date, const QString& time, const QString& endTime,
                     const QString& type = "待办") {
  ScheduleEvent e = makeEvent(id, date, time, endTime);
  e.type = type;
  e.owner = "我";
  e.createdAt = e.updatedAt = "2026-03-01 08:00";
  return e;
}

// The pointer leads into the state's event list, so it must not be used once that list is gone.
// Tests that need an event after a change copy it, as the edit test does with its master and
// occurrence. Null means no such id.
const ScheduleEvent* eventWithId(const WorkspaceState& state, const QString& id) {
  for (const ScheduleEvent& e : *state.events) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// The first match wins. The create test depends on that being the series master, because it adds
// "-r1" to the returned id to find the first stored occurrence.
const ScheduleEvent* eventTitled(const WorkspaceState& state, const QString& title) {
  for (const ScheduleEvent& e : *state.events) {
    if (e.title == title) return &e;
  }
  return nullptr;
}

// Each test gets a loaded controller with an empty schedule and a shown window whose central
// widget serves as the flows' context. The helpers come in pairs: setEvents prepares state and
// file together, the file readers look at what was saved, and start or openEditor runs a coroutine
// whose end the test can wait for.
class ScheduleDialogsTest : public DataRootTest {
 protected:
  void SetUp() override {
    // The clock is fixed before the load, so whatever reads it from then on sees 10:00 on
    // 2026-03-18.
    setClock(QDateTime(kToday, QTime(10, 0)));
    await(controller.load());
    // Clearing after the load leaves just the events a test puts in itself, whatever the load
    // brought.
    setEvents({});
    window.resize(900, 700);
    context = new QWidget(&window);
    window.setCentralWidget(context);
    window.show();
    QApplication::setActiveWindow(&window);
  }
  // Lets writes still under way finish before the fixture's members are destroyed.
  void TearDown() override { await(controller.waitForPersistIdle()); }

  // Replaces the whole list, then persists and waits, so memory and file agree before a flow
  // starts and a later difference in the file comes from that flow.
  void setEvents(std::vector<ScheduleEvent> events) {
    controller.replaceState(controller.state().copyWith({.events = makeSharedList(std::move(events))}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
  }

  // A daily series "daily" from 2026-03-16 at 08:00 and its stored occurrences.
  std::vector<ScheduleEvent> dailySeries() {
    ScheduleEvent master = single("daily", "2026-03-16", "08:00", "08:30");
    master.title = "晨会";
    master.repeat = ScheduleRepeat::daily;
    std::vector<ScheduleEvent> events{master};
    // The master is already in the list, so the occurrences are added after it. Tests address them
    // as "daily-r1" and "daily-r2".
    for (const ScheduleEvent& o : ScheduleActions::buildGeneratedRecurringEvents(master)) {
      events.push_back(o);
    }
    return events;
  }

  // Saving runs in the background after a flow ends. Without this wait a test could read the file
  // as it was before the change.
  Json eventsFile() {
    await(controller.waitForPersistIdle());
    return readJsonFile(file("schedule/events.json"));
  }
  // Gives a null Json when no stored event has the id, which is how tests check that a deletion
  // reached the file. An entry without an id counts as having an empty one.
  Json fileEventWithId(const QString& id) {
    for (const Json& e : eventsFile()) {
      if (e.value("id", "") == id.toStdString()) return e;
    }
    return Json();
  }

  // Runs a flow detached and tells when it has ended.
  std::shared_ptr<bool> start(QCoro::Task<void>&& flow) {
    // The flag is owned jointly by the caller and the coroutine, so it stays valid for the
    // coroutine even if a failed assertion makes the test return early.
    auto finished = std::make_shared<bool>(false);
    // The flow and the flag are parameters rather than captures because a coroutine keeps its
    // parameters in its own frame, while captures would die with this temporary lambda at the
    // first suspension. The flag is set after the flow has completed, so a waiting test sees its
    // final effects.
    startDetached([](QCoro::Task<void> inner, std::shared_ptr<bool> done) -> QCoro::Task<void> {
      co_await std::move(inner);
      *done = true;
    }(std::move(flow), finished));
    return finished;
  }

  // Filled in by the coroutine through a plain pointer, so it must stay alive until finished is
  // true. An empty result alone is ambiguous, as it means either still open or cancelled; check
  // finished first.
  struct EditorRun {
    std::optional<ScheduleEditorResult> result;
    bool finished = false;
  };
  // Opens the editor without a surrounding flow, so its raw result can be examined and nothing is
  // written to the schedule. It returns as soon as the dialog is visible, while the coroutine
  // still waits for the user's answer.
  ScheduleEventEditorDialog* openEditor(EditorRun& run, QStringList categories, QDate date, ScheduleTimeOfDay startTime,
                                        ScheduleEditorOptions options = {}) {
    startDetached([](QWidget* ctx, QStringList c, QDate d, ScheduleTimeOfDay s, ScheduleEditorOptions o,
                     EditorRun* out) -> QCoro::Task<void> {
      auto task = showScheduleEventEditorDialog(ctx, c, d, s, "创建", "新建日程", o);
      out->result = co_await std::move(task);
      out->finished = true;
    }(context, categories, date, startTime, options, &run));
    return waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  }

  QStringList categories() const {
    return QStringList(controller.state().scheduleCategories->begin(), controller.state().scheduleCategories->end());
  }

  // Members are destroyed in reverse order, so the window and the widgets under it go before the
  // controller.
  WorkspaceController controller;
  QMainWindow window;
  // Owned by the window once set as its central widget, so no test deletes it.
  QWidget* context = nullptr;
  // Never cleared within a test. A size that stays at 1 therefore shows that a later, cancelled
  // flow reported nothing.
  std::vector<QDate> chosenDays;
  ScheduleDateChosen onDateChosen = [this](QDate day) { chosenDays.push_back(day); };
};

// Runs the editor once per row and compares every visible field with the row. The rows cover plain
// defaults, an end past midnight, all options given, and options that must fall back.
TEST_F(ScheduleDialogsTest, EditorOpensWithItsInitialValues) {
  struct Case {
    const char* name;
    QStringList categories;
    QDate date;
    ScheduleTimeOfDay start;
    ScheduleEditorOptions options;
    QString startText, endText, reminderText, type, repeat;
    QStringList typeChoices;
  };
  ScheduleEditorOptions edited;
  edited.initialEndDate = QDate(2026, 3, 20);
  edited.initialEndTime = ScheduleTimeOfDay{7, 5};
  edited.initialReminderAt = QDateTime(QDate(2026, 3, 19), QTime(8, 45));
  // Surrounding blanks and capitals are deliberate: the editor is expected to read this as
  // "weekly".
  edited.initialRepeat = " Weekly ";
  edited.initialType = "紧急";
  edited.initialTitle = "评审";
  edited.initialDescription = "带上草图";
  ScheduleEditorOptions allDay;
  allDay.initialAllDay = true;
  // This type is in no category list and "monthly" is not among the offered repeats, so the row
  // expects the first type, 待办, and the repeat "none".
  allDay.initialType = "unknown";
  allDay.initialRepeat = "monthly";
  // Without a given end, the end time is the start plus one hour on the same date. For 09:00 that
  // is 10:00; for 23:30 the time wraps to 00:30 while the date stays 2026-03-10. Picking a start
  // in the open editor behaves differently and moves the date on, as the next test shows.
  const std::vector<Case> cases{
      {"defaults: review selects 待办, end one hour on", {"待办::#2D68C4", "重要::#C48A2D"}, QDate(2026, 3, 10),
       {9, 0}, {}, "开始：2026-03-10 09:00", "结束：2026-03-10 10:00", "提醒：不提醒", "待办", "none",
       {"待办", "重要"}},
      {"23:30 ends at 00:30 of the same date", {"待办::#2D68C4"}, QDate(2026, 3, 10), {23, 30}, {},
       "开始：2026-03-10 23:30", "结束：2026-03-10 00:30", "提醒：不提醒", "待办", "none", {"待办"}},
      {"every named value", {"待办::#2D68C4", "紧急::#C63B3B"}, QDate(2026, 3, 10), {14, 15}, edited,
       "开始：2026-03-10 14:15", "结束：2026-03-20 07:05", "提醒：2026-03-19 08:45", "紧急", "weekly",
       {"待办", "紧急"}},
      {"no categories: the three defaults; unknown type takes the first; all-day shows dates only", {},
       QDate(2026, 3, 10), {9, 0}, allDay, "开始：2026-03-10", "结束：2026-03-10", "提醒：不提醒", "待办", "none",
       {"待办", "重要", "紧急"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    ScheduleEventEditorDialog* dialog = openEditor(run, c.categories, c.date, c.start, c.options);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "新建日程");
    EXPECT_EQ(dialog->submitButton()->text(), "创建");
    EXPECT_EQ(dialog->startButton()->text(), c.startText);
    EXPECT_EQ(dialog->endButton()->text(), c.endText);
    EXPECT_EQ(dialog->reminderButton()->text(), c.reminderText);
    EXPECT_EQ(dialog->clearReminderButton()->isVisible(), c.options.initialReminderAt.has_value());
    EXPECT_EQ(dialog->type(), c.type);
    // The item's data holds the bare type name, which must agree with what the dialog reports as
    // its type.
    EXPECT_EQ(dialog->typeList()->currentData().toString(), c.type);
    EXPECT_EQ(choiceTexts(dialog->typeList()), c.typeChoices);
    EXPECT_EQ(dialog->repeat(), c.repeat);
    EXPECT_EQ(choiceTexts(dialog->repeatList()), (QStringList{"不重复", "每天", "每周"}));
    EXPECT_EQ(dialog->titleInput()->text(), c.options.initialTitle);
    EXPECT_EQ(dialog->descriptionInput()->toPlainText(), c.options.initialDescription);
    EXPECT_EQ(dialog->allDaySwitch()->isChecked(), c.options.initialAllDay);
    EXPECT_FALSE(dialog->titleError()->isVisible());
    EXPECT_EQ(dialog->clearReminderButton()->toolTip(), "清除提醒");
    // Focus arrives through the event loop after the dialog is shown, so it is polled rather than
    // checked once.
    QTRY_TRUE(dialog->titleInput()->hasFocus());
    click(dialog, "取消");
    // Waiting here matters twice: run is about to leave scope while the coroutine still writes to
    // it, and the next row looks for a dialog of the same name.
    QTRY_TRUE(run.finished);
    EXPECT_FALSE(run.result.has_value());
  }
}

// Follows one editor through a series of picks and checks which fields affect each other. Picking
// a start can move the end, but picking an end never moves the start, and the reminder does not
// follow either.
TEST_F(ScheduleDialogsTest, PickingAStartAfterTheEndPushesTheEndAndTheReminderStaysAsPicked) {
  EditorRun run;
  ScheduleEventEditorDialog* dialog = openEditor(run, categories(), QDate(2026, 3, 10), {9, 0});
  ASSERT_NE(dialog, nullptr);

  // The reminder first: its date, then its time.
  click(dialog, "提醒：不提醒");
  pickDate(QDate(2026, 3, 9));
  pickTime(18, 20);
  // The label changes when the picking coroutine resumes after the time picker closes, so it has
  // to be polled.
  QTRY_EQ(dialog->reminderButton()->text(), QString("提醒：2026-03-09 18:20"));
  EXPECT_TRUE(dialog->clearReminderButton()->isVisible());

  // 23:30 is after the end at 10:00: the end moves to 00:30 of the next day.
  click(dialog, "开始：2026-03-10 09:00");
  pickDate(QDate(2026, 3, 10));
  pickTime(23, 30);
  QTRY_EQ(dialog->startButton()->text(), QString("开始：2026-03-10 23:30"));
  // A plain check is enough, because the end must already be moved when the new start is
  // displayed. The date rolls over here: 23:30 on the 10th plus one hour is 00:30 on the 11th.
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-11 00:30");
  EXPECT_EQ(dialog->reminderButton()->text(), "提醒：2026-03-09 18:20");

  // An end before the start is accepted as picked.
  click(dialog, "结束：2026-03-11 00:30");
  pickDate(QDate(2026, 3, 9));
  pickTime(7, 0);
  QTRY_EQ(dialog->endButton()->text(), QString("结束：2026-03-09 07:00"));
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-10 23:30");

  // Cancelling the time picker after a date changes nothing.
  click(dialog, "开始：2026-03-10 23:30");
  pickDate(QDate(2026, 4, 1));
  QDialog* timePicker = waitForDialog("timePickerDialog");
  ASSERT_NE(timePicker, nullptr);
  click(timePicker, "取消");
  // A timed pick takes effect only when both its dialogs are confirmed, so the chosen 2026-04-01
  // is dropped together with the time.
  QTRY_TRUE(!visibleDialog("timePickerDialog"));
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-10 23:30");

  typeText(dialog->titleInput(), "  夜间发布  ");
  click(dialog, "创建");
  QTRY_TRUE(run.finished);
  ASSERT_TRUE(run.result.has_value());
  // The blanks typed around the title are trimmed in the result.
  EXPECT_EQ(run.result->title, "夜间发布");
  EXPECT_EQ(run.result->start, QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
  EXPECT_EQ(run.result->end, QDateTime(QDate(2026, 3, 9), QTime(7, 0)));
  EXPECT_EQ(run.result->reminderAt, QDateTime(QDate(2026, 3, 9), QTime(18, 20)));
  // The draft splits each date and time into separate strings, while the reminder stays one ISO
  // string with milliseconds. The end before the start passes through unchanged, so the conversion
  // does not reorder them.
  const ScheduleEventDraft draft = scheduleEventDraftFromEditorResult(*run.result);
  EXPECT_EQ(draft.date, "2026-03-10");
  EXPECT_EQ(draft.time, "23:30");
  EXPECT_EQ(draft.endDate, "2026-03-09");
  EXPECT_EQ(draft.endTime, "07:00");
  EXPECT_EQ(draft.reminderAt, "2026-03-09T18:20:00.000");
  EXPECT_EQ(draft.repeat, "none");
  EXPECT_EQ(draft.type, "待办");
}

TEST_F(ScheduleDialogsTest, AllDayPicksTakeMidnightWithoutATimePickerAndTheReminderClears) {
  ScheduleEditorOptions options;
  options.initialReminderAt = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
  EditorRun run;
  ScheduleEventEditorDialog* dialog = openEditor(run, categories(), QDate(2026, 3, 10), {9, 0}, options);
  ASSERT_NE(dialog, nullptr);
  // The click goes near the left edge because a check box takes clicks on its indicator and label,
  // and the centre of a wide one may lie outside both.
  QTest::mouseClick(dialog->allDaySwitch(), Qt::LeftButton, {}, QPoint(6, dialog->allDaySwitch()->height() / 2));
  ASSERT_TRUE(dialog->allDaySwitch()->isChecked());
  // Switching to all-day drops the times from the labels at once, and later lookups in this test
  // use the shorter names.
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-10");

  click(dialog, "结束：2026-03-10");
  pickDate(QDate(2026, 3, 12));
  QTRY_EQ(dialog->endButton()->text(), QString("结束：2026-03-12"));
  EXPECT_EQ(visibleDialog("timePickerDialog"), nullptr);
  // The end stood at 10:00 before the pick; an all-day pick replaces the time with midnight
  // instead of keeping it.
  EXPECT_EQ(dialog->endTime(), (ScheduleTimeOfDay{0, 0}));

  // A date outside the offered years opens on the nearer bound.
  click(dialog, "开始：2026-03-10");
  QDialog* picker = waitForDialog("datePickerDialog");
  ASSERT_NE(picker, nullptr);
  auto* calendar = picker->findChild<QCalendarWidget*>();
  // These bounds are what the picker offers. The editor itself can hold a date beyond them, as the
  // 2150 case below shows.
  EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2100, 12, 31));
  EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
  click(picker, "取消");
  QTRY_TRUE(!visibleDialog("datePickerDialog"));
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-10");

  click(dialog, "清除提醒");
  EXPECT_EQ(dialog->reminderButton()->text(), "提醒：不提醒");
  EXPECT_FALSE(dialog->clearReminderButton()->isVisible());
  click(dialog, "取消");
  QTRY_TRUE(run.finished);

  // A fresh record, because the first one has already been filled by the cancelled editor.
  EditorRun far;
  dialog = openEditor(far, categories(), QDate(2150, 6, 1), {9, 0});
  ASSERT_NE(dialog, nullptr);
  click(dialog, "开始：2150-06-01 09:00");
  picker = waitForDialog("datePickerDialog");
  ASSERT_NE(picker, nullptr);
  // 2150-06-01 lies past the upper bound, so the calendar starts on 2100-12-31, although the
  // button still displayed the year 2150.
  EXPECT_EQ(picker->findChild<QCalendarWidget*>()->selectedDate(), QDate(2100, 12, 31));
  // The picker is closed and gone before the editor is rejected, so the pick has ended by the time
  // the editor closes.
  picker->reject();
  QTRY_TRUE(!visibleDialog("datePickerDialog"));
  dialog->reject();
  QTRY_TRUE(far.finished);
}

TEST_F(ScheduleDialogsTest, ABlankTitleKeepsTheEditorOpenUntilOneIsTyped) {
  EditorRun run;
  ScheduleEventEditorDialog* dialog = openEditor(run, categories(), QDate(2026, 3, 10), {9, 0});
  ASSERT_NE(dialog, nullptr);
  typeText(dialog->titleInput(), "   ");
  // Return in the title field submits like the button does. With blanks only, the submit is
  // refused: the dialog stays and the error appears.
  QTest::keyClick(dialog->titleInput(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->titleError()->isVisible());
  EXPECT_EQ(dialog->titleError()->text(), "请输入标题。");
  QTest::keyClick(dialog->titleInput(), Qt::Key_Space);
  EXPECT_TRUE(dialog->titleError()->isVisible()) << "blanks alone keep the error";
  typeText(dialog->titleInput(), "周会");
  EXPECT_FALSE(dialog->titleError()->isVisible());
  dialog->repeatList()->setCurrentIndex(1);
  // Setting the index from code does not emit activated, the signal a user's choice sends, so the
  // test emits it as well. Index 1 is 每天, giving "daily".
  Q_EMIT dialog->repeatList()->activated(1);
  QTest::keyClick(dialog->titleInput(), Qt::Key_Return);
  QTRY_TRUE(run.finished);
  ASSERT_TRUE(run.result.has_value());
  EXPECT_EQ(run.result->title, "周会");
  EXPECT_EQ(run.result->repeat, "daily");
}

TEST_F(ScheduleDialogsTest, CreateWritesTheEventAndReportsItsDayFirst) {
  // No time is passed, so the editor opens with the flow's own default of 09:00 to 10:00 on the
  // given day.
  std::shared_ptr<bool> finished = start(promptCreateScheduleEvent(context, controller, QDate(2026, 3, 20), onDateChosen));
  auto* dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "新建日程");
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-20 09:00");
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-20 10:00");
  typeText(dialog->titleInput(), "Standup");
  // Index 2 is 每周. Saving a weekly event must store the generated occurrences beside the master.
  dialog->repeatList()->setCurrentIndex(2);
  Q_EMIT dialog->repeatList()->activated(2);
  click(dialog, "创建");
  QTRY_TRUE(*finished);
  EXPECT_EQ(chosenDays, (std::vector<QDate>{QDate(2026, 3, 20)}));
  const ScheduleEvent* created = eventTitled(controller.state(), "Standup");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->repeat, ScheduleRepeat::weekly);
  const Json master = fileEventWithId(created->id);
  EXPECT_EQ(master["title"], "Standup");
  EXPECT_EQ(master["date"], "2026-03-20");
  EXPECT_EQ(master["time"], "09:00");
  EXPECT_EQ(master["endTime"], "10:00");
  EXPECT_EQ(master["repeat"], "weekly");
  EXPECT_EQ(master["type"], "待办");
  EXPECT_EQ(master["linkedTaskId"], "");
  EXPECT_FALSE(fileEventWithId(created->id + "-r1").is_null()) << "the series' occurrences are stored";

  // At a slot; a cancelled editor creates nothing and reports no day.
  const std::size_t before = controller.state().events->size();
  // Slots are given in minutes from midnight: 22 * 60 = 1320 opens as 22:00 and 23 * 60 = 1380 as
  // 23:00.
  finished = start(promptCreateScheduleEventAtSlot(context, controller, QDate(2026, 3, 21), 22 * 60, 23 * 60,
                                                   onDateChosen));
  dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-21 22:00");
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-21 23:00");
  QTest::keyClick(dialog, Qt::Key_Escape);
  QTRY_TRUE(*finished);
  // The count is compared with the one taken after the first creation, since that already includes
  // the stored occurrences.
  EXPECT_EQ(controller.state().events->size(), before);
  EXPECT_EQ(chosenDays.size(), 1u);

  // A slot up to midnight ends at 00:00 of the next day.
  finished = start(promptCreateScheduleEventAtSlot(context, controller, QDate(2026, 3, 21), 23 * 60, 24 * 60,
                                                   onDateChosen));
  dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  // 24 * 60 = 1440 minutes is a whole day, which becomes 00:00 on the 22nd, not on the 21st.
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-22 00:00");
  dialog->reject();
  QTRY_TRUE(*finished);
}

TEST_F(ScheduleDialogsTest, EditAsksTheScopeOnlyForSeriesAndOccurrences) {
  ScheduleEvent lunch = single("lunch", "2026-03-18", "12:00", "13:00");
  lunch.title = "午餐";
  lunch.reminderAt = "2026-03-18T11:45:00.000";
  lunch.done = true;
  std::vector<ScheduleEvent> events = dailySeries();
  events.push_back(lunch);
  setEvents(events);
  // Both are copies, since the flows below replace the event list while these values are still
  // needed.
  const ScheduleEvent master = *eventWithId(controller.state(), "daily");
  const ScheduleEvent occurrence = *eventWithId(controller.state(), "daily-r2");

  // One-off: saved with the scope all, no question; done and owner carried.
  std::shared_ptr<bool> finished =
      start(promptEditScheduleEvent(context, controller, lunch, kToday, onDateChosen));
  auto* dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "编辑日程");
  EXPECT_EQ(dialog->submitButton()->text(), "保存");
  EXPECT_EQ(dialog->titleInput()->text(), "午餐");
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-18 12:00");
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-18 13:00");
  EXPECT_EQ(dialog->reminderButton()->text(), "提醒：2026-03-18 11:45");
  dialog->titleInput()->setText("午餐会");
  click(dialog, "保存");
  QTRY_TRUE(*finished);
  // The flow has already ended here, so the scope dialog cannot still be on its way.
  EXPECT_EQ(visibleDialog("scheduleEditScopeDialog"), nullptr);
  EXPECT_EQ(fileEventWithId("lunch")["title"], "午餐会");
  EXPECT_EQ(fileEventWithId("lunch")["done"], true);
  EXPECT_EQ(fileEventWithId("lunch")["owner"], "我");
  EXPECT_EQ(fileEventWithId("lunch")["reminderAt"], "2026-03-18T11:45:00.000");

  // A series master: the scope is asked; dismissing it saves nothing.
  const auto eventsBefore = controller.state().events;
  finished = start(promptEditScheduleEvent(context, controller, master, kToday, onDateChosen));
  dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->titleInput()->setText("站会");
  click(dialog, "保存");
  QDialog* scope = waitForDialog("scheduleEditScopeDialog");
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->windowTitle(), "应用到重复日程");
  EXPECT_EQ(scope->findChild<QLabel*>("confirmationMessage")->text(), "请选择这次修改要影响的范围。");
  EXPECT_NE(buttonNamed(scope, "只修改这一次"), nullptr);
  EXPECT_NE(buttonNamed(scope, "修改这次及以后"), nullptr);
  QTest::keyClick(scope, Qt::Key_Escape);
  QTRY_TRUE(*finished);
  // Comparing the list as a whole, not one title, would also reveal a change to another event of
  // the series.
  EXPECT_EQ(controller.state().events, eventsBefore);
  // The single day comes from the lunch edit; a dismissed scope reports none.
  EXPECT_EQ(chosenDays.size(), 1u);

  // A generated occurrence, this one only: it becomes an exception, the master keeps its title.
  finished = start(promptEditScheduleEvent(context, controller, occurrence, kToday, onDateChosen));
  dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：" + occurrence.date + " 08:00");
  dialog->titleInput()->setText("改期晨会");
  click(dialog, "保存");
  scope = waitForDialog("scheduleEditScopeDialog");
  ASSERT_NE(scope, nullptr);
  click(scope, "只修改这一次");
  QTRY_TRUE(*finished);
  // The flow reports the occurrence's own day, not the day on which the series starts.
  EXPECT_EQ(chosenDays.back(), *scheduleDateFromString(occurrence.date));
  EXPECT_EQ(fileEventWithId("daily-r2")["title"], "改期晨会");
  EXPECT_EQ(fileEventWithId("daily-r2")["recurrenceException"], true);
  EXPECT_EQ(fileEventWithId("daily")["title"], "晨会");

  // The whole series through "修改全部".
  finished = start(promptEditScheduleEvent(context, controller, master, kToday, onDateChosen));
  dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->titleInput()->setText("站会");
  click(dialog, "保存");
  scope = waitForDialog("scheduleEditScopeDialog");
  ASSERT_NE(scope, nullptr);
  click(scope, "修改全部");
  QTRY_TRUE(*finished);
  EXPECT_EQ(fileEventWithId("daily")["title"], "站会");
}

TEST_F(ScheduleDialogsTest, AnUnreadableDateOpensOnTheFallbackDate) {
  ScheduleEvent odd = single("odd", "sometime", "", "", "待办");
  odd.endDate = "";
  setEvents({odd});
  // The fallback differs from the test clock's day, so the label proves that the argument is used
  // and not today's date. The end is also filled in as 09:00 instead of one hour after the start,
  // unlike in a new event.
  std::shared_ptr<bool> finished = start(promptEditScheduleEvent(context, controller, odd, QDate(2026, 5, 2), onDateChosen));
  auto* dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-05-02 09:00");
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-05-02 09:00") << "an empty end time opens as 09:00";
  dialog->reject();
  QTRY_TRUE(*finished);
}

TEST_F(ScheduleDialogsTest, DeleteConfirmsOneOffEventsAndAsksTheScopeOtherwise) {
  ScheduleEvent lunch = single("lunch", "2026-03-18", "12:00", "13:00");
  lunch.title = "午餐";
  std::vector<ScheduleEvent> events = dailySeries();
  events.push_back(lunch);
  setEvents(events);

  // One-off: "取消" keeps it, "删除" deletes it.
  std::shared_ptr<bool> finished = start(confirmDeleteScheduleEvent(context, controller, lunch));
  QDialog* confirm = waitForDialog("scheduleDeleteConfirmDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->windowTitle(), "删除日程");
  EXPECT_EQ(confirm->findChild<QLabel*>("confirmationMessage")->text(), "确认从本地日程中删除“午餐”吗？");
  click(confirm, "取消");
  QTRY_TRUE(*finished);
  EXPECT_NE(eventWithId(controller.state(), "lunch"), nullptr);
  // The same event value serves again, because cancelling left the stored one untouched.
  finished = start(confirmDeleteScheduleEvent(context, controller, lunch));
  confirm = waitForDialog("scheduleDeleteConfirmDialog");
  ASSERT_NE(confirm, nullptr);
  click(confirm, "删除");
  QTRY_TRUE(*finished);
  EXPECT_EQ(eventWithId(controller.state(), "lunch"), nullptr);
  // A one-off event leaves the file entirely, unlike a single occurrence, which stays there marked
  // as cancelled.
  EXPECT_TRUE(fileEventWithId("lunch").is_null());

  // An occurrence: no confirmation, the scope instead; dismissing deletes nothing.
  const ScheduleEvent occurrence = *eventWithId(controller.state(), "daily-r1");
  const auto before = controller.state().events;
  finished = start(confirmDeleteScheduleEvent(context, controller, occurrence));
  QDialog* scope = waitForDialog("scheduleDeleteScopeDialog");
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(visibleDialog("scheduleDeleteConfirmDialog"), nullptr);
  EXPECT_EQ(scope->windowTitle(), "删除重复日程");
  EXPECT_EQ(scope->findChild<QLabel*>("confirmationMessage")->text(), "请选择这次删除要影响的范围。");
  EXPECT_NE(buttonNamed(scope, "本次及以后"), nullptr);
  scope->reject();
  QTRY_TRUE(*finished);
  EXPECT_EQ(controller.state().events, before);
  finished = start(confirmDeleteScheduleEvent(context, controller, occurrence));
  scope = waitForDialog("scheduleDeleteScopeDialog");
  ASSERT_NE(scope, nullptr);
  click(scope, "仅本次");
  QTRY_TRUE(*finished);
  // The record is kept with a cancelled mark, and the next occurrence stays stored.
  EXPECT_EQ(fileEventWithId("daily-r1")["cancelled"], true);
  EXPECT_FALSE(fileEventWithId("daily-r2").is_null());

  // The master with "全部": the series goes.
  finished = start(confirmDeleteScheduleEvent(context, controller, *eventWithId(controller.state(), "daily")));
  scope = waitForDialog("scheduleDeleteScopeDialog");
  ASSERT_NE(scope, nullptr);
  click(scope, "全部");
  QTRY_TRUE(*finished);
  EXPECT_TRUE(fileEventWithId("daily").is_null());
  // Deleting the whole series must take its occurrences too, or they would remain without a
  // master.
  EXPECT_TRUE(fileEventWithId("daily-r2").is_null());
}

TEST_F(ScheduleDialogsTest, AFlowWhoseContextWentAwayDoesNothingMore) {
  // Parented to the long-lived context, so it is still cleaned up if an assertion ends the test
  // before the delete.
  auto* transient = new QWidget(context);
  std::shared_ptr<bool> finished = start(promptCreateScheduleEvent(transient, controller, kToday, onDateChosen));
  auto* dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  typeText(dialog->titleInput(), "孤儿");
  // The context goes while the editor is open. The dialog is still clicked afterwards, so it must
  // not be owned by the deleted widget. The flow then has to notice the loss after the editor
  // returns, and neither create the event nor report a day.
  delete transient;
  click(dialog, "创建");
  QTRY_TRUE(*finished);
  EXPECT_EQ(eventTitled(controller.state(), "孤儿"), nullptr);
  EXPECT_TRUE(chosenDays.empty());
}

// The free slot is searched among the events the day view would show, so the search text, category
// and completed filters decide what blocks. Where no slot is found, 540 to 600, that is 09:00 to
// 10:00, is proposed.
TEST_F(ScheduleDialogsTest, QuickAddProposesTheFirstFreeSlotOfWhatTheDayShows) {
  const QDate day(2026, 3, 18);
  ScheduleEvent morning = single("morning", "2026-03-18", "08:00", "10:30", "重要");
  morning.title = "需求评审";
  ScheduleEvent allDay = single("allday", "2026-03-19", "", "", "重要");
  allDay.allDay = true;
  // Runs until 20:45 and leaves 15 minutes before 21:00. When shown, it yields the 09:00 to 10:00
  // fallback, so that remainder is not offered as a slot.
  ScheduleEvent finished = single("finished", "2026-03-20", "08:00", "20:45");
  finished.done = true;
  setEvents({morning, allDay, finished});
  struct Case {
    const char* name;
    QDate date;
    QString search;
    bool showCompleted;
    QString category;
    // Minutes from midnight: 480 is 08:00, 630 is 10:30 and 1260 is 21:00. The 08:00 to 10:30
    // event therefore moves the proposal from 480 to 630, while its end stays at 1260.
    int start, end;
  };
  const std::vector<Case> cases{
      {"a visible 08:00-10:30 event", day, "", true, "all", 630, 1260},
      {"an empty day", QDate(2026, 3, 17), "", true, "all", 480, 1260},
      {"an all-day event leaves no slot", QDate(2026, 3, 19), "", true, "all", 540, 600},
      {"hidden by the category filter", day, "", true, "待办", 480, 1260},
      {"hidden by the search text", day, "站会", true, "all", 480, 1260},
      {"a shown completed event blocks", QDate(2026, 3, 20), "", true, "all", 540, 600},
      {"a hidden completed one does not", QDate(2026, 3, 20), "", false, "all", 480, 1260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::tuple<QDate, int, int>> opened;
    quickAddScheduleEventForDate(controller.state(), c.date, c.search, c.showCompleted, c.category,
                                 [&](QDate d, int s, int e) { opened = std::make_tuple(d, s, e); });
    // Checked without waiting, because the callback is expected to run during the call itself.
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, std::make_tuple(c.date, c.start, c.end));
  }
}

TEST_F(ScheduleDialogsTest, SchedulingATaskCreatesALinkedEventOnItsDueDay) {
  const std::vector<TaskWorkspace> spaces = buildSampleWorkspaces();
  // A reference into spaces, which therefore has to stay alive for the whole test.
  const TaskWorkspace& space = spaces.front();
  TaskItem review;
  for (const TaskBoard& board : space.boards) {
    for (const TaskItem& task : board.tasks) {
      if (task.id == "task-review") review = task;
    }
  }
  // Makes sure the lookup found the sample task, as an unmatched id would leave review
  // default-constructed.
  ASSERT_EQ(review.title, "更新本周复盘笔记");
  QStringList messages;
  auto showMessage = [&messages](QString message) { messages.append(message); };

  // A board the space does not hold: the message and no editor.
  std::shared_ptr<bool> finished =
      start(promptScheduleTask(context, controller, showMessage, space, "board-gone", review, onDateChosen));
  // No wait is needed: the flow ends before it ever suspends, so the flag is set by the time start
  // returns.
  EXPECT_TRUE(*finished);
  EXPECT_EQ(messages, QStringList{"当前任务所属看板不存在。"});
  EXPECT_EQ(visibleDialog("scheduleEventEditorDialog"), nullptr);

  messages.clear();
  finished = start(promptScheduleTask(context, controller, showMessage, space, "board-personal", review, onDateChosen));
  auto* dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "排入日程");
  EXPECT_EQ(dialog->submitButton()->text(), "创建");
  EXPECT_EQ(dialog->titleInput()->text(), "更新本周复盘笔记");
  EXPECT_EQ(dialog->descriptionInput()->toPlainText(), "补充最近的需求分析和流程调整内容。");
  EXPECT_EQ(dialog->type(), "待办");
  // The day comes from the sample task's due date, with the default hour of 09:00 to 10:00.
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-21 09:00");
  EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-21 10:00");
  click(dialog, "创建");
  QTRY_TRUE(*finished);
  EXPECT_EQ(chosenDays, (std::vector<QDate>{QDate(2026, 3, 21)}));
  EXPECT_EQ(messages, QStringList{"已将“更新本周复盘笔记”排入日程。"});
  const ScheduleEvent* created = eventTitled(controller.state(), "更新本周复盘笔记");
  ASSERT_NE(created, nullptr);
  const Json stored = fileEventWithId(created->id);
  // The link back to the task is stored in the file, whereas an event created directly has an
  // empty one.
  EXPECT_EQ(stored["linkedTaskId"], "task-review");
  EXPECT_EQ(stored["owner"], "默认 / 每周复盘");
  EXPECT_EQ(stored["date"], "2026-03-21");
  EXPECT_EQ(stored["time"], "09:00");
  EXPECT_EQ(stored["type"], "待办");

  // Without a due date (or an unreadable one) the editor opens on today.
  TaskItem undated = review;
  undated.id = "task-undated";
  undated.title = "  整理书签  ";
  // Text that does not parse as a date counts the same as no due date.
  undated.due = "下周";
  messages.clear();
  finished = start(promptScheduleTask(context, controller, showMessage, space, "board-personal", undated, onDateChosen));
  dialog = waitForDialog<ScheduleEventEditorDialog>("scheduleEventEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-18 09:00");
  EXPECT_EQ(dialog->titleInput()->text(), "整理书签");
  click(dialog, "创建");
  QTRY_TRUE(*finished);
  // The message quotes the task's title as it stands, blanks included, while the editor and the
  // stored event have it trimmed.
  EXPECT_EQ(messages, QStringList{"已将“  整理书签  ”排入日程。"});
  const ScheduleEvent* second = eventTitled(controller.state(), "整理书签");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->linkedTaskId, "task-undated");
  // No fallback day is passed to this flow, so 2026-03-18 can only come from the clock fixed in
  // SetUp.
  EXPECT_EQ(second->date, "2026-03-18");
}

}  // namespace

// The text carries the enum's name as well as the value, so the edit scope all and the delete
// scope all stay distinguishable. Needs no fixture, since the conversion touches neither state nor
// files.
TEST(ScheduleScopeText, NamesTheTypeAndTheValue) {
  EXPECT_EQ(toString(ScheduleRecurringEditScope::thisOccurrence), "ScheduleRecurringEditScope.thisOccurrence");
  EXPECT_EQ(toString(ScheduleRecurringEditScope::thisAndFuture), "ScheduleRecurringEditScope.thisAndFuture");
  EXPECT_EQ(toString(ScheduleRecurringEditScope::all), "ScheduleRecurringEditScope.all");
  EXPECT_EQ(toString(ScheduleRecurringDeleteScope::thisOccurrence), "ScheduleRecurringDeleteScope.thisOccurrence");
  EXPECT_EQ(toString(ScheduleRecurringDeleteScope::all), "ScheduleRecurringDeleteScope.all");
}
