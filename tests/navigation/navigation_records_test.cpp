/*
 * Checks how navigation items, categories and spaces are read from JSON, written back and ordered.
 * Well-formed text has to survive parsing and dumping unchanged, while missing or mistyped fields
 * fall back to defaults instead of throwing. The state readers build on this: the space list is
 * derived first, with the categories filling a default space when none is stored, and the active
 * space id then falls back on that list.
 */
#include "model/navigation/navigation_records.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

// Serves as both input and expected output, so key order, indentation and unescaped Chinese text
// all count. In a raw string \n stays two characters, which makes it a JSON escape and not a line
// break in the source.
const char* const kCategory = R"({
  "id": "navigation/工作/文档",
  "name": "文档",
  "description": "常用文档",
  "items": [
    {
      "id": "navigation/工作/文档/Qt 文档.txt",
      "title": "Qt 文档",
      "url": "https://doc.qt.io",
      "description": "第一行\n第二行",
      "favorite": true,
      "lastVisit": "2026-03-21 10:58",
      "tags": [
        "qt",
        "docs"
      ],
      "emoji": "📘",
      "iconPath": "/data/navigation/工作/文档/Qt 文档.icon.png"
    },
    {
      "id": "navigation/工作/文档/本地.txt",
      "title": "本地",
      "url": "/home/user/readme.md",
      "description": "",
      "favorite": false,
      "lastVisit": "",
      "tags": [],
      "emoji": null,
      "iconPath": null
    }
  ]
})";

const char* const kSpace = R"({
  "id": "navigation/工作",
  "name": "工作",
  "description": "",
  "categoryIds": [
    "navigation/工作/文档",
    "navigation/工作/工具"
  ]
})";

TEST(NavigationRecordsJson, StoredRecordsRoundTripByteForByte) {
  const NavCategory category = NavCategory::fromJson(parseJsonText(kCategory));
  ASSERT_EQ(category.items.size(), 2u);
  EXPECT_EQ(category.items[0].emoji, QString("📘"));
  EXPECT_FALSE(category.items[1].emoji.has_value());
  EXPECT_FALSE(category.items[1].iconPath.has_value());
  // Absent optionals must be written as null; leaving the keys out would break this comparison.
  EXPECT_EQ(dumpJson(category.toJson()), std::string(kCategory));
  EXPECT_EQ(dumpJson(NavSpace::fromJson(parseJsonText(kSpace)).toJson()), std::string(kSpace));
}

TEST(NavigationRecordsJson, PartialAndMalformedRecordsReadLeniently) {
  // A blank emoji counts as absent and a padded icon path is trimmed, while keys that are missing
  // take their defaults.
  const NavItem bare = NavItem::fromJson(parseJsonText(R"({"id": "x", "emoji": "   ", "iconPath": " /a.icon.png "})"));
  EXPECT_FALSE(bare.favorite);
  EXPECT_FALSE(bare.emoji.has_value());
  EXPECT_EQ(bare.iconPath, QString("/a.icon.png"));
  EXPECT_EQ(bare.title, "");
  EXPECT_TRUE(bare.tags.isEmpty());

  NavItem noEmoji = bare;
  noEmoji.emoji = QString();  // an empty emoji is written as absent
  EXPECT_TRUE(noEmoji.toJson()["emoji"].is_null());
  EXPECT_FALSE(NavItem::fromJson(noEmoji.toJson()).emoji.has_value());

  // One text feeds all three record types, so it mixes their keys, each with a wrong type. The
  // other two replace the root object with an array and with null.
  for (const char* text : {R"({"id": 1, "title": [], "favorite": "yes", "tags": [1, "ok"], "emoji": 5,
                               "categoryIds": "x", "items": [3, {"title": "t"}]})",
                           R"([])", R"(null)"}) {
    NavItem item;
    NavSpace space;
    NavCategory category;
    EXPECT_NO_THROW(item = NavItem::fromJson(parseJsonText(text))) << text;
    EXPECT_NO_THROW(space = NavSpace::fromJson(parseJsonText(text))) << text;
    EXPECT_NO_THROW(category = NavCategory::fromJson(parseJsonText(text))) << text;
    EXPECT_EQ(item.id, "") << text;
    EXPECT_FALSE(item.favorite) << text;
    EXPECT_FALSE(item.emoji.has_value()) << text;
    EXPECT_TRUE(space.categoryIds.isEmpty()) << text;
  }
  // Lists are filtered element by element: the number 1 is dropped, not converted to text, and the
  // valid neighbour stays.
  const NavItem mixedTags = NavItem::fromJson(parseJsonText(R"({"tags": [1, "ok"]})"));
  EXPECT_EQ(mixedTags.tags, QStringList{"ok"});
  const NavCategory mixedItems = NavCategory::fromJson(parseJsonText(R"({"items": [3, {"title": "t"}]})"));
  ASSERT_EQ(mixedItems.items.size(), 1u);
  EXPECT_EQ(mixedItems.items[0].title, "t");
}

NavItem link(const QString& id, const QString& title, bool favorite) {
  NavItem item;
  item.id = id;
  item.title = title;
  item.favorite = favorite;
  return item;
}

TEST(SortNavItems, FavouritesThenTitleThenId) {
  struct Case {
    std::vector<NavItem> input;
    QStringList expectedIds;
  };
  // Titles compare without case, so Docs and docs tie and the ids decide, y before z. In the last
  // case the favourites Beta and zeta come before alpha, although alpha sorts first by title.
  const std::vector<Case> cases = {
      {{link("1", "b", false), link("2", "A", true), link("3", "a", false)}, {"2", "3", "1"}},
      {{link("z", "Docs", false), link("y", "docs", false)}, {"y", "z"}},
      {{link("B", "x", false), link("a", "x", false)}, {"B", "a"}},  // ids compare case-sensitively
      {{link("2", "zeta", true), link("1", "alpha", false), link("3", "Beta", true)}, {"3", "2", "1"}},
  };
  for (const Case& c : cases) {
    QStringList ids;
    for (const NavItem& item : sortNavItems(c.input)) {
      ids.append(item.id);
    }
    EXPECT_EQ(ids, c.expectedIds);
  }
}

TEST(NavigationStateJson, SpacesAndActiveSpace) {
  const std::vector<NavCategory> categories = {NavCategory::fromJson(parseJsonText(R"({"id": "navigation/a/x"})")),
                                               NavCategory::fromJson(parseJsonText(R"({"id": "navigation/a/y"})"))};
  // An empty, missing or mistyped list gives one default space that holds every category id in the
  // order supplied.
  for (const char* state : {R"({"navSpaces": []})", R"({})", R"({"navSpaces": "bad"})"}) {
    const std::vector<NavSpace> spaces = navSpacesFromStateJson(parseJsonText(state), categories);
    ASSERT_EQ(spaces.size(), 1u) << state;
    EXPECT_EQ(spaces[0].id, "nav-space-default");
    EXPECT_EQ(spaces[0].name, "默认");
    EXPECT_EQ(spaces[0].description, "默认导航空间");
    EXPECT_EQ(spaces[0].categoryIds, (QStringList{"navigation/a/x", "navigation/a/y"}));
  }
  const Json stored = parseJsonText(R"({"navSpaces": [{"id": "navigation/a", "categoryIds": ["navigation/a/x"]}]})");
  // A stored space is taken as it is: navigation/a/y is not added, although the category exists.
  const std::vector<NavSpace> spaces = navSpacesFromStateJson(stored, categories);
  ASSERT_EQ(spaces.size(), 1u);
  EXPECT_EQ(spaces[0].categoryIds, QStringList{"navigation/a/x"});

  struct Case {
    const char* state;
    QString expected;
  };
  // The stored id is trimmed but not checked against the spaces, so navigation/gone is returned. A
  // blank, non-text or missing id gives the id of the first space, and with no spaces the result
  // is empty.
  for (const Case& c : std::vector<Case>{{R"({"activeNavSpaceId": "  navigation/gone  "})", "navigation/gone"},
                                         {R"({"activeNavSpaceId": "   "})", "navigation/a"},
                                         {R"({"activeNavSpaceId": 4})", "navigation/a"},
                                         {R"({})", "navigation/a"}}) {
    EXPECT_EQ(activeNavSpaceIdFromStateJson(parseJsonText(c.state), spaces), c.expected) << c.state;
  }
  EXPECT_EQ(activeNavSpaceIdFromStateJson(parseJsonText("{}"), {}), "");

  // Replaces only the category order; the id carries over.
  const NavSpace moved = spaces[0].copyWith({"navigation/a/y", "navigation/a/x"});
  EXPECT_EQ(moved.id, "navigation/a");
  EXPECT_EQ(moved.categoryIds, (QStringList{"navigation/a/y", "navigation/a/x"}));
}

}  // namespace
