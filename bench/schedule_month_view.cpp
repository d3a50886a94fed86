#include <QApplication>
#include <benchmark/benchmark.h>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "data_root_generator.h"
#include "schedule_bench_host.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/presentation/schedule_calendar_grids.h"

// The month view over 2,000 events (a third of them in series) and 5,000 board tasks with due
// dates: building it, and building it again after one event changed (a new events list, so
// the day index is rebuilt too). Beside it the floor: the 42 day queries alone.
namespace {

struct MonthData {
  WorkspaceState state;
  QDate selected = QDate(2025, 3, 12);
  ScheduleEventFilter filter{.showCompleted = true, .includeTaskDueItems = true};
  MonthData() {
    state.events = makeSharedList(bench_detail::events(DataRootSize{}.events));
    state.workspaces = makeSharedList(bench_detail::workspaces(DataRootSize{}));
  }
};

MonthData& data() {
  static MonthData month;
  return month;
}

// One event renamed: the list a change leaves behind.
SharedList<ScheduleEvent> withOneChange(const SharedList<ScheduleEvent>& events, int round) {
  std::vector<ScheduleEvent> changed = *events;
  changed.front().title = QStringLiteral("改名 %1").arg(round);
  return makeSharedList(std::move(changed));
}

void BM_ScheduleMonth_Floor_FortyTwoDayQueries(benchmark::State& state) {
  const MonthData& month = data();
  const std::vector<QDate> days = scheduleCalendarDays(month.selected);
  for (auto _ : state) {
    size_t shown = 0;
    for (const QDate& day : days) {
      shown += scheduleEventsForDate(month.state.events, month.state.workspaces, day, month.filter).size();
    }
    benchmark::DoNotOptimize(shown);
  }
}

void BM_ScheduleMonth_Build(benchmark::State& state) {
  MonthData& month = data();
  NoScheduleHost host;
  WorkspaceController controller;
  for (auto _ : state) {
    ScheduleDayGridView view(ScheduleDayCellKind::month, host, controller);
    view.resize(1100, 760);
    view.sync({&month.state, month.selected, month.selected, month.filter});
    QApplication::processEvents();
  }
}

void BM_ScheduleMonth_RebuildAfterOneEventChanged(benchmark::State& state) {
  MonthData& month = data();
  NoScheduleHost host;
  WorkspaceController controller;
  ScheduleDayGridView view(ScheduleDayCellKind::month, host, controller);
  view.resize(1100, 760);
  WorkspaceState current = month.state;
  view.sync({&current, month.selected, month.selected, month.filter});
  int round = 0;
  for (auto _ : state) {
    current.events = withOneChange(month.state.events, ++round);
    view.sync({&current, month.selected, month.selected, month.filter});
    // The cells replaced by the sync go on the next turn of the loop.
    QApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(BM_ScheduleMonth_Floor_FortyTwoDayQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleMonth_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleMonth_RebuildAfterOneEventChanged)->Unit(benchmark::kMillisecond);
