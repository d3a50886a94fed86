// The navigator page's pure rules: open targets, filters, tags and the editor's helpers.
#include <QDir>

#include "features/navigation/domain/navigation_page_rules.h"
#include "support/test_support.h"

namespace {

TEST(NavigationOpenTarget, FollowsTheRulesInOrder) {
  TempRoot dir;
  writeFileText(dir.file(QStringLiteral("exists.txt")), QStringLiteral("x"));
  const QString cwd = QDir::currentPath();
  // Relative names resolve against the process-wide working directory; without this switch
  // exists.txt would be looked up wherever the test was started.
  QDir::setCurrent(dir.path());
  struct Case {
    const char* url;
    const char* target;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"example.com", "https://example.com"},
      {" example.com/wiki?x=1#top ", "https://example.com/wiki?x=1#top"},
      {"sub.example.co.uk:8443/a", "sub.example.co.uk:8443/a"},
      {"sub.example.co.uk/a", "https://sub.example.co.uk/a"},
      {"localhost", "https://localhost"},
      {"localhost:3000", "localhost:3000"},
      {"192.168.1.10:8080/admin", "https://192.168.1.10:8080/admin"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"./run.sh", "./run.sh"},
      {"../up/run", "../up/run"},
      {"/opt/missing/app", "/opt/missing/app"},
      {"C:\\Tools\\run.exe", "C:\\Tools\\run.exe"},
      {"exists.txt", "exists.txt"},
      {"just words", "just words"},
      {"example", "example"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(navigatorOpenTarget(QString::fromUtf8(c.url)), QString::fromUtf8(c.target)) << c.url;
  }
  // EXPECT_EQ does not return on failure, so this restore is reached even after a mismatch and
  // later tests keep their directory.
  QDir::setCurrent(cwd);
}

NavItem link(const QString& title, bool favorite, QStringList tags, const QString& url = QStringLiteral("x.org")) {
  NavItem item;
  item.id = QStringLiteral("navigation/S/C/") + title + QStringLiteral(".txt");
  item.title = title;
  item.url = url;
  item.favorite = favorite;
  item.tags = std::move(tags);
  return item;
}

// Space S lists navigation/S/gone, an id no category carries, and the active id matches neither
// space, so readers must skip the dangling id and fall back to the first space.
WorkspaceState sampleState() {
  WorkspaceState state;
  const NavCategory docs{QStringLiteral("navigation/S/Docs"), QStringLiteral("Docs"), QStringLiteral("Reference pages"),
                         {link(QStringLiteral("Wiki"), true, {QStringLiteral("Tag"), QStringLiteral(" tag ")}),
                          link(QStringLiteral("Blog"), false, {QStringLiteral("b")})}};
  const NavCategory empty{QStringLiteral("navigation/S/Empty"), QStringLiteral("Empty"), QString(), {}};
  const NavCategory other{QStringLiteral("navigation/T/Other"), QStringLiteral("Other"), QString(),
                          {link(QStringLiteral("Hidden"), true, {QStringLiteral("z")})}};
  state.navCategories = makeSharedList(std::vector<NavCategory>{docs, empty, other});
  state.navSpaces = makeSharedList(std::vector<NavSpace>{
      NavSpace{QStringLiteral("navigation/S"), QStringLiteral("S"), QString(),
               {docs.id, QStringLiteral("navigation/S/gone"), empty.id}},
      NavSpace{QStringLiteral("navigation/T"), QStringLiteral("T"), QString(), {other.id}}});
  state.activeNavSpaceId = QStringLiteral("unknown");
  return state;
}

// A category without items still appears, as "Empty:", which tells an emptied category from a
// dropped one.
QStringList shown(const std::vector<NavCategory>& categories) {
  QStringList out;
  for (const NavCategory& category : categories) {
    QStringList titles;
    for (const NavItem& item : category.items) titles.append(item.title);
    out.append(category.name + u':' + titles.join(u','));
  }
  return out;
}

TEST(NavigationPageRules, FiltersTheCurrentSpace) {
  const WorkspaceState state = sampleState();
  ASSERT_NE(currentNavSpace(state), nullptr);
  EXPECT_EQ(currentNavSpace(state)->id, QStringLiteral("navigation/S"));
  struct Case {
    NavigatorFilter filter;
    QStringList expected;
  };
  // A query hit on a category's own name or description keeps all its items: "reference" matches
  // only the description of Docs, so Wiki and Blog both stay. Other queries match item by item.
  // Categories left without items are dropped under the favourites flag but kept under a tag
  // filter alone.
  const std::vector<Case> cases = {
      {{}, {"Docs:Wiki,Blog", "Empty:"}},
      {{QStringLiteral("blog"), false, std::nullopt}, {"Docs:Blog"}},
      {{QStringLiteral("reference"), false, std::nullopt}, {"Docs:Wiki,Blog"}},
      {{QStringLiteral("empty"), false, std::nullopt}, {"Empty:"}},
      {{QStringLiteral("empty"), true, std::nullopt}, {}},
      {{QString(), true, std::nullopt}, {"Docs:Wiki"}},
      {{QString(), false, QStringLiteral("b")}, {"Docs:Blog", "Empty:"}},
      {{QString(), false, QStringLiteral("tag")}, {"Docs:", "Empty:"}},
      {{QStringLiteral("x.org"), false, std::nullopt}, {"Docs:Wiki,Blog"}},
      {{QStringLiteral("nothing"), false, std::nullopt}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(visibleNavigatorCategories(state, c.filter)), c.expected) << c.filter.query.toStdString();
  }
  // The tag z is absent because Hidden belongs to space T. Trimmed tags differing only in case
  // stay separate, and b precedes Tag, which plain code-point order would reverse.
  EXPECT_EQ(availableNavigatorTags(state), (QStringList{"b", "Tag", "tag"}));
  EXPECT_EQ(navCategoryPlace(state, QStringLiteral("navigation/T/Other")), 2);
}

TEST(NavigationPageRules, EditorAndTileHelpers) {
  NavItem item = link(QStringLiteral("Wiki"), false, {QStringLiteral(" a "), QStringLiteral(" "), QStringLiteral("b")},
                      QStringLiteral(" example.com "));
  item.description = QStringLiteral(" about ");
  EXPECT_EQ(navTileTooltip(item), QStringLiteral("example.com\nabout\n标签：a、b"));
  EXPECT_EQ(navTileTooltip(link(QStringLiteral("x"), false, {QStringLiteral("  ")})), QStringLiteral("x.org"));
  // Both slash styles separate folders. A leading dot does not start an extension, so .profile
  // survives whole, and a path ending in a slash comes back unchanged.
  EXPECT_EQ(navigatorTitleFromLocalPath(QStringLiteral("/opt/Some Tool.app")), QStringLiteral("Some Tool"));
  EXPECT_EQ(navigatorTitleFromLocalPath(QStringLiteral("C:\\bin\\run.exe")), QStringLiteral("run"));
  EXPECT_EQ(navigatorTitleFromLocalPath(QStringLiteral("/home/u/.profile")), QStringLiteral(".profile"));
  EXPECT_EQ(navigatorTitleFromLocalPath(QStringLiteral("/opt/tools/")), QStringLiteral("/opt/tools/"));
  EXPECT_EQ(navigatorTitleFromLocalPath(QStringLiteral("  ")), QString());
  // Only the ASCII comma splits, so the full-width one stays inside its tag; the repeated a and
  // the blank piece disappear.
  EXPECT_EQ(navEditorTags(QStringLiteral("a, b, a, , c，d")), (QStringList{"a", "b", "c，d"}));
  TempRoot dir;
  writeFileText(dir.file(QStringLiteral("app.desktop")), QStringLiteral("x"));
  // An existing file gives its parent and an existing folder gives itself. A missing absolute path
  // still gives its parent, even if that is missing too; a missing relative path gives nothing.
  EXPECT_EQ(initialDirectoryForLocalAppPicker(dir.file(QStringLiteral("app.desktop"))), dir.path());
  EXPECT_EQ(initialDirectoryForLocalAppPicker(dir.path()), dir.path());
  EXPECT_EQ(initialDirectoryForLocalAppPicker(QStringLiteral("/no/such/place/app")), QStringLiteral("/no/such/place"));
  EXPECT_EQ(initialDirectoryForLocalAppPicker(QStringLiteral("relative/none")), std::nullopt);
  EXPECT_EQ(initialDirectoryForLocalAppPicker(QStringLiteral(" ")), std::nullopt);
  // Just the final .txt of the id is replaced, so the dot inside the title survives.
  EXPECT_EQ(absoluteNavItemIconPath(QStringLiteral("/r"), link(QStringLiteral("a.b"), false, {})),
            QStringLiteral("/r/navigation/S/C/a.b.icon.png"));
  // A .desktop file describes a launcher and is not itself a program, so it is handed to gio as an
  // argument.
  const std::optional<NavLocalLaunch> launch = navLocalLaunchFor(dir.file(QStringLiteral("app.desktop")));
  ASSERT_TRUE(launch.has_value());
  EXPECT_EQ(launch->program, QStringLiteral("gio"));
  EXPECT_EQ(launch->arguments, (QStringList{"launch", dir.file(QStringLiteral("app.desktop"))}));
  EXPECT_FALSE(navLocalLaunchFor(QStringLiteral("https://example.com")).has_value());
}

}  // namespace
