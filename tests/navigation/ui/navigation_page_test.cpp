// The navigator page and its space pane inside a shown shell, driven as a user would.
#include <QPointer>
#include <QAccessible>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <functional>

#include "app/desktop/desktop_shell.h"
#include "app/diagnostics/detached_task.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/workspace_selection_tile.h"
#include <QMouseEvent>
#include "app/state/workspace_controller.h"
#include "features/navigation/infrastructure/nav_site_icons.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "features/navigation/navigation_actions.h"
#include "features/navigation/presentation/navigation_editor_dialogs.h"
#include "features/navigation/presentation/navigation_page.h"
#include "features/navigation/presentation/navigation_space_pane.h"
#include "features/navigation/presentation/navigation_tiles_view.h"
#include "features/navigation/presentation/navigation_ui_state.h"
#include "support/data_root_fixture.h"
#include "support/dialog_waits.h"
#include "support/fake_host.h"
#include "support/screen_reader_on.h"
#include "support/typing.h"

namespace {

// Does not wait for the effect: a button may click a moment later, so callers poll for the result.
// A null item fails the test instead of crashing it.
void pressAccessible(QAccessibleInterface* item) {
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->actionInterface(), nullptr);
  item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The first item under from, depth first, named name that a reader is shown (not invisible).
QAccessibleInterface* shownAccessibleNamed(QAccessibleInterface* from, const QString& name) {
  // Stops at an invisible item without looking below it, so a named child of a hidden parent is
  // not found.
  if (from == nullptr || from->state().invisible) return nullptr;
  // The item itself is tested before its children, so an outer match wins over an inner one.
  if (from->text(QAccessible::Name) == name) return from;
  for (int i = 0; i < from->childCount(); ++i) {
    if (QAccessibleInterface* found = shownAccessibleNamed(from->child(i), name)) return found;
  }
  return nullptr;
}

// The spy is set up before the press, so a click that comes at once is counted as well.
void pressButton(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  pressAccessible(QAccessible::queryAccessibleInterface(button));
  QTRY_TRUE(clicked.count() > 0);
}

// The window holds a real shell over a real controller, and the files lie in the data root of the
// test. Tests change data through actions() or through the controls, then poll until the page has
// caught up.
class NavigationPageTest : public DataRootTest {
 protected:
  void SetUp() override {
    NavSiteIconService::shared().reset();
    // No site is asked for an icon during these tests.
    navIconSources() = NavIconSources{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://127.0.0.1:9")};
    // The state is loaded before the shell is built on it.
    await(controller.load());
    window.resize(1400, 900);
    // The window is the shell's parent and deletes it.
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    // Focus and key tests need an active window.
    QApplication::setActiveWindow(&window);
    controller.setRoute(WorkspaceRoute::navigator);
    QApplication::processEvents();
    // The cast gives null when the shell has some other widget for this route; the assertions
    // below then stop the test before it uses the pointer.
    page = qobject_cast<NavigationPage*>(shell->pageFor(WorkspaceRoute::navigator));
    pane = qobject_cast<NavigationSpacePane*>(shell->middlePaneFor(WorkspaceRoute::navigator));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(pane, nullptr);
    QTRY_TRUE(page->isVisible() && pane->isVisible());
  }
  // The picker and the icon sources are shared by the whole process, so they are put back for the
  // next test.
  void TearDown() override {
    navLocalAppPicker() = saved;
    NavSiteIconService::shared().reset();
    navIconSources() = NavIconSources{};
    // Saving runs on after a change. It has to come to rest before the controller is destroyed.
    await(controller.waitForPersistIdle());
  }
  // The temporary lives until the end of the statement it is used in, so await(actions().x()) may
  // use it throughout.
  NavigationActions actions() { return NavigationActions(controller); }
  // Empty unless the toast is on screen, so comparing the text also checks that the user can see
  // it.
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  QDialog* dialog(const char* name) { return waitForDialog<QDialog>(&window, name); }
  // Fields are found by the name a screen reader would speak, so a missing label shows up here as
  // null.
  QLineEdit* field(QWidget* root, const QString& name) {
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
      if (edit->accessibleName() == name) return edit;
    }
    return nullptr;
  }
  // Null when the page has no section for the category; titles() takes that as nothing shown.
  NavTilesView* tiles(const QString& categoryId) {
    NavCategorySection* section = page->section(categoryId);
    return section ? section->tiles() : nullptr;
  }
  // Gives the titles a user can see: a hidden view counts as empty even if it still holds links.
  QStringList titles(const QString& categoryId) {
    QStringList out;
    if (NavTilesView* view = tiles(categoryId); view && view->isVisible()) {
      for (const NavItem& item : view->items()) out.append(item.title);
    }
    return out;
  }
  // The child index is the place of the link in the view. The interface belongs to the present
  // tiles, so tests ask again after a change.
  QAccessibleInterface* tileItem(const QString& categoryId, int index) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tiles(categoryId));
    return list ? list->child(index) : nullptr;
  }
  QStringList sectionIds() {
    QStringList out;
    for (NavCategorySection* section : page->visibleSections()) out.append(section->categoryId());
    return out;
  }
  // Work/Docs (Wiki, favourite, tag a; Blog, tag b) and Work/Ref (Other).
  void makeLinks() {
    // The order matters: a new space becomes the active one, and the two categories, created
    // without naming a space, go into it.
    await(actions().createNavSpace(QStringLiteral("Work"), QString()));
    await(actions().createNavCategory(QStringLiteral("Docs"), QString()));
    await(actions().createNavCategory(QStringLiteral("Ref"), QString()));
    await(actions().createNavItem(docs, QStringLiteral("Wiki"), QStringLiteral("example.com/wiki"), QString(),
                                  std::nullopt, {QStringLiteral("a")}, true));
    await(actions().createNavItem(docs, QStringLiteral("Blog"), QStringLiteral("blog.org"), QString(), std::nullopt,
                                  {QStringLiteral("b")}, false));
    await(actions().createNavItem(ref, QStringLiteral("Other"), QStringLiteral("other.org"), QString(), std::nullopt,
                                  {}, false));
    // The files are written by now, but the page follows on its own; without this wait a test
    // could meet old sections.
    QTRY_EQ(sectionIds(), (QStringList{docs, ref}));
  }

  // A space Work of count categories <prefix>00, <prefix>01, ..., category c holding linksIn(c)
  // links <name>-<i> at <name>.example/<i>, link i of category c tagged tagsOf(c, i).
  QStringList makeCategories(const QString& prefix, int count, const std::function<int(int)>& linksIn,
                             const std::function<QStringList(int, int)>& tagsOf = {}) {
    await(actions().createNavSpace(QStringLiteral("Work"), QString()));
    QStringList ids;
    for (int c = 0; c < count; ++c) {
      // Padding to two digits keeps name order and creation order the same: C02 sorts before C10.
      const QString name = prefix + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
      // value() throws when the category was refused, so a bad setup fails right here.
      ids.append(await(actions().createNavCategory(name, QString())).value());
      std::vector<NavItemDraft> drafts;
      for (int i = 0; i < linksIn(c); ++i) {
        // The tag function is optional, and calling an empty std::function would throw.
        drafts.push_back(NavItemDraft{name + QStringLiteral("-%1").arg(i), name + QStringLiteral(".example/%1").arg(i),
                                      QString(), false, tagsOf ? tagsOf(c, i) : QStringList{}});
      }
      // One call adds the links of a category together instead of saving link by link.
      await(actions().createNavItems(ids.back(), drafts));
    }
    // The page may still be behind at this point; callers wait for sectionIds() to match.
    return ids;
  }

  // The ids that makeLinks() gives its two categories.
  const QString docs = QStringLiteral("navigation/Work/Docs");
  const QString ref = QStringLiteral("navigation/Work/Ref");
  // Read when the fixture is constructed, before a test can replace the picker.
  NavLocalAppPicker saved = navLocalAppPicker();
  // Declared before window and so destroyed after it, because the shell inside the window holds on
  // to the controller.
  WorkspaceController controller;
  QMainWindow window;
  // These three pointers own nothing and are valid while the window lives.
  DesktopShell* shell = nullptr;
  NavigationPage* page = nullptr;
  NavigationSpacePane* pane = nullptr;
};

// The damaged file must stay as it is until the user chooses to start anew, and changes are
// possible again after that.
TEST_F(NavigationPageTest, ADamagedMetadataFileIsToldOfRefusesChangesAndCanBeStartedAnew) {
  const QString meta = file(QStringLiteral("navigation/meta.json"));
  // Cut off in the middle of a key, as a half-written file would be.
  const QByteArray damaged = R"({"spaces": {"nav-space-default": {"name": "默认", "categ)";
  writeFileBytes(meta, damaged);
  // The file was changed behind the controller's back, so it has to be told to read again.
  await(actions().reloadNavigationFromStorage(true));
  QTRY_TRUE(page->problemLine()->isVisible());
  const QString text = page->problemLine()->text();
  // The message names the file and the copy that was put aside.
  EXPECT_TRUE(text.contains(meta) && text.contains(QStringLiteral(".corrupt-"))) << text.toStdString();

  // The change is refused with no id, a toast explains it, and the bytes on disk stay the same.
  EXPECT_EQ(await(actions().createNavCategory(QStringLiteral("新分类"), QString())), std::nullopt);
  QTRY_EQ(toast(), QStringLiteral("导航的 meta.json 无法读取，这次更改未进行。"));
  EXPECT_EQ(readFileBytes(meta), damaged);

  pressButton(page->problemStartAnewButton());
  QTRY_TRUE(!page->problemLine()->isVisible());
  EXPECT_FALSE(page->problemStartAnewButton()->isVisible());
  // The button replaces the file with readable JSON, after which the same change goes through.
  EXPECT_TRUE(parseJson(readFileBytes(meta)).has_value());
  EXPECT_TRUE(await(actions().createNavCategory(QStringLiteral("新分类"), QString())).has_value());
}

// One walk from an empty root to an opened link, comparing the exact files on the way.
TEST_F(NavigationPageTest, CreatingThroughTheDialogsWritesTheFilesAndOpeningRecordsTheVisit) {
  EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("1 个空间"));
  EXPECT_FALSE(page->findChildren<QLabel*>().isEmpty());
  pressButton(findButton(pane, QStringLiteral("新建空间")));
  QDialog* space = dialog("navSpaceDialog");
  ASSERT_NE(space, nullptr);
  typeText(field(space, QStringLiteral("空间名称")), QStringLiteral("Work"));
  pressButton(findButton(space, QStringLiteral("保存")));
  QTRY_EQ(controller.state().activeNavSpaceId, QStringLiteral("navigation/Work"));
  // The number stays at 1: the default space stood in while there was no other, and Work takes its
  // place.
  QTRY_EQ(pane->countLabel()->text(), QStringLiteral("1 个空间"));

  // A link needs a category, so a toast appears in place of the dialog.
  pressButton(findButton(page, QStringLiteral("新建链接")));
  QTRY_EQ(toast(), QStringLiteral("请先在当前空间里创建分组。"));
  pressButton(findButton(page, QStringLiteral("新建分组")));
  QDialog* category = dialog("navCategoryDialog");
  ASSERT_NE(category, nullptr);
  // Saving with no name shows the error and leaves the dialog open for the next attempt.
  pressButton(findButton(category, QStringLiteral("保存")));
  EXPECT_EQ(category->findChild<QLabel*>(QStringLiteral("navNameError"))->text(), QStringLiteral("分组名称不能为空。"));
  typeText(field(category, QStringLiteral("分组名称")), QStringLiteral("Docs"));
  pressButton(findButton(category, QStringLiteral("保存")));
  QTRY_EQ(sectionIds(), QStringList{docs});

  pressButton(findButton(page, QStringLiteral("新建链接")));
  QDialog* link = dialog("navItemDialog");
  ASSERT_NE(link, nullptr);
  {
    // The emoji chips wrap into rows the dialog makes room for: no field is pushed into another.
    QTRY_TRUE(link->isVisible());
    // The widgets may have different parents, so their places are converted to the coordinates of
    // the dialog before they are compared.
    const auto boxIn = [link](const QWidget* widget) { return QRect(widget->mapTo(link, QPoint(0, 0)), widget->size()); };
    std::vector<QRect> boxes;
    for (const QToolButton* chip : link->findChildren<QToolButton*>()) {
      // The emoji chips are told from other tool buttons by their fixed size.
      if (chip->size() == QSize(34, 30)) boxes.push_back(boxIn(chip));
    }
    // If the size of the chips changed, the loop would find none and the overlap check would pass
    // with nothing to compare. The exact count prevents that.
    ASSERT_EQ(boxes.size(), 22u);
    boxes.push_back(boxIn(link->findChild<QPlainTextEdit*>()));
    boxes.push_back(boxIn(findButton(link, QStringLiteral("选择本地应用"))));
    boxes.push_back(boxIn(field(link, QStringLiteral("标签"))));
    // 22 chips and three other widgets make 25 boxes, so 300 pairs are compared.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(link->rect().contains(boxes[i])) << i;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;
    }
  }
  // The title is left out at first to show that the address alone is not enough.
  typeText(field(link, QStringLiteral("链接地址")), QStringLiteral("example.com/wiki"));
  pressButton(findButton(link, QStringLiteral("确定")));
  EXPECT_EQ(link->findChild<QLabel*>(QStringLiteral("navItemError"))->text(), QStringLiteral("标题不能为空。"));
  typeText(field(link, QStringLiteral("标题")), QStringLiteral("Wiki"));
  typeText(field(link, QStringLiteral("标签")), QStringLiteral("a, b"));
  link->findChild<QCheckBox*>()->setChecked(true);
  pressButton(findButton(link, QStringLiteral("确定")));
  QTRY_EQ(titles(docs), QStringList{"Wiki"});
  // The tags typed above are not in the link file. They are kept in meta.json, checked next.
  EXPECT_EQ(readFileText(file(QStringLiteral("navigation/Work/Docs/Wiki.txt"))),
            QStringLiteral("url: example.com/wiki\nfavorite: true\n---\n"));
  // Compared as text, so the order of the keys and the indentation count too.
  EXPECT_EQ(readFileText(file(QStringLiteral("navigation/meta.json"))).toStdString(),
            Json::parse(R"({"schemaVersion":1,"spaceOrder":["navigation/Work"],"categoryOrder":["navigation/Work/Docs"],
              "spaces":{"navigation/Work":{"name":"Work","categoryIds":["navigation/Work/Docs"]}},
              "categories":{"navigation/Work/Docs":{"itemOrder":["navigation/Work/Docs/Wiki.txt"]}},
              "items":{"navigation/Work/Docs/Wiki.txt":{"tags":["a","b"]}}})")
                .dump(2));
  EXPECT_EQ(pane->tiles().size(), 1u);
  EXPECT_EQ(pane->tiles()[0]->subtitleLabel()->text(), QStringLiteral("1 个分组 / 1 个链接"));

  // The host has to be in place before the press, or the call would not be recorded.
  FakeHost host({QStringLiteral("orvik.systemFileLauncher")});
  QAccessibleInterface* wiki = tileItem(docs, 0);
  ASSERT_NE(wiki, nullptr);
  EXPECT_EQ(wiki->text(QAccessible::Name), QStringLiteral("Wiki"));
  EXPECT_EQ(wiki->childCount(), 3);
  pressAccessible(wiki);
  QTRY_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].method, QStringLiteral("openPath"));
  EXPECT_EQ(host.calls[0].arguments->value(QStringLiteral("target")).toString(), QStringLiteral("https://example.com/wiki"));
  // The visit is recorded after the opening, so it is polled for.
  QTRY_TRUE(!NavigationActions::navItemById(controller.state(), docs + QStringLiteral("/Wiki.txt"))->lastVisit.isEmpty());
}

TEST_F(NavigationPageTest, FiltersCollapseAndAFavouriteToggleKeepsOtherSections) {
  makeLinks();
  // The favorites filter removes a section without a match, so Ref disappears.
  pressButton(findButton(page, QStringLiteral("仅看收藏")));
  QTRY_EQ(sectionIds(), QStringList{docs});
  EXPECT_EQ(titles(docs), QStringList{"Wiki"});
  // The same button switches the filter off again.
  pressButton(findButton(page, QStringLiteral("仅看收藏")));
  QTRY_EQ(sectionIds(), (QStringList{docs, ref}));

  pressButton(findButton(page, QStringLiteral("#b")));
  QTRY_EQ(titles(docs), QStringList{"Blog"});
  // The tag filter treats an empty section differently: Ref stays on the page and shows its text
  // for no links.
  EXPECT_EQ(page->section(ref)->bodyText()->text(), QStringLiteral("这个分组里还没有链接，可以从上方的添加链接入口开始整理。"));
  pressButton(findButton(page, QStringLiteral("全部标签")));
  QTRY_EQ(titles(docs), (QStringList{"Wiki", "Blog"}));

  // When the search matches nothing, the page offers a button to clear the filters, and that
  // button has to empty the shell's search field too.
  shell->services().searchField()->setText(QStringLiteral("nothing matches"));
  QTRY_TRUE(findButton(page, QStringLiteral("清除筛选")) != nullptr);
  pressButton(findButton(page, QStringLiteral("清除筛选")));
  QTRY_EQ(sectionIds(), (QStringList{docs, ref}));
  EXPECT_TRUE(shell->services().searchField()->text().isEmpty());

  pressButton(page->section(docs)->collapseButton());
  // The folded section says how many links it hides, and its button now offers to unfold.
  QTRY_EQ(page->section(docs)->bodyText()->text(), QStringLiteral("分组已折叠，当前隐藏 2 个链接。"));
  EXPECT_EQ(page->section(docs)->collapseButton()->accessibleName(), QStringLiteral("展开分组"));
  pressButton(page->section(docs)->collapseButton());
  QTRY_EQ(titles(docs), (QStringList{"Wiki", "Blog"}));

  // The star of Blog, pressed through its accessible part.
  NavCategorySection* refSection = page->section(ref);
  // These pointers are compared at the end: the same objects mean that Ref was updated in place
  // and not rebuilt.
  NavTilesView* refTiles = tiles(ref);
  QAccessibleInterface* blog = tileItem(docs, 1);
  ASSERT_NE(blog, nullptr);
  // The first child of a tile is its star, named after what a press would do.
  EXPECT_EQ(blog->child(0)->text(QAccessible::Name), QStringLiteral("标记收藏"));
  pressAccessible(blog->child(0));
  QTRY_TRUE(NavigationActions::navItemById(controller.state(), docs + QStringLiteral("/Blog.txt"))->favorite);
  // The tile is looked up again, since the change may have replaced the accessible items.
  QTRY_EQ(tileItem(docs, 1)->child(0)->text(QAccessible::Name), QStringLiteral("取消收藏"));
  EXPECT_EQ(page->section(ref), refSection);
  EXPECT_EQ(tiles(ref), refTiles);
}

// Fourteen categories of sixteen links: only the sections near the view are built; the others
// keep the height they will have, take filters, collapses and stars while unbuilt, and show
// their tiles and accessible items once scrolled to.
TEST_F(NavigationPageTest, FarSectionsAreBuiltWhenScrolledToAndKeepTheirHeight) {
  // The tag is on a single link of the last category, so the filter at the end has to find it in a
  // far section.
  const QStringList ids = makeCategories(
      QStringLiteral("C"), 14, [](int) { return 16; },
      [](int c, int i) { return c == 13 && i == 0 ? QStringList{QStringLiteral("far")} : QStringList{}; });
  QTRY_EQ(sectionIds(), ids);
  // Numbers 11 and 12 lie well below the first screen and next to each other, so one scroll brings
  // both into view.
  const QString starred = ids[11];
  const QString folded = ids[12];
  QTRY_TRUE(page->section(ids[0])->isBuilt());
  // The rest of the test means nothing if these sections are built already.
  ASSERT_FALSE(page->section(starred)->isBuilt());
  ASSERT_FALSE(page->section(folded)->isBuilt());
  std::vector<NavCategorySection*> before = page->visibleSections();

  // A star and a collapse on unbuilt sections: the others keep their objects.
  QString starredLink;
  // An unbuilt section has no tile to ask, so the id of the link is taken from the state.
  for (const NavCategory& category : listItems(controller.state().navCategories)) {
    if (category.id == starred) starredLink = category.items[1].id;
  }
  ASSERT_FALSE(starredLink.isEmpty());
  await(actions().toggleNavItemFavorite(starredLink));
  NavigationUiState::of(shell->services()).toggleCollapsed(folded);
  // An unbuilt section reserves its room through its minimum height, which has to shrink when it
  // is folded.
  QTRY_TRUE(page->section(folded)->minimumHeight() < page->section(starred)->minimumHeight());
  // The same pointers in the same order: neither change replaced a section.
  EXPECT_EQ(page->visibleSections(), before);
  EXPECT_FALSE(page->section(starred)->isBuilt());

  // The layout has to settle before the heights are taken for the comparison below.
  QApplication::processEvents();
  ASSERT_FALSE(page->section(starred)->isBuilt());
  const int starredHeight = page->section(starred)->height();
  const int foldedHeight = page->section(folded)->height();

  // Scrolling down to a far category builds it (and its collapsed neighbour) in view, at the same heights.
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  // The bar cannot go past its maximum, and a section near the end may start below that.
  bar->setValue(std::min(page->section(starred)->y(), bar->maximum()));
  QTRY_TRUE(page->section(starred)->isBuilt() && page->section(folded)->isBuilt());
  QWidget* viewport = page->scrollArea()->viewport();
  QTRY_TRUE(viewport->rect().intersects(QRect(page->section(starred)->mapTo(viewport, QPoint(0, 0)),
                                              page->section(starred)->size())));
  // A placeholder has the exact height of the section built in its place.
  EXPECT_EQ(page->section(starred)->height(), starredHeight);
  // The folded section has a different, smaller height, which must match as well.
  EXPECT_EQ(page->section(folded)->height(), foldedHeight);
  EXPECT_EQ(titles(starred).size(), 16);
  EXPECT_EQ(page->section(folded)->bodyText()->text(), QStringLiteral("分组已折叠，当前隐藏 16 个链接。"));
  EXPECT_TRUE(page->section(folded)->bodyText()->isVisible());

  // Its tiles are accessible items, the star showing the toggle made while it was unbuilt.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tiles(starred));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->childCount(), 16);
  EXPECT_EQ(tileItem(starred, 1)->text(QAccessible::Name), QStringLiteral("C11-1"));
  EXPECT_EQ(tileItem(starred, 1)->child(0)->text(QAccessible::Name), QStringLiteral("取消收藏"));
  EXPECT_EQ(page->visibleSections(), before);

  // A tag filter reaches the last category, built or not, and the other sections empty out.
  pressButton(findButton(page, QStringLiteral("#far")));
  // Clicking the tag leaves one link out of sixteen in the last section.
  QTRY_EQ(titles(ids[13]), QStringList{"C13-0"});
  EXPECT_EQ(page->section(ids[0])->bodyText()->text(), QStringLiteral("这个分组里还没有链接，可以从上方的添加链接入口开始整理。"));
  pressButton(findButton(page, QStringLiteral("全部标签")));
  QTRY_EQ(titles(ids[13]).size(), 16);
}

// With a screen reader on, every section is built at once and by every later sync, so a reader
// walking down from the window finds a tile of the last category and opens it without any
// scrolling. Without one, before it comes and after it goes, far sections stay unbuilt.
TEST_F(NavigationPageTest, WithAScreenReaderEveryTileIsFoundAndPressedWithoutScrolling) {
  // Again enough links that the last category lies far below the view.
  const QStringList ids = makeCategories(QStringLiteral("R"), 14, [](int) { return 16; });
  QTRY_EQ(sectionIds(), ids);
  QTRY_TRUE(page->section(ids[0])->isBuilt());
  EXPECT_FALSE(page->section(ids.back())->isBuilt());
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
  // The counterpart of the search below: without a reader the tile of an unbuilt section does not
  // exist.
  EXPECT_EQ(shownAccessibleNamed(root, QStringLiteral("R13-7")), nullptr);
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  // The bar starts at the top and is compared again after the press, to prove that nothing
  // scrolled.
  ASSERT_EQ(bar->value(), 0);
  {
    // The reader is on for this block; leaving the block turns it off again for the check after
    // it.
    ScreenReaderOn reader;
    ASSERT_TRUE(reader.heard());
    // Checked without letting events run, because the sections must be built by the time the
    // reader begins to ask.
    for (const QString& id : ids) EXPECT_TRUE(page->section(id)->isBuilt()) << id.toStdString();
    QAccessibleInterface* tile = shownAccessibleNamed(root, QStringLiteral("R13-7"));
    ASSERT_NE(tile, nullptr);
    // The tile found belongs to the last section and is not some other item of the same name.
    EXPECT_EQ(tile->parent()->object(), page->section(ids.back())->tiles());
    FakeHost host({QStringLiteral("orvik.systemFileLauncher")});
    pressAccessible(tile);
    QTRY_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, QStringLiteral("openPath"));
    EXPECT_EQ(host.calls[0].arguments->value(QStringLiteral("target")).toString(),
              QStringLiteral("https://R13.example/7"));
    EXPECT_EQ(bar->value(), 0);

    // A category made while the reader is on is built by the sync that shows it.
    const QString later = await(actions().createNavCategory(QStringLiteral("Later"), QString())).value();
    // The section is new, so it was not there when the reader was switched on.
    QTRY_TRUE(page->section(later) != nullptr && page->section(later)->isBuilt());
  }
  const QString after = await(actions().createNavCategory(QStringLiteral("After"), QString())).value();
  QTRY_TRUE(page->section(after) != nullptr);
  // Gives a late build the chance to happen before its absence is checked.
  QApplication::processEvents();
  EXPECT_FALSE(page->section(after)->isBuilt());
}

// Scrolling to a category lands its top at the same place whether the sections above it are
// built or not yet: far down first, then back up over built ones, then further down again.
TEST_F(NavigationPageTest, ScrollingToAFarCategoryLandsOnIt) {
  // Categories 0, 3, 6, 9 and 12 have 3 links and the others 17. With such different heights, a
  // wrong guess for an unbuilt section would move the target.
  const QStringList ids = makeCategories(QStringLiteral("S"), 14, [](int c) { return c % 3 == 0 ? 3 : 17; });
  // A folded section above two of the targets adds a third height.
  NavigationUiState::of(shell->services()).toggleCollapsed(ids[4]);
  QTRY_EQ(sectionIds(), ids);
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  QWidget* viewport = page->scrollArea()->viewport();
  // Number 10 is reached over unbuilt sections, 2 by going back up, and 12 over a mixture of both.
  for (int target : {10, 2, 12}) {
    SCOPED_TRACE(target);
    NavCategorySection* section = page->section(ids[target]);
    NavigationUiState::of(shell->services()).scrollToCategory(ids[target]);
    // The wanted position is worked out anew at each poll, since the section and the end of the
    // bar can move while the layout settles. The gap above the section is 4% of the view: 32
    // pixels at a height of 800.
    const auto landed = [&] {
      const int wanted = std::clamp(section->y() - int(viewport->height() * 0.04), 0, bar->maximum());
      return section->isBuilt() && bar->value() == wanted;
    };
    QTRY_TRUE(landed());
    // At the end of the page the bar stops early and the section sits lower, so the exact place is
    // checked just when there was room to scroll.
    if (bar->value() < bar->maximum()) {
      EXPECT_EQ(section->mapTo(viewport, QPoint(0, 0)).y(), int(viewport->height() * 0.04));
    }
    // Every section in view is built, at the height its placeholder had.
    for (NavCategorySection* shown : page->visibleSections()) {
      // Sections out of view may stay unbuilt, so the check covers those that overlap the
      // viewport.
      const QRect where(shown->mapTo(viewport, QPoint(0, 0)), shown->size());
      if (where.intersects(viewport->rect())) {
        EXPECT_TRUE(shown->isBuilt()) << shown->categoryId().toStdString();
      }
    }
  }
}

// One menu belongs to a space and the other to a category; both are opened with a real mouse
// click.
TEST_F(NavigationPageTest, TheLastSpaceStaysAndTheCategoryMenuWorks) {
  makeLinks();
  ASSERT_EQ(pane->tiles().size(), 1u);
  WorkspaceSelectionTile* work = pane->tiles()[0];
  EXPECT_EQ(work->menuButton()->accessibleName(), QStringLiteral("导航空间操作"));
  QTest::mouseClick(work->menuButton(), Qt::LeftButton);
  QTRY_TRUE(work->openMenu() != nullptr);
  QStringList entries;
  for (QAction* action : work->openMenu()->actions()) entries.append(action->text());
  EXPECT_EQ(entries, (QStringList{"编辑", "删除"}));
  // Work is the one space there is. Deleting it stays on offer but is answered with a toast.
  work->openMenu()->actions()[1]->trigger();
  QTRY_EQ(toast(), QStringLiteral("至少保留一个导航空间。"));

  QTest::mouseClick(page->section(docs)->menuButton(), Qt::LeftButton);
  QMenu* menu = nullptr;
  // The assignment sits inside the polled condition, so the menu that ended the wait is the one
  // used below.
  QTRY_TRUE((menu = page->section(docs)->findChild<QMenu*>(QStringLiteral("navCategoryActions"))) != nullptr);
  entries.clear();
  for (QAction* action : menu->actions()) entries.append(action->text());
  EXPECT_EQ(entries, (QStringList{"上移", "下移", "打开文件夹", "复制分组", "编辑分组", "删除分组"}));
  // Docs is the first category and cannot move up.
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  menu->actions()[3]->trigger();
  QTRY_EQ(toast(), QStringLiteral("已复制分组。"));
  // The copy joins Docs and Ref on the page.
  QTRY_EQ(sectionIds().size(), 3);
}

TEST_F(NavigationPageTest, APickedDesktopFileIsLaunchedThroughGio) {
  TempRoot bin;
  const QString log = bin.file(QStringLiteral("gio.log"));
  // The script writes its arguments to the log, one to a line.
  writeFileText(bin.file(QStringLiteral("gio")),
                QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + log + QStringLiteral("'\n"));
  QFile::setPermissions(bin.file(QStringLiteral("gio")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString desktop = bin.file(QStringLiteral("My Tool.desktop"));
  writeFileText(desktop, QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n"));
  // PATH is searched from the front, so the script is found before an installed gio. The old value
  // is kept behind it because other programs may still be needed.
  EnvGuard path("PATH", (bin.path() + u':' + qEnvironmentVariable("PATH")).toUtf8());
  // The picker would open a system dialog, which a test cannot answer. This one returns the file
  // at once.
  navLocalAppPicker() = [desktop](QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
    co_return desktop;
  };
  makeLinks();
  pressButton(findButton(page->section(ref), QStringLiteral("添加链接")));
  QDialog* link = dialog("navItemDialog");
  ASSERT_NE(link, nullptr);
  pressButton(findButton(link, QStringLiteral("选择本地应用")));
  QTRY_EQ(field(link, QStringLiteral("链接地址"))->text(), desktop);
  // The title comes from the name of the file and not from the Name entry inside it, which says
  // Tool.
  EXPECT_EQ(field(link, QStringLiteral("标题"))->text(), QStringLiteral("My Tool"));
  pressButton(findButton(link, QStringLiteral("确定")));
  QTRY_EQ(titles(ref), (QStringList{"Other", "My Tool"}));
  pressAccessible(tileItem(ref, 1));
  // The launch runs in another process: first the log has to appear, then its text to be complete.
  QTRY_TRUE(QFileInfo::exists(log));
  // The path has a blank in it and still arrives as a single argument, on a line of its own.
  QTRY_EQ(readFileText(log), QStringLiteral("launch\n") + desktop + u'\n');
}

TEST_F(NavigationPageTest, TheQuickCreateTileOpensTheLinkEditor) {
  makeLinks();
  for (const QuickCreateTileView& tile : quickCreateTiles(controller.state())) {
    // The other tiles create other kinds of things and are passed over.
    if (tile.tile != QuickCreateTile::navLink) continue;
    // Calling an empty action would throw, so its presence is checked first.
    ASSERT_TRUE(static_cast<bool>(tile.action));
    EXPECT_EQ(tile.subtitle, QStringLiteral("Work"));
    // Not awaited, because the test itself has to deal with the dialog that the action opens.
    startDetached(tile.action(shell->services(), page));
  }
  QDialog* link = dialog("navItemDialog");
  ASSERT_NE(link, nullptr);
  // The editor opens with the first category of the active space chosen.
  EXPECT_EQ(link->findChild<QComboBox*>()->currentText(), QStringLiteral("Docs"));
  pressButton(findButton(link, QStringLiteral("取消")));
}

// Two layouts of the same page are tested here: the order of the rows in the pane, and the
// wrapping of the buttons above the links.
TEST_F(NavigationPageTest, DraggingASpaceByItsGripReordersAndNarrowPagesWrap) {
  await(actions().createNavSpace(QStringLiteral("A"), QString()));
  await(actions().createNavSpace(QStringLiteral("B"), QString()));
  await(actions().createNavSpace(QStringLiteral("C"), QString()));
  QTRY_EQ(pane->tiles().size(), 3u);
  // Reads the order from the state and not from the rows, so the drop must have reached the
  // controller.
  const auto names = [this] {
    QStringList out;
    for (const NavSpace& space : listItems(controller.state().navSpaces)) out.append(space.name);
    return out;
  };
  ASSERT_EQ(names(), (QStringList{"A", "B", "C"}));
  // The first row's grip, pressed, moved past the drag distance and released below the last row.
  auto* grip = pane->tiles()[0]->findChild<WorkspaceGripHandle*>();
  ASSERT_NE(grip, nullptr);
  const QPoint start = grip->rect().center();
  QTest::mousePress(grip, Qt::LeftButton, {}, start);
  // Built by hand so that it reports the left button as held, as in a real drag. No button changes
  // during a move, hence NoButton. The 30 pixels are enough to begin the drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 30)), grip->mapToGlobal(QPointF(start + QPoint(0, 30))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grip, &move);
  const QWidget* last = pane->tiles()[2];
  // The release is given in the grip's own coordinates, for a point 2 pixels above the lower edge
  // of the last row. A therefore goes behind C.
  const QPoint below = grip->mapFromGlobal(last->mapToGlobal(QPoint(10, last->height() - 2)));
  QTest::mouseRelease(grip, Qt::LeftButton, {}, below);
  QTRY_EQ(names(), (QStringList{"B", "C", "A"}));
  const auto storedOrder = [this] {
    return Json::parse(readFileBytes(file(QStringLiteral("navigation/meta.json"))).toStdString())["spaceOrder"].dump();
  };
  // The file is written after the state has changed, so it is polled for.
  QTRY_EQ(storedOrder(), std::string(R"(["navigation/B","navigation/C","navigation/A"])"));
  // Checked once more after the save, which must not bring the old order back.
  EXPECT_EQ(names(), (QStringList{"B", "C", "A"}));

  makeLinks();
  window.resize(900, 800);
  // At 900 pixels the button no longer fits beside the search field and moves to a line below it.
  QTRY_TRUE(findButton(page, QStringLiteral("新建链接"))->mapTo(page, QPoint(0, 0)).y() >
            shell->services().searchField()->mapTo(page, QPoint(0, 0)).y() + 10);
  window.resize(1600, 900);
  // With enough width the two share a line again. Their heights may differ, hence the tolerance.
  QTRY_TRUE(std::abs(findButton(page, QStringLiteral("新建链接"))->mapTo(page, QPoint(0, 0)).y() -
                     shell->services().searchField()->mapTo(page, QPoint(0, 0)).y()) < 20);
}

// A reader's actions and the keyboard reach the space rows, the tag chips and the emoji chips,
// and each runs what a click runs.
TEST_F(NavigationPageTest, ReadersAndKeysChooseASpaceFilterByTagAndPickAnEmoji) {
  // A is created first, so that makeLinks() leaves Work as the active space and A as the one to
  // choose.
  await(actions().createNavSpace(QStringLiteral("A"), QString()));
  makeLinks();
  // Waits until the rows match the state, because the pointers taken next must belong to the
  // present rows.
  QTRY_TRUE(pane->tiles().size() == 2u && pane->tiles()[1]->selected() && pane->tiles()[0]->isVisible());
  ASSERT_EQ(controller.state().activeNavSpaceId, QStringLiteral("navigation/Work"));
  WorkspaceSelectionTile* rowA = pane->tiles()[0];
  ASSERT_EQ(rowA->accessibleName(), QStringLiteral("A"));
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rowA);
  ASSERT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(row->state().focusable);
  // Its menu button stays reachable as its child.
  EXPECT_NE(shownAccessibleNamed(row, QStringLiteral("导航空间操作")), nullptr);
  // Pressing the row does what a click does: A becomes the active space.
  pressAccessible(row);
  QTRY_EQ(controller.state().activeNavSpaceId, QStringLiteral("navigation/A"));
  QTRY_TRUE(pane->tiles().size() == 2u && pane->tiles()[0]->selected() && pane->tiles()[1]->isVisible());
  // Enter on the focused row of Work goes back.
  WorkspaceSelectionTile* rowWork = pane->tiles()[1];
  // Keys go to the focused widget, so the focus is set and checked before Enter is sent.
  rowWork->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(rowWork->hasFocus());
  QTest::keyClick(rowWork, Qt::Key_Return);
  QTRY_EQ(controller.state().activeNavSpaceId, QStringLiteral("navigation/Work"));
  QTRY_EQ(sectionIds(), (QStringList{docs, ref}));

  // The tag chip's Toggle filters the tiles as a click does, and the chip shows the filter.
  auto* tagA = qobject_cast<QPushButton*>(findButton(page, QStringLiteral("#a")));
  // The cast also checks that the chip is a push button.
  ASSERT_NE(tagA, nullptr);
  QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(tagA);
  ASSERT_NE(chip->actionInterface(), nullptr);
  // A chip that can be checked offers Toggle to readers, besides Press.
  chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QTRY_EQ(titles(docs), QStringList{"Wiki"});
  EXPECT_EQ(titles(ref), QStringList{});
  // The chip is looked up again, since a new filter may bring new chips.
  QTRY_TRUE(findButton(page, QStringLiteral("#a")) && findButton(page, QStringLiteral("#a"))->isChecked());
  // Enter on the focused chip of "全部标签" clears the filter; the keyboard stays on that chip.
  QAbstractButton* all = findButton(page, QStringLiteral("全部标签"));
  all->setFocus(Qt::TabFocusReason);
  QTest::keyClick(all, Qt::Key_Return);
  QTRY_EQ(titles(docs), (QStringList{"Wiki", "Blog"}));
  // Were the chips replaced without care, the focus would be lost here and a keyboard user would
  // have to start over.
  QTRY_TRUE(findButton(page, QStringLiteral("全部标签")) && findButton(page, QStringLiteral("全部标签"))->hasFocus());

  pressButton(findButton(page, QStringLiteral("新建链接")));
  QDialog* link = dialog("navItemDialog");
  ASSERT_NE(link, nullptr);
  QLineEdit* emoji = field(link, QStringLiteral("图标 Emoji"));
  ASSERT_NE(emoji, nullptr);
  QToolButton* first = nullptr;
  for (QToolButton* each : link->findChildren<QToolButton*>()) {
    // The first chip is enough, and it is recognised by the same fixed size as in the dialog test
    // above.
    if (each->size() == QSize(34, 30)) {
      first = each;
      break;
    }
  }
  ASSERT_NE(first, nullptr);
  QAccessibleInterface* emojiChip = QAccessible::queryAccessibleInterface(first);
  emojiChip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // Choosing a chip writes its emoji into the field, which is what gets saved.
  EXPECT_EQ(emoji->text(), first->text());
  EXPECT_TRUE(first->isChecked());
  // Space on the focused chip takes it back (Enter in the dialog submits it).
  first->setFocus(Qt::TabFocusReason);
  // Pressing a chosen chip again clears the field, and the dialog has to stay open.
  QTest::keyClick(first, Qt::Key_Space);
  EXPECT_EQ(emoji->text(), QString());
  EXPECT_FALSE(first->isChecked());
  EXPECT_TRUE(link->isVisible());
  pressButton(findButton(link, QStringLiteral("取消")));
}

// The link tiles are Tab stops: Tab from the page's buttons comes to them and walks them one by
// one and on out; Enter opens the focused link, the menu key opens its menu.
TEST_F(NavigationPageTest, TabWalksTheTilesAndKeysActOnThem) {
  makeLinks();
  // The view is one widget that holds the focus for its tiles and keeps track of the focused one
  // itself.
  NavTilesView* view = tiles(docs);
  ASSERT_NE(view, nullptr);
  QTRY_TRUE(view->isVisible());
  QApplication::setActiveWindow(&window);
  QAbstractButton* create = findButton(page, QStringLiteral("新建链接"));
  ASSERT_NE(create, nullptr);
  create->setFocus(Qt::TabFocusReason);
  // The limit of 60 steps turns a broken focus chain into a failure instead of an endless loop.
  // The key goes to whichever widget has the focus at that step.
  for (int step = 0; step < 60 && !view->hasFocus() && QApplication::focusWidget(); ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_TRUE(view->hasFocus());
  // Coming in by Tab starts at the first tile.
  EXPECT_EQ(view->focusedTile(), 0);
  QAccessibleInterface* first = tileItem(docs, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->state().focused);
  // Inside the view Tab moves on by one tile while the widget keeps the focus.
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_TRUE(view->hasFocus());
  EXPECT_EQ(view->focusedTile(), 1);

  FakeHost host({QStringLiteral("orvik.systemFileLauncher")});
  // The second tile is focused, so Enter must open Blog and not Wiki.
  QTest::keyClick(view, Qt::Key_Return);
  QTRY_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].arguments->value(QStringLiteral("target")).toString(), QStringLiteral("https://blog.org"));
  QTest::keyClick(view, Qt::Key_Menu);
  QTRY_TRUE(view->openMenu() && view->openMenu()->isVisible());
  view->openMenu()->close();
  // The old menu has to be gone, or the next check would be satisfied by it.
  QTRY_TRUE(view->openMenu() == nullptr);
  // A reader's ShowMenu opens the same menu.
  QAccessibleInterface* second = tileItem(docs, 1);
  ASSERT_TRUE(second->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
  // Toggling belongs to the star, which is a child of the tile, and not to the tile itself.
  EXPECT_FALSE(second->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  second->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  QTRY_TRUE(view->openMenu() && view->openMenu()->isVisible());
  view->openMenu()->close();
  QTRY_TRUE(view->openMenu() == nullptr);

  // The menu took the window's activation with it.
  QApplication::setActiveWindow(&window);
  // Focus given this way keeps the second tile as the current one, so the next Tab leaves the
  // view.
  view->setFocus(Qt::OtherFocusReason);
  QTRY_TRUE(view->hasFocus());
  QTest::keyClick(view, Qt::Key_Tab);
  QTRY_TRUE(!view->hasFocus() && QApplication::focusWidget() != nullptr);
  // Going backwards enters at the last tile, the mirror image of entering by Tab.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTRY_TRUE(view->hasFocus());
  EXPECT_EQ(view->focusedTile(), 1);
}

// The space rows are on show as soon as the pane is synced, whether it was built hidden and shown
// later or synced on screen: a screen reader reading the pane right after the sync finds each row.
TEST_F(NavigationPageTest, SpaceRowsShowAsSoonAsThePaneIsSynced) {
  await(actions().createNavSpace(QStringLiteral("A"), QString()));
  await(actions().createNavSpace(QStringLiteral("B"), QString()));
  // Switched on before the panes are made, so both are built while a reader is listening.
  ScreenReaderOn reader;
  const auto spaceNames = [this] {
    QStringList names;
    for (const NavSpace& space : listItems(controller.state().navSpaces)) names << space.name;
    return names;
  };
  // A row counts when its widget is visible and its accessible item says so too; a reader relies
  // on the second.
  const auto shownRows = [](const NavigationSpacePane& pane) {
    QStringList names;
    for (WorkspaceSelectionTile* tile : pane.tiles()) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
      if (tile->isVisible() && face && !face->state().invisible) names << face->text(QAccessible::Name);
    }
    return names;
  };
  // Guards the comparisons below, which would also hold between two empty lists.
  ASSERT_EQ(spaceNames().size(), 2);
  {
    SCOPED_TRACE("built hidden, then shown");
    // A pane of the test's own, so that the moment of each sync and show is known exactly.
    NavigationSpacePane pane(shell->services());
    pane.sync(controller.state());
    EXPECT_EQ(shownRows(pane), QStringList{});
    pane.show();
    // No events are processed in between: the rows must be there as soon as show() returns.
    EXPECT_EQ(shownRows(pane), spaceNames());
  }
  {
    SCOPED_TRACE("synced on screen, then a space more");
    NavigationSpacePane pane(shell->services());
    pane.show();
    pane.sync(controller.state());
    EXPECT_EQ(shownRows(pane), spaceNames());
    await(actions().createNavSpace(QStringLiteral("C"), QString()));
    // The new space is in the state by now, and this pane takes it over when it is synced.
    pane.sync(controller.state());
    EXPECT_EQ(shownRows(pane).size(), 3);
    EXPECT_EQ(shownRows(pane), spaceNames());
  }
}

// A space's grip moves its row from the keyboard and for readers.
TEST_F(NavigationPageTest, AGripMovesItsSpaceByKeysAndActions) {
  // Two spaces suffice: each move below swaps them.
  await(actions().createNavSpace(QStringLiteral("A"), QString()));
  await(actions().createNavSpace(QStringLiteral("B"), QString()));
  QTRY_EQ(pane->tiles().size(), 2u);
  const auto names = [this] {
    QStringList out;
    for (const NavSpace& space : listItems(controller.state().navSpaces)) out.append(space.name);
    return out;
  };
  auto* grip = pane->tiles()[1]->findChild<WorkspaceGripHandle*>();
  // Readers call the move by its visible name, 上移, on the grip of B.
  QAccessible::queryAccessibleInterface(grip)->actionInterface()->doAction(QStringLiteral("上移"));
  QTRY_EQ(names(), (QStringList{"B", "A"}));
  // B is the first row after the move, so its grip is fetched from there. The earlier pointer may
  // belong to a replaced row.
  grip = pane->tiles()[0]->findChild<WorkspaceGripHandle*>();
  grip->setFocus(Qt::TabFocusReason);
  QTest::keyClick(grip, Qt::Key_Down);
  QTRY_EQ(names(), (QStringList{"A", "B"}));
  // The keyboard stays on the moved row's grip.
  QTRY_TRUE(pane->tiles().size() == 2u && pane->tiles()[1]->findChild<WorkspaceGripHandle*>()->hasFocus());
}

}  // namespace

// The shell's one search field outlives a page that held it, and the next page takes it again.
TEST_F(NavigationPageTest, APageGoingAwayHandsTheSearchFieldBack) {
  ShellServices& services = shell->services();
  // The second round shows that a field handed back once can be taken again by the next page.
  for (int round = 0; round < 2; ++round) {
    auto* other = new NavigationPage(services);
    // The page counts as shown without a window appearing on the screen.
    other->setAttribute(Qt::WA_DontShowOnScreen);
    other->show();
    ASSERT_NE(services.searchField(), nullptr);
    EXPECT_TRUE(other->isAncestorOf(services.searchField()));
    // Becomes null if the field is destroyed, where a plain pointer would be left dangling.
    QPointer<QLineEdit> field = services.searchField();
    // A widget deletes its children, so the page has to give the field away before that happens.
    delete other;
    ASSERT_FALSE(field.isNull());
    EXPECT_EQ(field->parentWidget(), services.shellWidget());
  }
}

