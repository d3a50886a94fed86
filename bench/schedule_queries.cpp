#include <QHash>
#include <benchmark/benchmark.h>

#include "data_root_generator.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"

// The 42 day queries of a month view over 2,000 events (a third of them in series) and 5,000
// board tasks with due dates, beside one pass that buckets the same events by date (the
// floor). The forms "after events changed" hand in a new events list every time, so the first
// query builds the index again.
namespace {

struct MonthData {
  SharedList<ScheduleEvent> events = makeSharedList(bench_detail::events(DataRootSize{}.events));
  // The same events as another list object: "changed" by identity.
  SharedList<ScheduleEvent> changed = makeSharedList(*events);
  SharedList<TaskWorkspace> workspaces = makeSharedList(bench_detail::workspaces(DataRootSize{}));
  std::vector<QDate> days = scheduleCalendarDays(QDate(2025, 3, 1));
  ScheduleEventFilter filter{.showCompleted = false, .includeTaskDueItems = true};
};

const MonthData& data() {
  static const MonthData month;
  return month;
}

void BM_ScheduleMonth_Floor_BucketByDate(benchmark::State& state) {
  const MonthData& month = data();
  for (auto _ : state) {
    QHash<QString, std::vector<const ScheduleEvent*>> buckets;
    for (const ScheduleEvent& event : *month.events) buckets[event.date].push_back(&event);
    benchmark::DoNotOptimize(buckets.size());
  }
}

size_t queryMonth(const MonthData& month, const SharedList<ScheduleEvent>& events) {
  size_t shown = 0;
  for (const QDate& day : month.days) {
    shown += scheduleEventsForDate(events, month.workspaces, day, month.filter).size();
  }
  return shown;
}

void BM_ScheduleMonth_DayQueries(benchmark::State& state) {
  const MonthData& month = data();
  for (auto _ : state) benchmark::DoNotOptimize(queryMonth(month, month.events));
}

// The one query that meets a new events list and builds the index again.
void BM_ScheduleMonth_FirstQueryAfterEventsChanged(benchmark::State& state) {
  const MonthData& month = data();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    benchmark::DoNotOptimize(
        scheduleEventsForDate(flip ? month.changed : month.events, month.workspaces, month.days[20], month.filter));
  }
}

void BM_ScheduleMonth_DayQueriesAfterEventsChanged(benchmark::State& state) {
  const MonthData& month = data();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    benchmark::DoNotOptimize(queryMonth(month, flip ? month.changed : month.events));
  }
}

}  // namespace

BENCHMARK(BM_ScheduleMonth_Floor_BucketByDate)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScheduleMonth_DayQueries)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScheduleMonth_FirstQueryAfterEventsChanged)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScheduleMonth_DayQueriesAfterEventsChanged)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
