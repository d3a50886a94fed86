// The navigator tree on disk: link files, the metadata file and the assembly of spaces.
#include <QDir>
#include <sys/stat.h>

#include "app/diagnostics/diagnostic_log.h"

#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "support/test_support.h"

namespace {

using Storage = NavigationModuleStorage;

// The tests build a small folder tree under this root and hand the root to the static functions of
// Storage. Paths are given relative to it, so the ids that come back, such as
// navigation/Home/Docs, read the same as the paths a test wrote.
class NavigationTreeTest : public ::testing::Test {
 protected:
  QString root() const { return dir_.path(); }
  QString path(const QString& relative) const { return dir_.file(relative); }
  // mkpath makes missing parents too and succeeds on a folder that exists. A failed ASSERT returns
  // from this helper alone: the test is marked as failed but goes on.
  void mkdir(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
  // The parent folder is made first, so a test can write a link straight into a category that does
  // not exist yet.
  void write(const QString& relative, const QString& text) const {
    QDir().mkpath(QFileInfo(path(relative)).path());
    writeFileText(path(relative), text);
  }
  // The text goes to disk unchecked, so damaged JSON can be written as easily as valid JSON. It is
  // decoded as UTF-8 because some ids and names are Chinese.
  void writeMeta(const char* json) const { write(QStringLiteral("navigation/meta.json"), QString::fromUtf8(json)); }
  // Flattened to ids so that one comparison covers the count and the order together.
  static QStringList ids(const std::vector<NavCategory>& categories) {
    QStringList out;
    for (const NavCategory& category : categories) out.append(category.id);
    return out;
  }
  // Joins id and name, as in navigation/B=Bee, so one comparison shows a wrong name, a wrong order
  // and a missing space.
  static QStringList names(const std::vector<NavSpace>& spaces) {
    QStringList out;
    for (const NavSpace& space : spaces) out.append(space.id + u'=' + space.name);
    return out;
  }
  TempRoot dir_;
};

// Reading must cope with files edited by hand, while the writing half at the end has one exact
// form.
TEST(NavigationLinkFile, ParsesTolerantly) {
  struct Case {
    const char* text;
    const char* url;
    bool favorite;
    const char* description;
  };
  // Keys and the value TRUE match in capitals, CRLF is accepted and values are trimmed. The first
  // --- line, even with blanks around it, ends the fields: a later --- or a url line after it is
  // description text. Lines without a colon or without a key are passed over, and a repeated url
  // takes the last value. The split is at the first colon, so a:b:c stays whole, and yes does not
  // count as true.
  const Case cases[] = {
      {"url: example.com\n---\n", "example.com", false, ""},
      {"URL:  https://a.b  \r\nFAVORITE: TRUE\r\n---\r\nline one\r\n---\r\nline two\r\n", "https://a.b", true,
       "line one\n---\nline two"},
      {"no colon here\n: empty key\nurl: first\nurl: second\nother: x\n", "second", false, ""},
      {"favorite: yes\nurl:\n---\ntext", "", false, "text"},
      {"   ---   \nurl: after separator\n", "", false, "url: after separator"},
      {"url: a:b:c\n", "a:b:c", false, ""},
  };
  // The streamed text names the table row that failed.
  for (const Case& c : cases) {
    const NavigationParsedItemContent content = Storage::parseItemContent(QString::fromUtf8(c.text));
    EXPECT_EQ(content.url, QString::fromUtf8(c.url)) << c.text;
    EXPECT_EQ(content.favorite, c.favorite) << c.text;
    EXPECT_EQ(content.description, QString::fromUtf8(c.description)) << c.text;
  }
  // The arguments are description, favorite and url. Both strings are trimmed, and a description
  // that is not empty ends in one newline.
  EXPECT_EQ(Storage::itemFileText(QStringLiteral("  hello \n"), true, QStringLiteral(" x.org ")),
            QStringLiteral("url: x.org\nfavorite: true\n---\nhello\n"));
  // A link that is no favorite gets no favorite line, and the separator is written even when no
  // description follows it.
  EXPECT_EQ(Storage::itemFileText(QString(), false, QStringLiteral("x.org")), QStringLiteral("url: x.org\n---\n"));
}

// These rules work on strings alone: no root is passed and none of the paths exist.
TEST(NavigationPaths, PureRules) {
  EXPECT_EQ(Storage::itemIconPathFor(QStringLiteral("/r/navigation/S/C/Wiki.txt")),
            QStringLiteral("/r/navigation/S/C/Wiki.icon.png"));
  // Neither the dot in the folder a.b nor the leading dot of .hidden starts an extension, so the
  // suffix is added to the whole name instead of replacing a part of it.
  EXPECT_EQ(Storage::itemIconPathFor(QStringLiteral("/r/a.b/.hidden")), QStringLiteral("/r/a.b/.hidden.icon.png"));
  // The folder 导航 belongs to the default space, so its categories map to the fixed default id and
  // not to navigation/导航.
  EXPECT_EQ(Storage::spaceIdForCategoryPath(QStringLiteral("navigation/导航/Docs")), NavSpace::defaultId());
  // Backslashes count as separators and the result has forward slashes.
  EXPECT_EQ(Storage::spaceIdForCategoryPath(QStringLiteral("navigation\\Work\\Docs")), QStringLiteral("navigation/Work"));
  // With two segments there is no space folder between navigation and the category, so the default
  // space is the answer.
  EXPECT_EQ(Storage::spaceIdForCategoryPath(QStringLiteral("navigation/Docs")), NavSpace::defaultId());
  EXPECT_EQ(Storage::categoryIdForItemId(QStringLiteral("navigation/W/D/a.txt")), QStringLiteral("navigation/W/D"));
  // The extension is compared without regard to case. An icon lies beside its link but must not be
  // listed as one.
  EXPECT_TRUE(Storage::isNavigationItemFile(QStringLiteral("Readme.TXT")));
  EXPECT_FALSE(Storage::isNavigationItemFile(QStringLiteral("Wiki.icon.png")));
  // Refused are ids outside navigation, the bare folder itself, absolute and empty ids, and ids
  // with an empty, . or .. segment. The backslash form shows that separators are unified before
  // the segments are checked.
  for (const char* bad : {"../x", "passwords", "navigation/../passwords", "navigation/./x", "navigation//x",
                          "navigation/a\\..\\b", "navigation", "/navigation/x", ""}) {
    EXPECT_FALSE(Storage::isSafeId(QString::fromUtf8(bad))) << bad;
  }
  // The default id has no navigation/ prefix and is still accepted.
  EXPECT_TRUE(Storage::isSafeId(QStringLiteral("nav-space-default")));
  // Dots matter just when they make up the whole segment: .hidden and ..x are ordinary names.
  EXPECT_TRUE(Storage::isSafeId(QStringLiteral("navigation/.hidden/..x")));
}

// Reading creates the navigation folder when it is missing, but it does not write a metadata file.
TEST_F(NavigationTreeTest, EmptyRootGivesTheDefaultSpace) {
  const NavigationSnapshot snapshot = Storage::read(root());
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("navigation"))).isDir());
  // ASSERT rather than EXPECT, because the next lines index into the vector.
  ASSERT_EQ(snapshot.spaces.size(), 1u);
  EXPECT_EQ(snapshot.spaces[0].id, NavSpace::defaultId());
  EXPECT_EQ(snapshot.spaces[0].name, QStringLiteral("默认"));
  EXPECT_EQ(snapshot.spaces[0].description, QStringLiteral("默认导航空间"));
  EXPECT_TRUE(snapshot.categories.empty());
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/meta.json"))));
}

// Seven files lie in Docs and three become links. Empty.txt has a blank url, notes.md and the icon
// have other extensions, and Latin.txt is not valid UTF-8.
TEST_F(NavigationTreeTest, ReadsLinksWithTheirMetadata) {
  mkdir(QStringLiteral("navigation/Work"));  // no category: no space of its own
  write(QStringLiteral("navigation/Home/Docs/Wiki.txt"), QStringLiteral("url: example.com/wiki\nfavorite: true\n---\n"));
  write(QStringLiteral("navigation/Home/Docs/Readme.TXT"), QStringLiteral("url: ./readme\n---\nFirst\nSecond\n"));
  write(QStringLiteral("navigation/Home/Docs/Empty.txt"), QStringLiteral("url:\n---\n"));
  write(QStringLiteral("navigation/Home/Docs/notes.md"), QStringLiteral("url: x\n"));
  write(QStringLiteral("navigation/Home/Docs/Wiki.icon.png"), QStringLiteral("png"));
  write(QStringLiteral("navigation/Home/Docs/Bad tags.txt"), QStringLiteral("url: bad\n"));
  // Written as raw bytes, because the text helper takes a QString and could not produce this
  // content: 0xff and 0xfe do not occur in UTF-8.
  QFile bad(path(QStringLiteral("navigation/Home/Docs/Latin.txt")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("url: \xff\xfe\n");
  bad.close();
  // The visit has blanks to trim, the emoji is blank and counts as none, and the second entry has
  // a string where a list belongs.
  writeMeta(R"({"items": {
    "navigation/Home/Docs/Wiki.txt": {"lastVisit": " 2026-01-02 03:04 ", "tags": [" a", "b"], "emoji": "  "},
    "navigation/Home/Docs/Bad tags.txt": {"tags": "not a list"}}})");
  const NavigationSnapshot snapshot = Storage::read(root());
  ASSERT_EQ(snapshot.categories.size(), 1u);
  const NavCategory& docs = snapshot.categories[0];
  EXPECT_EQ(docs.id, QStringLiteral("navigation/Home/Docs"));
  ASSERT_EQ(docs.items.size(), 3u);
  // A link whose entry holds a value of the wrong kind shows without it, and the page is told.
  EXPECT_EQ(docs.items[0].title, QStringLiteral("Bad tags"));
  EXPECT_TRUE(docs.items[0].tags.isEmpty());
  EXPECT_TRUE(snapshot.metadataProblem.contains(QStringLiteral("\"tags\""))) << snapshot.metadataProblem.toStdString();
  // Without a stored order the folder's name order holds.
  const NavItem& wiki = docs.items[2];
  EXPECT_EQ(wiki.title, QStringLiteral("Wiki"));
  EXPECT_TRUE(wiki.favorite);
  EXPECT_EQ(wiki.lastVisit, QStringLiteral("2026-01-02 03:04"));
  // Reading leaves the blank in front of a. Trimming tags is done on the way in, by
  // upsertItemMetadata.
  EXPECT_EQ(wiki.tags, (QStringList{" a", "b"}));
  EXPECT_FALSE(wiki.emoji.has_value());
  // The icon path is a full path on disk, unlike the ids, and is set because the png lies beside
  // the link.
  EXPECT_EQ(wiki.iconPath, path(QStringLiteral("navigation/Home/Docs/Wiki.icon.png")));
  EXPECT_EQ(docs.items[1].title, QStringLiteral("Readme"));
  EXPECT_EQ(docs.items[1].description, QStringLiteral("First\nSecond"));
  EXPECT_FALSE(docs.items[1].iconPath.has_value());
  // Home has no entry in the metadata, so its space is named after the folder. Work holds no
  // category and gives no space.
  EXPECT_EQ(names(snapshot.spaces), (QStringList{"navigation/Home=Home"}));
}

// Spaces come from three sources that have to be merged without losing or doubling a category:
// stored entries, folders, and the built-in default space.
TEST_F(NavigationTreeTest, AssemblesSpacesFromMetadataAndFolders) {
  // Six categories in five space folders. E, used in the metadata below, has no folder.
  for (const char* folder : {"navigation/导航/Old", "navigation/A/One", "navigation/A/Two", "navigation/B/Three",
                             "navigation/C/Four", "navigation/D/Five"}) {
    mkdir(QString::fromUtf8(folder));
  }
  // B has blanks to trim, a repeated category and an unknown one. C has a blank name. D lists
  // nothing, while E claims D's category. A has no entry, and the default entry has a name and an
  // empty list that must both be ignored.
  writeMeta(R"({
    "spaceOrder": ["navigation\\B", "nav-space-default"],
    "categoryOrder": ["navigation/A/Two", "navigation/gone/X"],
    "spaces": {
      "nav-space-default": {"name": "Other name", "categoryIds": []},
      "navigation/B": {"name": " Bee ", "description": " d ", "categoryIds": ["navigation/B/Three", "navigation/B/Three", "navigation/none"]},
      "navigation/C": {"name": "  ", "categoryIds": ["navigation/C/Four"]},
      "navigation/D": {"name": "Dee", "categoryIds": []},
      "navigation/E": {"name": "Blank name holder", "categoryIds": ["navigation/D/Five"]}
    },
    "categories": {"navigation/A/One": {"description": " first "}}
  })");
  const NavigationSnapshot snapshot = Storage::read(root());
  // Unknown ids, repeats and blank names are tidied quietly; they do not count as damage.
  EXPECT_TRUE(snapshot.metadataProblem.isEmpty());
  // Listed ones first, the rest in listing order.
  EXPECT_EQ(ids(snapshot.categories),
            (QStringList{"navigation/A/Two", "navigation/A/One", "navigation/B/Three", "navigation/C/Four",
                         "navigation/D/Five", "navigation/导航/Old"}));
  // Index 1 is A/One, because the stored order puts A/Two ahead of it.
  EXPECT_EQ(snapshot.categories[1].description, QStringLiteral("first"));
  // First come the two from spaceOrder, then the remaining named entries D and E in their stored
  // order, then the spaces made from folders, A and C.
  EXPECT_EQ(names(snapshot.spaces), (QStringList{"navigation/B=Bee", "nav-space-default=默认", "navigation/D=Dee",
                                                  "navigation/E=Blank name holder", "navigation/A=A",
                                                  "navigation/C=C"}));
  EXPECT_EQ(snapshot.spaces[0].description, QStringLiteral("d"));
  // Three stored ids shrink to one: the repeat and the id without a folder are dropped.
  EXPECT_EQ(snapshot.spaces[0].categoryIds, (QStringList{"navigation/B/Three"}));
  // The category in 导航 lands here although the stored default entry has an empty list.
  EXPECT_EQ(snapshot.spaces[1].categoryIds, (QStringList{"navigation/导航/Old"}));
  // Claimed by the entry of E, so not by its own folder's space.
  EXPECT_EQ(snapshot.spaces[2].categoryIds, QStringList());
  EXPECT_EQ(snapshot.spaces[3].categoryIds, (QStringList{"navigation/D/Five"}));
  // Within a space the categories follow the global order, so Two comes before One.
  EXPECT_EQ(snapshot.spaces[4].categoryIds, (QStringList{"navigation/A/Two", "navigation/A/One"}));
  // The blank-named entry of C is skipped; its folder makes a space named after it.
  EXPECT_EQ(snapshot.spaces[5].categoryIds, (QStringList{"navigation/C/Four"}));
}

// A category that no space takes up must still be shown somewhere.
TEST_F(NavigationTreeTest, LeftoverCategoriesJoinTheDefaultSpace) {
  mkdir(QStringLiteral("navigation/W/Docs"));
  mkdir(QStringLiteral("navigation/X/Ref"));
  // W/Docs is claimed only by a blank-named entry, while W's own folder has an entry.
  writeMeta(R"({"spaces": {
    "navigation/Blank": {"name": "", "categoryIds": ["navigation/W/Docs"]},
    "navigation/W": {"name": "Work", "categoryIds": []},
    "navigation/X": {"name": "Ex", "categoryIds": ["navigation/X/Ref"]}}})");
  const NavigationSnapshot snapshot = Storage::read(root());
  // The entry of W keeps its folder from making a space, yet it does not list Docs, and the entry
  // that does is skipped for its blank name. The default space is added at the end to hold the
  // category.
  EXPECT_EQ(names(snapshot.spaces), (QStringList{"navigation/W=Work", "navigation/X=Ex", "nav-space-default=默认"}));
  EXPECT_EQ(snapshot.spaces[2].categoryIds, (QStringList{"navigation/W/Docs"}));
}

TEST_F(NavigationTreeTest, StoredItemOrderComesFirst) {
  // A and a are two files, so this test needs a file system that tells case apart.
  for (const char* title : {"b", "A", "a", "c"}) {
    // A alone is a favorite, which shows that the star does not lift a link above the stored
    // order.
    write(QStringLiteral("navigation/S/C/%1.txt").arg(QString::fromUtf8(title)),
          QStringLiteral("url: x\n%1---\n").arg(QString::fromUtf8(title) == "A" ? "favorite: true\n" : ""));
  }
  // The id of a missing file is skipped, and the backslash form still matches b.txt.
  writeMeta(R"({"categories": {"navigation/S/C": {"itemOrder": ["navigation/S/C/c.txt", "navigation/S/C/gone.txt", "navigation\\S\\C\\b.txt"]}}})");
  const NavigationSnapshot snapshot = Storage::read(root());
  QStringList titles;
  for (const NavItem& item : snapshot.categories[0].items) titles.append(item.title);
  // c and b come from the stored order; A and a are not in it and follow.
  EXPECT_EQ(titles, (QStringList{"c", "b", "A", "a"}));
}

// The strict read throws where the lenient one drops a value and reports it. Both fill in missing
// parts and unify separators.
TEST_F(NavigationTreeTest, MetadataReadNormalises) {
  // A blank and a null leave the order list, the number 3 becomes a string, a null list becomes an
  // empty one and a null entry an empty object. The schema version is kept as it stands.
  writeMeta(R"({"schemaVersion": 7, "spaceOrder": ["navigation\\W", " ", null, 3], "categoryOrder": null,
    "spaces": {"navigation\\W": null}})");
  const Json metadata = Storage::readMetadata(root());
  // Comparing the dumped text checks the order of the keys along with the values.
  EXPECT_EQ(metadata.dump(), R"({"schemaVersion":7,"spaceOrder":["navigation/W","3"],"categoryOrder":[],"spaces":{"navigation/W":{}},"categories":{},"items":{}})");
  // A value of the wrong kind costs only itself in the lenient read, which names it.
  writeMeta(R"({"spaceOrder": ["navigation/W"], "categories": [], "items": {"a": {"tags": "x", "emoji": "e"},
    "b": {"tags": ["t", 1]}}})");
  const NavigationMetadataRead lenient = Storage::readMetadataLeniently(root());
  // The wrong tags of a are dropped while its emoji stays, and b keeps t but loses the number. The
  // file has no schema version, so 1 is filled in.
  EXPECT_EQ(lenient.metadata.dump(), R"({"schemaVersion":1,"spaceOrder":["navigation/W"],"categoryOrder":[],"spaces":{},"categories":{},"items":{"a":{"emoji":"e"},"b":{"tags":["t"]}}})");
  EXPECT_TRUE(lenient.problem.contains("\"categories\"") && lenient.problem.contains("\"tags\" of \"a\""))
      << lenient.problem.toStdString();
  // The same file that the lenient read just accepted.
  EXPECT_THROW(Storage::readMetadata(root()), NavigationMetadataError);
  // Text that does not parse leaves nothing to save, so the lenient read falls back to empty
  // metadata.
  writeFileText(path(QStringLiteral("navigation/meta.json")), QStringLiteral("{ not json"));
  EXPECT_EQ(Storage::readMetadataLeniently(root()).metadata.dump(), Storage::emptyMetadata().dump());
  EXPECT_THROW(Storage::readMetadata(root()), NavigationMetadataError);
}

// These functions change a metadata object in memory; no file is written here.
TEST_F(NavigationTreeTest, MaintenanceOperations) {
  Json metadata = Storage::emptyMetadata();
  metadata["categoryOrder"] = Json::array({"A", "X", "B"});
  // The given ids are put into the places they held between them, so other spaces keep theirs: A
  // and B had places 0 and 2, which now hold B and A, and X stays at 1.
  Storage::setGlobalCategoryOrderForSpace(metadata, {"B", "A"});
  EXPECT_EQ(metadata["categoryOrder"].dump(), R"(["B","X","A"])");

  // Blank values are not stored, so neither the empty visit nor the blank emoji leaves a key.
  Storage::upsertItemMetadata(metadata, QStringLiteral("i"), QString(), {QStringLiteral(" docs "), QStringLiteral(" ")},
                              QStringLiteral(" "));
  EXPECT_EQ(metadata["items"].dump(), R"({"i":{"tags":["docs"]}})");
  // An entry with nothing left in it is removed altogether.
  Storage::upsertItemMetadata(metadata, QStringLiteral("i"), QStringLiteral(" "), {}, std::nullopt);
  EXPECT_EQ(metadata["items"].dump(), "{}");

  // Docs2 begins with the same letters as Docs. A move that compared bare prefixes would rename
  // its link too.
  metadata["items"] = Json::parse(R"({"navigation/W/Docs/Wiki.txt": {"emoji": "x"}, "navigation/W/Docs2/A.txt": {"emoji": "y"}})");
  metadata["categories"] = Json::parse(R"({"navigation/W/Docs": {"itemOrder": ["navigation/W/Docs/Wiki.txt"]}})");
  metadata["spaces"] = Json::parse(R"({"navigation/W": {"name": "W", "categoryIds": ["navigation/W/Docs"]}})");
  // The id of a category occurs in its own key, in its item order, in the keys of its links and in
  // the list of its space, and these have to change together.
  Storage::moveCategoryMetadata(metadata, QStringLiteral("navigation/W/Docs"), QStringLiteral("navigation/W/Ref"));
  EXPECT_EQ(metadata["items"].dump(),
            R"({"navigation/W/Ref/Wiki.txt":{"emoji":"x"},"navigation/W/Docs2/A.txt":{"emoji":"y"}})");
  EXPECT_EQ(metadata["categories"].dump(), R"({"navigation/W/Ref":{"itemOrder":["navigation/W/Ref/Wiki.txt"]}})");
  EXPECT_EQ(metadata["spaces"]["navigation/W"]["categoryIds"].dump(), R"(["navigation/W/Ref"])");
  EXPECT_EQ(metadata["categoryOrder"].dump(), R"(["B","X","A"])");
}

// The writer has one normal form, which lets it compare the new text with the file and leave an
// unchanged file alone.
TEST_F(NavigationTreeTest, WriterDropsEmptiesAndWritesOnlyChanges) {
  // This folder is missing from the stored order. The writer adds it and drops navigation/gone/X,
  // which has no folder.
  mkdir(QStringLiteral("navigation/W/Hand"));
  Json metadata = Storage::emptyMetadata();
  // The place of this id in the order survives below, although its blank-named entry is dropped.
  metadata["spaceOrder"] = Json::array({"navigation/Blank"});
  metadata["categoryOrder"] = Json::array({"navigation/gone/X"});
  metadata["spaces"] = Json::parse(R"({"navigation/Blank": {"name": " "}, "navigation/W": {"name": " W ", "description": "", "categoryIds": null}})");
  metadata["categories"] = Json::parse(R"({"navigation/W/Hand": {"description": " ", "itemOrder": []}})");
  // x holds nothing but empty values and vanishes. y loses its unknown key and keeps the emoji.
  metadata["items"] = Json::parse(R"({"x": {"lastVisit": null, "tags": [], "emoji": " "}, "y": {"other": 1, "emoji": "e"}})");
  // The result tells whether the file was written.
  EXPECT_TRUE(Storage::writeMetadata(root(), metadata));
  EXPECT_EQ(readFileText(path(QStringLiteral("navigation/meta.json"))).toStdString(),
            Json::parse(R"({"schemaVersion":1,"spaceOrder":["navigation/Blank","navigation/W"],
              "categoryOrder":["navigation/W/Hand"],"spaces":{"navigation/W":{"name":"W","categoryIds":[]}},
              "categories":{},"items":{"y":{"emoji":"e"}}})")
                .dump(2));
  // The same metadata gives the same text, so the second call writes nothing.
  EXPECT_FALSE(Storage::writeMetadata(root(), metadata));
  // The lenient read would drop a number among the tags; the writer refuses the whole metadata
  // instead.
  metadata["items"]["y"]["tags"] = Json::array({1});
  EXPECT_THROW(Storage::writeMetadata(root(), metadata), NavigationMetadataError);
}

// A link file that cannot be read is left out of the page, and the log says which and why.
TEST_F(NavigationTreeTest, AnUnreadableLinkFileIsSkippedAndLogged) {
  write(QStringLiteral("navigation/W/Docs/Good.txt"), QStringLiteral("url: example.com\n---\n"));
  QFile bad(path(QStringLiteral("navigation/W/Docs/Latin.txt")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("url: \xff\xfe\n");
  bad.close();
  // A plain open of a FIFO for reading waits until somebody writes to it. The read below has to
  // get past this file without such a wait.
  const QString fifo = path(QStringLiteral("navigation/W/Docs/Pipe.txt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Set up before the read, so that its messages go to a log folder inside the test's root.
  await(DiagnosticLog::configure(path(QStringLiteral("logs")), false));
  const NavigationSnapshot snapshot = Storage::read(root());
  // The log file is read directly afterwards, so what was logged has to be on disk first.
  await(DiagnosticLog::flush());
  const QString log = readFileText(DiagnosticLog::currentFile().value_or(QString()));
  // Closed before the assertions, since a failing ASSERT returns at once and would leave the log
  // open.
  await(DiagnosticLog::close());
  ASSERT_EQ(snapshot.categories.size(), 1u);
  ASSERT_EQ(snapshot.categories[0].items.size(), 1u);
  EXPECT_EQ(snapshot.categories[0].items[0].title, QStringLiteral("Good"));
  for (const char* name : {"Latin.txt", "Pipe.txt"}) {
    EXPECT_TRUE(log.contains(QStringLiteral("link file skipped: ")) && log.contains(QString::fromLatin1(name)))
        << name << "\n"
        << log.toStdString();
  }
  EXPECT_FALSE(log.contains(QStringLiteral("Good.txt"))) << log.toStdString();
}

// Loading may show less than the file holds, but it must not overwrite what a person could still
// repair.
TEST_F(NavigationTreeTest, DamagedMetadataKeepsItsBytesAndTheTreeStillLoads) {
  write(QStringLiteral("navigation/W/Docs/Wiki.txt"), QStringLiteral("url: example.com\n---\n"));
  // Valid JSON with a number as a name, so the kind of a value is at fault and not the syntax.
  const QString damaged = QStringLiteral(R"({"schemaVersion": 1, "spaces": {"navigation/W": {"name": 5}}})");
  writeMeta(damaged.toUtf8().constData());
  const NavigationSnapshot snapshot = Storage::read(root());
  EXPECT_FALSE(snapshot.metadataProblem.isEmpty());
  ASSERT_EQ(snapshot.categories.size(), 1u);
  EXPECT_EQ(snapshot.categories[0].items.size(), 1u);
  // Reading leaves the file byte for byte as it was.
  EXPECT_EQ(readFileText(path(QStringLiteral("navigation/meta.json"))), damaged);
  // The ending of the copy's name is not known here, hence the pattern. One read makes one copy.
  const QStringList copies =
      QDir(path(QStringLiteral("navigation"))).entryList({QStringLiteral("meta.json.corrupt-*")}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  // No operation rewrites it while it stays damaged.
  EXPECT_THROW(Storage::createCategory(root(), QStringLiteral("navigation/W"), QStringLiteral("New"), QString()),
               NavigationMetadataError);
  // The refusal comes before the folder is made, so no half-created category is left on disk.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("navigation/W/New"))));
  EXPECT_EQ(readFileText(path(QStringLiteral("navigation/meta.json"))), damaged);
  // A wrong kind is caught in a plain value, in a list and in a single entry.
  for (const char* wrong : {R"({"schemaVersion": "1"})", R"({"spaceOrder": {}})", R"({"items": {"a": 3}})"}) {
    writeMeta(wrong);
    EXPECT_THROW(Storage::readMetadata(root()), NavigationMetadataError) << wrong;
  }
}

}  // namespace
