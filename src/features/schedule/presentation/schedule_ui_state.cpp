/*
 * Holds the schedule view's settings in one QObject per shell and announces real changes through a
 * single signal. The constructor makes the services object its parent, so of() finds the same
 * instance again and Qt deletes it with the shell.
 */
#include "features/schedule/presentation/schedule_ui_state.h"

#include "app/shell/shell_services.h"
#include "model/schedule/schedule_dates.h"

ScheduleUiState::ScheduleUiState(ShellServices& services) : QObject(&services), selectedDate_(scheduleToday()) {
  setObjectName(QStringLiteral("scheduleUiState"));
}

ScheduleUiState& ScheduleUiState::of(ShellServices& services) {
  if (auto* state = services.findChild<ScheduleUiState*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *state;
  }
  return *new ScheduleUiState(services);
}

void ScheduleUiState::setScheduleViewMode(ScheduleViewMode mode) {
  if (viewMode_ != mode) {
    viewMode_ = mode;
    Q_EMIT changed();
  }
}

void ScheduleUiState::setScheduleSelectedDate(const QDate& date) {
  // An invalid date is dropped silently, so the selected date stays a real day.
  if (date.isValid() && selectedDate_ != date) {
    selectedDate_ = date;
    Q_EMIT changed();
  }
}

void ScheduleUiState::setScheduleCategoryFilter(const QString& filter) {
  if (categoryFilter_ != filter) {
    categoryFilter_ = filter;
    Q_EMIT changed();
  }
}

void ScheduleUiState::setScheduleSearchQuery(const QString& text) {
  // Trimming comes before the comparison: typing a trailing blank emits nothing.
  const QString trimmed = text.trimmed();
  if (searchQuery_ != trimmed) {
    searchQuery_ = trimmed;
    Q_EMIT changed();
  }
}
