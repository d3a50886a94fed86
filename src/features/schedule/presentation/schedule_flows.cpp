/*
 * Runs the event dialogs as coroutines and turns their answers into one create, update or delete
 * through ScheduleActions. Creating, editing and scheduling a task share a path: fill
 * ScheduleEditorOptions, await the editor, convert its result with
 * scheduleEventDraftFromEditorResult, then act. Events, tasks and workspaces are taken by value,
 * so they live in the coroutine while a dialog is open; the controller is only referenced and must
 * outlive the wait. After each wait a QPointer is tested before anything else is touched.
 */
#include "features/schedule/presentation/schedule_flows.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "app/shell/choice_dialog.h"
#include "app/state/workspace_controller.h"
#include "features/schedule/domain/schedule_labels.h"
#include "model/boards/task_rules.h"
#include "model/schedule/schedule_dates.h"

namespace {

// Copies the categories out of the state, so an open dialog does not depend on a state that is
// replaced meanwhile.
QStringList categoryEntries(const WorkspaceController& controller) {
  const auto& entries = *controller.state().scheduleCategories;
  return QStringList(entries.begin(), entries.end());
}

// Seconds are dropped: 09:30:45 becomes 9 and 30.
ScheduleTimeOfDay timeOfDay(const QDateTime& value) { return {value.time().hour(), value.time().minute()}; }

// Both tests count: a generated occurrence belongs to a series even when its own repeat is none.
bool isOneOffEvent(const ScheduleEvent& event) { return !event.generated && event.repeat == ScheduleRepeat::none; }

}  // namespace

// Sets neither done, owner nor linkedTaskId; those keep the draft's defaults until a flow that
// knows them fills them in after this call.
ScheduleEventDraft scheduleEventDraftFromEditorResult(const ScheduleEditorResult& result) {
  ScheduleEventDraft draft;
  draft.title = result.title;
  draft.date = formatScheduleDate(result.start.date());
  draft.time = formatTimeOfDay24(timeOfDay(result.start));
  draft.endDate = formatScheduleDate(result.end.date());
  draft.endTime = formatTimeOfDay24(timeOfDay(result.end));
  draft.reminderAt = result.reminderAt ? formatScheduleWallClock(scheduleWallClock(*result.reminderAt)) : QString();
  draft.repeat = result.repeat;
  draft.type = result.type;
  draft.description = result.description;
  draft.allDay = result.allDay;
  draft.autoCompleteWhenPastEnd = result.autoCompleteWhenPastEnd;
  return draft;
}

QCoro::Task<void> promptCreateScheduleEvent(QWidget* context, WorkspaceController& controller, QDate date,
                                            ScheduleDateChosen onDateChosen) {
  // The slot is in minutes of the day: 9 * 60 is 540 and 10 * 60 is 600.
  auto prompting = promptCreateScheduleEventAtSlot(context, controller, date, 9 * 60, 10 * 60, std::move(onDateChosen));
  co_await std::move(prompting);
}

QCoro::Task<void> promptCreateScheduleEventAtSlot(QWidget* context, WorkspaceController& controller, QDate date,
                                                  int startMinutes, int endMinutes, ScheduleDateChosen onDateChosen) {
  QPointer<QWidget> mounted = context;
  // A slot that ends at midnight (1440) ends at 00:00 of the next day.
  startMinutes = std::clamp(startMinutes, 0, 1439);
  // The end has a lower bound only, because 1440 and above carries over into a later day, while
  // the start must stay within 0 to 1439.
  endMinutes = std::max(endMinutes, 0);
  ScheduleEditorOptions options;
  // The quotient counts whole days and the remainder gives the time. 1440 gives one day and 00:00;
  // 630 gives no extra day and 10:30; 1500 gives one day and 01:00.
  options.initialEndDate = date.addDays(endMinutes / 1440);
  options.initialEndTime = ScheduleTimeOfDay{endMinutes % 1440 / 60, endMinutes % 60};
  auto editing = showScheduleEventEditorDialog(context, categoryEntries(controller), date,
                                               ScheduleTimeOfDay{startMinutes / 60, startMinutes % 60},
                                               QStringLiteral("创建"), QStringLiteral("新建日程"), options);
  const std::optional<ScheduleEditorResult> result = co_await std::move(editing);
  // No result means the editor was cancelled. The widget is tested as well because it can be
  // destroyed while the dialog is open.
  if (!result || !mounted) {
    co_return;
  }
  if (onDateChosen) {
    onDateChosen(result->start.date());
  }
  ScheduleActions(controller).createEvent(scheduleEventDraftFromEditorResult(*result));
}

QCoro::Task<void> promptEditScheduleEvent(QWidget* context, WorkspaceController& controller, ScheduleEvent event,
                                          QDate fallbackDate, ScheduleDateChosen onDateChosen) {
  // Becomes null by itself when the widget is destroyed, which the raw context pointer cannot
  // show.
  QPointer<QWidget> mounted = context;
  const std::optional<QDate> eventDate = scheduleDateFromString(event.date);
  const QDate date = eventDate.value_or(fallbackDate);
  std::optional<QDate> endDate;
  if (!event.endDate.isEmpty()) {
    endDate = scheduleDateFromString(event.endDate);
  }
  ScheduleEditorOptions options;
  // An end date that is empty or does not parse falls back to the start day, so the editor opens
  // on a one-day event. With date 2024-05-03 and no endDate, both ends are 2024-05-03.
  options.initialEndDate = endDate ? *endDate : eventDate.value_or(fallbackDate);
  options.initialEndTime = scheduleTimeOfDayFromString(event.endTime);
  if (const QString reminder = event.reminderAt.trimmed(); !reminder.isEmpty()) {
    if (const std::optional<QDateTime> wallClock = scheduleWallClockFromString(reminder)) {
      // Takes the date and time as they are written and labels them local, without converting: a
      // stored 08:00 is shown as 08:00.
      options.initialReminderAt = QDateTime(wallClock->date(), wallClock->time(), Qt::LocalTime);
    }
  }
  options.initialRepeat = toStorageName(event.repeat);
  options.initialType = event.type;
  options.initialTitle = event.title;
  options.initialDescription = event.description;
  options.initialAllDay = event.allDay;
  options.initialAutoCompleteWhenPastEnd = event.autoCompleteWhenPastEnd;
  auto editing =
      showScheduleEventEditorDialog(context, categoryEntries(controller), date, scheduleTimeOfDayFromString(event.time),
                                    QStringLiteral("保存"), QStringLiteral("编辑日程"), options);
  const std::optional<ScheduleEditorResult> result = co_await std::move(editing);
  if (!result || !mounted) {
    co_return;
  }
  // A one-off event keeps this value and is never asked for a scope.
  std::optional<ScheduleRecurringEditScope> scope = ScheduleRecurringEditScope::all;
  if (!isOneOffEvent(event)) {
    // The scope is asked after the editor has closed, so cancelling here also drops the edits just
    // made. The wait is a second one, hence the second test of mounted.
    auto asking = showScheduleRecurringEditScopeDialog(context);
    scope = co_await std::move(asking);
    if (!scope || !mounted) {
      co_return;
    }
  }
  if (onDateChosen) {
    onDateChosen(result->start.date());
  }
  ScheduleEventDraft draft = scheduleEventDraftFromEditorResult(*result);
  // The converted draft lacks these two, so they are carried over from the event; otherwise the
  // update would receive the defaults.
  draft.done = event.done;
  draft.owner = event.owner;
  ScheduleActions(controller).updateEvent(event.id, *scope, draft);
}

QCoro::Task<void> confirmDeleteScheduleEvent(QWidget* context, WorkspaceController& controller, ScheduleEvent event) {
  QPointer<QWidget> mounted = context;
  if (isOneOffEvent(event)) {
    auto asking = showChoiceDialog<bool>(
        context, QStringLiteral("scheduleDeleteConfirmDialog"), QStringLiteral("删除日程"),
        QStringLiteral("确认从本地日程中删除“") + event.title + QStringLiteral("”吗？"),
        {{QStringLiteral("取消"), false}, {QStringLiteral("删除"), true, DialogChoiceLook::destructive}});
    const std::optional<bool> confirmed = co_await std::move(asking);
    // A dialog closed without a choice yields no value and counts as false, so only an explicit
    // delete goes through.
    if (confirmed.value_or(false) && mounted) {
      ScheduleActions(controller).deleteEvent(event.id);
    }
    co_return;
  }
  // For a series the scope dialog doubles as the confirmation: choosing a scope deletes at once,
  // and no choice leaves everything as it was.
  auto asking = showScheduleRecurringDeleteScopeDialog(context);
  const std::optional<ScheduleRecurringDeleteScope> scope = co_await std::move(asking);
  if (scope && mounted) {
    ScheduleActions(controller).deleteEvent(event.id, *scope);
  }
}

QCoro::Task<void> promptScheduleTask(QWidget* context, WorkspaceController& controller,
                                     std::function<void(QString)> showMessage, TaskWorkspace space, QString boardId,
                                     TaskItem task, ScheduleDateChosen onDateChosen) {
  QPointer<QWidget> mounted = context;
  // Two guards with different reach: the window decides whether the event is still created, the
  // context only whether a message is shown. The event is therefore still created if the widget
  // that started the flow goes away while its window remains. A null context leaves both null.
  QPointer<QWidget> shell = context ? context->window() : nullptr;
  const TaskBoard* board = nullptr;
  for (const TaskBoard& candidate : space.boards) {
    if (candidate.id == boardId) {
      // Points into space, which is the coroutine's own copy, so it stays valid for the whole
      // flow.
      board = &candidate;
      break;
    }
  }
  if (!board) {
    if (mounted && showMessage) {
      showMessage(QStringLiteral("当前任务所属看板不存在。"));
    }
    co_return;
  }
  const QString owner = space.name + QStringLiteral(" / ") + board->name;
  const std::optional<QDateTime> due = parseTaskDueDate(task.due.trimmed());
  // A missing or unreadable due date means today; only the day of the due date is used, and the
  // start is 09:00 in either case.
  const QDate day = due ? due->date() : scheduleToday();
  ScheduleEditorOptions options;
  options.initialTitle = task.title.trimmed();
  options.initialType = QStringLiteral("待办");
  options.initialDescription = task.description.trimmed();
  auto editing = showScheduleEventEditorDialog(context, categoryEntries(controller), day, ScheduleTimeOfDay{9, 0},
                                               QStringLiteral("创建"), QStringLiteral("排入日程"), options);
  const std::optional<ScheduleEditorResult> result = co_await std::move(editing);
  if (!result || !shell) {
    co_return;
  }
  if (onDateChosen) {
    onDateChosen(result->start.date());
  }
  ScheduleEventDraft draft = scheduleEventDraftFromEditorResult(*result);
  // The link and the owner are added after the conversion, which knows nothing of the task.
  draft.linkedTaskId = task.id;
  draft.owner = owner;
  ScheduleActions(controller).createEvent(draft);
  if (mounted && showMessage) {
    showMessage(QStringLiteral("已将“") + task.title + QStringLiteral("”排入日程。"));
  }
}
