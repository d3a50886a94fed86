/*
 * Tests the overview dashboard and the quick-create sheet at two levels: plain functions that turn
 * a WorkspaceState into card and tile texts, and a real DesktopShell in a shown window, driven by
 * mouse and key events. Both levels start from dashboardState(), so the counts and names they
 * expect depend on it. The window tests share a fixture that fills the controller before it builds
 * the shell and clears the tile actions afterwards, because those are registered through a free
 * function and not on the shell. Sheets and route changes finish asynchronously, so the tests poll
 * for a condition before they check the result.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>

#include "app/desktop/desktop_shell.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/quick_create_sheet.h"
#include "app/shell/workspace_header.h"
#include "app/state/workspace_controller.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/overview/domain/overview_cards.h"
#include "features/overview/presentation/overview_page.h"
#include "kernel/ui/shell/shell_test_support.h"
#include "kernel/state/state_fixtures.h"

namespace {

using state_fixtures::records;

// Fixed, so that the count of today's events does not depend on the clock. It must equal the date
// of e1 and e2 in dashboardState() and differ from that of e3.
const QDate today(2026, 3, 23);

// 2 board spaces, 3 boards, 3 tasks of which one is completed; 3 folders, 1 note; 2 events
// today and 1 another day; 1 navigator space with 4 links over two categories.
WorkspaceState dashboardState() {
  // The note, the navigator space and the canvas spaces are not set below, so they come from
  // populatedState(). A change there can alter the counts and subtitles that the tests expect.
  WorkspaceState state = state_fixtures::populatedState();
  state.route = WorkspaceRoute::overview;
  // Only t2 is done, so the 3 tasks give 2 in progress: planned and doing both count. The boards
  // without tasks, b2 and b3, still count towards the 3 boards.
  state.workspaces = records<TaskWorkspace>(R"([
    {"id":"w1","name":"产品","description":"","boards":[
      {"id":"b1","name":"一","focus":"","team":"","tasks":[
        {"id":"t1","title":"a","status":"planned"},{"id":"t2","title":"b","status":"done"},
        {"id":"t3","title":"c","status":"doing"}]},
      {"id":"b2","name":"二","focus":"","team":"","tasks":[]}]},
    {"id":"w2","name":"空","description":"","boards":[{"id":"b3","name":"三","focus":"","team":"","tasks":[]}]}])");
  // The nested folder notes/a/b counts like the two at the root, which makes 3. Its nesting also
  // gives the path label "a / b" in the tile test.
  state.folders = records<NoteFolder>(R"([{"id":"notes/a","name":"a","parentId":null},
    {"id":"notes/a/b","name":"b","parentId":"notes/a"},{"id":"notes/c","name":"c","parentId":null}])");
  // e1 has no time and still counts as an event of today, next to e2 at 10:00.
  state.events = records<ScheduleEvent>(R"([{"id":"e1","title":"x","date":"2026-03-23"},
    {"id":"e2","title":"y","date":"2026-03-23","time":"10:00"},{"id":"e3","title":"z","date":"2026-03-24"}])");
  state.navCategories = records<NavCategory>(R"([
    {"id":"navigation/s/c1","name":"c1","items":[{"id":"i1","title":"1","url":"https://a"},{"id":"i2","title":"2","url":"https://b"}]},
    {"id":"navigation/s/c2","name":"c2","items":[{"id":"i3","title":"3","url":"https://c"},{"id":"i4","title":"4","url":"https://d"}]}])");
  return state;
}

TEST(OverviewCards, CountTheModulesAndMatchTheirWords) {
  const std::vector<OverviewCard> cards = buildOverviewCards(dashboardState(), today);
  // Fatal, because the lines below index the cards. Reading them by index also fixes their order:
  // boards, notes, schedule, navigator.
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].stats, (QStringList{"2 个空间", "3 个看板", "2 个进行中任务"}));
  EXPECT_EQ(cards[1].stats, (QStringList{"3 个目录", "1 条内容"}));
  EXPECT_EQ(cards[2].stats, (QStringList{"2 条今日日程", "3 条总记录"}));
  EXPECT_EQ(cards[3].stats, (QStringList{"1 个空间", "4 个链接"}));
  EXPECT_EQ(cards[3].accent, 0xFF6A61C8u);

  struct Case {
    const char* query;
    QStringList keys;
  };
  // The query is trimmed, so "  链接 " still finds the navigator card. "3" matches inside the counts
  // "3 个看板", "3 个目录" and "3 条总记录", while the navigator card has only 1 and 4. "安排" is in none of
  // the counts, so the search also covers other words of a card.
  const Case cases[] = {
      {"", {"boards", "notes", "schedule", "navigator"}},
      {"  链接 ", {"navigator"}},
      {"3", {"boards", "notes", "schedule"}},
      {"任务", {"boards"}},
      {"安排", {"schedule"}},
      {"不存在", {}},
  };
  for (const Case& c : cases) {
    QStringList keys;
    for (const OverviewCard& card : matchingOverviewCards(cards, QString::fromUtf8(c.query))) {
      keys.append(card.key);
    }
    EXPECT_EQ(keys, c.keys) << c.query;
  }
}

TEST(QuickCreateTiles, ReadTheirSubtitlesFromTheState) {
  WorkspaceState state = dashboardState();
  // No workspace has this id, so the task and board tiles fall back to the first one, 产品. With no
  // canvas space in the list, the canvas tile offers to create one.
  state.activeWorkspaceId = "w-gone";
  state.activeFolderId = "notes/a/b";
  state.canvasWorkspaces = records<CanvasWorkspace>(R"([])");
  state.activeNavSpaceId = "";
  // Joins title and subtitle, so that one list comparison checks the texts, the order and the
  // number of the tiles.
  auto subtitles = [](const WorkspaceState& s) {
    QStringList out;
    for (const QuickCreateTileView& tile : quickCreateTiles(s)) {
      out.append(tile.title + u'=' + tile.subtitle);
    }
    return out;
  };
  EXPECT_EQ(subtitles(state), (QStringList{"新建任务=产品", "新建看板=产品", "新建笔记=a / b", "新建目录=a / b",
                                           "新建日程=默认从今天开始", "新建画布=新建画布空间", "新建导航链接=默认"}));
  // This space exists but has no boards. The task tile says so in place of a name, while the board
  // tile still names the space, 空.
  state.activeWorkspaceId = "w-empty";
  state.workspaces = records<TaskWorkspace>(R"([{"id":"w-empty","name":"空","boards":[]}])");
  // A folder id of blanks counts as no folder. The note tile then speaks of all notes and the
  // folder tile of the root.
  state.activeFolderId = "  ";
  state.canvasWorkspaces = records<CanvasWorkspace>(R"([{"id":"c1","name":"草图"},{"id":"c2","name":"设计"}])");
  // Picks the second canvas space, so the expected 设计 shows that the active id decides and not the
  // list order.
  state.activeCanvasWorkspaceId = "c2";
  EXPECT_EQ(subtitles(state), (QStringList{"新建任务=当前空间还没有看板", "新建看板=空", "新建笔记=全部笔记",
                                           "新建目录=根目录下", "新建日程=默认从今天开始", "新建画布=设计",
                                           "新建导航链接=默认"}));
  // An id that is not blank but matches no folder gives the root label, without falling back to
  // some existing folder as the workspace tiles do.
  state.activeFolderId = "notes/unknown";
  EXPECT_EQ(folderPathLabel(state, state.activeFolderId), QStringLiteral("笔记根目录"));
}

// Runs the dashboard in a real shell. The member order matters: window is destroyed before
// controller and takes the shell, its central widget, with it, so the shell does not outlive the
// controller it was given.
class OverviewPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the shell exists, so that the shell is built with overview as its route and does
    // not have to switch to it.
    controller.replaceState(dashboardState());
    window.resize(1280, 820);
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    page = qobject_cast<OverviewPage*>(shell->pageFor(WorkspaceRoute::overview));
    // A fatal failure in SetUp() makes the framework skip the test body, which would otherwise use
    // a null page.
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // The actions registered by the tests capture local variables by reference. Empty entries
    // replace them, so that no later test can run an action whose variables are gone.
    registerQuickCreateTile(QuickCreateTile::canvas, {});
    registerQuickCreateTile(QuickCreateTile::scheduleEvent, {});
  }
  // Opens the sheet with a click on the header button and polls until it is visible. The result
  // stays null if no sheet was found, so callers assert on it before use.
  QuickCreateSheet* openSheet() {
    QPushButton* button = shell->header()->quickCreateButton();
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QuickCreateSheet* sheet = nullptr;
    waitUntil([&] {
      sheet = window.findChild<QuickCreateSheet*>();
      return sheet && sheet->isVisible();
    });
    return sheet;
  }

  TempHome home;
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  OverviewPage* page = nullptr;
};

TEST_F(OverviewPageTest, TheSharedSearchFiltersTheCards) {
  EXPECT_EQ(page->shownCardKeys(), (QStringList{"boards", "notes", "schedule", "navigator"}));
  QWidget* boards = page->cardFor(QStringLiteral("boards"));
  EXPECT_EQ(boards->width(), OverviewPage::cardWidth);
  EXPECT_NE(findButton(boards, QStringLiteral("进入看板")), nullptr);

  struct Step {
    const char* typed;
    QStringList keys;
  };
  // The steps run one after another on the same page, so they also show that cards hidden by one
  // query come back with the next. The empty state must be visible exactly when no card is.
  const Step steps[] = {{"链接", {"navigator"}}, {"3", {"boards", "notes", "schedule"}}, {"没有这个", {}}, {"", {"boards", "notes", "schedule", "navigator"}}};
  for (const Step& step : steps) {
    shell->services().searchField()->setText(QString::fromUtf8(step.typed));
    QApplication::processEvents();
    EXPECT_EQ(page->shownCardKeys(), step.keys) << step.typed;
    EXPECT_EQ(page->emptyState()->isVisible(), step.keys.isEmpty()) << step.typed;
  }
  // The last step brought the cards back, so the query without matches is entered again before the
  // text is read.
  shell->services().searchField()->setText(QStringLiteral("没有这个"));
  EXPECT_EQ(page->emptyState()->text(), QStringLiteral("当前搜索没有匹配到看板、笔记、日程或导航。"));
}

TEST_F(OverviewPageTest, EnteringAModuleWritesPendingDraftsFirst) {
  QStringList order;
  // Context object of the connection below. It is declared after order and so destroyed first,
  // which cuts the connection before the list it writes to is gone.
  QObject owner;
  // Records the route at the moment of the flush. A flush after the switch would read "flush while
  // on navigator" and fail the comparison.
  shell->services().addQuitFlush(&owner, [&]() -> QCoro::Task<void> {
    order.append(QStringLiteral("flush while on ") + toStorageName(controller.state().route));
    co_return;
  });
  QObject::connect(&controller, &WorkspaceController::changed, &owner,
          [&] { order.append(QStringLiteral("route ") + toStorageName(controller.state().route)); });
  QTest::mouseClick(findButton(page, QStringLiteral("进入导航")), Qt::LeftButton);
  // The route changes only after the flush has run, so it is polled. The list below also allows a
  // single changed signal, since a second one would add another entry.
  QTRY_EQ(controller.state().route, WorkspaceRoute::navigator);
  EXPECT_EQ(order, (QStringList{"flush while on overview", "route navigator"}));
}

TEST_F(OverviewPageTest, ATileRunsItsActionOnlyAfterTheSheetHasClosed) {
  struct Run {
    QWidget* page = nullptr;
    bool sheetStillThere = true;
  };
  std::vector<Run> runs;
  // Looks for the sheet while the action runs. A check after the test has waited could not tell
  // whether the sheet closed before or after the action.
  registerQuickCreateTile(QuickCreateTile::canvas, {{}, [&](ShellServices&, QWidget* from) -> QCoro::Task<void> {
                                                      runs.push_back({from, window.findChild<QuickCreateSheet*>() != nullptr});
                                                      co_return;
                                                    }});
  // An entry without an action leaves the tile in the sheet but disabled, as checked below.
  registerQuickCreateTile(QuickCreateTile::scheduleEvent, {});

  QuickCreateSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<QLabel*>("quickCreateTitle")->text(), QStringLiteral("快速创建"));
  EXPECT_EQ(sheet->findChild<QLabel*>("quickCreateLine")->text(), QStringLiteral("从这里直接进入最常用的创建流程。"));
  QStringList titles;
  for (QAbstractButton* tile : sheet->findChildren<QAbstractButton*>("quickCreateTile")) {
    titles.append(tile->accessibleName());
    EXPECT_EQ(tile->width(), QuickCreateSheet::tileWidth);
  }
  EXPECT_EQ(titles, (QStringList{"新建任务", "新建看板", "新建笔记", "新建目录", "新建日程", "新建画布", "新建导航链接"}));
  EXPECT_FALSE(sheet->tileButton(QuickCreateTile::scheduleEvent)->isEnabled()) << "a tile without an action";
  QAbstractButton* canvas = sheet->tileButton(QuickCreateTile::canvas);
  EXPECT_TRUE(canvas->isEnabled());
  EXPECT_EQ(canvas->accessibleDescription(), QStringLiteral("默认")) << "the current canvas space";

  QTest::mouseClick(canvas, Qt::LeftButton);
  QTRY_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].sheetStillThere);
  EXPECT_EQ(runs[0].page, page) << "the action gets the page that opened the sheet";
}

TEST_F(OverviewPageTest, DismissingTheSheetRunsNothing) {
  // Shared by the three ways of closing, so one check at the end covers them all.
  int runs = 0;
  registerQuickCreateTile(QuickCreateTile::canvas, {{}, [&](ShellServices&, QWidget*) -> QCoro::Task<void> {
                                                      ++runs;
                                                      co_return;
                                                    }});
  // A press outside, Escape, and a drag of the handle downwards.
  for (int way = 0; way < 3; ++way) {
    QuickCreateSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr) << way;
    QPointer<QuickCreateSheet> alive = sheet;
    if (way == 0) {
      ASSERT_NE(window.findChild<QWidget*>("managedDialogBarrier"), nullptr);
      // Through the window, as a real press comes, so that a modal sheet would block it.
      QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    } else if (way == 1) {
      QTest::keyClick(sheet, Qt::Key_Escape);
    } else {
      QWidget* handle = sheet->handle();
      const QPoint start = handle->rect().center();
      QTest::mousePress(handle, Qt::LeftButton, {}, start);
      // Ends 4 pixels beyond the dismiss distance. The move event is built by hand to carry the
      // held left button, which makes it a drag. No release follows, so the sheet has to close on
      // the move itself.
      const QPoint end = start + QPoint(0, QuickCreateSheet::dismissDragDistance + 4);
      QMouseEvent move(QEvent::MouseMove, QPointF(end), handle->mapToGlobal(QPointF(end)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(handle, &move);
    }
    // QPointer becomes null when the sheet is destroyed, so this waits for more than hiding.
    // Otherwise openSheet() could find the old sheet in the next pass.
    QTRY_TRUE(alive.isNull());
  }
  // Gives an action queued behind the closing of the sheet a chance to run, so that a late start
  // would still be counted.
  QApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

}  // namespace
