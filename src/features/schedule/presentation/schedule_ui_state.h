#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include "features/schedule/domain/schedule_view_rules.h"

class ShellServices;

// The schedule route's view state of one shell: view mode, selected date, category filter and
// search text. "排入日程", the quick-create sheet and the reminder opener set the date from
// other routes, before the page may exist, so it lives with the shell's services and not with
// the page. Nothing of it is saved: every start shows the month of the current date.
class ScheduleUiState : public QObject {
  Q_OBJECT
 public:
  // The state of that shell, created on first use.
  static ScheduleUiState& of(ShellServices& services);

  ScheduleViewMode scheduleViewMode() const { return viewMode_; }
  const QDate& scheduleSelectedDate() const { return selectedDate_; }
  // "all" or a category name.
  const QString& scheduleCategoryFilter() const { return categoryFilter_; }
  // Trimmed.
  const QString& scheduleSearchQuery() const { return searchQuery_; }

  void setScheduleViewMode(ScheduleViewMode mode);
  void setScheduleSelectedDate(const QDate& date);
  void setScheduleCategoryFilter(const QString& filter);
  // Stores the text without blanks around it.
  void setScheduleSearchQuery(const QString& text);

 Q_SIGNALS:
  void changed();

 private:
  explicit ScheduleUiState(ShellServices& services);

  ScheduleViewMode viewMode_ = ScheduleViewMode::month;
  QDate selectedDate_;
  QString categoryFilter_ = QStringLiteral("all");
  QString searchQuery_;
};
