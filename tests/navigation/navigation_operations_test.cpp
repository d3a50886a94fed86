// The navigator's operations through the controller: files, metadata and the reloaded state.
#include <QDir>

#include "app/state/workspace_controller.h"
#include "features/navigation/navigation_actions.h"
#include "features/overview/domain/overview_cards.h"
#include "support/data_root_fixture.h"
#include "support/test_support.h"

namespace {

using Storage = NavigationModuleStorage;

// Runs the operations on a temporary root with a real controller. A test calls an operation
// through actions(), waits for it, then compares the files on disk, the text of meta.json and the
// controller's state, which must agree with each other.
class NavigationOperationsTest : public ::testing::Test {
 protected:
  NavigationOperationsTest() {
    WorkspaceState state = controller_.state();
    state.storage.path = dir_.path();
    // The storage path has to be in the state before the reload, which reads the navigator's files
    // from there.
    controller_.replaceState(state);
    await(actions().reloadNavigationFromStorage());
  }
  // A new object over the same controller for each call. A task kept in a variable, as in the
  // tests with overlapping operations, therefore outlives the object that started it.
  NavigationActions actions() { return NavigationActions(controller_); }
  const WorkspaceState& state() const { return controller_.state(); }
  QString root() const { return dir_.path(); }
  QString path(const QString& relative) const { return dir_.file(relative); }
  QString meta() const { return readFileText(path(QStringLiteral("navigation/meta.json"))); }
  // Dereferences the parse result, so meta.json must exist and hold valid JSON when this is
  // called.
  Json metaJson() const { return *parseJson(readFileBytes(path(QStringLiteral("navigation/meta.json")))); }
  // The pointer leads into the controller's current state. Look the category up again after an
  // operation instead of keeping the pointer.
  const NavCategory* category(const QString& id) const {
    for (const NavCategory& c : listItems(state().navCategories)) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }
  // An unknown category gives an empty list just like one without links; use category() to tell
  // the two apart.
  QStringList itemTitles(const QString& categoryId) const {
    QStringList titles;
    if (const NavCategory* c = category(categoryId)) {
      for (const NavItem& item : c->items) titles.append(item.title);
    }
    return titles;
  }
  // These are the shown names, which can repeat or hold characters that the folder names cannot.
  QStringList spaceNames() const {
    QStringList names;
    for (const NavSpace& space : listItems(state().navSpaces)) names.append(space.name);
    return names;
  }
  // Work/Docs with Wiki, made through the operations.
  QString makeWiki() {
    const std::optional<QString> space = await(actions().createNavSpace(QStringLiteral("Work"), QString()));
    EXPECT_EQ(space, QStringLiteral("navigation/Work"));
    // No space is passed: the category goes into the active space, which the call above has just
    // set to the new one.
    const std::optional<QString> docs = await(actions().createNavCategory(QStringLiteral("Docs"), QString()));
    EXPECT_EQ(docs, QStringLiteral("navigation/Work/Docs"));
    const std::optional<QString> wiki =
        await(actions().createNavItem(*docs, QStringLiteral("Wiki"), QStringLiteral("example.com/wiki"), QString(),
                                      std::nullopt, {QStringLiteral("a"), QStringLiteral("b")}, true));
    EXPECT_EQ(wiki, QStringLiteral("navigation/Work/Docs/Wiki.txt"));
    // The EXPECT above does not end the test, so a failed creation gives an empty id here instead
    // of dereferencing an empty optional.
    return wiki.value_or(QString());
  }

  // Declared before the controller, so the controller is destroyed first and the folder is still
  // there until then.
  TempRoot dir_;
  WorkspaceController controller_;
};

TEST_F(NavigationOperationsTest, CreatingSpaceCategoryAndLinkWritesTheExactFiles) {
  makeWiki();
  // Address and star live in the link's own file, before the "---" line that separates them from
  // the description. Tags are kept in meta.json instead.
  EXPECT_EQ(readFileText(path(QStringLiteral("navigation/Work/Docs/Wiki.txt"))),
            QStringLiteral("url: example.com/wiki\nfavorite: true\n---\n"));
  // The comparison is by text, so the order of the keys and the indentation count too. Values that
  // were not given, such as the emoji or a description, leave no key behind.
  EXPECT_EQ(meta().toStdString(),
            Json::parse(R"({"schemaVersion":1,"spaceOrder":["navigation/Work"],"categoryOrder":["navigation/Work/Docs"],
              "spaces":{"navigation/Work":{"name":"Work","categoryIds":["navigation/Work/Docs"]}},
              "categories":{"navigation/Work/Docs":{"itemOrder":["navigation/Work/Docs/Wiki.txt"]}},
              "items":{"navigation/Work/Docs/Wiki.txt":{"tags":["a","b"]}}})")
                .dump(2));
  EXPECT_EQ(state().activeNavSpaceId, QStringLiteral("navigation/Work"));
  EXPECT_EQ(spaceNames(), (QStringList{"Work"}));
  ASSERT_NE(category(QStringLiteral("navigation/Work/Docs")), nullptr);
  const NavItem& wiki = category(QStringLiteral("navigation/Work/Docs"))->items.front();
  EXPECT_TRUE(wiki.favorite);
  EXPECT_EQ(wiki.tags, (QStringList{"a", "b"}));
}

TEST_F(NavigationOperationsTest, SpacesAreNamedRenamedReorderedAndDeleted) {
  EXPECT_EQ(await(actions().createNavSpace(QStringLiteral("  "), QString())), std::nullopt);
  EXPECT_EQ(await(actions().createNavSpace(QStringLiteral("Work"), QString())), QStringLiteral("navigation/Work"));
  // A taken folder name gets a number, but the shown name stays as typed, so two spaces are called
  // "Work" below. In the same way "a/b" keeps its slash as a name while its folder becomes a_b.
  EXPECT_EQ(await(actions().createNavSpace(QStringLiteral("Work"), QString())), QStringLiteral("navigation/Work 2"));
  EXPECT_EQ(await(actions().createNavSpace(QStringLiteral("a/b"), QString())), QStringLiteral("navigation/a_b"));
  EXPECT_EQ(spaceNames(), (QStringList{"Work", "Work", "a/b"}));
  EXPECT_EQ(state().activeNavSpaceId, QStringLiteral("navigation/a_b"));

  // Renaming moves the folder and everything stored under it.
  actions().selectNavSpace(QStringLiteral("navigation/Work"));
  const QString docs = *await(actions().createNavCategory(QStringLiteral("Docs"), QStringLiteral("desc")));
  await(actions().createNavItem(docs, QStringLiteral("Wiki"), QStringLiteral("w.org"), QString(),
                                QStringLiteral("🔗"), {QStringLiteral("t")}, false));
  // The visit is recorded before the rename, so that the check for lastVisit below can show that
  // it moved along.
  await(actions().markNavItemVisited(QStringLiteral("navigation/Work/Docs/Wiki.txt")));
  EXPECT_EQ(await(actions().renameNavSpace(QStringLiteral("navigation/Work"), QStringLiteral("Home"),
                                           QStringLiteral(" about "))),
            QStringLiteral("navigation/Home"));
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("navigation/Home/Docs/Wiki.txt"))).isFile());
  // Ids are paths, so renaming one space has to rewrite the order list, the space's own entry, its
  // category ids and the keys of its categories and links. An id left in its old form would point
  // to a folder that no longer exists.
  const Json moved = metaJson();
  // The renamed space keeps its place at the front and does not move to the end.
  EXPECT_EQ(moved["spaceOrder"].dump(), R"(["navigation/Home","navigation/Work 2","navigation/a_b"])");
  EXPECT_EQ(moved["spaces"]["navigation/Home"].dump(),
            R"({"name":"Home","description":"about","categoryIds":["navigation/Home/Docs"]})");
  EXPECT_EQ(moved["categories"].dump(),
            R"({"navigation/Home/Docs":{"description":"desc","itemOrder":["navigation/Home/Docs/Wiki.txt"]}})");
  const Json item = moved["items"]["navigation/Home/Docs/Wiki.txt"];
  EXPECT_EQ(item["tags"].dump(), R"(["t"])");
  EXPECT_EQ(item["emoji"], "🔗");
  EXPECT_TRUE(item.contains("lastVisit"));
  // The active space is stored by id as well, so it has to follow the new folder name.
  EXPECT_EQ(state().activeNavSpaceId, QStringLiteral("navigation/Home"));

  // A space made by hand gets an entry when renamed.
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("navigation/Hand/Cat"))));
  EXPECT_EQ(await(actions().renameNavSpace(QStringLiteral("navigation/Hand"), QStringLiteral("Manual"), QString())),
            QStringLiteral("navigation/Manual"));
  EXPECT_EQ(metaJson()["spaces"]["navigation/Manual"]["name"], "Manual");

  // Reorder: moving the first below the second reports old 0, new 2.
  const QStringList before = spaceNames();
  await(actions().reorderNavSpaces(0, 2));
  // The target index counts the list with the moved space still in it. Taking out index 0 shifts
  // the rest up, so target 2 ends as position 1 and the first two names change places.
  EXPECT_EQ(spaceNames()[0], before[1]);
  EXPECT_EQ(spaceNames()[1], before[0]);

  // Deleting the active space makes another active and drops what was under it.
  actions().selectNavSpace(QStringLiteral("navigation/Home"));
  EXPECT_TRUE(await(actions().deleteNavSpace(QStringLiteral("navigation/Home"))));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Home"))));
  // The only link and the only category with an entry were in Home, so both maps are empty now.
  // The category folder made by hand under Manual never got an entry of its own.
  EXPECT_EQ(metaJson()["items"].dump(), "{}");
  EXPECT_EQ(metaJson()["categories"].dump(), "{}");
  EXPECT_NE(state().activeNavSpaceId, QStringLiteral("navigation/Home"));
}

TEST_F(NavigationOperationsTest, TheLastSpaceIsNeverDeleted) {
  ASSERT_EQ(listItems(state().navSpaces).size(), 1u);
  EXPECT_FALSE(actions().canDeleteNavSpace());
  // The operation refuses by itself as well, so the rule does not depend on the caller asking
  // canDeleteNavSpace first.
  EXPECT_FALSE(await(actions().deleteNavSpace(NavSpace::defaultId())));
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("navigation"))).isDir());
}

TEST_F(NavigationOperationsTest, CategoriesAreRenamedDuplicatedMovedAndDeleted) {
  makeWiki();
  const QString docs = QStringLiteral("navigation/Work/Docs");
  writeFileText(path(QStringLiteral("navigation/Work/Docs/Wiki.icon.png")), QStringLiteral("icon"));
  await(actions().createNavCategory(QStringLiteral("Ref"), QString()));
  EXPECT_EQ(await(actions().createNavCategory(QStringLiteral("a/b"), QString())),
            QStringLiteral("navigation/Work/a_b"));
  // With an unchanged name only the description is stored and the id stays the same, so the
  // category's own folder does not count as a name already taken.
  EXPECT_EQ(await(actions().updateNavCategory(docs, QStringLiteral("Docs"), QStringLiteral("kept"))), docs);
  // "Ref" belongs to another category, so the renamed one takes the next free name, and the keys
  // of its links change with it.
  EXPECT_EQ(await(actions().updateNavCategory(docs, QStringLiteral("Ref"), QString())),
            QStringLiteral("navigation/Work/Ref 2"));
  const QString renamed = QStringLiteral("navigation/Work/Ref 2");
  EXPECT_EQ(metaJson()["items"].dump(), R"({"navigation/Work/Ref 2/Wiki.txt":{"tags":["a","b"]}})");

  // Visited before the copies are made: a copy takes over the tags but starts without a last
  // visit, which the exact comparison below confirms.
  await(actions().markNavItemVisited(renamed + QStringLiteral("/Wiki.txt")));
  EXPECT_EQ(await(actions().duplicateNavCategory(renamed)), QStringLiteral("navigation/Work/Ref 2 Copy"));
  EXPECT_EQ(await(actions().duplicateNavCategory(renamed)), QStringLiteral("navigation/Work/Ref 2 Copy 2"));
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("navigation/Work/Ref 2 Copy/Wiki.icon.png"))).isFile());
  const Json copied = metaJson()["items"]["navigation/Work/Ref 2 Copy/Wiki.txt"];
  EXPECT_EQ(copied.dump(), R"({"tags":["a","b"]})");
  EXPECT_EQ(state().navSpaces->front().categoryIds.last(), QStringLiteral("navigation/Work/Ref 2 Copy 2"));

  const QStringList order = state().navSpaces->front().categoryIds;
  // The first category cannot move further up, so the call changes nothing; it neither fails nor
  // wraps round to the end.
  await(actions().moveNavCategory(order[0], -1));
  EXPECT_EQ(state().navSpaces->front().categoryIds, order);
  await(actions().moveNavCategory(order[0], +1));
  EXPECT_EQ(state().navSpaces->front().categoryIds[1], order[0]);

  // Deleting has to clear three places: the folder, the entries of its links in meta.json and the
  // category in the state.
  await(actions().deleteNavCategory(renamed));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Work/Ref 2"))));
  EXPECT_FALSE(metaJson()["items"].contains("navigation/Work/Ref 2/Wiki.txt"));
  EXPECT_EQ(category(renamed), nullptr);
}

TEST_F(NavigationOperationsTest, LinksAreEditedDuplicatedMovedVisitedAndDeleted) {
  const QString wiki = makeWiki();
  const QString docs = QStringLiteral("navigation/Work/Docs");
  const QString ref = *await(actions().createNavCategory(QStringLiteral("Ref"), QString()));
  await(actions().createNavItem(docs, QStringLiteral("Blog"), QStringLiteral("blog.org"), QString(), std::nullopt, {},
                                false));
  EXPECT_EQ(await(actions().createNavItem(docs, QStringLiteral(" "), QStringLiteral("x"), QString(), std::nullopt, {},
                                          false)),
            std::nullopt);

  // A favourite toggle keeps the file name; a taken title gets " 2".
  await(actions().toggleNavItemFavorite(wiki));
  // Without the star the whole favorite line goes away; it is not written as false.
  EXPECT_EQ(readFileText(path(QStringLiteral("navigation/Work/Docs/Wiki.txt"))),
            QStringLiteral("url: example.com/wiki\n---\n"));
  EXPECT_EQ(await(actions().updateNavItem(wiki, docs, QStringLiteral("Blog"), QStringLiteral("example.com/wiki"),
                                          QStringLiteral("text"), std::nullopt, {}, false)),
            QStringLiteral("navigation/Work/Docs/Blog 2.txt"));
  // The renamed link keeps its first place. Unlike a space, its shown title follows the file name,
  // so the added number is visible.
  EXPECT_EQ(itemTitles(docs), (QStringList{"Blog 2", "Blog"}));

  // Moving to another category takes the icon along and keeps the last visit.
  const QString blog2 = QStringLiteral("navigation/Work/Docs/Blog 2.txt");
  writeFileText(path(QStringLiteral("navigation/Work/Docs/Blog 2.icon.png")), QStringLiteral("icon"));
  await(actions().markNavItemVisited(blog2));
  // Held as a copy of the text, so it can be compared after the move has given the link a new id.
  const QString visit = NavigationActions::navItemById(state(), blog2)->lastVisit;
  EXPECT_FALSE(visit.isEmpty());
  EXPECT_EQ(readFileText(path(QStringLiteral("navigation/Work/Docs/Blog 2.txt"))),
            QStringLiteral("url: example.com/wiki\n---\ntext\n"));
  // Category and title change in one call, so the icon has to change its folder and its base name
  // together with the link file. An icon left under the old name would no longer belong to a link.
  const QString movedId = *await(actions().updateNavItem(blog2, ref, QStringLiteral("Moved"),
                                                         QStringLiteral("example.com/wiki"), QString(), std::nullopt,
                                                         {}, false));
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("navigation/Work/Ref/Moved.icon.png"))).isFile());
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Work/Docs/Blog 2.icon.png"))));
  EXPECT_EQ(NavigationActions::navItemById(state(), movedId)->lastVisit, visit);
  EXPECT_EQ(itemTitles(docs), (QStringList{"Blog"}));

  // Duplicates go last; moves stop at the ends.
  await(actions().createNavItem(docs, QStringLiteral("Wiki"), QStringLiteral("w"), QString(), std::nullopt, {}, false));
  EXPECT_EQ(await(actions().duplicateNavItem(QStringLiteral("navigation/Work/Docs/Blog.txt"))),
            QStringLiteral("navigation/Work/Docs/Blog Copy.txt"));
  EXPECT_EQ(itemTitles(docs), (QStringList{"Blog", "Wiki", "Blog Copy"}));
  await(actions().moveNavItem(docs, -1, QStringLiteral("navigation/Work/Docs/Blog.txt")));
  EXPECT_EQ(itemTitles(docs), (QStringList{"Blog", "Wiki", "Blog Copy"}));
  await(actions().moveNavItem(docs, +1, QStringLiteral("navigation/Work/Docs/Blog.txt")));
  EXPECT_EQ(itemTitles(docs), (QStringList{"Wiki", "Blog", "Blog Copy"}));

  await(actions().deleteNavItem(movedId));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Work/Ref/Moved.txt"))));
  // The icon goes together with the link, or a new link with the same title would find the old
  // picture.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Work/Ref/Moved.icon.png"))));
  EXPECT_TRUE(itemTitles(ref).isEmpty());
}

TEST_F(NavigationOperationsTest, AWrongTypedLinkFieldCostsOnlyItselfAndTheFileWaitsForTheUser) {
  const QString wiki = makeWiki();
  const QString docs = QStringLiteral("navigation/Work/Docs");
  Json damaged = metaJson();
  // The tags are a string where a list belongs, while the emoji beside them is valid. That shows
  // whether one bad field costs the entry its good ones.
  damaged["items"][wiki.toStdString()]["tags"] = "x";
  damaged["items"][wiki.toStdString()]["emoji"] = "📘";
  // Kept byte for byte, to show later that refused changes leave the damaged file untouched and
  // that the copy holds exactly what was there.
  const QByteArray bytes = QByteArray::fromStdString(damaged.dump(2));
  writeFileBytes(path(QStringLiteral("navigation/meta.json")), bytes);
  await(actions().reloadNavigationFromStorage());

  // The link shows, read without the bad field; the page is told why.
  ASSERT_EQ(itemTitles(docs), QStringList{"Wiki"});
  const NavItem* item = NavigationActions::navItemById(state(), wiki);
  EXPECT_TRUE(item->tags.isEmpty());
  EXPECT_EQ(item->emoji.value_or(QString()), QStringLiteral("📘"));
  const QString problem = NavigationActions::metadataProblem(root());
  // The problem text has to name both the field and the file, so the user can mend it by hand.
  EXPECT_TRUE(problem.contains(QStringLiteral("\"tags\"")) && problem.contains(path(QStringLiteral("navigation/meta.json"))))
      << problem.toStdString();
  EXPECT_TRUE(NavigationActions::metadataCanStartAnew(root()));

  // Every change is refused before it touches the disk, and the refusal is told once.
  EXPECT_EQ(await(actions().createNavCategory(QStringLiteral("Ref"), QString())), std::nullopt);
  EXPECT_EQ(await(actions().createNavSpace(QStringLiteral("Home"), QString())), std::nullopt);
  EXPECT_FALSE(NavigationActions::takeRefusal(root()).isEmpty());
  EXPECT_TRUE(NavigationActions::takeRefusal(root()).isEmpty());
  // If the folders were made before the metadata was checked, they would stay on disk without an
  // entry.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Work/Ref"))));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/Home"))));
  EXPECT_EQ(readFileBytes(path(QStringLiteral("navigation/meta.json"))), bytes);
  // Opening a link is no change the user asked for: refused quietly.
  await(actions().markNavItemVisited(wiki));
  EXPECT_TRUE(NavigationActions::takeRefusal(root()).isEmpty());

  // Started anew: the bytes stay in a copy, the file reads cleanly, changes work again.
  await(actions().startMetadataAnew());
  EXPECT_TRUE(NavigationActions::metadataProblem(root()).isEmpty());
  const QStringList copies =
      QDir(path(QStringLiteral("navigation"))).entryList({QStringLiteral("meta.json.corrupt-*")}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(readFileBytes(path(QStringLiteral("navigation/") + copies[0])), bytes);
  // Starting anew does not empty the file: what could be read is kept, so the emoji survives and
  // only the bad tags are gone.
  EXPECT_EQ(metaJson()["items"][wiki.toStdString()].dump(), R"({"emoji":"📘"})");
  EXPECT_EQ(await(actions().createNavCategory(QStringLiteral("Ref"), QString())), QStringLiteral("navigation/Work/Ref"));
}

TEST_F(NavigationOperationsTest, ImportMakesWhatItCanAndReloadsOnce) {
  makeWiki();
  const QString docs = QStringLiteral("navigation/Work/Docs");
  EXPECT_TRUE(await(actions().createNavItems(docs, {})).isEmpty());
  // The second draft has a blank address and is left out without stopping the rest. The third
  // title has 200 characters of three bytes each, 600 bytes in UTF-8, far over the 255 bytes
  // common file systems allow for a name.
  std::vector<NavItemDraft> drafts{{QStringLiteral("One"), QStringLiteral("one.org"), {}, false, {"t"}},
                                   {QStringLiteral("Bad"), QStringLiteral(" "), {}, false, {}},
                                   {QString(200, u'长'), QStringLiteral("long.org"), {}, false, {}}};
  const QStringList ids = await(actions().createNavItems(docs, drafts));
  ASSERT_EQ(ids.size(), 2);
  EXPECT_EQ(ids[0], QStringLiteral("navigation/Work/Docs/One.txt"));
  // The limit covers the whole name, so the cut has to leave room for the ending as well.
  EXPECT_LE(QFileInfo(path(ids[1])).fileName().toUtf8().size(), 255);
  // Wiki from the start and the two links that could be made.
  EXPECT_EQ(itemTitles(docs).size(), 3);
}

TEST_F(NavigationOperationsTest, UnsafeIdsReachNothingOutsideTheNavigator) {
  makeWiki();
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("passwords"))));
  writeFileText(path(QStringLiteral("passwords/keep.txt")), QStringLiteral("secret"));
  writeFileText(path(QStringLiteral("outside.txt")), QStringLiteral("keep"));
  // A space id planted in the metadata file.
  Json planted = metaJson();
  planted["spaceOrder"].push_back("../outside");
  planted["spaces"]["../outside"] = Json::parse(R"({"name":"Evil","categoryIds":[]})");
  planted["spaces"]["passwords"] = Json::parse(R"({"name":"Evil2","categoryIds":[]})");
  planted["spaces"]["navigation/../passwords"] = Json::parse(R"({"name":"Evil3","categoryIds":[]})");
  planted["spaces"]["navigation/Work/Docs"] = Json::parse(R"({"name":"Evil4","categoryIds":[]})");
  writeFileText(path(QStringLiteral("navigation/meta.json")), QString::fromStdString(planted.dump(2)));
  await(actions().reloadNavigationFromStorage());
  // They never show: a space that cannot be deleted would only mislead.
  EXPECT_EQ(spaceNames(), QStringList{QStringLiteral("Work")});
  for (const QString& id : {QStringLiteral("../outside"), QStringLiteral("passwords"),
                            QStringLiteral("navigation/../passwords")}) {
    // The results of the deletions are not looked at; what counts is that both files outside still
    // hold their text after the loop.
    await(actions().deleteNavSpace(id));
    EXPECT_EQ(await(actions().renameNavSpace(id, QStringLiteral("x"), QString())), std::nullopt);
    EXPECT_EQ(await(actions().createNavItem(id + QStringLiteral("/c"), QStringLiteral("t"), QStringLiteral("u"),
                                            QString(), std::nullopt, {}, false)),
              std::nullopt);
    await(actions().deleteNavCategory(id));
    await(actions().deleteNavItem(id + QStringLiteral("/keep.txt")));
  }
  EXPECT_EQ(readFileText(path(QStringLiteral("passwords/keep.txt"))), QStringLiteral("secret"));
  EXPECT_EQ(readFileText(path(QStringLiteral("outside.txt"))), QStringLiteral("keep"));
  // A link inside the navigator is not followed either; removing it takes the link alone.
  ASSERT_TRUE(QFile::link(path(QStringLiteral("passwords")), path(QStringLiteral("navigation/Work/Linked"))));
  await(actions().reloadNavigationFromStorage());
  // Followed through the link, this id would reach passwords/keep.txt, the real file.
  await(actions().deleteNavItem(QStringLiteral("navigation/Work/Linked/keep.txt")));
  await(actions().deleteNavCategory(QStringLiteral("navigation/Work/Linked")));
  EXPECT_EQ(readFileText(path(QStringLiteral("passwords/keep.txt"))), QStringLiteral("secret"));
  // isSymLink looks at the link itself and not at its target, so this shows that the link is gone
  // while the file behind it was just read.
  EXPECT_FALSE(QFileInfo(path(QStringLiteral("navigation/Work/Linked"))).isSymLink());
}

// A linked space or category folder may lead anywhere: it is not shown and nothing is made in it.
TEST_F(NavigationOperationsTest, LinkedFoldersAreSkippedAndNeverWrittenThrough) {
  makeWiki();
  const QString outside = path(QStringLiteral("outside"));
  ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/Inner")));
  // One link stands where a category would be and the next one where a space would be, so both
  // levels of the folder tree are covered.
  ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("navigation/Work/Linked"))));
  ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("navigation/Elsewhere"))));
  await(actions().reloadNavigationFromStorage());
  EXPECT_EQ(spaceNames(), QStringList{QStringLiteral("Work")});
  EXPECT_EQ(category(QStringLiteral("navigation/Work/Linked")), nullptr);
  EXPECT_EQ(category(QStringLiteral("navigation/Elsewhere/Inner")), nullptr);
  ASSERT_NE(category(QStringLiteral("navigation/Work/Docs")), nullptr);

  struct Case {
    const char* name;
    // Each operation is kept as a function so that it runs inside its own turn of the loop, and
    // the folder is checked directly after it.
    std::function<std::optional<QString>()> run;
  };
  const QString wiki = QStringLiteral("navigation/Work/Docs/Wiki.txt");
  const std::vector<Case> cases = {
      {"link into a linked category",
       [&] {
         return await(actions().createNavItem(QStringLiteral("navigation/Work/Linked"), QStringLiteral("T"),
                                              QStringLiteral("t.org"), QString(), std::nullopt, {}, false));
       }},
      {"link moved into a linked category",
       [&] {
         return await(actions().updateNavItem(wiki, QStringLiteral("navigation/Work/Linked"), QStringLiteral("Wiki"),
                                              QStringLiteral("example.com/wiki"), QString(), std::nullopt, {}, false));
       }},
      {"link into a category of a linked space",
       [&] {
         return await(actions().createNavItem(QStringLiteral("navigation/Elsewhere/Inner"), QStringLiteral("T"),
                                              QStringLiteral("t.org"), QString(), std::nullopt, {}, false));
       }},
      {"category renamed through a link",
       [&] {
         return await(
             actions().updateNavCategory(QStringLiteral("navigation/Work/Linked"), QStringLiteral("Mine"), QString()));
       }},
      {"linked space renamed",
       [&] {
         return await(
             actions().renameNavSpace(QStringLiteral("navigation/Elsewhere"), QStringLiteral("Mine"), QString()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), std::nullopt);
    // The target must hold exactly what it held before: the folder Inner, and nothing inside it.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Inner")});
    EXPECT_TRUE(QDir(outside + QStringLiteral("/Inner")).isEmpty());
  }
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("navigation/Work/Linked"))).isSymLink());
  // The refused move must not have taken the link file away from its old place either.
  EXPECT_TRUE(QFileInfo(path(wiki)).isFile());
}

// A space named like the default space's folder gets a folder of its own, not the default's.
TEST_F(NavigationOperationsTest, SpacesNamedAfterTheDefaultFolderGetAFolderOfTheirOwn) {
  struct Case {
    const char* name;
    const char* rename;  // made as "Temp" first, then renamed, when set
    const char* id;
  };
  // The cases build on each other in one root. The first takes "默认 2", so the space renamed last
  // has to go on to "默认 3". The plain folder name counts as taken because it belongs to the
  // default space.
  const std::vector<Case> cases = {
      {"默认", nullptr, "navigation/默认 2"},
      {"导航", nullptr, "navigation/导航 2"},
      {"Temp", "默认", "navigation/默认 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<QString> id = await(actions().createNavSpace(QString::fromUtf8(c.name), QString()));
    if (c.rename) id = await(actions().renameNavSpace(*id, QString::fromUtf8(c.rename), QString()));
    EXPECT_EQ(id, QString::fromUtf8(c.id));
  }
  // The new space's category stays its own; deleting the space leaves the default's folder.
  actions().selectNavSpace(QStringLiteral("navigation/默认 2"));
  const std::optional<QString> mine = await(actions().createNavCategory(QStringLiteral("Mine"), QString()));
  EXPECT_EQ(mine, QStringLiteral("navigation/默认 2/Mine"));
  // Goes to the storage directly and names the default space by its id, which differs from its
  // folder name. The controller does not know of this change until the reload below.
  const std::optional<QString> theirs =
      Storage::createCategory(root(), NavSpace::defaultId(), QStringLiteral("Theirs"), QString());
  EXPECT_EQ(theirs, QStringLiteral("navigation/默认/Theirs"));
  await(actions().reloadNavigationFromStorage());
  QStringList shown;
  // Joins each space id with its categories, so that one text shows which space owns which folder.
  for (const NavSpace& space : listItems(state().navSpaces))
    shown.append(space.id + u'=' + space.categoryIds.join(u','));
  EXPECT_TRUE(shown.contains(QStringLiteral("nav-space-default=navigation/默认/Theirs")))
      << shown.join(u' ').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("navigation/默认 2=navigation/默认 2/Mine")))
      << shown.join(u' ').toStdString();
  await(actions().deleteNavSpace(QStringLiteral("navigation/默认 2")));
  EXPECT_TRUE(QFileInfo(path(*theirs)).isDir());
}

// Two quick clicks on the star: the second undoes the first, whatever the reload has reached.
TEST_F(NavigationOperationsTest, TwoQuickStarTogglesLeaveTheStarAsItWas) {
  const QString wiki = makeWiki();
  for (const bool twice : {true, false}) {
    SCOPED_TRACE(twice);
    const bool before = NavigationActions::navItemById(state(), wiki)->favorite;
    // Not awaited yet: the second toggle is asked for before anything has waited for the first. If
    // both took the old value from the state, they would write the same result and the star would
    // end up changed.
    auto first = actions().toggleNavItemFavorite(wiki);
    std::optional<QCoro::Task<void>> second;
    if (twice) second.emplace(actions().toggleNavItemFavorite(wiki));
    await(std::move(first));
    if (second) await(std::move(*second));
    // Wiki starts with its star set. Two toggles bring it back to true in the first round, and the
    // single toggle in the second round leaves it false.
    const bool expected = twice ? before : !before;
    EXPECT_EQ(NavigationActions::navItemById(state(), wiki)->favorite, expected);
    // The file is read as well, since a state that is right alone would go wrong at the next
    // reload.
    EXPECT_EQ(Storage::parseItemContent(readFileText(path(wiki))).favorite, expected);
  }
}

TEST_F(NavigationOperationsTest, OverlappingOperationsBothReachTheMetadata) {
  makeWiki();
  const QString docs = QStringLiteral("navigation/Work/Docs");
  // Both creations are started before either is awaited. If each read meta.json before the other
  // had written it, the later write would drop the other's entry.
  auto first = actions().createNavItem(docs, QStringLiteral("One"), QStringLiteral("one.org"), QString(), std::nullopt,
                                       {QStringLiteral("x")}, false);
  auto second = actions().createNavItem(docs, QStringLiteral("Two"), QStringLiteral("two.org"), QString(),
                                        std::nullopt, {QStringLiteral("y")}, false);
  await(std::move(first));
  await(std::move(second));
  const Json items = metaJson()["items"];
  EXPECT_TRUE(items.contains("navigation/Work/Docs/One.txt"));
  EXPECT_TRUE(items.contains("navigation/Work/Docs/Two.txt"));
  // Three entries: Wiki from makeWiki and the two new links.
  EXPECT_EQ(metaJson()["categories"][docs.toStdString()]["itemOrder"].size(), 3u);
}

TEST_F(NavigationOperationsTest, AFailedReorderWriteShowsTheOldOrderAgain) {
  await(actions().createNavSpace(QStringLiteral("A"), QString()));
  await(actions().createNavSpace(QStringLiteral("B"), QString()));
  const QStringList before = spaceNames();
  // The name is a list where text belongs, so the file is valid JSON but cannot be taken as
  // metadata. It also holds no order and no entry for B.
  writeFileText(path(QStringLiteral("navigation/meta.json")),
                QString::fromStdString(R"({"spaces": {"navigation/A": {"name": []}}})"));
  // The damaged file refuses the reorder (told, not thrown) and the old order shows again.
  await(actions().reorderNavSpaces(0, 2));
  // The names must match the earlier list although the file no longer holds an order to read it
  // from.
  EXPECT_EQ(spaceNames(), before);
  EXPECT_FALSE(NavigationActions::takeRefusal(root()).isEmpty());
}

class NavigationLoadTest : public DataRootTest {};

TEST_F(NavigationLoadTest, ANewRootShowsOneSpaceAfterItsFirstLoad) {
  // No path is set here, unlike in the tests above: load() has to get from a new data root to a
  // usable state by itself, with the default space present and active.
  WorkspaceController controller;
  await(controller.load());
  ASSERT_EQ(listItems(controller.state().navSpaces).size(), 1u);
  EXPECT_EQ(controller.state().activeNavSpaceId, NavSpace::defaultId());
  for (const OverviewCard& card : buildOverviewCards(controller.state(), QDate(2026, 3, 21))) {
    if (card.key == QLatin1String("navigator")) {
      // value(0) gives an empty text when the card has no figures, so a missing one fails the
      // comparison instead of reading past the end.
      EXPECT_EQ(card.stats.value(0), QStringLiteral("1 个空间"));
    }
  }
}

}  // namespace
