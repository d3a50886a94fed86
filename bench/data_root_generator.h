/*
 * Fills a directory with repeatable test content for benchmarks: the records built here take their
 * values from loop indexes and fixed dates, not from a clock or a random source. generateDataRoot
 * is the entry point. It creates the folder structure first, then hands the lists built in
 * bench_detail to each module's write, and finally stores the settings. Navigation works
 * differently: its spaces, categories and links are created one level after another, because each
 * level needs the ids the storage returned for the one before. Some ids and names are repeated in
 * the interface state, so they must be changed together.
 */
#pragma once

// Builds a large data root in the stored file formats, written through the modules' own
// storages so the files are exactly what the program writes. Each module adds its files here.

#include <QDir>
#include <QString>
#include <algorithm>
#include <vector>

#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"
#include "base/date_time.h"
#include "features/boards/infrastructure/boards_module_storage.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "features/schedule/schedule_actions.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"

// With the five namespaces that resourceRegister adds, the defaults give 100 hosts, 200 ports, 60
// plans, 70 entries and 65 usages, 500 records in all. Boards hold 20 x 250 = 5,000 tasks and the
// navigator 50 x 20 = 1,000 links.
struct DataRootSize {
  int events = 2000;
  int hosts = 100;          // the register's 500 records: hosts, ports, plans, entries, usages
  int portsPerHost = 2;
  int portPlans = 60;
  int resourceEntries = 70;
  int redisUsages = 65;
  int stickies = 300;
  int boards = 20;            // in two board spaces
  int tasksPerBoard = 250;
  int navCategories = 50;     // in five link spaces
  int navLinksPerCategory = 20;
};

// Every count multiplied by scale (at least one of each).
inline DataRootSize scaledDataRootSize(double scale) {
  // Adding 0.5 before the cast rounds to nearest: 65 at scale 0.5 is 32.5 and becomes 33. The
  // lower bound of one also keeps the host count from being zero, which resourceRegister divides
  // by.
  const auto times = [scale](int count) { return std::max(1, static_cast<int>(count * scale + 0.5)); };
  // The counts per parent (ports per host, tasks per board, links per category) keep their
  // defaults, so totals grow in line with the scale and not with its square: scale 2 gives 40
  // boards and 10,000 tasks.
  DataRootSize size;
  size.events = times(size.events);
  size.hosts = times(size.hosts);
  size.portPlans = times(size.portPlans);
  size.resourceEntries = times(size.resourceEntries);
  size.redisUsages = times(size.redisUsages);
  size.stickies = times(size.stickies);
  size.boards = times(size.boards);
  size.navCategories = times(size.navCategories);
  return size;
}

namespace bench_detail {
// Offset 0 is 1 January 2025 and offset 31 is 1 February.
inline QString dayText(int offset) { return formatTaskDate(QDate(2025, 1, 1).addDays(offset)); }

inline ScheduleEvent event(int i) {
  static const char* const kTypes[] = {"待办", "重要", "紧急"};
  ScheduleEvent event;
  event.id = QStringLiteral("event-%1").arg(i);
  // A single event is its own series; the same id serves when events() turns the record into a
  // master.
  event.seriesId = event.id;
  // Spreads events over 2025 and 2026, 730 days; event 730 falls on the first day again.
  event.date = dayText(i % 730);
  event.endDate = event.date;
  // Starts run from 08:00 to 17:45 in quarter hours, and the end is the next full hour, so it is
  // later than the start. Event 13 runs from 11:15 to 12:00.
  event.time = QStringLiteral("%1:%2").arg(8 + i % 10, 2, 10, QLatin1Char('0')).arg((i % 4) * 15, 2, 10, QLatin1Char('0'));
  event.endTime = QStringLiteral("%1:00").arg(9 + i % 10, 2, 10, QLatin1Char('0'));
  event.title = QStringLiteral("日程 %1 需求评审与同步").arg(i);
  // These names also appear in the categories that generateDataRoot writes.
  event.type = QString::fromUtf8(kTypes[i % 3]);
  event.owner = QStringLiteral("我");
  event.done = i % 5 == 0;
  event.autoCompleteWhenPastEnd = i % 4 == 1;
  event.description = QStringLiteral("第 %1 个日程的说明：对齐范围、时间与下一步。").arg(i);
  event.createdAt = event.date + QStringLiteral(" 08:00");
  event.updatedAt = event.createdAt;
  return event;
}

// Two thirds single events, one third daily and weekly series stored as the program stores
// them: each master with its generated occurrences.
inline std::vector<ScheduleEvent> events(int count) {
  std::vector<ScheduleEvent> list;
  list.reserve(static_cast<size_t>(count));
  // The integer division leaves the remainder with the singles: 2,000 events give 1,334 singles
  // and 666 places for series.
  const int singles = count - count / 3;
  for (int i = 0; i < singles; ++i) {
    list.push_back(event(i));
  }
  // The index goes on from the singles, so master ids do not clash with theirs. The loop tests the
  // list size, not the index, because a master brings a varying number of occurrences.
  for (int i = singles; static_cast<int>(list.size()) < count; ++i) {
    ScheduleEvent master = event(i);
    master.repeat = i % 2 == 0 ? ScheduleRepeat::daily : ScheduleRepeat::weekly;
    // event() marks every fifth record done; a master is reset before its occurrences are built
    // from it.
    master.done = false;
    list.push_back(master);
    for (const ScheduleEvent& occurrence : ScheduleActions::buildGeneratedRecurringEvents(master)) {
      // Cuts the last series short so the list ends at exactly count; the outer condition then
      // stops as well.
      if (static_cast<int>(list.size()) == count) break;
      list.push_back(occurrence);
    }
  }
  // Series were appended behind the singles, so sorting is what mixes them by the program's own
  // order.
  return sortScheduleEvents(list);
}

// Needs at least one host when there are entries or usages, since both pick their host with a
// remainder by size.hosts.
inline ResourceRegister resourceRegister(const DataRootSize& size) {
  std::vector<ResourceNamespace> namespaces;
  // The number five is repeated in the i % 5 lookups below; fewer namespaces here would make those
  // read past the end.
  for (int i = 0; i < 5; ++i) {
    namespaces.push_back(ResourceNamespace{QStringLiteral("ns-%1").arg(i), QStringLiteral("命名空间%1").arg(i),
                                           QStringLiteral("2025-01-01 08:00"), QStringLiteral("2025-01-01 08:00")});
  }
  std::vector<ResourceHost> hosts;
  std::vector<ResourcePort> ports;
  for (int i = 0; i < size.hosts; ++i) {
    ResourceHost host;
    host.id = QStringLiteral("host-%1").arg(i);
    host.namespaceName = namespaces[static_cast<size_t>(i % 5)].name;
    // The last part runs from 1 to 250 before the third one steps up: host 249 ends in 0.250 and
    // host 250 in 1.1.
    host.name = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
    host.aliases = {QStringLiteral("node-%1").arg(i)};
    host.createdAt = QStringLiteral("2025-01-01 08:00");
    host.updatedAt = host.createdAt;
    hosts.push_back(host);
    for (int p = 0; p < size.portsPerHost; ++p) {
      ResourcePort port;
      port.id = QStringLiteral("port-%1-%2").arg(i).arg(p);
      port.hostId = host.id;
      // Each host has a block of ten numbers, so ports stay distinct up to ten per host. Host 7
      // has 20070 and 20071.
      port.port = 20000 + i * 10 + p;
      port.label = QStringLiteral("服务 %1").arg(p);
      port.allocatedAt = host.createdAt;
      ports.push_back(port);
    }
  }
  std::vector<ResourcePortPlan> plans;
  for (int i = 0; i < size.portPlans; ++i) {
    ResourcePortPlan plan;
    plan.id = QStringLiteral("plan-%1").arg(i);
    plan.namespaceName = namespaces[static_cast<size_t>(i % 5)].name;
    plan.name = QStringLiteral("端口段 %1").arg(i);
    // Plans are adjacent blocks of 100 that do not overlap: plan 0 covers 30000 to 30099 and plan
    // 59 covers 35900 to 35999. The default hosts' ports end at 20991, below all of them.
    plan.startPort = 30000 + i * 100;
    plan.endPort = plan.startPort + 99;
    plans.push_back(plan);
  }
  std::vector<ResourceEntry> entries;
  for (int i = 0; i < size.resourceEntries; ++i) {
    ResourceEntry entry;
    entry.id = QStringLiteral("resource-%1").arg(i);
    entry.hostId = hosts[static_cast<size_t>(i % size.hosts)].id;
    entry.name = QStringLiteral("服务-%1").arg(i);
    entry.createdAt = QStringLiteral("2025-01-01 08:00");
    entry.updatedAt = entry.createdAt;
    entries.push_back(entry);
  }
  std::vector<ResourceRedisDatabaseUsage> usages;
  for (int i = 0; i < size.redisUsages; ++i) {
    ResourceRedisDatabaseUsage usage;
    usage.id = QStringLiteral("redis-usage-%1").arg(i);
    usage.hostId = hosts[static_cast<size_t>(i % size.hosts)].id;
    // Host and database both follow i, so with 100 hosts the same pair comes back only after 400
    // usages.
    usage.database = i % 16;
    usage.allocatedAt = QStringLiteral("2025-01-01 08:00");
    usages.push_back(usage);
  }
  // The values are positional, and entries come before ports although they are built later. Hosts
  // are read by the loops above, so the lists may be moved only here. The two lists made without
  // an argument stay empty.
  return ResourceRegister{makeSharedList(std::move(namespaces)),
                          makeSharedList(std::move(hosts)),
                          makeSharedList(std::move(entries)),
                          makeSharedRecordList(std::move(ports)),
                          makeSharedList(std::move(plans)),
                          makeSharedList<ResourceRedisDatabasePlan>(),
                          makeSharedList(std::move(usages)),
                          makeSharedList<ResourceTopologyPositionEntry>()};
}

inline std::vector<StickyNote> stickies(int count) {
  std::vector<StickyNote> list;
  for (int i = 0; i < count; ++i) {
    StickyNote note;
    note.id = QStringLiteral("sticky-%1").arg(i);
    note.title = QStringLiteral("便签 %1").arg(i);
    note.text = QStringLiteral("第 %1 张便签\n- 待跟进事项\n- 需要确认的问题").arg(i);
    // Twenty notes per row: note 45 is in column 5 of row 2, at x 850 and y 300.
    note.x = (i % 20) * 170;
    note.y = (i / 20) * 150;
    // A different value for each note leaves no ties in the stacking order.
    note.zIndex = i;
    note.createdAt = QStringLiteral("2025-01-01 08:00");
    note.updatedAt = note.createdAt;
    list.push_back(note);
  }
  return list;
}

inline std::vector<TaskWorkspace> workspaces(const DataRootSize& size) {
  static const char* const kPriorities[] = {"high", "medium", "low"};
  std::vector<TaskWorkspace> spaces;
  for (int s = 0; s < 2; ++s) {
    TaskWorkspace space;
    // The first space's id is the one the interface state names as active, as is the first board's
    // id below.
    space.id = s == 0 ? QStringLiteral("workspace-default") : QStringLiteral("workspace-%1").arg(s);
    space.name = QStringLiteral("空间 %1").arg(s);
    space.description = QStringLiteral("第 %1 个看板空间").arg(s);
    // Even boards go to the first space and odd ones to the second; with a single board the second
    // space stays empty.
    for (int b = s; b < size.boards; b += 2) {
      TaskBoard board;
      board.id = b == 0 ? QStringLiteral("board-mvp") : QStringLiteral("board-%1").arg(b);
      board.name = QStringLiteral("看板 %1").arg(b);
      board.focus = QStringLiteral("本阶段的重点 %1").arg(b);
      board.team = QStringLiteral("小组 %1").arg(b % 4);
      for (int t = 0; t < size.tasksPerBoard; ++t) {
        TaskItem task;
        // Each board has a range of 100,000 ids, so ids stay unique below that many tasks per
        // board. Board 3, task 7 adds 300007 to the base.
        task.id = QStringLiteral("task-%1").arg(1735689600000000LL + b * 100000LL + t);
        task.title = QStringLiteral("任务 %1-%2 整理需求与排期").arg(b).arg(t);
        task.description = QStringLiteral("第 %1 个任务的说明。\n- 对齐范围\n- 确认时间").arg(t);
        task.status = QStringLiteral("planned");
        task.priority = QString::fromUtf8(kPriorities[t % 3]);
        task.importance = t % 2 == 0 ? QStringLiteral("high") : QStringLiteral("low");
        task.urgency = t % 5 == 0 ? QStringLiteral("high") : QStringLiteral("low");
        task.quadrantOrder = t;
        task.completed = false;
        task.createdAt = QStringLiteral("2025-01-01 08:00");
        task.due = dayText(t % 365);
        task.colorHex = defaultTaskColorHex(task.priority);
        board.tasks.append(task);
      }
      space.boards.append(board);
    }
    // Worked out after the boards are filled, since the columns are derived from them.
    space.boardColumns = normalizeTaskBoardColumns({}, space.boards);
    spaces.push_back(space);
  }
  return spaces;
}
}  // namespace bench_detail

// The link navigator: categories spread over five spaces, each link with a cached icon, a tag
// and a last visit.
inline void generateNavigation(const QString& root, const DataRootSize& size) {
  using Storage = NavigationModuleStorage;
  QStringList spaces;
  for (int s = 0; s < 5; ++s) {
    // Keeps the id the storage returned, which createCategory needs as its parent.
    spaces.append(Storage::createSpace(root, QStringLiteral("空间 %1").arg(s), QStringLiteral("链接空间")).value());
  }
  // Decoded once, and the same bytes are then written for every link.
  const QByteArray icon = QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
  for (int c = 0; c < size.navCategories; ++c) {
    // Categories go round the spaces in turn, ten to each by default.
    const QString category =
        Storage::createCategory(root, spaces[c % spaces.size()], QStringLiteral("分组 %1").arg(c), QString()).value();
    std::vector<NavItemDraft> drafts;
    for (int i = 0; i < size.navLinksPerCategory; ++i) {
      drafts.push_back(NavItemDraft{QStringLiteral("链接 %1-%2").arg(c).arg(i),
                                    QStringLiteral("https://site%1.example.com/page/%2").arg(c).arg(i), QString(),
                                    false, {QStringLiteral("标签%1").arg(i % 7)}});
    }
    // Links are created in one batch per category, but the icon and the last visit are written one
    // link at a time, and both need the id that the batch returned.
    for (const QString& id : Storage::createItems(root, category, drafts).ids) {
      Storage::writeIcon(root, id, icon);
      Storage::updateItemLastVisit(root, id, QStringLiteral("2026-03-01 09:00"), {QStringLiteral("标签")});
    }
  }
}

// Creates the root's structure and its module and settings files.
inline void generateDataRoot(const QString& root, const DataRootSize& size = {}) {
  // Comes first, so the module storages below write into a prepared root.
  WorkspaceStore::ensureRootStructureNow(root);
  BoardsModuleStorage::write(root, bench_detail::workspaces(size));
  ScheduleModuleStorage::write(root, bench_detail::events(size.events));
  // The fourth category is used by no generated event; the first three are the event types.
  ScheduleModuleStorage::writeCategories(root, {QStringLiteral("待办::#2D68C4"), QStringLiteral("重要::#C48A2D"),
                                          QStringLiteral("紧急::#C63B3B"), QStringLiteral("会议::#3B8C5A")});
  ResourcesModuleStorage::write(root, bench_detail::resourceRegister(size));
  StickiesModuleStorage::write(root, makeSharedList(bench_detail::stickies(size.stickies)), StickyViewport{1.25, -40, 12});
  generateNavigation(root, size);
  PreferenceProfile preferences;
  preferences.compactSidebar = true;
  StorageFs::writeJsonIfChanged(root + QStringLiteral("/settings/preferences.json"), preferences.toJson());
  // The active workspace, the active board and the resource namespace refer to records written
  // above, so they must match the ids and names in bench_detail. Other active ids are left empty,
  // and canvases is listed in the route order as well as among the hidden routes.
  const Json uiState = {{"route", "schedule"},
                        {"routeOrder", {"schedule", "overview", "boards", "notes", "stickies", "navigator", "itTools",
                                        "passwords", "canvases", "resources"}},
                        {"hiddenPrimaryRoutes", {"canvases"}},
                        {"activeWorkspaceId", "workspace-default"},
                        {"activeBoardId", "board-mvp"},
                        {"activeItToolCategoryId", "tool-category-general"},
                        {"activeItToolId", "tool-json"},
                        {"activeCanvasWorkspaceId", ""},
                        {"activeCanvasId", ""},
                        {"activeNavSpaceId", ""},
                        {"activePasswordVaultId", ""},
                        {"activeNoteId", ""},
                        {"activeFolderId", ""},
                        {"resourceNamespace", "命名空间1"},
                        {"resourceManagementSection", "ports"},
                        {"openFolders", Json::array()}};
  StorageFs::writeJsonIfChanged(root + QStringLiteral("/settings/ui_state.json"), uiState);
}
