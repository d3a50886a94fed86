/*
 * Drives the tools page through its menu, tab bar and cards, and compares the widgets on show with
 * the tab model's records and the workspace state behind them. Menu rows and chips are found by
 * title, while editors, records and state are found by tool id. Effects that may need further
 * turns of the event loop are awaited with the QTRY macros; the rest is compared at once. The
 * fixture is built anew for every test, so tab titles start again at 标签1. A plain test without a
 * page covers the tab bar's width arithmetic.
 */
#include <QClipboard>
#include <QLabel>

#include "app/shell/app_theme.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"
#include "features/it_tools/tools/password_generator/presentation/password_generator_tool_editors.h"
#include "features/it_tools/tools/uuid/presentation/uuid_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, MenuTabsAndTheNewTabButton) {
  // The first sync gave the current tool its first tab.
  EXPECT_EQ(chipTitles(), QStringList{"标签1"});
  openFromMenu("通用", "JSON");
  EXPECT_EQ(chipTitles(), QStringList{"标签1"});
  EXPECT_EQ(tabBar()->findChildren<QToolButton*>("itToolTabClose").size(), 0);  // a single tab closes not

  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(chipTitles(), (QStringList{"标签1", "标签2"}));
  EXPECT_EQ(checkedChip(), "标签2");
  EXPECT_EQ(tabBar()->findChildren<QToolButton*>("itToolTabClose").size(), 2);
  // JSON is already the current tool, so this click changes only the tab, from 标签2 back to 标签1.
  click(menuRow("JSON"));  // the menu shows the tool's first tab
  QTRY_EQ(checkedChip(), "标签1");

  // These rows are clicked without expanding a category first: opening JSON has already expanded
  // the one that holds them.
  for (const QString& title : {QStringLiteral("UUID 生成"), QStringLiteral("PDF 信息与文字提取")}) {
    click(menuRow(title));
    // A card's object name is derived from its tool id, so tool-dns would give
    // itToolCard-tool-dns. Comparing it with the current tab's tool shows that page and model
    // moved together.
    QTRY_EQ(card()->objectName(), "itToolCard-" + tools().tabs().tab(*tools().tabs().currentTabId())->toolId);
    EXPECT_EQ(findButton(tabBar(), "新建标签页"), nullptr) << title.toStdString();
  }
  // The tab of this tool carries the tool's own title, not a numbered one.
  EXPECT_EQ(chipTitles(), QStringList{"PDF 信息与文字提取"});
  openFromMenu("随机", "随机数");
  EXPECT_EQ(chipTitles(), QStringList{"标签1"});
  EXPECT_EQ(findButton(tabBar(), "新建标签页"), nullptr);
  openFromMenu("随机", "骰子");
  EXPECT_EQ(findButton(tabBar(), "新建标签页"), nullptr);
}

// Closes the middle one of three tabs while it is current. The model picks the successor; here 标签1
// is both the left neighbour and the first tab, so the case does not tell those two apart.
TEST_F(ItToolsPageTest, ClosingThroughTheChipPicksTheModelsSuccessor) {
  openFromMenu("通用", "JSON");
  for (int i = 0; i < 2; ++i) press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(chipTitles(), (QStringList{"标签1", "标签2", "标签3"}));
  click(chip("标签2"));
  QTRY_EQ(checkedChip(), "标签2");
  // The close button's name includes the tab's title, which singles it out among the three chips.
  QAbstractButton* close = findButton(tabBar(), "关闭标签页 标签2");
  press(close);
  // The remaining tabs keep their titles: 标签3 is not renumbered to 标签2.
  QTRY_EQ(chipTitles(), (QStringList{"标签1", "标签3"}));
  EXPECT_EQ(checkedChip(), "标签1");
  // The last tab of the whole shell never closes.
  ItToolTabModel& model = tools().tabs();
  while (model.tabs().size() > 1) model.closeTab(controller.state(), model.tabs().back().id);
  const QString last = model.tabs().front().id;
  // A refused close is reported as no save wanted, and the size check below confirms that the tab
  // is still there.
  EXPECT_FALSE(model.closeTab(controller.state(), last).saveWanted);
  EXPECT_EQ(model.tabs().size(), 1u);
}

// The tabs of a tool share one set of editors. Switching tabs swaps the text inside the same
// widgets, so the json pointer stays valid throughout while its content changes.
TEST_F(ItToolsPageTest, EditorsFollowTheirTabAndClamp) {
  openFromMenu("通用", "JSON");
  auto* json = tools().editorsAs<JsonToolEditors>("tool-json");
  ASSERT_NE(json, nullptr);
  // A hidden widget cannot take the focus, so the input is shown before it is typed into; it is
  // hidden again once the JSON part is done.
  json->input->show();
  json->input->setFocus();
  typeText(json->input, "{\"a\":1}");
  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(checkedChip(), "标签2");
  EXPECT_EQ(json->input->toPlainText(), "");
  typeText(json->input, "[2]");
  click(chip("标签1"));
  QTRY_EQ(json->input->toPlainText(), "{\"a\":1}");
  // The reloaded text leaves the caret at its end: {"a":1} has 7 characters.
  EXPECT_EQ(json->input->textCursor().position(), 7);
  click(chip("标签2"));
  QTRY_EQ(json->input->toPlainText(), "[2]");
  await(tools().tabs().flushPendingSave());
  // The first tab's record still holds its own text although the second tab is current, so typing
  // [2] went to the second record alone.
  EXPECT_EQ(tools().tabs().recordAs<JsonToolTabState>(tools().tabs().tabsOf("tool-json")[0].id)->input, "{\"a\":1}");
  json->input->hide();

  openFromMenu("安全", "密码生成");
  auto* generator = tools().editorsAs<PasswordGeneratorToolEditors>("tool-password-generator");
  ASSERT_NE(generator, nullptr);
  struct Case {
    QString typed;
    QString shown;
  };
  // 200 is cut to the upper bound 128 and 3 is raised to the lower bound 6. Text that is no number
  // falls back to 16, while an empty field stays empty so that a person can clear it before
  // typing.
  for (const Case& c : std::vector<Case>{{"200", "128"}, {"abc", "16"}, {"3", "6"}, {"", ""}}) {
    generator->length->clear();
    typeText(generator->length, c.typed);
    EXPECT_EQ(generator->length->text(), c.shown) << c.typed.toStdString();
  }
  auto* uuid = tools().editorsAs<UuidToolEditors>("tool-uuid");
  ASSERT_NE(uuid, nullptr);
  // A listener of another tool than the current tab's changes no record.
  uuid->count->setText("250");
  EXPECT_EQ(uuid->count->text(), "250");

  // Each listener asks for one save per edit.
  QSignalSpy saves(&tools().tabs(), &ItToolTabModel::saveScheduled);
  generator->count->setText("7");
  EXPECT_EQ(saves.count(), 1);
  // The fallback writes 10 into the field, which changes its text a second time. The count must
  // still rise only from 1 to 2, so that correction may not ask for a save of its own.
  generator->count->setText("x");
  EXPECT_EQ(generator->count->text(), "10");
  EXPECT_EQ(saves.count(), 2);
}

// Holds a job open on the first tab and checks that only this tab looks busy, that the page can
// still be used, and that the late result reaches the tab that started it.
TEST_F(ItToolsPageTest, ABusyTabLeavesThePageLive) {
  openFromMenu("通用", "JSON");
  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(chipTitles(), (QStringList{"标签1", "标签2"}));
  click(chip("标签1"));
  QTRY_EQ(checkedChip(), "标签1");
  const QString first = tools().tabs().tabsOf("tool-json")[0].id;
  const QString second = tools().tabs().tabsOf("tool-json")[1].id;
  // The job captures this flag by reference, so it has to finish before the test returns; the wait
  // for anyBusy below sees to that.
  std::atomic<bool> latch = false;
  ASSERT_TRUE(tools().jobs().start<QString>(
      first, first,
      [&latch](const std::atomic<bool>& stop) {
        while (!latch.load() && !stop.load()) std::this_thread::yield();
        return QString("formatted");
      },
      [this, first](ItToolJobOutcome<QString> outcome) {
        // The result is stored by the captured tab id, not through the current tab, which is a
        // different one by then.
        tools().tabs().recordAs<JsonToolTabState>(first)->output = *outcome.value;
      }));
  ItToolFramedCard* jsonCard = card();
  ASSERT_NE(jsonCard, nullptr);
  QTRY_TRUE(jsonCard->busy());
  EXPECT_FALSE(findButton(jsonCard, "格式化")->isEnabled());
  EXPECT_TRUE(jsonCard->busyMark()->isVisible());

  click(chip("标签2"));
  QTRY_EQ(checkedChip(), "标签2");
  // The card is the same object as before. Its busy state follows the shown tab, so it clears here
  // although the first tab's job is still running.
  EXPECT_FALSE(jsonCard->busy());
  EXPECT_TRUE(findButton(jsonCard, "格式化")->isEnabled());
  openFromMenu("网络", "DNS 检查");
  QTRY_EQ(controller.state().activeItToolId, "tool-dns");

  // Released only now, with another tool open, so the result arrives while neither JSON tab is on
  // show.
  latch = true;
  QTRY_TRUE(!tools().jobs().anyBusy());
  EXPECT_EQ(tools().tabs().recordAs<JsonToolTabState>(first)->output, "formatted");
  EXPECT_EQ(tools().tabs().recordAs<JsonToolTabState>(second)->output, "");
}

TEST_F(ItToolsPageTest, MenuPaneFavouritesAndCategories) {
  EXPECT_EQ(pane->countsLabel()->text(), "4 个分类 / 24 个工具");
  // Every category starts collapsed.
  EXPECT_EQ(menuRow("JSON"), nullptr);
  ASSERT_NE(pane->favoritesCard(), nullptr);
  for (const QString& title : {QStringLiteral("JSON"), QStringLiteral("正则表达式"), QStringLiteral("HTTP 调试")}) {
    QAbstractButton* star = nullptr;
    for (ItToolMenuRow* row : pane->findChildren<ItToolMenuRow*>()) {
      // A favourite tool can have two rows of the same title, one in the favourites card and one
      // in its category. The favoriteRow property tells them apart; menuRow skips the favourite
      // ones, hence this separate search.
      if (row->isVisibleTo(pane) && row->property("favoriteRow").toBool() && row->accessibleName() == title) star = row->starButton();
    }
    ASSERT_NE(star, nullptr) << title.toStdString();
    EXPECT_EQ(star->accessibleName(), "取消收藏");
    press(star);
  }
  // Without favourites the card is gone altogether, which also shows that those three were the
  // only ones to begin with.
  QTRY_TRUE(pane->favoritesCard() == nullptr);

  press(categoryHeader("网络"));
  QTRY_TRUE(menuRow("DNS 检查") != nullptr);
  EXPECT_EQ(controller.state().activeItToolCategoryId, "tool-category-network");
  press(categoryHeader("网络"));  // a header never collapses
  EXPECT_NE(menuRow("DNS 检查"), nullptr);
  press(findButton(pane, "折叠分类"));
  QTRY_TRUE(menuRow("DNS 检查") == nullptr);
  press(categoryHeader("网络"));
  QTRY_TRUE(menuRow("DNS 检查") != nullptr);

  QAbstractButton* star = qobject_cast<ItToolMenuRow*>(menuRow("DNS 检查"))->starButton();
  EXPECT_EQ(star->accessibleName(), "收藏");
  press(star);
  QTRY_TRUE(pane->favoritesCard() != nullptr);
  // The state must be written before a second controller loads it from the same data root.
  await(controller.persist());

  WorkspaceController restarted;
  await(restarted.load());
  bool starred = false;
  for (const ITToolItem& tool : favoriteItTools(restarted.state())) starred = starred || tool.id == "tool-dns";
  EXPECT_TRUE(starred);
  // Exactly one favourite means that the three removals were persisted as well as the new star.
  EXPECT_EQ(favoriteItTools(restarted.state()).size(), 1u);
  await(restarted.waitForPersistIdle());
}

// Every built-in tool has a card of its own: the generic catalogue card is shown for a
// catalogue entry without one, added here beside the palette tool.
const QString kCatalogueOnlyTitle = QStringLiteral("样例目录工具");

// Adds the sample tool to the category that holds the palette tool, or changes only its status
// when it is already there, so that its recorded runs survive a second call. It edits a copy of
// the categories and puts that back as a new state.
void setCatalogueOnlyTool(WorkspaceController& controller, const QString& status) {
  std::vector<ITToolCategory> categories = listItems(controller.state().itToolCategories);
  for (ITToolCategory& category : categories) {
    const auto palette = std::find_if(category.tools.begin(), category.tools.end(),
                                      [](const ITToolItem& tool) { return tool.id == "tool-image-palette"; });
    if (palette == category.tools.end()) continue;
    const auto existing = std::find_if(category.tools.begin(), category.tools.end(),
                                       [](const ITToolItem& tool) { return tool.id == "tool-catalogue-only"; });
    if (existing != category.tools.end()) {
      existing->status = status;
    } else {
      // Copying the palette entry gives the sample all its other texts, which the run detail and
      // the copied template are checked against later. The copy is made before push_back, which
      // can invalidate the palette iterator.
      ITToolItem sample = *palette;
      sample.id = QStringLiteral("tool-catalogue-only");
      sample.title = kCatalogueOnlyTitle;
      sample.status = status;
      sample.recentRuns.clear();
      category.tools.push_back(sample);
    }
  }
  controller.replaceState(controller.state().copyWith({.itToolCategories = makeSharedList(std::move(categories))}));
  controller.notify();
}

TEST_F(ItToolsPageTest, TheGenericCardRecordsSimulatedRuns) {
  setCatalogueOnlyTool(controller, QStringLiteral("ready"));
  openFromMenu("通用", kCatalogueOnlyTitle);
  auto* catalogueCard = qobject_cast<ItToolCatalogueCard*>(card());
  ASSERT_NE(catalogueCard, nullptr);
  for (int i = 0; i < 7; ++i) press(catalogueCard->runButton());
  QTRY_EQ(toast(), "已模拟运行「样例目录工具」。");
  const ITToolItem* sample = itToolDefinitionById(controller.state(), "tool-catalogue-only");
  // Seven runs leave six entries, so the list is capped at six.
  ASSERT_EQ(sample->recentRuns.size(), 6u);
  EXPECT_EQ(sample->recentRuns[0].result, "simulated");
  EXPECT_EQ(sample->recentRuns[0].detail, "拖入或选择图片 · 本地工作台回放");

  // A draft tool's run is a draft run.
  setCatalogueOnlyTool(controller, QStringLiteral("draft"));
  openFromMenu("通用", kCatalogueOnlyTitle);
  ASSERT_NE(qobject_cast<ItToolCatalogueCard*>(card()), nullptr);
  press(qobject_cast<ItToolCatalogueCard*>(card())->runButton());
  // Runs are listed newest first, so the draft run is at the front. The tool is looked up again
  // because the state was replaced since sample was fetched.
  QTRY_EQ(itToolDefinitionById(controller.state(), "tool-catalogue-only")->recentRuns.front().result, "draft run");

  press(qobject_cast<ItToolCatalogueCard*>(card())->copyButton());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "采样图片可见像素，在本地提取主要颜色。");
  QTRY_EQ(toast(), "工具模板已复制。");
}

TEST_F(ItToolsPageTest, TheGenericCardStacksBelow860) {
  setCatalogueOnlyTool(controller, QStringLiteral("ready"));
  openFromMenu("通用", kCatalogueOnlyTitle);
  auto* catalogueCard = qobject_cast<ItToolCatalogueCard*>(card());
  ASSERT_NE(catalogueCard, nullptr);
  struct Case {
    int width;
    bool sideBySide;
  };
  // The limit applies to the width inside the card's two margins: 860 inside is side by side, 859
  // is stacked. The last case widens the card again to show that the layout also returns from
  // stacked.
  for (const Case& c : std::vector<Case>{{860 + 2 * ItToolFramedCard::kCardMargin, true},
                                         {859 + 2 * ItToolFramedCard::kCardMargin, false},
                                         {760, false},
                                         {900 + 2 * ItToolFramedCard::kCardMargin, true}}) {
    // The window grows or shrinks until the card has that width.
    window.resize(window.width() + c.width - catalogueCard->width(), 800);
    QTRY_EQ(catalogueCard->width(), c.width);
    EXPECT_EQ(catalogueCard->sideBySide(), c.sideBySide) << c.width;
  }
}

TEST(ItToolTabBarPlacement, PlusInlineFrom324) {
  // Three closable chips of 40-pixel titles: 3 x (40 + 52 + 8) = 300, with "+" 336.
  const std::vector<int> chips = {92, 92, 92};
  EXPECT_TRUE(itToolAddButtonInline(chips, 324));
  EXPECT_FALSE(itToolAddButtonInline(chips, 323));
  QFont font;
  font.setPixelSize(13);
  // Both estimates contain the same title width, so it cancels out and leaves the 16 pixels that
  // closing adds, whatever the font measures.
  EXPECT_EQ(estimateItToolTabChipWidth(font, "标签1", true) - estimateItToolTabChipWidth(font, "标签1", false), 16);
}

}  // namespace

TEST_F(ItToolsPageTest, OpeningAnotherToolMovesTheHighlightOnTheSameRows) {
  press(categoryHeader("网络"));
  QTRY_TRUE(menuRow("DNS 检查") != nullptr);
  openFromMenu("网络", "DNS 检查");
  auto* dns = qobject_cast<ItToolMenuRow*>(menuRow("DNS 检查"));
  // Waits for the fade to end, so that the change checked below starts from a fully highlighted
  // row.
  QTRY_TRUE(dns->isActive() && dns->lookProgress() == 1.0);
  auto* http = qobject_cast<ItToolMenuRow*>(menuRow("HTTP 调试"));
  ASSERT_NE(http, nullptr);
  EXPECT_FALSE(http->isActive());

  press(http);
  // The row pointers are compared after the switch because rebuilt rows would lose the fade. The
  // active flag has already flipped by then, while the look needs time to follow and is awaited
  // before the colours are compared.
  QTRY_EQ(controller.state().activeItToolId, QStringLiteral("tool-http"));
  // The very rows the user saw change their look; the old one fades out, the new one in.
  EXPECT_EQ(menuRow("HTTP 调试"), http);
  EXPECT_EQ(menuRow("DNS 检查"), dns);
  EXPECT_TRUE(http->isActive());
  EXPECT_FALSE(dns->isActive());
  QTRY_TRUE(http->lookProgress() == 1.0 && dns->lookProgress() == 0.0);
  EXPECT_TRUE(http->styleSheet().contains(QColor(AppColors::brightBlue).name()));
  EXPECT_FALSE(dns->styleSheet().contains(QColor(AppColors::brightBlue).name()));
}
