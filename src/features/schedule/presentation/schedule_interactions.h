#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "app/state/workspace_state.h"
#include "features/schedule/domain/schedule_queries.h"

// Opens the create-at-slot flow: the day and the slot in minutes of the day.
using ScheduleOpenSlot = std::function<void(QDate date, int startMinutes, int endMinutes)>;

// The slot a quick add proposes for a day: the first free slot among the events the page
// shows that day (task-due entries aside), whole; 09:00 to 10:00 when none is free.
ScheduleMinuteInterval scheduleQuickAddSlot(const WorkspaceState& state, const QDate& date, const QString& searchText,
                                            bool showCompleted, const QString& categoryFilter);

// Proposes that slot to openSlot (normally the page's create-at-slot prompt).
void quickAddScheduleEventForDate(const WorkspaceState& state, QDate date, QString searchText, bool showCompleted,
                                  QString categoryFilter, const ScheduleOpenSlot& openSlot);
