#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/schedule/schedule_event.h"

class QWidget;
class ShellServices;

// The details of one event in a small dialog, with "打开任务" when it has a linked task. A
// task-due entry shows no dialog: its task opens at once.
QCoro::Task<void> showScheduleEventDetailPopover(QWidget* context, QPointer<ShellServices> services,
                                                 ScheduleEvent event);
// One labelled row of the popover: a small bold grey label above its value.
QWidget* buildScheduleDetailRow(const QString& label, const QString& value, QWidget* parent);

// Shows the board task of a task-due entry; an id that does not split into its three ids
// does nothing.
void openTaskFromScheduleEvent(ShellServices& services, const ScheduleEvent& event);
// Shows the first task whose id is the event's trimmed linkedTaskId, or toasts
// "关联任务不存在。"; answers whether a task was shown.
bool openLinkedTaskForScheduleEvent(ShellServices& services, const ScheduleEvent& event);
