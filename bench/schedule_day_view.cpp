#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "app/state/workspace_state.h"
#include "data_root_generator.h"
#include "schedule_bench_host.h"
#include "features/schedule/presentation/schedule_day_view.h"

// Stepping the day view through 30 days over 2,000 events (a third of them in series) and
// 5,000 board tasks with due dates: each step renders the day and paints it. Beside it the
// floor: the same 30 day queries alone.
namespace {

constexpr int kDays = 30;

struct DayData {
  WorkspaceState state;
  QDate first = QDate(2025, 3, 1);
  ScheduleEventFilter filter{.showCompleted = true, .includeTaskDueItems = true};
  DayData() {
    state.events = makeSharedList(bench_detail::events(DataRootSize{}.events));
    state.workspaces = makeSharedList(bench_detail::workspaces(DataRootSize{}));
  }
};

const DayData& data() {
  static const DayData day;
  return day;
}

void BM_ScheduleDay_Floor_ThirtyDayQueries(benchmark::State& state) {
  const DayData& day = data();
  for (auto _ : state) {
    size_t shown = 0;
    for (int i = 0; i < kDays; ++i) {
      shown += scheduleEventsForDate(day.state.events, day.state.workspaces, day.first.addDays(i), day.filter).size();
    }
    benchmark::DoNotOptimize(shown);
  }
}

// The sync alone: the day's events, the columns and the widgets of chips and blocks.
void BM_ScheduleDay_SyncThirtyDays(benchmark::State& state) {
  const DayData& day = data();
  NoScheduleHost host;
  ScheduleDayView view(host);
  view.resize(1000, 760);
  ScheduleViewInputs inputs{&day.state, day.first, day.first.addDays(3), day.filter};
  for (auto _ : state) {
    for (int i = 0; i < kDays; ++i) {
      inputs.selectedDate = day.first.addDays(i);
      view.sync(inputs);
    }
  }
}

// Each step synced and painted, as the user sees it.
void BM_ScheduleDay_StepThirtyDays(benchmark::State& state) {
  const DayData& day = data();
  NoScheduleHost host;
  ScheduleDayView view(host);
  view.resize(1000, 760);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  ScheduleViewInputs inputs{&day.state, day.first, day.first.addDays(3), day.filter};
  for (auto _ : state) {
    for (int i = 0; i < kDays; ++i) {
      inputs.selectedDate = day.first.addDays(i);
      view.sync(inputs);
      view.render(&image);
    }
  }
}

}  // namespace

BENCHMARK(BM_ScheduleDay_Floor_ThirtyDayQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleDay_SyncThirtyDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleDay_StepThirtyDays)->Unit(benchmark::kMillisecond);
