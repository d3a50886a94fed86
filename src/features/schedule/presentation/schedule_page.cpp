#include "features/schedule/presentation/schedule_page.h"

#include <QAction>
#include <QButtonGroup>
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

#include "app/shell/app_theme.h"
#include "app/shell/page_buttons.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "features/schedule/presentation/schedule_calendar_grids.h"
#include "features/schedule/presentation/schedule_day_view.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_dates.h"

namespace {

const ShellRouteRegistration scheduleRoute(WorkspaceRoute::schedule,
                                           {[](ShellServices& services) -> ShellPage* {
                                              return new SchedulePage(services);
                                            },
                                            {}});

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
    case ScheduleViewMode::day:
      break;
  }
  return QStringLiteral("日");
}

// The calendar of each view mode.
ScheduleCalendarView* makeCalendarView(ScheduleViewMode mode, ScheduleViewHost& host, WorkspaceController& controller,
                                       QWidget* parent) {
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

const QString kChip =
    QStringLiteral(
        "QToolButton { background: white; color: #314152; border: 1px solid %1; border-radius: 8px;"
        " padding: 5px 14px; } QToolButton:hover { background: %2; }"
        " QToolButton:checked { background: %3; color: %4; border-color: #9DB8E3; font-weight: 600; }")
        .arg(cssColor(AppColors::inputBorder), cssColor(AppColors::outlineHover), cssColor(AppColors::accentContainer),
             cssColor(AppColors::onAccentContainer));
const QString kOutlined = pageButtonStyle(PageButtonLook::outlined, 5, 14);
const QString kIconButton =
    QStringLiteral(
        "QToolButton { background: transparent; border: none; border-radius: 8px; padding: 4px; }"
        " QToolButton:hover { background: %1; }")
        .arg(cssColor(AppColors::hoverFill));

}  // namespace

SchedulePage::SchedulePage(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), ui_(ScheduleUiState::of(services)) {
  setObjectName(QStringLiteral("schedulePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("scheduleCard"));
  card->setStyleSheet(
      QStringLiteral("#scheduleCard { background: %1; border: none; }").arg(cssColor(AppColors::paleBackground)));
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);
  buildDamageNotice(card);
  buildToolbar(card);

  stack_ = new QStackedWidget(card);
  stack_->setObjectName(QStringLiteral("scheduleCalendar"));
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
  QStringList lines;
  for (const WorkspaceLoadNotice& notice : services_.controller().takeLoadNotices(QStringLiteral("schedule"))) {
    const QString name = QFileInfo(notice.file).fileName();
    if (notice.keptAsidePath.isEmpty()) {
      lines.append(QStringLiteral("日程文件无法读取，已改用默认内容，程序不会覆盖它：") + notice.problem);
    } else if (notice.keptAsidePath.contains(QStringLiteral(".too-large-"))) {
      lines.append(QStringLiteral("日程文件 %1 过大，未载入。原文件已移到：%2").arg(name, notice.keptAsidePath));
    } else {
      lines.append(
          QStringLiteral("日程文件 %1 已损坏，未能完整读取。原文件的副本保存在：%2").arg(name, notice.keptAsidePath));
    }
  }
  if (lines.isEmpty()) {
    return;
  }
  auto* box = new QFrame(card);
  box->setObjectName(QStringLiteral("scheduleDamageNotice"));
  box->setStyleSheet(
      QStringLiteral("QFrame#scheduleDamageNotice { background: %1; border: 1px solid %2;"
                     " border-radius: 8px; }")
          .arg(QColor::fromRgba(AppColors::warningFill).name(), QColor::fromRgba(AppColors::warningBorder).name()));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 8, 8, 8);
  damageNoticeText_ = new QLabel(lines.join(u'\n'), box);
  damageNoticeText_->setTextFormat(Qt::PlainText);
  damageNoticeText_->setObjectName(QStringLiteral("scheduleDamageNoticeText"));
  damageNoticeText_->setWordWrap(true);
  damageNoticeText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  damageNoticeText_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                       .arg(QColor::fromRgba(AppColors::warningText).name()));
  damageNoticeText_->setAccessibleName(damageNoticeText_->text());
  row->addWidget(damageNoticeText_, 1);
  auto* dismiss = new QPushButton(QStringLiteral("知道了"), box);
  dismiss->setObjectName(QStringLiteral("scheduleDamageNoticeDismiss"));
  dismiss->setAccessibleName(dismiss->text());
  row->addWidget(dismiss, 0, Qt::AlignTop);
  connect(dismiss, &QPushButton::clicked, box, [box] { box->deleteLater(); });
  static_cast<QVBoxLayout*>(card->layout())->addWidget(box);
  damageNotice_ = box;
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
  band_->installEventFilter(this);
  search_ = new QLineEdit();
  search_->setObjectName(QStringLiteral("scheduleSearchField"));
  search_->setPlaceholderText(QStringLiteral("搜索日程"));
  search_->setAccessibleName(QStringLiteral("搜索日程"));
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
    if (text.trimmed() != ui_.scheduleSearchQuery()) {
      ui_.setScheduleSearchQuery(text);
    }
  });
  searchRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("schedule-toolbar-search"), search_, band_);

  auto* switches = new QWidget();
  auto* switchRow = new QHBoxLayout(switches);
  switchRow->setContentsMargins(0, 0, 0, 0);
  switchRow->setSpacing(8);
  auto* group = new QButtonGroup(switches);
  group->setExclusive(true);
  for (ScheduleViewMode mode : kModes) {
    auto* chip = new QToolButton(switches);
    chip->setText(switchLabel(mode));
    chip->setAccessibleName(chip->text());
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(kChip);
    group->addButton(chip);
    // Ticked, not clicked: screen readers tick a checkable button without clicking it.
    connect(chip, &QToolButton::toggled, this, [this, mode](bool checked) {
      if (checked) ui_.setScheduleViewMode(mode);
    });
    switches_[static_cast<size_t>(mode)] = chip;
    switchRow->addWidget(chip);
  }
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
  rangeLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppColors::mutedText)));
  titles->addWidget(rangeLabel_);
  second->addLayout(titles, 1);

  auto* nav = new QWidget();
  auto* navRow = new QHBoxLayout(nav);
  navRow->setContentsMargins(0, 0, 0, 0);
  navRow->setSpacing(6);
  const auto iconButton = [nav](const QString& icon) {
    auto* button = new QToolButton(nav);
    button->setIcon(glyphIcon(icon, QColor(0x314152), 22));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(kIconButton);
    return button;
  };
  previous_ = iconButton(QStringLiteral("chevron_left"));
  previous_->setObjectName(QStringLiteral("schedulePrevious"));
  today_ = new QPushButton(QStringLiteral("今天"), nav);
  today_->setAccessibleName(today_->text());
  today_->setAutoDefault(false);
  today_->setCursor(Qt::PointingHandCursor);
  today_->setStyleSheet(kOutlined);
  next_ = iconButton(QStringLiteral("chevron_right"));
  next_->setObjectName(QStringLiteral("scheduleNext"));
  navRow->addWidget(previous_);
  navRow->addWidget(today_);
  navRow->addWidget(next_);
  connect(previous_, &QToolButton::clicked, this, [this] {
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
  return static_cast<ScheduleDayView*>(views_[static_cast<size_t>(ScheduleViewMode::day)]);
}

void SchedulePage::arrangeBand() {
  const int width = band_->width();
  const QSize search = searchRegion_->sizeHint();
  const QSize switches = switchesRegion_->sizeHint();
  if (width >= singleBandMinWidth) {
    band_->setFixedHeight(singleBandHeight);
    switchesRegion_->setGeometry((width - switches.width()) / 2, (singleBandHeight - switches.height()) / 2,
                                 switches.width(), switches.height());
    searchRegion_->setGeometry(width - bandSearchWidth, (singleBandHeight - search.height()) / 2, bandSearchWidth,
                               search.height());
  } else {
    band_->setFixedHeight(search.height() + 12 + switches.height());
    searchRegion_->setGeometry(0, 0, width, search.height());
    switchesRegion_->setGeometry(0, search.height() + 12, switches.width(), switches.height());
  }
}

bool SchedulePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == band_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    arrangeBand();
  }
  return ShellPage::eventFilter(watched, event);
}

void SchedulePage::sync(const WorkspaceState&) { render(); }

void SchedulePage::render() {
  const WorkspaceState& state = services_.controller().state();
  const ScheduleViewMode mode = ui_.scheduleViewMode();
  const QDate date = ui_.scheduleSelectedDate();
  queueRecurringFill(scheduleVisibleRange(mode, date));

  for (ScheduleViewMode each : kModes) {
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
  inputs.state = &state;
  inputs.selectedDate = date;
  inputs.today = scheduleToday();
  inputs.filter.search = ui_.scheduleSearchQuery();
  inputs.filter.showCompleted = state.preferences.scheduleShowCompletedEvents;
  inputs.filter.categoryFilter = ui_.scheduleCategoryFilter();
  inputs.filter.includeTaskDueItems = state.preferences.scheduleShowTaskDueItems;
  ScheduleCalendarView* view = views_[static_cast<size_t>(mode)];
  stack_->setCurrentWidget(view);
  view->sync(inputs);
}

void SchedulePage::queueRecurringFill(const ScheduleVisibleRange& range) {
  // The fill replaces the state and notifies, which syncs again: never during a sync.
  if (std::find(pendingFills_.begin(), pendingFills_.end(), range) != pendingFills_.end()) {
    return;
  }
  pendingFills_.push_back(range);
  if (pendingFills_.size() > 1) {
    return;
  }
  QTimer::singleShot(0, this, [this] {
    const std::vector<ScheduleVisibleRange> ranges = std::move(pendingFills_);
    pendingFills_.clear();
    for (const ScheduleVisibleRange& each : ranges) {
      ScheduleActions(services_.controller()).ensureRecurringEventsForRange(each.first, each.last);
    }
  });
}

void SchedulePage::selectScheduleDate(const QDate& date) { ui_.setScheduleSelectedDate(date); }
