/*
 * Overrides the schedule views' callbacks with empty bodies, so a click or menu request from a
 * view under test opens no dialog and changes no data; holding no state, one instance can be
 * reused between views.
 */
#pragma once

#include "features/schedule/presentation/schedule_calendar_view.h"

// A page that answers nothing: the schedule benchmarks time the views alone.
struct NoScheduleHost : ScheduleViewHost {
  void selectScheduleDate(const QDate&) override {}
  void showEventDetails(QWidget*, const ScheduleEvent&) override {}
  void editEvent(QWidget*, const ScheduleEvent&) override {}
  void createEventOn(QWidget*, const QDate&) override {}
  void createEventAtSlot(QWidget*, const QDate&, const ScheduleMinuteInterval&) override {}
  void quickAddEventOn(QWidget*, const QDate&) override {}
  void showDayMenu(QWidget*, const QDate&, const QPoint&) override {}
  void showEventMenu(QWidget*, const ScheduleEvent&, const QPoint&) override {}
};
