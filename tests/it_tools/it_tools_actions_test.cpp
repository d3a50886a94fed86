/*
 * Runs the user's tool actions against a real workspace controller on a temporary data root with a
 * fixed clock. An action replaces the controller's state, and the tests read the result from
 * there. Unknown ids must leave the state alone, and selection must end on a tool of the chosen
 * category or on nothing. The last two tests load a second controller on the same root, to show
 * what the catalogue file brings back after a restart.
 */
#include <QSignalSpy>

#include "app/state/workspace_controller.h"
#include "features/it_tools/infrastructure/it_tool_catalogue_storage.h"
#include "features/it_tools/it_tools_actions.h"
#include "support/data_root_fixture.h"

namespace {

// Returns a pointer into the state's current list, or null for an unknown id. Actions that change
// a tool put a new list in place, so look the tool up again after each of them.
const ITToolItem* toolIn(const WorkspaceState& state, const QString& id) {
  for (const ITToolCategory& category : listItems(state.itToolCategories)) {
    for (const ITToolItem& tool : category.tools) {
      if (tool.id == id) return &tool;
    }
  }
  return nullptr;
}

class ItToolsActionsTest : public DataRootTest {
 protected:
  // The clock is set before loading, so every time stamp in these tests counts from 09:30. Load
  // and persist are awaited, which leaves a settled root for the test.
  ItToolsActionsTest() {
    setClock(QDateTime(QDate(2026, 5, 2), QTime(9, 30)));
    await(controller_.load());
    await(controller_.persist());
  }
  // Persists started by the actions may still be running, so they are awaited before the
  // controller and the folder go away.
  ~ItToolsActionsTest() override { await(controller_.waitForPersistIdle()); }

  ItToolsActions actions() { return ItToolsActions(controller_); }
  const WorkspaceState& state() const { return controller_.state(); }

  WorkspaceController controller_;
};

TEST_F(ItToolsActionsTest, SevenRunsKeepSixNewestFirstTrimmed) {
  // The clock moves before each run, so run 7 is stamped 09:37. Runs 2 to 7 fill the six places
  // and run 1 falls out. The blank detail of run 7 is trimmed to an empty one but still recorded.
  for (int i = 1; i <= 7; ++i) {
    clock_->advance(std::chrono::minutes(1));
    actions().recordItToolRun("tool-dice", QString(" run %1 \n").arg(i), i == 7 ? "  " : QString("\tdetail %1").arg(i));
  }
  const ITToolItem* dice = toolIn(state(), "tool-dice");
  ASSERT_EQ(dice->recentRuns.size(), 6u);
  EXPECT_EQ(dice->recentRuns[0].result, "run 7");
  EXPECT_EQ(dice->recentRuns[0].detail, "");
  EXPECT_EQ(dice->recentRuns[0].time, "2026-05-02 09:37");
  EXPECT_EQ(dice->recentRuns[5].result, "run 2");
  EXPECT_EQ(dice->lastRunAt, "2026-05-02 09:37");
  // Recording a run also selects the tool and its category.
  EXPECT_EQ(state().activeItToolId, "tool-dice");
  EXPECT_EQ(state().activeItToolCategoryId, "tool-category-random");
}

TEST_F(ItToolsActionsTest, UnknownIdsChangeNothingAndNotifyNobody) {
  const WorkspaceState before = state();
  QSignalSpy changed(&controller_, &WorkspaceController::changed);
  actions().selectItTool("tool-none");
  actions().toggleItToolFavorite("tool-none");
  actions().recordItToolRun("tool-none", "x", "y");
  EXPECT_EQ(changed.count(), 0);
  // Compares the shared lists themselves, so even an equal copy would fail: an unknown id must not
  // rebuild the catalogue.
  EXPECT_EQ(state().itToolCategories, before.itToolCategories);

  // selectItTool notifies and persists even when nothing changes.
  actions().selectItTool("tool-dns");
  actions().selectItTool("tool-dns");
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(state().activeItToolCategoryId, "tool-category-network");
  EXPECT_EQ(state().itToolCategories, before.itToolCategories);  // the very same list
}

TEST_F(ItToolsActionsTest, SelectingACategoryResolvesItsTool) {
  actions().selectItTool("tool-dns");
  actions().selectItToolCategory("tool-category-network");
  EXPECT_EQ(state().activeItToolId, "tool-dns");  // the active tool belongs to it
  actions().selectItToolCategory("tool-category-security");
  EXPECT_EQ(state().activeItToolId, "tool-password-generator");  // its first tool
  // An unknown category falls back to the current one, and so the active tool stays too.
  actions().selectItToolCategory("tool-category-nowhere");
  EXPECT_EQ(state().activeItToolCategoryId, "tool-category-security");
  EXPECT_EQ(state().activeItToolId, "tool-password-generator");

  std::vector<ITToolCategory> emptyCategory = {ITToolCategory{"tool-category-empty", "空", "", "", {}}};
  // A category without tools gives an empty id, even when the tool active until now exists
  // elsewhere.
  EXPECT_EQ(actions().resolveNextActiveItToolId(emptyCategory, "tool-category-empty", "tool-json"), "");
  EXPECT_EQ(actions().resolveNextActiveItToolCategoryId({}, "x"), "");
  // With no categories at all there is nothing to fall back to, so selecting clears both ids.
  controller_.replaceState(state().copyWith({.itToolCategories = makeSharedList<ITToolCategory>()}));
  actions().selectItToolCategory("tool-category-general");
  EXPECT_EQ(state().activeItToolCategoryId, "");
  EXPECT_EQ(state().activeItToolId, "");
}

TEST_F(ItToolsActionsTest, FavouriteToggleStampsLastEdited) {
  // Holds on to the old list, so it can still be compared after two toggles have replaced it.
  const SharedList<ITToolCategory> before = state().itToolCategories;
  actions().toggleItToolFavorite("tool-uuid");
  EXPECT_TRUE(toolIn(state(), "tool-uuid")->favorite);
  clock_->advance(std::chrono::minutes(5));
  actions().toggleItToolFavorite("tool-uuid");
  EXPECT_FALSE(toolIn(state(), "tool-uuid")->favorite);
  // The second toggle happens five minutes after 09:30, which shows that removing a favourite is
  // stamped as well as adding one.
  EXPECT_EQ(toolIn(state(), "tool-uuid")->lastEditedAt, "2026-05-02 09:35");
  // Categories the toggle did not touch are carried over as they were.
  EXPECT_EQ(listItems(state().itToolCategories)[1].tools[0].title, listItems(before)[1].tools[0].title);
}

// The catalogue file keeps what the user did; the menu never shows more than a restart keeps.
TEST_F(ItToolsActionsTest, AFavouriteAndRunsSurviveARestart) {
  actions().toggleItToolFavorite("tool-qr-code");
  actions().recordItToolRun("tool-qr-code", "success", "二维码已导出");
  actions().recordItToolRun("tool-qr-code", "failed", "导出失败");
  await(controller_.persist());
  const Json stored = *parseJson(readFileBytes(file("settings/it_tool_catalogue.json")));
  QStringList keys;
  for (const auto& [key, value] : stored["tool-qr-code"].items()) keys.append(QString::fromStdString(key));
  // Only what the user changed is stored, under the tool's id. Titles and other texts come from
  // the built-in catalogue at load, so a new text reaches existing users.
  EXPECT_EQ(keys, (QStringList{"favorite", "lastEditedAt", "lastRunAt", "recentRuns"}));

  // Shares nothing with the first controller but the files on disk, so it sees what a restart
  // would see.
  WorkspaceController restarted;
  await(restarted.load());
  const ITToolItem* qr = toolIn(restarted.state(), "tool-qr-code");
  ASSERT_TRUE(qr);
  EXPECT_TRUE(qr->favorite);
  ASSERT_EQ(qr->recentRuns.size(), 2u);
  EXPECT_EQ(qr->recentRuns[0].result, "failed");
  EXPECT_EQ(qr->title, "二维码生成");  // texts stay built in
  await(restarted.waitForPersistIdle());
}

TEST_F(ItToolsActionsTest, ADamagedCatalogueFileIsKeptAsideAndUnknownIdsDropped) {
  // A persist still in the queue could overwrite the damaged text written next.
  await(controller_.waitForPersistIdle());
  writeFileText(file("settings/it_tool_catalogue.json"),
                R"({"tool-json":{"favorite":"yes","lastRunAt":"2026-01-01 00:00"},"tool-gone":{"favorite":true}})");
  WorkspaceController restarted;
  await(restarted.load());
  const ITToolItem* json = toolIn(restarted.state(), "tool-json");
  // Damage is handled field by field: "yes" is no boolean, so the built-in value, true for this
  // tool, applies, while the readable lastRunAt beside it is kept.
  EXPECT_TRUE(json->favorite);  // the built-in value stands where the stored one is unreadable
  EXPECT_EQ(json->lastRunAt, "2026-01-01 00:00");
  EXPECT_FALSE(toolIn(restarted.state(), "tool-gone"));
  // Although most of the file was usable, the original is kept under a .corrupt- name, so the
  // values that were dropped are not lost.
  bool keptAside = false;
  for (const QString& name : folderEntries(file("settings"))) keptAside = keptAside || name.startsWith("it_tool_catalogue.json.corrupt-");
  EXPECT_TRUE(keptAside);
  await(restarted.waitForPersistIdle());
}

}  // namespace
