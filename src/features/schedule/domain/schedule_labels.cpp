/*
 * Maps minutes of the day to pixels and back, builds the day grids, and words dates, times,
 * repeats and event types for display. Positions, event heights and slot picking share one usable
 * height and one span, so a change to either moves them together. Date labels are built on one
 * another, from year to month to day to week range. Nothing here holds mutable state.
 */
#include "features/schedule/domain/schedule_labels.h"

#include <algorithm>
#include <cmath>

#include "base/date_time.h"

namespace {

// 1380 - 360 = 1020 minutes, held as a double so that the divisions below keep their fractions.
constexpr double kTimelineSpan = kScheduleTimelineEnd - kScheduleTimelineStart;

// The drawable height; a timeline of 12 px or less still gets one pixel, so nothing divides
// by zero or a negative height.
double usableHeight(double height) { return std::max(1.0, height - 12.0); }

QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar(u'0')); }

}  // namespace

// Times outside the timeline land on its nearest edge. At height 1032 the usable 1020 px give one
// pixel a minute, so 12:00 (720) sits at 360.
double scheduleTimelineTopForMinutes(int minutes, double height) {
  return (std::clamp(minutes, kScheduleTimelineStart, kScheduleTimelineEnd) - kScheduleTimelineStart) / kTimelineSpan *
         usableHeight(height);
}

// Two floors apply: a duration under 30 minutes, even a negative one, counts as 30, and the result
// is at least 30 px however small the timeline is.
double scheduleTimelineEventHeight(const ScheduleEvent& event, double height) {
  const int duration = std::max(scheduleEventEndMinutes(event) - scheduleEventStartMinutes(event), 30);
  return std::max(30.0, usableHeight(height) * duration / kTimelineSpan);
}

ScheduleMinuteInterval scheduleTimelineSlotForOffset(double offset, double height) {
  const double usable = usableHeight(height);
  // std::clamp would pass NaN through, and converting that to int is undefined, so a non-finite
  // offset becomes the top.
  const double clamped = std::isfinite(offset) ? std::clamp(offset, 0.0, usable) : 0.0;
  const double minute = clamped / usable * kTimelineSpan + kScheduleTimelineStart;
  const int start =
      std::clamp(static_cast<int>(std::round(minute / 15.0)) * 15, kScheduleTimelineStart, kScheduleTimelineEnd);
  const int end = std::min(start + 60, kScheduleTimelineEnd);
  // At height 1032, offset 100 is minute 460, which rounds to 465 and gives 07:45 to 08:45. Near
  // the end the slot shrinks: 22:30 still keeps 30 minutes, but 22:45 would leave 15 and so
  // becomes 22:00 to 23:00.
  if (end - start < 30) {
    return {kScheduleTimelineEnd - 60, kScheduleTimelineEnd};
  }
  return {start, end};
}

int currentTimeMinutes() {
  const QTime now = scheduleWallClock(scheduleNow()).time();
  return now.hour() * 60 + now.minute();
}

std::vector<QDate> scheduleWeekDays(const QDate& date) {
  // dayOfWeek is 1 for Monday and 7 for Sunday, so the shift runs from 0 back to -6 days.
  const QDate monday = date.addDays(1 - date.dayOfWeek());
  std::vector<QDate> days;
  for (int i = 0; i < 7; ++i) days.push_back(monday.addDays(i));
  return days;
}

std::vector<QDate> scheduleCalendarDays(const QDate& date) {
  const QDate first(date.year(), date.month(), 1);
  const QDate monday = first.addDays(1 - first.dayOfWeek());
  std::vector<QDate> days;
  // Six full weeks fit every month: at most 6 leading days plus 31 make 37.
  for (int i = 0; i < 42; ++i) days.push_back(monday.addDays(i));
  return days;
}

QString formatScheduleDate(const QDate& date) { return formatTaskDate(date); }

QString scheduleWeekdayLabel(const QDate& date) {
  static const char16_t* const kNames[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
  // An invalid date has weekday 0, which would index before the array; it gets an empty label
  // instead.
  const int weekday = date.dayOfWeek();
  return weekday >= 1 && weekday <= 7 ? QString::fromUtf16(kNames[weekday - 1]) : QString();
}

QString selectedScheduleDateLabel(const QDate& date) {
  return scheduleWeekdayLabel(date) + QStringLiteral("  ") + formatScheduleDate(date);
}

QString scheduleDayViewLabel(const QDate& date) {
  return scheduleMonthViewLabel(date) + QStringLiteral(" / ") + detail::twoDigits(date.day());
}

QString scheduleMonthViewLabel(const QDate& date) {
  return scheduleYearViewLabel(date) + QStringLiteral(" / ") + detail::twoDigits(date.month());
}

QString scheduleYearViewLabel(const QDate& date) { return QString::number(date.year()); }

QString scheduleWeekRangeLabel(const std::vector<QDate>& dates) {
  if (dates.empty()) {
    return QString();
  }
  const QDate& first = dates.front();
  const QDate& last = dates.back();
  if (first.year() == last.year() && first.month() == last.month()) {
    return scheduleDayViewLabel(first) + u'-' + detail::twoDigits(last.day());
  }
  return scheduleDayViewLabel(first) + QStringLiteral(" - ") + scheduleDayViewLabel(last);
}

QString formatScheduleReminderDateTime(const QDateTime& instant) {
  const QDateTime local = scheduleWallClock(instant);
  return padded(local.date().year(), 4) + u'-' + detail::twoDigits(local.date().month()) + u'-' +
         detail::twoDigits(local.date().day()) + u' ' + detail::twoDigits(local.time().hour()) + u':' +
         detail::twoDigits(local.time().minute());
}

QString formatTimeOfDay24(const ScheduleTimeOfDay& time) {
  return detail::twoDigits(time.hour) + u':' + detail::twoDigits(time.minute);
}

ScheduleTimeOfDay scheduleTimeOfDayFromString(const QString& text) {
  // Splits minutes of the day: 570 becomes hour 9, minute 30.
  const int minutes = detail::scheduleMinutesFromTime(text);
  return {minutes / 60, minutes % 60};
}

QString scheduleEventTimeLabel(const ScheduleEvent& event) {
  if (event.allDay) {
    return QStringLiteral("全天");
  }
  const QString endTime = event.endTime.trimmed();
  const QString endText = event.endDate.trimmed().isEmpty() ? event.date : event.endDate;
  const std::optional<QDate> start = scheduleDateFromString(event.date);
  const std::optional<QDate> end = scheduleDateFromString(endText);
  // Only two readable, different dates give the long form with both dates. A blank end date stands
  // for the start date, and an unreadable one falls through to the single-day form below.
  if (start && end && *start != *end) {
    return event.date + u' ' + event.time + QStringLiteral(" - ") + event.endDate + u' ' +
           (endTime.isEmpty() ? event.time : endTime);
  }
  if (endTime.isEmpty() || endTime == event.time) {
    return event.time;
  }
  return event.time + QStringLiteral(" - ") + endTime;
}

QString scheduleRepeatLabel(const QString& repeat) {
  switch (normalizeScheduleEventRepeat(repeat)) {
    case ScheduleRepeat::daily:
      return QStringLiteral("每天");
    case ScheduleRepeat::weekly:
      return QStringLiteral("每周");
    case ScheduleRepeat::none:
      break;
  }
  return QString();
}

namespace {
struct TypeStyle {
  const char16_t* type;
  const char16_t* label;
  QRgb tone;
};

constexpr TypeStyle kTypeStyles[] = {
    {u"task_due", u"任务", 0x2F7E74}, {u"待办", u"待办", 0x2D68C4}, {u"重要", u"重要", 0xC48A2D},
    {u"紧急", u"紧急", 0xC63B3B},     {u"focus", u"专注", 0x1D7F88}, {u"sync", u"同步", 0xC48A2D},
    {u"personal", u"个人", 0xC16455}, {u"review", u"评审", 0x2D68C4},
};

// Matches the type exactly, without trimming. The pointer leads into the static table and stays
// valid; null means no entry.
const TypeStyle* typeStyle(const QString& type) {
  for (const TypeStyle& style : kTypeStyles) {
    if (type == QStringView(style.type)) return &style;
  }
  return nullptr;
}
}  // namespace

QString scheduleEventTypeLabel(const QString& type) {
  if (const TypeStyle* style = typeStyle(type)) {
    return QString::fromUtf16(style->label);
  }
  // An unlisted type is shown as its own text, so " focus " misses the table and reads "focus",
  // while a blank one gets the review label.
  const QString trimmed = type.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("评审") : trimmed;
}

QColor scheduleEventTone(const QString& type) {
  const TypeStyle* style = typeStyle(type);
  // The tones carry no alpha byte; QColor::fromRgb ignores alpha and yields an opaque colour.
  // Unlisted types take the same tone as review.
  return QColor::fromRgb(style ? style->tone : 0x2D68C4);
}
