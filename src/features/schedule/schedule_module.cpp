// The schedule module as the kernel knows it: its row of the whole-state read and write, its
// folder, its sample events and categories and its part of the state's JSON form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "base/shared_string_list.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "model/schedule/schedule_seed.h"

namespace {

using namespace state_json;

QStringList readSchedule(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  ScheduleEventsRead events = ScheduleModuleStorage::read(root, listItems(state.events));
  ScheduleCategoriesRead categories =
      ScheduleModuleStorage::readCategories(root, toStringList(state.scheduleCategories));
  state.events = makeSharedList(std::move(events.events));
  state.scheduleCategories = toSharedList(categories.categories);
  read.leftUnread += events.leftUnread + categories.leftUnread;
  return events.keptAsidePaths + categories.keptAsidePaths;
}

void writeSchedule(const QString& root, const WorkspaceState& state) {
  ScheduleModuleStorage::write(root, listItems(state.events));
  ScheduleModuleStorage::writeCategories(root, toStringList(state.scheduleCategories));
}

void seedSchedule(WorkspaceState& state, const QDateTime& now) {
  state.events = makeSharedList(buildSampleEvents(now));
  state.scheduleCategories = toSharedList(buildDefaultScheduleCategories());
}

void readScheduleJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.events = recordsOr(json, "events", fallback.events);
  // Values taken from the fallback are already clean and stay the same objects.
  if (const std::optional<QStringList> categories = readTexts(json, "scheduleCategories")) {
    state.scheduleCategories = toSharedList(normalizeScheduleCategories(*categories));
  }
}

const WorkspaceModuleRegistration scheduleRegistration({
    .name = "schedule",
    .label = "日程",
    .fields = {WorkspaceStateField::events, WorkspaceStateField::scheduleCategories},
    .inWriteScope = true,
    .onlyWhenChanged = true,
    .damagedLog = "schedule.corrupt",
    .read = readSchedule,
    .write = writeSchedule,
    .folders = {{"schedule", true}},
    .seed = seedSchedule,
    .readJson = readScheduleJson,
});

}  // namespace
