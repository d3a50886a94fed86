/*
 * Drives the model that owns the open tool tabs through opening, closing, choosing, syncing,
 * restoring and saving. The workspace state is passed into these calls, and the outcomes tell the
 * shell what to select, load or save. A data root has to be restored before a save may reach its
 * file, and a sync then gives the active tool its first tab. Saves wait on a timer and go through
 * the write queue, so the tests use gates, long delays and injected faults to fix the order. The
 * last test covers background jobs, whose results are dropped when their tab has closed.
 */
#include <QSignalSpy>

#include "app/storage/storage_fs.h"
#include "app/storage/write_queue.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/domain/it_tool_tab_model.h"
#include "features/it_tools/infrastructure/it_tool_runtime_file.h"
#include "features/it_tools/tools/dice/dice_tool_tab_state.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "support/test_support.h"

namespace {

// Builds a fresh catalogue per call. An id that is in no category leaves the active category empty
// but is still set as the active tool.
WorkspaceState stateAt(const QString& root, const QString& toolId = "tool-json") {
  WorkspaceState state;
  state.itToolCategories = makeSharedList(buildDefaultITToolCategories());
  state.storage.path = root;
  for (const ITToolCategory& category : listItems(state.itToolCategories)) {
    for (const ITToolItem& tool : category.tools) {
      if (tool.id == toolId) state.activeItToolCategoryId = category.id;
    }
  }
  state.activeItToolId = toolId;
  return state;
}

// The reference points into the state's own category list, so the state must outlive it, and the
// id must be in the catalogue because the lookup is dereferenced unchecked.
const ITToolItem& tool(const WorkspaceState& state, const QString& id) { return *itToolDefinitionById(state, id); }

QStringList titles(const ItToolTabModel& model, const QString& toolId) {
  QStringList out;
  for (const ItToolTabEntry& tab : model.tabsOf(toolId)) out.append(tab.title);
  return out;
}

// A model whose data root is restored (no file there), as after the first sync of a shell.
class TabModelTest : public ::testing::Test {
 protected:
  // Waits for the restore, so the tests start with a root that accepts saves.
  TabModelTest() : state_(stateAt(root_.path())) { await(model_.restore(state_)); }

  QString runtimeFile() const { return ItToolRuntimeFile::filePath(root_.path()); }

  // The order matters: state_ takes its path from root_, and members are destroyed in reverse, so
  // the model goes away while its folder still exists.
  TempRoot root_;
  WorkspaceState state_;
  ItToolTabModel model_;
};

TEST_F(TabModelTest, NumberedTitlesReuseOnlyTheHighestFreeNumber) {
  const ITToolItem& json = tool(state_, "tool-json");
  model_.openTab(state_, json);
  model_.openTab(state_, json, true);
  const QString second = model_.tabsOf("tool-json")[1].id;
  model_.openTab(state_, json, true);
  // The true argument asks for another tab even though the tool has one.
  EXPECT_EQ(titles(model_, "tool-json"), (QStringList{"标签1", "标签2", "标签3"}));
  model_.closeTab(state_, second);  // 标签1 and 标签3 open
  model_.openTab(state_, json, true);
  // The next number is one above the highest still open, so gaps stay: 1 and 3 give 4, not 2.
  EXPECT_EQ(titles(model_, "tool-json"), (QStringList{"标签1", "标签3", "标签4"}));

  // From 标签1 and 标签3, closing 标签3 first frees its number and 2 as well.
  ItToolTabModel other;
  for (int i = 0; i < 3; ++i) other.openTabInternal(json, true);
  // Both calls close index 1. The first removes the second tab, which moves the third into its
  // place for the next call.
  other.closeTab(state_, other.tabsOf("tool-json")[1].id);
  other.closeTab(state_, other.tabsOf("tool-json")[1].id);
  other.openTab(state_, json, true);
  EXPECT_EQ(titles(other, "tool-json"), (QStringList{"标签1", "标签2"}));
  // Titles reuse numbers but ids do not: this is the fourth tab created, so its id ends in 4
  // although its title ends in 2.
  EXPECT_EQ(other.tabs().back().id, "it-tool-tab-4");
}

TEST_F(TabModelTest, OpeningReusesTheFirstTabAndDuplicatesOnlyTabTools) {
  const ItToolTabOutcome opened = model_.openTab(state_, tool(state_, "tool-json"));
  EXPECT_EQ(opened.selectToolId, QString("tool-json"));
  EXPECT_TRUE(opened.saveWanted);
  EXPECT_EQ(model_.currentTabId(), QString("it-tool-tab-1"));
  model_.openTab(state_, tool(state_, "tool-json"), true);
  EXPECT_EQ(model_.currentTabId(), QString("it-tool-tab-2"));
  // Without the duplicate flag the tool's first tab is chosen again, even though its second tab is
  // current.
  model_.openTab(state_, tool(state_, "tool-json"));
  EXPECT_EQ(model_.currentTabId(), QString("it-tool-tab-1"));
  EXPECT_TRUE(model_.recordAs<JsonToolTabState>("it-tool-tab-2"));

  const ITToolItem& pdf = tool(state_, "tool-pdf-text");
  model_.openTab(state_, pdf);
  // This tool allows one tab, so the flag adds nothing. Its title is the tool's own, without a
  // number, and it keeps no record.
  model_.openTab(state_, pdf, true);
  EXPECT_EQ(titles(model_, "tool-pdf-text"), QStringList{"PDF 信息与文字提取"});
  EXPECT_EQ(model_.record(model_.tabsOf("tool-pdf-text")[0].id), nullptr);
}

// Letters are tools, A is shown: the successor is the tab before among A's tabs.
TEST_F(TabModelTest, ClosingPicksTheSuccessor) {
  struct Case {
    QStringList tabs;
    QString closed;
    QString successor;
  };
  // The first A tab gives way to the next, and the last one to the one before it. With B1 ahead of
  // A3 the choice is A4, and when no A tab is left the other tool's tab takes over.
  const std::vector<Case> cases = {
      {{"A1", "A2", "A3"}, "A1", "A2"},
      {{"A1", "A2", "A3"}, "A3", "A2"},
      {{"A1", "A2", "B1", "A3", "A4"}, "A3", "A4"},
      {{"A1", "B1"}, "A1", "B1"},
  };
  for (const Case& c : cases) {
    // A new model for each case keeps tabs from leaking between them. The ids map turns the short
    // names into the ids the model gave out.
    ItToolTabModel model;
    WorkspaceState state = stateAt(root_.path(), "tool-json");
    QHash<QString, QString> ids;
    for (const QString& name : c.tabs) {
      const QString toolId = name.startsWith('A') ? "tool-json" : "tool-regex";
      ids[name] = model.openTabInternal(tool(state, toolId), true).id;
    }
    const ItToolTabOutcome outcome = model.closeTab(state, ids[c.closed]);
    EXPECT_EQ(model.currentTabId(), ids[c.successor]) << c.tabs.join(',').toStdString() << " - " << c.closed.toStdString();
    EXPECT_TRUE(outcome.saveWanted);
  }
}

TEST_F(TabModelTest, CloseRefusalsAndASuccessorWhoseToolLeft) {
  model_.openTab(state_, tool(state_, "tool-json"));
  EXPECT_FALSE(model_.closeTab(state_, "it-tool-tab-1").saveWanted);  // the last tab stays
  EXPECT_EQ(model_.tabs().size(), 1u);
  model_.openTab(state_, tool(state_, "tool-dice"));
  EXPECT_FALSE(model_.closeTab(state_, "it-tool-tab-99").saveWanted);

  WorkspaceState withoutDice = state_;
  // This is a copy, so removing the last category, the one with tool-dice, leaves state_ with the
  // full catalogue.
  std::vector<ITToolCategory> categories = listItems(state_.itToolCategories);
  categories.pop_back();
  withoutDice.itToolCategories = makeSharedList(std::move(categories));
  withoutDice.activeItToolId = "tool-time";
  // The tab does close and the toast says so, but its successor belongs to a tool missing from
  // this state, so there is nothing to select and no save is asked for.
  const ItToolTabOutcome outcome = model_.closeTab(withoutDice, "it-tool-tab-1");
  EXPECT_EQ(outcome.toast, "标签页已关闭。");
  EXPECT_FALSE(outcome.selectToolId.has_value());
  EXPECT_FALSE(outcome.saveWanted);
  EXPECT_EQ(model_.chooseTab(withoutDice, "it-tool-tab-2").selectToolId, std::nullopt);
}

TEST_F(TabModelTest, SyncGivesTheToolItsFirstTabAndLoadsTheCurrentOnce) {
  const ItToolSyncOutcome first = model_.sync(state_);
  // The fixture has already restored this root, so the sync creates the first tab straight away.
  EXPECT_FALSE(first.restoreWanted);
  EXPECT_TRUE(first.saveWanted);
  EXPECT_EQ(first.loadTabId, QString("it-tool-tab-1"));
  EXPECT_FALSE(model_.sync(state_).loadTabId.has_value());  // nothing reloads without a switch

  model_.openTab(state_, tool(state_, "tool-json"), true);
  // Opening or choosing a tab does not itself tell the shell to load it; the next sync reports the
  // change, once.
  EXPECT_EQ(model_.sync(state_).loadTabId, QString("it-tool-tab-2"));
  model_.chooseTab(state_, "it-tool-tab-1");
  EXPECT_EQ(model_.sync(state_).loadTabId, QString("it-tool-tab-1"));

  // A file tool has no record: the shown values go back to their start.
  const ItToolSyncOutcome file = model_.sync(stateAt(root_.path(), "tool-qr-code"));
  EXPECT_TRUE(file.resetShownValues);
  EXPECT_FALSE(file.loadTabId.has_value());
  EXPECT_EQ(titles(model_, "tool-qr-code"), QStringList{"二维码生成"});

  // A tab whose tool left the catalogue goes with its record.
  WorkspaceState noCategory = state_;
  noCategory.itToolCategories = makeSharedList<ITToolCategory>();
  model_.sync(noCategory);
  // With an empty catalogue each tab is dropped, so no current tab remains.
  EXPECT_FALSE(model_.currentTabId().has_value());
  EXPECT_FALSE(model_.currentTab(noCategory).has_value());
}

TEST_F(TabModelTest, FreshRootWritesTheFirstJsonTab) {
  ItToolTabModel model;
  model.setSaveDelay(0);
  const ItToolSyncOutcome outcome = model.sync(state_);
  // Unlike the fixture's model, this one has not restored the root, so its first sync asks for
  // that. The sync after the restore provides the tab that gets saved.
  EXPECT_TRUE(outcome.restoreWanted);
  await(model.restore(state_));
  model.sync(state_);
  model.scheduleSave(state_);
  // Attaching the spy after scheduleSave is early enough, since even a zero delay fires only once
  // the event loop runs, which happens in the wait below.
  QSignalSpy written(&model, &ItToolTabModel::runtimeWritten);
  QTRY_EQ(written.count(), 1);
  const Json file = *parseJson(readFileBytes(runtimeFile()));
  EXPECT_EQ(file.size(), 18u);
  EXPECT_EQ(dumpJson(file["tabs"]), dumpJson(*parseJson(R"([{"id":"it-tool-tab-1","toolId":"tool-json","title":"标签1"}])")));
  EXPECT_EQ(dumpJson(file["activeTabIds"]), dumpJson(*parseJson(R"({"tool-json":"it-tool-tab-1"})")));
  EXPECT_EQ(dumpJson(file["jsonTabs"]["it-tool-tab-1"]),
            dumpJson(*parseJson(R"({"input":"","output":"","error":null,"resultLabel":"未运行","structureLabel":"等待输入","runs":[]})")));
  int emptyMaps = 0;
  for (const auto& [key, value] : file.items()) emptyMaps += value.is_object() && value.empty() ? 1 : 0;
  // Of the 18 keys, tabs is an array, and activeTabIds and jsonTabs have an entry each, which
  // leaves 15 empty maps.
  EXPECT_EQ(emptyMaps, 15);
}

TEST_F(TabModelTest, TwentyRequestsGiveOneWriteAfterTheLast) {
  model_.sync(state_);
  model_.setSaveDelay(60000);  // the test fires the timer itself
  QSignalSpy written(&model_, &ItToolTabModel::runtimeWritten);
  for (int i = 0; i < 20; ++i) {
    model_.scheduleSave(state_);
    EXPECT_TRUE(model_.savePending());
  }
  // Lets queued events run, so a write started directly by a request would show up in the checks
  // below.
  QCoreApplication::processEvents();
  EXPECT_EQ(written.count(), 0);
  EXPECT_FALSE(QFileInfo::exists(runtimeFile()));
  // Writes the waiting save at once instead of after the minute, and returns when it is done. One
  // signal for 20 requests shows they were merged.
  await(model_.flushPendingSave());
  EXPECT_EQ(written.count(), 1);
  EXPECT_FALSE(model_.savePending());
  EXPECT_TRUE(QFileInfo::exists(runtimeFile()));
}

// With the restore held, no save reaches the root: the saved tabs are never replaced by a fresh one.
TEST(ItToolTabModelRestore, AHeldRestoreLeavesTheFileUnchanged) {
  TempRoot root;
  const WorkspaceState state = stateAt(root.path(), "tool-dice");
  const QString file = ItToolRuntimeFile::filePath(root.path());
  QDir().mkpath(root.file("settings"));
  const QByteArray saved = R"({"tabs":[{"id":"it-tool-tab-5","toolId":"tool-dice","title":"标签1"}],)"
                           R"("activeTabIds":{"tool-dice":"it-tool-tab-5"},"diceTabs":{"it-tool-tab-5":{"sides":"20"}}})";
  writeFileText(file, QString::fromUtf8(saved));

  // The held task enters the queue for this file first, so the restore has to wait behind it until
  // the gate opens. The gate is captured by reference and must outlive the task.
  AsyncGate hold;
  auto holding = WriteQueue::enqueue(file, [&hold]() -> QCoro::Task<void> { co_await hold; });
  ItToolTabModel model;
  model.setSaveDelay(0);
  EXPECT_TRUE(model.sync(state).restoreWanted);
  auto restoring = model.restore(state);
  model.scheduleSave(state);
  // The timer has fired, yet the save is still pending and the file unchanged: the model keeps the
  // request until the restore has finished.
  QTRY_TRUE(!model.saveTimerActiveForTests());
  EXPECT_TRUE(model.savePending());
  EXPECT_EQ(readFileBytes(file), saved);

  QSignalSpy written(&model, &ItToolTabModel::runtimeWritten);
  hold.open();
  await(std::move(holding));
  await(std::move(restoring));
  // The restored tab is number 5, so the next one will be 6.
  EXPECT_EQ(model.tabCounter(), 6);
  model.sync(state);
  EXPECT_EQ(model.currentTabId(), QString("it-tool-tab-5"));
  EXPECT_EQ(model.recordAs<DiceToolTabState>("it-tool-tab-5")->sides, "20");
  // No second scheduleSave is needed; the request made during the restore is carried out now, with
  // the restored tab and its record.
  QTRY_EQ(written.count(), 1);
  const Json rewritten = *parseJson(readFileBytes(file));
  EXPECT_EQ(rewritten["tabs"].size(), 1u);
  EXPECT_EQ(rewritten["diceTabs"]["it-tool-tab-5"]["sides"], "20");
}

TEST(ItToolTabModelRestore, ADamagedFileIsKeptAsideBeforeTheFirstSave) {
  TempRoot root;
  const WorkspaceState state = stateAt(root.path());
  const QString file = ItToolRuntimeFile::filePath(root.path());
  QDir().mkpath(root.file("settings"));
  // The text is valid JSON, but a hash record must be an object, so decoding abandons the read.
  writeFileText(file, R"({"tabs":[{"id":"it-tool-tab-1","toolId":"tool-hash","title":"标签1"}],"hashTabs":{"it-tool-tab-1":"x"}})");
  ItToolTabModel model;
  await(model.restore(state));
  EXPECT_TRUE(model.tabs().empty());
  bool keptAside = false;
  for (const QString& name : folderEntries(root.file("settings"))) keptAside = keptAside || name.startsWith("it_tool_runtime.json.corrupt-");
  EXPECT_TRUE(keptAside);
  // The root counts as restored despite the damage, so the model does not stay blocked from
  // saving; the old content lives on under the .corrupt- name.
  EXPECT_EQ(model.restoredRoot(), root.path());
}

TEST_F(TabModelTest, AWriteKilledMidwayLeavesTheOldFile) {
  model_.sync(state_);
  await(model_.flushPendingSave());
  model_.scheduleSave(state_);
  await(model_.flushPendingSave());
  const QByteArray before = readFileBytes(runtimeFile());
  ASSERT_FALSE(before.isEmpty());
  // The extra tab makes the new content differ from the saved one, so an unchanged file proves the
  // write did not land.
  model_.openTab(state_, tool(state_, "tool-json"), true);
  detail::setFsFaultInjector([](detail::FsStep step, const QString&) { return step == detail::FsStep::Rename ? EIO : 0; });
  QSignalSpy written(&model_, &ItToolTabModel::runtimeWritten);
  model_.scheduleSave(state_);
  await(model_.flushPendingSave());
  // The injector is global, so it is cleared before the assertions; an early return from a failed
  // one would otherwise leave renames failing for later tests.
  detail::setFsFaultInjector({});
  ASSERT_EQ(written.count(), 1);
  // The second signal argument is the success flag. A failed save is still reported, so listeners
  // hear about it.
  EXPECT_FALSE(written[0][1].toBool());
  EXPECT_EQ(readFileBytes(runtimeFile()), before);
  // The temporary file is gone as well; only the old runtime file is left in the folder.
  EXPECT_EQ(folderEntries(root_.file("settings")), QStringList{"it_tool_runtime.json"});
}

TEST_F(TabModelTest, AWaitingSaveIsWrittenWhenTheModelGoesAway) {
  {
    ItToolTabModel model;
    await(model.restore(state_));
    model.sync(state_);
    // With a minute's delay the timer cannot fire during the test, so the write must come from the
    // model's destruction.
    model.setSaveDelay(60000);
    model.scheduleSave(state_);
  }
  QTRY_TRUE(QFileInfo::exists(runtimeFile()));
  // The destructor does not wait for the write, so the file may appear while the queue is still
  // busy. Waiting here lets it finish before the file is read.
  await(WriteQueue::waitForWritesUnder(runtimeFile()));
  EXPECT_EQ((*parseJson(readFileBytes(runtimeFile())))["tabs"].size(), 1u);
}

TEST_F(TabModelTest, AJobEndingAfterItsTabClosedChangesNothing) {
  model_.sync(state_);
  model_.openTab(state_, tool(state_, "tool-json"), true);
  ItToolJobRunner jobs(model_);
  std::atomic<bool> release = false;
  QStringList delivered;
  // Keeps the job running until release is set, so the tab can be closed while its job is surely
  // unfinished. The flag is shared between threads and therefore atomic.
  auto slowJob = [&release](const std::atomic<bool>&) {
    while (!release.load()) std::this_thread::yield();
    return QString("done");
  };
  // Dereferences the value unchecked, which is right only for jobs that return one; the throwing
  // job below uses its own handler.
  auto deliverTo = [&delivered](const QString& tabId) {
    return [&delivered, tabId](ItToolJobOutcome<QString> outcome) { delivered.append(tabId + ":" + *outcome.value); };
  };
  EXPECT_TRUE(jobs.start<QString>("it-tool-tab-1", "it-tool-tab-1", slowJob, deliverTo("it-tool-tab-1")));
  EXPECT_TRUE(jobs.start<QString>("it-tool-tab-2", "it-tool-tab-2", slowJob, deliverTo("it-tool-tab-2")));
  // A second start under the same id is refused while the first runs, so its handler adds nothing
  // to delivered.
  EXPECT_FALSE(jobs.start<QString>("it-tool-tab-1", "it-tool-tab-1", slowJob, deliverTo("it-tool-tab-1")));
  EXPECT_TRUE(jobs.isBusy("it-tool-tab-1"));
  model_.closeTab(state_, "it-tool-tab-2");
  release = true;
  // Both jobs must end before the check. The closed tab's job also stops counting as busy,
  // although its result is not delivered.
  QTRY_TRUE(!jobs.anyBusy());
  EXPECT_EQ(delivered, QStringList{"it-tool-tab-1:done"});

  // An exception in a job does not escape; its text arrives in the outcome's error. The start also
  // shows that the tab is free again after its first job.
  EXPECT_TRUE(jobs.start<QString>(
      "it-tool-tab-1", "it-tool-tab-1", [](const std::atomic<bool>&) -> QString { throw std::runtime_error("boom"); },
      [&delivered](ItToolJobOutcome<QString> outcome) { delivered.append("error:" + outcome.error); }));
  QTRY_EQ(delivered.size(), 2);
  EXPECT_EQ(delivered.last(), "error:boom");
}

}  // namespace
