#pragma once

#include <QDate>
#include <QMenu>
#include <QPointer>
#include <array>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "features/schedule/domain/schedule_view_rules.h"
#include "features/schedule/presentation/schedule_calendar_view.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ScheduleDayView;
class ScheduleUiState;
class ShellServices;

// The schedule route's page: a toolbar with search, the four view switches, the range label
// and previous / today / next, and below it the calendar of the current view. It keeps its
// state in the shell's ScheduleUiState and changes data only through the flows it starts.
class SchedulePage : public ShellPage, public ScheduleViewHost {
  Q_OBJECT
 public:
  // The toolbar puts search and switches in one band from this width on.
  static constexpr int singleBandMinWidth = 980;
  static constexpr int singleBandHeight = 48;
  static constexpr int bandSearchWidth = 240;

  explicit SchedulePage(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  QLineEdit* searchField() const { return search_; }
  QAction* clearSearchAction() const { return clearSearch_; }
  QToolButton* viewSwitch(ScheduleViewMode mode) const { return switches_[static_cast<size_t>(mode)]; }
  QWidget* searchRegion() const { return searchRegion_; }
  QWidget* switchesRegion() const { return switchesRegion_; }
  QWidget* toolbarBand() const { return band_; }
  QLabel* rangeLabel() const { return rangeLabel_; }
  QToolButton* previousButton() const { return previous_; }
  QPushButton* todayButton() const { return today_; }
  QToolButton* nextButton() const { return next_; }
  ScheduleCalendarView* calendarView(ScheduleViewMode mode) const { return views_[static_cast<size_t>(mode)]; }
  ScheduleDayView* dayView() const;
  // The menu opened last by a view, while it is shown.
  QMenu* openMenu() const { return menu_.data(); }

  // ScheduleViewHost
  void selectScheduleDate(const QDate& date) override;
  void showEventDetails(QWidget* context, const ScheduleEvent& event) override;
  void editEvent(QWidget* context, const ScheduleEvent& event) override;
  void createEventOn(QWidget* context, const QDate& date) override;
  void createEventAtSlot(QWidget* context, const QDate& date, const ScheduleMinuteInterval& slot) override;
  void quickAddEventOn(QWidget* context, const QDate& date) override;
  void showDayMenu(QWidget* context, const QDate& date, const QPoint& globalPosition) override;
  void showEventMenu(QWidget* context, const ScheduleEvent& event, const QPoint& globalPosition) override;

  // The day menu and the event menu of every view; both complete once the menu and its
  // action are done.
  QCoro::Task<void> showScheduleDayContextMenu(QPointer<QWidget> context, QDate date, QPoint globalPosition);
  QCoro::Task<void> showScheduleEventContextMenu(QPointer<QWidget> context, ScheduleEvent event,
                                                 QPoint globalPosition);

  // The note that a schedule file was damaged at the load, while it is shown.
  QWidget* damageNotice() const { return damageNotice_; }
  QLabel* damageNoticeText() const { return damageNoticeText_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tells, once per load, that a schedule file could not be used as it stood and where its
  // bytes were kept.
  void buildDamageNotice(QWidget* card);
  void buildToolbar(QWidget* card);
  void arrangeBand();
  void render();
  void queueRecurringFill(const ScheduleVisibleRange& range);
  // Opens the menu at the pointer and answers the index of the chosen item, or none.
  QCoro::Task<std::optional<int>> runMenu(QPointer<QWidget> context, QStringList items, QPoint globalPosition,
                                          QString objectName);

  ShellServices& services_;
  ScheduleUiState& ui_;
  QWidget* band_ = nullptr;
  QPointer<QWidget> damageNotice_;
  QLabel* damageNoticeText_ = nullptr;
  QWidget* searchRegion_ = nullptr;
  QWidget* switchesRegion_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* clearSearch_ = nullptr;
  std::array<QToolButton*, 4> switches_{};
  QLabel* rangeLabel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QPushButton* today_ = nullptr;
  QToolButton* next_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  std::array<ScheduleCalendarView*, 4> views_{};
  std::vector<ScheduleVisibleRange> pendingFills_;
  QPointer<QMenu> menu_;
};
