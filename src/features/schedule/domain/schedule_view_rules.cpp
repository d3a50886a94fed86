/*
 * Turns a view mode and a date into the date some steps away, the range shown and its labels, and
 * lays out a day's timed events side by side. Each switch leaves one mode to the return after it,
 * so a value outside the enum gets that mode's answer. For the timeline,
 * buildScheduleDayTimedLayouts assigns the columns and scheduleTimelineBlockRect turns one of its
 * records into pixels.
 */
#include "features/schedule/domain/schedule_view_rules.h"

#include <QHash>
#include <algorithm>

#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"

QString scheduleViewModeText(ScheduleViewMode mode) {
  switch (mode) {
    case ScheduleViewMode::year:
      return QStringLiteral("ScheduleViewMode.year");
    case ScheduleViewMode::month:
      return QStringLiteral("ScheduleViewMode.month");
    case ScheduleViewMode::week:
      return QStringLiteral("ScheduleViewMode.week");
    case ScheduleViewMode::day:
      break;
  }
  return QStringLiteral("ScheduleViewMode.day");
}

QDate scheduleSafeDate(int year, int month, int day) {
  // Months beyond one year on either side carry over as well; the views only ever step one.
  const int zeroBased = month - 1;
  // Division rounded down, as plain integer division rounds towards zero. Month 0 gives zeroBased
  // -1 and carry -1, so December of the year before; month 13 gives carry 1, so January of the
  // next.
  const int carry = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
  const int normalizedYear = year + carry;
  const int normalizedMonth = zeroBased - carry * 12 + 1;
  const QDate first(normalizedYear, normalizedMonth, 1);
  // The day is clamped only after the month is settled, since its length depends on the year: day
  // 31 in February becomes 28 or 29.
  return QDate(normalizedYear, normalizedMonth, std::clamp(day, 1, first.daysInMonth()));
}

QDate shiftScheduleSelectedDate(ScheduleViewMode mode, const QDate& date, int delta) {
  switch (mode) {
    case ScheduleViewMode::day:
      return date.addDays(delta);
    case ScheduleViewMode::week:
      return date.addDays(7 * delta);
    case ScheduleViewMode::month:
      // The clamped day is not remembered: 31 January steps to 28 February in a common year, and
      // from there to 28 March.
      return scheduleSafeDate(date.year(), date.month() + delta, date.day());
    case ScheduleViewMode::year:
      break;
  }
  return scheduleSafeDate(date.year() + delta, date.month(), date.day());
}

QString scheduleActiveRangeLabel(ScheduleViewMode mode, const QDate& date) {
  switch (mode) {
    case ScheduleViewMode::year:
      return scheduleYearViewLabel(date);
    case ScheduleViewMode::month:
      return scheduleMonthViewLabel(date);
    case ScheduleViewMode::week:
      return scheduleWeekRangeLabel(scheduleWeekDays(date));
    case ScheduleViewMode::day:
      break;
  }
  return scheduleDayViewLabel(date);
}

QString schedulePreviousTooltip(ScheduleViewMode mode) {
  switch (mode) {
    case ScheduleViewMode::year:
      return QStringLiteral("上一年");
    case ScheduleViewMode::month:
      return QStringLiteral("上一月");
    case ScheduleViewMode::week:
      return QStringLiteral("上一周");
    case ScheduleViewMode::day:
      break;
  }
  return QStringLiteral("上一日");
}

QString scheduleNextTooltip(ScheduleViewMode mode) {
  switch (mode) {
    case ScheduleViewMode::year:
      return QStringLiteral("下一年");
    case ScheduleViewMode::month:
      return QStringLiteral("下一月");
    case ScheduleViewMode::week:
      return QStringLiteral("下一周");
    case ScheduleViewMode::day:
      break;
  }
  return QStringLiteral("下一日");
}

ScheduleVisibleRange scheduleVisibleRange(ScheduleViewMode mode, const QDate& date) {
  switch (mode) {
    case ScheduleViewMode::day:
      return {date, date};
    case ScheduleViewMode::week: {
      const std::vector<QDate> days = scheduleWeekDays(date);
      return {days.front(), days.back()};
    }
    case ScheduleViewMode::month: {
      const std::vector<QDate> days = scheduleCalendarDays(date);
      return {days.front(), days.back()};
    }
    case ScheduleViewMode::year:
      break;
  }
  return {QDate(date.year(), 1, 1), QDate(date.year(), 12, 31)};
}

std::vector<int> scheduleTimelineMarks() {
  std::vector<int> marks;
  for (int minute = kScheduleTimelineStart; minute <= kScheduleTimelineEnd; minute += 30) {
    marks.push_back(minute);
  }
  return marks;
}

// Works in two passes: the first gives each event the lowest column free at its start, the second
// counts columns. Records come out by start, then end, then input order. With 09:00-11:00,
// 09:30-10:00 and 10:00-11:00 the columns are 0, 1 and 1, and each record has two columns in
// total.
std::vector<ScheduleDayTimedLayout> buildScheduleDayTimedLayouts(const std::vector<ScheduleEvent>& timed) {
  struct Span {
    int start;
    int end;
  };
  std::vector<Span> spans;
  spans.reserve(timed.size());
  for (const ScheduleEvent& event : timed) {
    spans.push_back({scheduleEventStartMinutes(event), scheduleEventEndMinutes(event)});
  }
  std::vector<size_t> order(timed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return spans[a].start != spans[b].start ? spans[a].start < spans[b].start : spans[a].end < spans[b].end;
  });

  // Columns are kept by id, as the views know events by id; two records of one id share one.
  QHash<QString, int> columnById;
  std::vector<size_t> active;
  for (size_t index : order) {
    // An event that ends exactly when this one starts frees its column, which matches the strict
    // overlap test in the second pass.
    std::erase_if(active, [&](size_t other) { return spans[other].end <= spans[index].start; });
    int column = 0;
    while (std::any_of(active.begin(), active.end(),
                       [&](size_t other) { return columnById[timed[other].id] == column; })) {
      ++column;
    }
    columnById[timed[index].id] = column;
    active.push_back(index);
  }

  std::vector<ScheduleDayTimedLayout> layouts;
  layouts.reserve(order.size());
  // Needs every column assigned first, because an event placed later can overlap this one and
  // stand further right.
  for (size_t index : order) {
    const int column = columnById[timed[index].id];
    int widest = column;
    for (size_t other = 0; other < timed.size(); ++other) {
      if (timed[other].id == timed[index].id) {
        continue;
      }
      if (spans[other].start < spans[index].end && spans[index].start < spans[other].end) {
        // The highest column among direct overlaps sets the count, not the number of overlaps, so
        // two short events that share a column add only one.
        widest = std::max(widest, columnById[timed[other].id]);
      }
    }
    layouts.push_back({column, timed[index], widest + 1});
  }
  return layouts;
}

QRectF scheduleTimelineBlockRect(const ScheduleDayTimedLayout& layout, double height, double width) {
  const int columns = std::max(1, layout.totalColumns);
  // Leaves 10 px at either side and 8 px between columns. At width 300 with two columns a block is
  // (300 - 20 - 8) / 2 = 136 wide, with left edges at 10 and 154, and the last block ends at 290.
  const double blockWidth = (width - 20 - (columns - 1) * 8.0) / columns;
  const double left = 10 + layout.column * (blockWidth + 8);
  const double top = scheduleTimelineTopForMinutes(scheduleEventStartMinutes(layout.event), height);
  return QRectF(left, top, blockWidth, scheduleTimelineEventHeight(layout.event, height));
}

QString compactDayTimelineTimeLabel(const ScheduleEvent& event, double availableWidth) {
  // Both limits belong to the shorter form: exactly 40 still gives the dots, and exactly 96 still
  // gives the start time alone.
  if (availableWidth <= 40) {
    return QStringLiteral("...");
  }
  if (availableWidth > 96) {
    return scheduleEventTimeLabel(event);
  }
  return event.allDay ? QStringLiteral("全天") : event.time;
}

ScheduleMenuAnchor scheduleMenuAnchor(const QPoint& pointer, const QSize& overlay) {
  // The inner max keeps the upper bound from falling below 0 for an empty overlay, as std::clamp
  // requires ordered bounds.
  const int x = std::clamp(pointer.x() + 8, 0, std::max(0, overlay.width() - 1));
  const int y = std::clamp(pointer.y() + 8, 0, std::max(0, overlay.height() - 1));
  // right is never less than left + 1. A pointer at (100, 50) in an 800 by 600 overlay gives left
  // 108, top 58, right 692 and bottom 542.
  return {x, y, std::max(overlay.width() - x, x + 1), overlay.height() - y};
}
