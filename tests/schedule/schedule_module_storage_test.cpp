/*
 * Checks how schedule events and categories are stored as two JSON files in the schedule folder of
 * a temporary root. Reading fills missing files from the given fallbacks, treats blank files as
 * empty lists and copies damaged ones aside. Writing replaces the whole file, but is refused after
 * a read that found it unusable, until a later read finds it good. The tests therefore depend on
 * the order of their reads, writes and direct file edits.
 */
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/storage/storage_fs.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "model/schedule/schedule_records.h"
#include "support/records.h"
#include "support/test_support.h"

namespace {

// Written files show an empty series: these events stand alone.
ScheduleEvent sample(const QString& id, const QString& date, const QString& time) {
  ScheduleEvent e = makeEvent(id, date, time, "23:00");
  e.seriesId.clear();
  e.title = QStringLiteral("标题 ") + id;
  e.createdAt = e.updatedAt = date + QStringLiteral(" 08:00");
  return e;
}

// The later event comes first, so a sorted result shows that the storage put them in order.
const std::vector<ScheduleEvent> kSeedEvents = {sample("seed-late", "2026-04-02", "10:00"),
                                                sample("seed-early", "2026-04-01", "10:00")};
const QStringList kSeedCategories = {"待办::#2D68C4", "重要::#C48A2D", "紧急::#C63B3B"};

// Corrupt-copy files beside the schedule files.
QStringList keptAside(const TempRoot& root) {
  // Matches the marker anywhere in the file name, so copies of both files are found.
  return folderEntries(root.file("schedule")).filter(".corrupt-");
}

TEST(ScheduleModuleStorage, MissingFilesAreWrittenFromTheFallbacks) {
  TempRoot root;
  const ScheduleEventsRead events = ScheduleModuleStorage::read(root.path(), kSeedEvents);
  // No file exists yet, so the fallback is cleaned, returned and saved. The Work entry gets the
  // default colour and the second 待办 is dropped.
  const ScheduleCategoriesRead categories =
      ScheduleModuleStorage::readCategories(root.path(), {"待办::#2d68c4", "待办::#000000", "Work"});
  EXPECT_EQ(idsOf(events.events), (QStringList{"seed-early", "seed-late"}));
  EXPECT_EQ(categories.categories, (QStringList{"待办::#2D68C4", "Work::#2D68C4"}));
  EXPECT_TRUE(events.keptAsidePaths.isEmpty() && categories.keptAsidePaths.isEmpty());
  EXPECT_EQ(folderEntries(root.file("schedule")), (QStringList{"categories.json", "events.json"}));
  EXPECT_EQ(readFileText(root.file("schedule/categories.json")), "[\n  \"待办::#2D68C4\",\n  \"Work::#2D68C4\"\n]");
  // The empty fallback shows that the events now come from disk.
  EXPECT_EQ(idsOf(ScheduleModuleStorage::read(root.path(), {}).events), (QStringList{"seed-early", "seed-late"}));
}

TEST(ScheduleModuleStorage, WriteSortsAndRewritesTheWholeFile) {
  TempRoot root;
  ScheduleEvent allDay = sample("b", "2026-04-01", "");
  allDay.allDay = true;
  allDay.endTime.clear();
  // The input order is c, a, b. On disk b leads because it is all-day and shares its date with a;
  // c is a day later.
  ScheduleModuleStorage::write(root.path(), {sample("c", "2026-04-02", "08:00"), sample("a", "2026-04-01", "09:30"), allDay});
  const QString text = readFileText(root.file("schedule/events.json"));
  EXPECT_TRUE(text.startsWith("[\n  {\n    \"id\": \"b\",\n    \"seriesId\": \"\",")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"title\": \"标题 a\""));  // written unescaped
  EXPECT_FALSE(text.endsWith('\n'));
  EXPECT_EQ(idsOf(ScheduleModuleStorage::read(root.path(), kSeedEvents).events), (QStringList{"b", "a", "c"}));

  // An existing file with [] is a real empty list: the next read must not bring the seed events
  // back. The folder check at the end also rules out temporary or kept-aside files left by the
  // rewrites.
  ScheduleModuleStorage::write(root.path(), {});
  ScheduleModuleStorage::writeCategories(root.path(), {});
  EXPECT_EQ(readFileText(root.file("schedule/events.json")), "[]");
  EXPECT_EQ(readFileText(root.file("schedule/categories.json")), "[]");
  EXPECT_TRUE(ScheduleModuleStorage::read(root.path(), kSeedEvents).events.empty());
  EXPECT_EQ(folderEntries(root.file("schedule")), (QStringList{"categories.json", "events.json"}));
}

TEST(ScheduleModuleStorage, BlankFilesReadAsEmptyListsAndStayUntouched) {
  TempRoot root;
  // Whitespace alone counts as empty and not as damage, so nothing is copied aside or rewritten
  // and the fallbacks are not used.
  writeFileText(root.file("schedule/events.json"), " \n\n\t");
  writeFileText(root.file("schedule/categories.json"), "\n");
  EXPECT_TRUE(ScheduleModuleStorage::read(root.path(), kSeedEvents).events.empty());
  EXPECT_TRUE(ScheduleModuleStorage::readCategories(root.path(), kSeedCategories).categories.isEmpty());
  EXPECT_EQ(readFileText(root.file("schedule/events.json")), " \n\n\t");
  EXPECT_EQ(readFileText(root.file("schedule/categories.json")), "\n");
  EXPECT_TRUE(keptAside(root).isEmpty());
}

TEST(ScheduleModuleStorage, NonObjectElementsAreSkippedAndOthersTakenAsText) {
  TempRoot root;
  const QString eventsText = R"([3, "text", {"id": "only", "title": "One", "date": "2026-05-05"}, null])";
  writeFileText(root.file("schedule/events.json"), eventsText);
  // Events must be objects, so three of the four elements above are skipped. Categories take
  // scalars as text: 1 and true become names, and the padded 工作 entry is a duplicate whose colour
  // is lost.
  writeFileText(root.file("schedule/categories.json"), R"([1, "工作", " 工作::#ffffff", true])");
  const ScheduleEventsRead events = ScheduleModuleStorage::read(root.path(), kSeedEvents);
  ASSERT_EQ(idsOf(events.events), QStringList{"only"});
  // Without a time the start is 09:00, hence the end at 10:00.
  EXPECT_EQ(events.events.front().endTime, "10:00");
  EXPECT_EQ(ScheduleModuleStorage::readCategories(root.path(), kSeedCategories).categories,
            (QStringList{"1::#2D68C4", "工作::#2D68C4", "true::#2D68C4"}));
  // The skipped elements would vanish with the next rewrite, so the events file is kept aside.
  ASSERT_EQ(events.keptAsidePaths.size(), 1);
  EXPECT_EQ(readFileText(events.keptAsidePaths.front()), eventsText);
}

TEST(ScheduleModuleStorage, ABadRecordCostsOnlyItself) {
  struct Case {
    const char* bad;          // the damaged record, put among 1,999 good ones
    const char* keptId;       // its id when it is kept with the bad member read as absent
  };
  // The first four rows lack a usable id or title and are dropped. The last has both, so it
  // survives with done false and its numeric time treated as absent.
  const std::vector<Case> cases = {
      {R"({"id": "bad", "title": ["a", "list"], "date": "2026-05-05"})", nullptr},
      {R"({"id": 7, "title": "number id"})", nullptr},
      {R"({"title": "no id"})", nullptr},
      {R"({"id": "bad", "date": "2026-05-05"})", nullptr},
      {R"({"id": "bad", "title": "ok", "date": "2026-05-05", "done": "yes", "time": 9})", "bad"},
  };
  for (const Case& c : cases) {
    TempRoot root;
    std::vector<ScheduleEvent> good;
    for (int i = 0; i < 1999; ++i) {
      good.push_back(sample(QStringLiteral("e-%1").arg(i, 4, 10, QLatin1Char('0')), "2026-04-01", "10:00"));
    }
    ScheduleModuleStorage::write(root.path(), good);
    QString text = readFileText(root.file("schedule/events.json"));
    // Inserting before the first brace makes the damaged record the first element while the array
    // stays valid JSON.
    text.insert(text.indexOf(u'{'), QString::fromUtf8(c.bad) + QStringLiteral(",\n  "));
    writeFileText(root.file("schedule/events.json"), text);

    const ScheduleEventsRead read = ScheduleModuleStorage::read(root.path(), kSeedEvents);
    QStringList expected = idsOf(good);
    if (c.keptId != nullptr) {
      expected.append(QString::fromUtf8(c.keptId));
    }
    QStringList got = idsOf(read.events);
    // Both sides are sorted by id, so the comparison is about which records survived and not about
    // their order.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << c.bad;
    if (c.keptId != nullptr) {
      const auto kept = std::find_if(read.events.begin(), read.events.end(),
                                     [](const ScheduleEvent& e) { return e.id == "bad"; });
      EXPECT_FALSE(kept->done) << c.bad;
      EXPECT_EQ(kept->title, "ok") << c.bad;
    }
    ASSERT_EQ(read.keptAsidePaths.size(), 1) << c.bad;
    // The copy holds the file as it was before the read, damaged record included.
    EXPECT_EQ(readFileText(read.keptAsidePaths.front()), text) << c.bad;
  }
}

TEST(ScheduleModuleStorage, UnusableFilesAreKeptAsideAndHeldAndNeverBringTheSamplesBack) {
  struct Case {
    const char* file;
    const char* text;
  };
  // Each file is tried twice: once as valid JSON of the wrong shape, an object where an array is
  // expected, and once cut off in the middle.
  const std::vector<Case> cases = {
      {"events.json", R"({"events": []})"},
      {"events.json", R"([{"id": "a", "title": )"},
      {"categories.json", R"({"categories": ["x"]})"},
      {"categories.json", R"(["工作", )"},
  };
  for (const Case& c : cases) {
    TempRoot root;
    const QString path = root.file(QStringLiteral("schedule/") + c.file);
    writeFileText(path, c.text);
    QStringList keptPaths;
    if (QString(c.file) == "events.json") {
      const ScheduleEventsRead read = ScheduleModuleStorage::read(root.path(), kSeedEvents);
      EXPECT_TRUE(read.events.empty()) << c.text;
      keptPaths = read.keptAsidePaths;
      // The next persist is refused: the file keeps its bytes.
      EXPECT_THROW(ScheduleModuleStorage::write(root.path(), kSeedEvents), FileSystemError) << c.text;
    } else {
      // The page needs categories: the built-in ones show, and the file is held all the same.
      const ScheduleCategoriesRead read = ScheduleModuleStorage::readCategories(root.path(), kSeedCategories);
      EXPECT_EQ(read.categories, kSeedCategories) << c.text;
      keptPaths = read.keptAsidePaths;
      EXPECT_THROW(ScheduleModuleStorage::writeCategories(root.path(), QStringList{"新::#123456"}), FileSystemError)
          << c.text;
    }
    ASSERT_EQ(keptPaths.size(), 1) << c.text;
    EXPECT_TRUE(keptPaths.front().startsWith(path + ".corrupt-")) << c.text;
    EXPECT_EQ(readFileText(keptPaths.front()), QString::fromUtf8(c.text));
    EXPECT_EQ(readFileText(path), QString::fromUtf8(c.text));
    // A later read that finds the file clean lets it be written again.
    writeFileText(path, QStringLiteral("[]"));
    if (QString(c.file) == "events.json") {
      EXPECT_TRUE(ScheduleModuleStorage::read(root.path(), kSeedEvents).keptAsidePaths.isEmpty());
      EXPECT_NO_THROW(ScheduleModuleStorage::write(root.path(), kSeedEvents)) << c.text;
    } else {
      EXPECT_TRUE(ScheduleModuleStorage::readCategories(root.path(), kSeedCategories).keptAsidePaths.isEmpty());
      EXPECT_NO_THROW(ScheduleModuleStorage::writeCategories(root.path(), kSeedCategories)) << c.text;
    }
    // The file must differ from [], which proves that the write took place and was not silently
    // skipped.
    EXPECT_NE(readFileText(path), QStringLiteral("[]")) << c.text;
  }
}

}  // namespace
