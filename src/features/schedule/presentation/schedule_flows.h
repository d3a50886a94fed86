#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "features/schedule/presentation/schedule_dialogs.h"
#include "features/schedule/schedule_actions.h"
#include "model/boards/task_workspace.h"
#include "model/schedule/schedule_edit.h"
#include "model/schedule/schedule_event.h"

class QWidget;
class WorkspaceController;

// The flows that open the event dialogs and end in one schedule operation. Each waits for its
// dialogs and does nothing further once the widget that opened it is gone; cancelling any
// dialog changes nothing. A flow that completes hands the chosen day to onDateChosen first and
// then runs its operation.

// Receives the day (date only) of the event a flow is about to create or save.
using ScheduleDateChosen = std::function<void(QDate)>;

// The operation's values for an editor result: dates as "yyyy-MM-dd", times as "HH:mm", the
// reminder as ISO local text (empty for none).
ScheduleEventDraft scheduleEventDraftFromEditorResult(const ScheduleEditorResult& result);

// "新建日程" / "创建" on the date, 09:00 to 10:00.
QCoro::Task<void> promptCreateScheduleEvent(QWidget* context, WorkspaceController& controller, QDate date,
                                            ScheduleDateChosen onDateChosen);
// The same from startMinutes to endMinutes (minutes of the day) of the date.
QCoro::Task<void> promptCreateScheduleEventAtSlot(QWidget* context, WorkspaceController& controller, QDate date,
                                                  int startMinutes, int endMinutes, ScheduleDateChosen onDateChosen);
// "编辑日程" / "保存"; a series or an occurrence asks the edit scope first. fallbackDate stands
// in for a date that does not parse.
QCoro::Task<void> promptEditScheduleEvent(QWidget* context, WorkspaceController& controller, ScheduleEvent event,
                                          QDate fallbackDate, ScheduleDateChosen onDateChosen);
// A one-off event asks "删除日程"; a series or an occurrence asks the delete scope instead.
QCoro::Task<void> confirmDeleteScheduleEvent(QWidget* context, WorkspaceController& controller, ScheduleEvent event);

// "排入日程": creates an event linked to the task, owned by "<space name> / <board name>", on
// the task's due day (today without one). showMessage receives "当前任务所属看板不存在。" or
// "已将“<title>”排入日程。"; onDateChosen runs while the context's window is still there.
QCoro::Task<void> promptScheduleTask(QWidget* context, WorkspaceController& controller,
                                     std::function<void(QString)> showMessage, TaskWorkspace space, QString boardId,
                                     TaskItem task, ScheduleDateChosen onDateChosen);
