/*
 * Builds the schedule page and keeps it in step with two sources: the workspace state and the
 * shared ScheduleUiState. Toolbar controls only write to ScheduleUiState; its changed signal then
 * leads to render, which sets the labels and switches and syncs the visible calendar. Workspace
 * changes reach the same render through sync. Each render also queues the visible range for
 * filling in recurring events, which runs later from the event loop because it changes the very
 * state being drawn.
 */
#include "features/schedule/presentation/schedule_page.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/damaged_file_notice.h"
#include "app/shell/kit_chip.h"
#include "app/shell/page_buttons.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "features/schedule/presentation/schedule_calendar_grids.h"
#include "features/schedule/presentation/schedule_day_view.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_dates.h"

namespace {

// Constructing this object is what registers the route; nothing else here uses its name.
const ShellRouteRegistration scheduleRoute(WorkspaceRoute::schedule,
                                           {[](ShellServices& services) -> ShellPage* {
                                              return new SchedulePage(services);
                                            },
                                            {}});

// The order matters twice: it is the order of the switches on screen, and a switch's index is
// turned back into a mode through this array. The member arrays are indexed by the enum value
// instead, which must therefore stay within 0 to 3.
constexpr std::array<ScheduleViewMode, 4> kModes = {ScheduleViewMode::year, ScheduleViewMode::month,
                                                    ScheduleViewMode::week, ScheduleViewMode::day};

QString switchLabel(ScheduleViewMode mode) {
  switch (mode) {
    case ScheduleViewMode::year:
      return QStringLiteral("年");
    case ScheduleViewMode::month:
      return QStringLiteral("月");
    case ScheduleViewMode::week:
      return QStringLiteral("周");
    // Day leaves the switch and shares the final return, so every value yields a label.
    case ScheduleViewMode::day:
      break;
  }
  return QStringLiteral("日");
}

// The calendar of each view mode.
ScheduleCalendarView* makeCalendarView(ScheduleViewMode mode, ScheduleViewHost& host, WorkspaceController& controller,
                                       QWidget* parent) {
  // Month and week share one grid class and differ only in the cell kind. Day uses the return
  // after the switch, so the result is never null.
  switch (mode) {
    case ScheduleViewMode::year:
      return new ScheduleYearView(host, controller, parent);
    case ScheduleViewMode::month:
      return new ScheduleDayGridView(ScheduleDayCellKind::month, host, controller, parent);
    case ScheduleViewMode::week:
      return new ScheduleDayGridView(ScheduleDayCellKind::week, host, controller, parent);
    case ScheduleViewMode::day:
      break;
  }
  return new ScheduleDayView(host, parent);
}

}  // namespace

SchedulePage::SchedulePage(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), ui_(ScheduleUiState::of(services)) {
  setObjectName(QStringLiteral("schedulePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("scheduleCard"));
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);
  // Both builders append to the column through the card's layout, so the layout must exist by now,
  // and the order of the calls is the order on screen: notice, toolbar, calendar.
  buildDamageNotice(card);
  buildToolbar(card);

  stack_ = new QStackedWidget(card);
  stack_->setObjectName(QStringLiteral("scheduleCalendar"));
  // All four calendars are created up front, but render syncs only the current one.
  for (ScheduleViewMode mode : kModes) {
    ScheduleCalendarView* view = makeCalendarView(mode, *this, services_.controller(), stack_);
    views_[static_cast<size_t>(mode)] = view;
    stack_->addWidget(view);
  }
  column->addWidget(stack_, 1);

  // Changes from other routes wait until the route is shown again, which syncs.
  connect(&ui_, &ScheduleUiState::changed, this, [this] {
    if (isVisible()) {
      render();
    }
  });
}

void SchedulePage::buildDamageNotice(QWidget* card) {
  WorkspaceController& controller = services_.controller();
  // Usually empty, in which case no notice is built and damageNotice_ stays null.
  const std::vector<WorkspaceLoadNotice> notices = controller.takeLoadNotices(QStringLiteral("schedule"));
  if (notices.empty()) {
    return;
  }
  const QString root = controller.state().storage.path;
  const bool held = ModuleFileGuard::isHeld(ScheduleModuleStorage::eventsFile(root)) ||
                    ModuleFileGuard::isHeld(ScheduleModuleStorage::categoriesFile(root));
  const bool copied = std::any_of(notices.begin(), notices.end(),
                                  [](const WorkspaceLoadNotice& notice) { return !notice.keptAsidePath.isEmpty(); });
  auto* notice = new DamagedFileNotice(card);
  std::function<void()> startAnew;
  // Starting anew is offered only while a file is still held and at least one notice names a kept
  // copy; otherwise showLines receives an empty function.
  if (held && copied) {
    startAnew = [this] { ScheduleActions(services_.controller()).startFilesAnew(); };
  }
  notice->showLines(DamagedFileNotice::describe(QStringLiteral("日程"), notices), std::move(startAnew));
  // Deletion waits for the event loop because the callback comes from the notice itself. The
  // QPointer in damageNotice_ then clears on its own.
  notice->onClosed([notice] { notice->deleteLater(); });
  static_cast<QVBoxLayout*>(card->layout())->addWidget(notice);
  damageNoticeText_ = notice->text();
  damageNotice_ = notice;
}

void SchedulePage::buildToolbar(QWidget* card) {
  auto* toolbar = new QWidget();
  toolbar->setObjectName(QStringLiteral("scheduleToolbar"));
  auto* rows = new QVBoxLayout(toolbar);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);

  // First line: search and view switches, placed by arrangeBand for the width.
  band_ = new QWidget(toolbar);
  band_->setObjectName(QStringLiteral("scheduleToolbarBand"));
  // The filter calls arrangeBand, which uses both regions, so they must be created before the band
  // is first resized or shown.
  band_->installEventFilter(this);
  search_ = new QLineEdit();
  search_->setObjectName(QStringLiteral("scheduleSearchField"));
  search_->setPlaceholderText(QStringLiteral("搜索日程"));
  search_->setAccessibleName(QStringLiteral("搜索日程"));
  // Set before textChanged is connected, so restoring the shared query does not write it back.
  search_->setText(ui_.scheduleSearchQuery());
  search_->addAction(glyphIcon(QStringLiteral("search"), QColor::fromRgba(AppColors::restingIcon), 16),
                     QLineEdit::LeadingPosition);
  clearSearch_ = search_->addAction(glyphIcon(QStringLiteral("close"), QColor::fromRgba(AppColors::restingIcon), 16),
                                    QLineEdit::TrailingPosition);
  clearSearch_->setObjectName(QStringLiteral("scheduleClearSearch"));
  clearSearch_->setText(QStringLiteral("清除搜索"));
  clearSearch_->setToolTip(QStringLiteral("清除搜索"));
  clearSearch_->setVisible(!ui_.scheduleSearchQuery().isEmpty());
  connect(clearSearch_, &QAction::triggered, search_, &QLineEdit::clear);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Compares the trimmed text, so a space typed after a stored "abc" changes nothing and causes
    // no redraw.
    if (text.trimmed() != ui_.scheduleSearchQuery()) {
      ui_.setScheduleSearchQuery(text);
    }
  });
  // The band has no layout, so this region and the one for the switches get their geometry from
  // arrangeBand alone.
  searchRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("schedule-toolbar-search"), search_, band_);

  auto* switches = new QWidget();
  auto* switchRow = new QHBoxLayout(switches);
  switchRow->setContentsMargins(0, 0, 0, 0);
  switchRow->setSpacing(8);
  QList<QAbstractButton*> chips;
  for (ScheduleViewMode mode : kModes) {
    auto* chip = new QToolButton(switches);
    chip->setText(switchLabel(mode));
    chip->setAccessibleName(chip->text());
    chip->setCursor(Qt::PointingHandCursor);
    setStyleRole(chip, QStringLiteral("modeSwitch"));
    switches_[static_cast<size_t>(mode)] = chip;
    switchRow->addWidget(chip);
    chips << chip;
  }
  // The index is the position in chips, which was filled in kModes order; the two must stay
  // parallel.
  makeKitChoice(chips, [this](int index) { ui_.setScheduleViewMode(kModes[size_t(index)]); });
  switchesRegion_ =
      new MacOSTitlebarExclusionRegion(QStringLiteral("schedule-toolbar-view-switches"), switches, band_);
  rows->addWidget(band_);

  // Second line: title and range on the left, navigation on the right.
  auto* second = new QHBoxLayout();
  second->setSpacing(12);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("日历"), toolbar);
  title->setObjectName(QStringLiteral("scheduleTitle"));
  setTextStyle(title, 18, QFont::Bold);
  titles->addWidget(title);
  rangeLabel_ = new QLabel(toolbar);
  rangeLabel_->setObjectName(QStringLiteral("scheduleRangeLabel"));
  setStyleRole(rangeLabel_, QStringLiteral("secondary"));
  titles->addWidget(rangeLabel_);
  // The stretch gives the titles all spare width and so keeps the navigation at the right edge.
  second->addLayout(titles, 1);

  auto* nav = new QWidget();
  auto* navRow = new QHBoxLayout(nav);
  navRow->setContentsMargins(0, 0, 0, 0);
  navRow->setSpacing(6);
  const auto iconButton = [nav](const QString& icon) {
    auto* button = new QToolButton(nav);
    button->setIcon(glyphIcon(icon, QColor::fromRgba(AppColors::toolbarInk), 22));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    setStyleRole(button, QStringLiteral("iconButton"));
    return button;
  };
  previous_ = iconButton(QStringLiteral("chevron_left"));
  previous_->setObjectName(QStringLiteral("schedulePrevious"));
  today_ = new QPushButton(QStringLiteral("今天"), nav);
  today_->setAccessibleName(today_->text());
  today_->setAutoDefault(false);
  today_->setCursor(Qt::PointingHandCursor);
  setPageButtonLook(today_, PageButtonLook::outlined, 5, 14);
  next_ = iconButton(QStringLiteral("chevron_right"));
  next_->setObjectName(QStringLiteral("scheduleNext"));
  navRow->addWidget(previous_);
  navRow->addWidget(today_);
  navRow->addWidget(next_);
  connect(previous_, &QToolButton::clicked, this, [this] {
    // The mode decides how far one step goes. Nothing is redrawn here; that follows from the
    // changed signal.
    ui_.setScheduleSelectedDate(shiftScheduleSelectedDate(ui_.scheduleViewMode(), ui_.scheduleSelectedDate(), -1));
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    ui_.setScheduleSelectedDate(shiftScheduleSelectedDate(ui_.scheduleViewMode(), ui_.scheduleSelectedDate(), 1));
  });
  connect(today_, &QPushButton::clicked, this, [this] { ui_.setScheduleSelectedDate(scheduleToday()); });
  second->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("schedule-toolbar-nav"), nav), 0,
                    Qt::AlignVCenter);
  rows->addLayout(second);

  static_cast<QVBoxLayout*>(card->layout())
      ->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("schedule-toolbar-region"), toolbar));
}

ScheduleDayView* SchedulePage::dayView() const {
  // The cast holds because makeCalendarView creates a ScheduleDayView for this mode. It needs the
  // full class, which the header only declares.
  return static_cast<ScheduleDayView*>(views_[static_cast<size_t>(ScheduleViewMode::day)]);
}

void SchedulePage::arrangeBand() {
  const int width = band_->width();
  const QSize search = searchRegion_->sizeHint();
  const QSize switches = switchesRegion_->sizeHint();
  // In one band the switches are centred on the full width and the search sits at the right edge.
  // With a width of 1200 and switches of 200 by 32, the switches go to x 500 and y 8, and the
  // search starts at 960.
  if (width >= singleBandMinWidth) {
    band_->setFixedHeight(singleBandHeight);
    switchesRegion_->setGeometry((width - switches.width()) / 2, (singleBandHeight - switches.height()) / 2,
                                 switches.width(), switches.height());
    searchRegion_->setGeometry(width - bandSearchWidth, (singleBandHeight - search.height()) / 2, bandSearchWidth,
                               search.height());
  } else {
    // Stacked, the search takes the full width with the switches 12 below it: heights of 36 and 32
    // give a band of 80 with the switches at y 48. Setting the height can cause another resize,
    // but the height depends on the width and size hints, not on the old height, so it settles.
    band_->setFixedHeight(search.height() + 12 + switches.height());
    searchRegion_->setGeometry(0, 0, width, search.height());
    switchesRegion_->setGeometry(0, search.height() + 12, switches.width(), switches.height());
  }
}

bool SchedulePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == band_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    arrangeBand();
  }
  // The event is passed on, not consumed, so the band still handles it itself.
  return ShellPage::eventFilter(watched, event);
}

// The argument is not needed: render reads the controller's state, so both triggers share one
// path.
void SchedulePage::sync(const WorkspaceState&) { render(); }

void SchedulePage::render() {
  const WorkspaceState& state = services_.controller().state();
  const ScheduleViewMode mode = ui_.scheduleViewMode();
  const QDate date = ui_.scheduleSelectedDate();
  // Only queues the range. Filling at this point could change the state that the rest of this
  // method reads through a reference.
  queueRecurringFill(scheduleVisibleRange(mode, date));

  for (ScheduleViewMode each : kModes) {
    // The switches follow the stored mode, so they are also right when it was changed elsewhere.
    switches_[static_cast<size_t>(each)]->setChecked(each == mode);
  }
  rangeLabel_->setText(scheduleActiveRangeLabel(mode, date));
  rangeLabel_->setAccessibleName(rangeLabel_->text());
  previous_->setToolTip(schedulePreviousTooltip(mode));
  previous_->setAccessibleName(previous_->toolTip());
  next_->setToolTip(scheduleNextTooltip(mode));
  next_->setAccessibleName(next_->toolTip());
  clearSearch_->setVisible(!ui_.scheduleSearchQuery().isEmpty());

  ScheduleViewInputs inputs;
  // Borrowed, not copied: the inputs point at the controller's state.
  inputs.state = &state;
  inputs.selectedDate = date;
  // Read afresh at each render, so a page left open past midnight moves on to the new day with the
  // next one.
  inputs.today = scheduleToday();
  inputs.filter.search = ui_.scheduleSearchQuery();
  inputs.filter.showCompleted = state.preferences.scheduleShowCompletedEvents;
  inputs.filter.categoryFilter = ui_.scheduleCategoryFilter();
  inputs.filter.includeTaskDueItems = state.preferences.scheduleShowTaskDueItems;
  ScheduleCalendarView* view = views_[static_cast<size_t>(mode)];
  // Hidden calendars may hold old data. Changing the mode renders again, which syncs the newly
  // shown one.
  stack_->setCurrentWidget(view);
  view->sync(inputs);
}

void SchedulePage::queueRecurringFill(const ScheduleVisibleRange& range) {
  // The fill replaces the state and notifies, which syncs again: never during a sync.
  if (std::find(pendingFills_.begin(), pendingFills_.end(), range) != pendingFills_.end()) {
    // The range is already waiting, so repeated renders of one range cost a single fill.
    return;
  }
  pendingFills_.push_back(range);
  // The first range starts the timer and later ones join it: renders of ranges A, A and B before
  // it fires leave A and B in the list and one timer.
  if (pendingFills_.size() > 1) {
    return;
  }
  // Passing this as the context drops the call if the page is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // The list is taken over before the loop because a fill can lead to a render that queues
    // again. Looping over the member would then run on a vector that is growing, and a new range
    // would find the list non-empty and start no timer.
    const std::vector<ScheduleVisibleRange> ranges = std::move(pendingFills_);
    // A moved-from vector has no guaranteed content, and the size test above relies on an empty
    // one.
    pendingFills_.clear();
    for (const ScheduleVisibleRange& each : ranges) {
      // A fill that adds nothing must not notify: each render queues a fill, so the two would
      // otherwise go on triggering each other.
      ScheduleActions(services_.controller()).ensureRecurringEventsForRange(each.first, each.last);
    }
  });
}

// Views call this through ScheduleViewHost; the redraw comes from the changed signal, as with the
// toolbar buttons.
void SchedulePage::selectScheduleDate(const QDate& date) { ui_.setScheduleSelectedDate(date); }
