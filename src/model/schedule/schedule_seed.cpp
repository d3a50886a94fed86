/*
 * Builds the starting content of a workspace: three categories and a list of events, most of them
 * placed around the given moment. Dates are worked out once from now and shared, so events on the
 * same day agree. The records are filled field by field without the normalising functions, so the
 * texts here must already be in stored form. Event types have to match the names in the default
 * categories.
 */
#include "model/schedule/schedule_seed.h"

#include "base/date_time.h"
#include "model/workspace/sample_owner.h"

namespace {
// Filled by position in the list below, so the order of these fields matters: all five are texts,
// and a swap would still compile.
struct EventTimes {
  QString date;
  QString time;
  QString endTime;
  QString createdAt;
  QString updatedAt;
};

ScheduleEvent sampleEvent(const char* id, const char* seriesId, const EventTimes& times, ScheduleRepeat repeat,
                          bool generated, const QString& title, const QString& type, bool done, bool allDay,
                          const QString& description) {
  // Fields not set here keep their defaults: there is no end date, reminder, linked task or repeat
  // limit, and the cancelled and exception flags are false.
  ScheduleEvent event;
  event.id = QString::fromUtf8(id);
  event.seriesId = QString::fromUtf8(seriesId);
  event.date = times.date;
  event.time = times.time;
  event.endTime = times.endTime;
  event.repeat = repeat;
  event.generated = generated;
  event.title = title;
  event.type = type;
  event.owner = sampleOwnerName();
  event.done = done;
  event.allDay = allDay;
  event.description = description;
  event.createdAt = times.createdAt;
  event.updatedAt = times.updatedAt;
  return event;
}

QString at(const QString& date, const char* time) { return date + u' ' + QString::fromLatin1(time); }
}  // namespace

QStringList buildDefaultScheduleCategories() {
  return {QStringLiteral("待办::#2D68C4"), QStringLiteral("重要::#C48A2D"), QStringLiteral("紧急::#C63B3B")};
}

std::vector<ScheduleEvent> buildSampleEvents(const QDateTime& now) {
  const QString today = formatTaskDate(now);
  const QString yesterday = formatTaskDate(now.addSecs(-86400));
  const QString tomorrow = formatTaskDate(now.addSecs(86400));
  // 604800 seconds are 7 days and 1209600 are 14, which fits the weekly repeat of the focus
  // series: from 6 May its occurrences fall on 13 and 20 May.
  const QString week = formatTaskDate(now.addSecs(604800));
  const QString fortnight = formatTaskDate(now.addSecs(1209600));
  const QString focusText = QStringLiteral("继续打磨日程管理流程，并优化当天视图体验。");
  const QString focusTitle = QStringLiteral("上午专注时段");
  const QString todo = QStringLiteral("待办");
  const QString important = QStringLiteral("重要");
  const QString urgent = QStringLiteral("紧急");
  const QString focusCreated = at(today, "09:00");
  // The list is not in schedule order, as the later occurrences of the series stand before other
  // events of today; sortScheduleEvents gives that order.
  return {
      sampleEvent("event-review", "", {yesterday, "16:00", "17:00", at(yesterday, "16:00"), at(yesterday, "17:10")},
                  ScheduleRepeat::none, false, QStringLiteral("原型评审"), important, true, false,
                  QStringLiteral("回顾上一轮桌面原型迭代结果。")),
      sampleEvent("event-focus", "event-focus", {today, "09:30", "11:00", focusCreated, focusCreated},
                  ScheduleRepeat::weekly, false, focusTitle, todo, false, false, focusText),
      sampleEvent("event-focus-r1", "event-focus", {week, "09:30", "11:00", focusCreated, focusCreated},
                  ScheduleRepeat::weekly, true, focusTitle, todo, false, false, focusText),
      sampleEvent("event-focus-r2", "event-focus", {fortnight, "09:30", "11:00", focusCreated, focusCreated},
                  ScheduleRepeat::weekly, true, focusTitle, todo, false, false, focusText),
      sampleEvent("event-sync", "", {today, "14:00", "15:00", at(today, "13:30"), at(today, "13:30")},
                  ScheduleRepeat::none, false, QStringLiteral("设计同步"), important, false, false,
                  QStringLiteral("快速对齐时间安排、标签文案和空状态表现。")),
      sampleEvent("event-check-in", "", {today, "14:30", "15:30", at(today, "14:00"), at(today, "14:00")},
                  ScheduleRepeat::none, false, QStringLiteral("干系人沟通"), urgent, false, false,
                  QStringLiteral("确认范围变化，并同步下一阶段交付节奏。")),
      sampleEvent("event-personal", "", {tomorrow, "", "", at(tomorrow, "00:00"), at(tomorrow, "00:00")},
                  ScheduleRepeat::none, false, QStringLiteral("个人规划"), todo, false, true,
                  QStringLiteral("预留时间做每周规划和后续复盘整理。")),
      sampleEvent("event-1", "", {QStringLiteral("2026-03-21"), QStringLiteral("09:30"), "", "", ""},
                  ScheduleRepeat::none, false, QStringLiteral("Workspace IA Review"), important, true, false, ""),
  };
}
