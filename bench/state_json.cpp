/*
 * Times turning a whole WorkspaceState into JSON, reading it back, and both together.
 * realisticState derives its records from loop counters alone, so the three benchmarks work on the
 * same content in every run. Each builds its state ahead of its loop, which keeps that
 * construction out of the measured time.
 */
#include <benchmark/benchmark.h>

#include "app/state/workspace_state.h"

// A workspace of realistic size through the settings merge's round trip: to JSON and back.
namespace {

// Keep kTasks a multiple of 50 (5 workspaces of 10 boards) and kLinks a multiple of 20: the loops
// divide as integers, so 5030 tasks would still give 5000.
constexpr int kTasks = 5000;
constexpr int kEvents = 2000;
constexpr int kLinks = 1000;
constexpr int kNotes = 10000;

std::string number(int value) { return std::to_string(value); }

WorkspaceState realisticState() {
  WorkspaceState state;
  std::vector<TaskWorkspace> spaces;
  for (int s = 0; s < 5; ++s) {
    TaskWorkspace space{"workspace-" + QString::number(s), "空间 " + QString::number(s), "说明", {}, {}};
    for (int b = 0; b < 10; ++b) {
      TaskBoard board{space.id + "-board-" + QString::number(b), "看板", "聚焦", "团队", {}};
      for (int t = 0; t < kTasks / 50; ++t) {
        // The suffix stays unique while a board has at most 1000 tasks: s=2, b=3, t=7 gives
        // 203007. Due days cycle through 01 to 28, padded below 10.
        Json task = {{"id", "task-17740870" + number(s * 100000 + b * 1000 + t)},
                     {"title", "任务标题 " + number(t)},
                     {"description", "一段较长的任务说明，包含多行文字。\n第二行。"},
                     {"status", t % 3 == 0 ? "done" : "planned"},
                     {"priority", t % 2 == 0 ? "high" : "low"},
                     {"due", "2026-04-" + std::string(t % 28 < 9 ? "0" : "") + number(t % 28 + 1)},
                     {"tags", Json::array({"前端", "发布"})}};
        board.tasks.append(TaskItem::fromJson(task));
      }
      space.boards.append(board);
    }
    // Runs after the board loop because the columns are worked out from the filled boards.
    space.boardColumns = normalizeTaskBoardColumns({}, space.boards);
    spaces.push_back(space);
  }
  state.workspaces = makeSharedList(std::move(spaces));

  std::vector<ScheduleEvent> events;
  for (int e = 0; e < kEvents; ++e) {
    // Days wrap after 28 and keep two digits: e=8 gives 09, e=9 gives 10, e=28 gives 01 again.
    events.push_back(ScheduleEvent::fromJson({{"id", "event-" + number(e)},
                                              {"title", "日程 " + number(e)},
                                              {"date", "2026-05-" + std::string(e % 28 < 9 ? "0" : "") + number(e % 28 + 1)},
                                              {"time", "09:30"},
                                              {"type", "会议"},
                                              {"description", "地点：三楼会议室"}}));
  }
  state.events = makeSharedList(std::move(events));

  std::vector<NavCategory> categories;
  for (int c = 0; c < 20; ++c) {
    Json items = Json::array();
    for (int i = 0; i < kLinks / 20; ++i) {
      // With 50 links per category, a stride of 100 keeps ids apart: c=3, i=7 gives link-307.
      items.push_back({{"id", "link-" + number(c * 100 + i)},
                       {"title", "链接 " + number(i)},
                       {"url", "https://example.com/" + number(c) + "/" + number(i)},
                       {"description", "常用站点"},
                       {"tags", Json::array({"工具"})}});
    }
    categories.push_back(NavCategory::fromJson(
        {{"id", "navigation/默认/分组" + number(c)}, {"name", "分组" + number(c)}, {"items", items}}));
  }
  state.navCategories = makeSharedList(std::move(categories));

  std::vector<NoteEntry> notes;
  for (int n = 0; n < kNotes; ++n) {
    // Spreads the notes over 100 folders, 100 in each: n=1234 lands in folder 34. The path doubles
    // as the note's id.
    const std::string id = "notes/目录" + number(n % 100) + "/笔记" + number(n) + ".md";
    notes.push_back(NoteEntry::fromJson({{"id", id},
                                         {"folderId", "notes/目录" + number(n % 100)},
                                         {"title", "笔记" + number(n)},
                                         {"relativePath", id},
                                         {"content", std::string(400, 'x')},
                                         {"updatedAt", "2026-03-21 10:58"},
                                         {"starred", n % 10 == 0},
                                         {"tags", Json::array()}}));
  }
  state.notes = makeSharedList(std::move(notes));
  return state;
}

void BM_StateToJson(benchmark::State& bench) {
  const WorkspaceState state = realisticState();
  for (auto _ : bench) benchmark::DoNotOptimize(state.toJson());
}

// The JSON is made once before the loop, so parsing alone is timed.
void BM_StateFromJson(benchmark::State& bench) {
  const WorkspaceState state = realisticState();
  const Json json = state.toJson();
  for (auto _ : bench) benchmark::DoNotOptimize(WorkspaceState::fromJson(json, state));
}

// Serialises afresh in each iteration, so the cost of the intermediate JSON counts too.
void BM_StateRoundTrip(benchmark::State& bench) {
  const WorkspaceState state = realisticState();
  for (auto _ : bench) benchmark::DoNotOptimize(WorkspaceState::fromJson(state.toJson(), state));
}

}  // namespace

BENCHMARK(BM_StateToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateRoundTrip)->Unit(benchmark::kMillisecond);
