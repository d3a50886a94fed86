/*
 * Checks the text rules around notes: which names are hidden or open as text, how stored dates
 * become labels, which name is free next, and which asset files a document refers to. Most tests
 * walk a table of inputs and expected results and pass the input as the failure message. Only the
 * free-name test touches the disk, through a temporary root; the asset tests build documents in
 * memory and feed the rewriter's output back into the extractor. Date tests depend on process-wide
 * time settings, so they hold a fake clock or a zone guard while they run.
 */
#include "notes_fixture.h"

#include "base/date_time.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"

#include <thread>

using namespace notes_fs;

namespace {

TEST(NotesPaths, HiddenNamesAndKinds) {
  // Helper names match whatever their letter case, and by suffix: "a.note.assets" is hidden while
  // a plain "assets" is an ordinary name.
  const std::vector<std::pair<QString, bool>> hidden = {
      {"meta.json", true}, {"ROOT.META.JSON", true}, {".DS_Store", true}, {"Plan.note.meta.json", true},
      {"x.trashmeta.json", true}, {"x.icon.png", true}, {"draft.tmp", true}, {"a.note.assets", true},
      {"A.NOTE.ASSETS", true}, {"Plan.note", false}, {"assets", false}, {".trash", false}, {"notes.md", false},
  };
  for (const auto& [name, expected] : hidden) {
    EXPECT_EQ(isHiddenHelperFile(name), expected) << name.toStdString();
  }
  // The native extension is case-sensitive, so "Plan.NOTE" is only a text file, yet "run.PS1"
  // shows that text extensions ignore case. A leading dot alone, a trailing dot or no dot at all
  // gives a binary file.
  const std::vector<std::pair<QString, NoteEntryKind>> kinds = {
      {"Plan.note", NoteEntryKind::nativeNote}, {"Plan.NOTE", NoteEntryKind::textFile},
      {"Plan.md", NoteEntryKind::textFile},     {"run.PS1", NoteEntryKind::textFile},
      {".gitignore", NoteEntryKind::binaryFile}, {"name.", NoteEntryKind::binaryFile},
      {"Makefile", NoteEntryKind::binaryFile},  {"logo.svg", NoteEntryKind::binaryFile},
  };
  for (const auto& [name, kind] : kinds) {
    EXPECT_EQ(entryKindForFileName(name), kind) << name.toStdString();
  }
}

TEST(NotesPaths, StoredDatesReadBackToLabels) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"2026-03-05T09:07:59.123", "2026-03-05 09:07"},
      {"2026-03-05T09:07:59.123456", "2026-03-05 09:07"},
      {"2026-03-05 09:07", "2026-03-05 09:07"},  // a display label comes back as itself
      {"  2026-03-05 09:07  ", "2026-03-05 09:07"},
      {"2026-03-05T09:07:00Z", "2026-03-05 09:07"},  // a zone shows in UTC
  };
  // Labels stop at the minute and cut the rest off: 09:07:59.123 stays 09:07 and is not rounded up
  // to 09:08.
  for (const auto& [text, label] : cases) {
    EXPECT_EQ(formatTaskTimestamp(parseStoredDateTime(text)), label) << text.toStdString();
  }
  // The clock counts microseconds: 10:58:03.012 in milliseconds times 1000, plus 345, gives the
  // .012345 expected from currentStoredDateTime below.
  const FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(10, 58, 3, 12)).toMSecsSinceEpoch() * 1000 + 345);
  EXPECT_EQ(parseStoredDateTime("yesterday"), clock.now());  // unreadable: now
  EXPECT_EQ(formatStoredDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6))), "2026-01-02T03:04:05.006");
  // The second argument supplies the three digits below the millisecond, so 006 and 789 join to
  // .006789.
  EXPECT_EQ(formatStoredDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)), 789), "2026-01-02T03:04:05.006789");
  EXPECT_EQ(currentStoredDateTime(), "2026-03-21T10:58:03.012345");
}

TEST(NotesPaths, FastLocalLabelsMatchQtsLocalTime) {
  // Central European rules: an hour forward on the last Sunday of March, back on the last
  // Sunday of October. Every 7 hours 13 minutes over two years crosses each change.
  const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // On a thread of its own: the offsets are cached per thread, and this one's cache must not
  // hold offsets of the zone other tests ran in.
  std::vector<qint64> mismatches;
  std::thread([&mismatches] {
    const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // The 2LL keeps the span in 64 bits, as 732 days are 63,244,800,000 ms. The extra 17 ms per
    // step shifts the samples off whole minutes.
    for (qint64 ms = start; ms < start + 2LL * 366 * 86400000; ms += (7 * 60 + 13) * 60000 + 17) {
      if (localTimestampLabel(ms) != formatTaskTimestamp(QDateTime::fromMSecsSinceEpoch(ms))) {
        mismatches.push_back(ms);
      }
    }
  }).join();
  // The message is evaluated only on failure, so front() is never called on an empty list.
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " labels differ, the first at " << mismatches.front();
  // Without an offset change between winter and summer, the loop above would pass without testing
  // any switch.
  EXPECT_NE(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(),
            QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc())
      << "the zone has daylight-saving time";
  EXPECT_EQ(storedDateLabel("2026-03-05T09:07:59.123"), "2026-03-05 09:07");
  EXPECT_EQ(storedDateLabel("2026-03-05 09:07"), "2026-03-05 09:07");
  // An explicit offset is converted to UTC, not to the zone set above: 23:30 at +02:00 is 21:30,
  // where local time would give 22:30.
  EXPECT_EQ(storedDateLabel("2026-03-05T23:30:00+02:00"), "2026-03-05 21:30");
  // Unreadable text still yields a full "yyyy-MM-dd HH:mm" label of 16 characters; its value is
  // not fixed here, so only the length is compared.
  EXPECT_EQ(storedDateLabel("not a date").size(), 16);
}

TEST(NotesPaths, NextAvailableNames) {
  NotesRoot root;
  root.write("notes/Plan.note", "");
  root.write("notes/Plan 2.note.meta.json", "{}");  // leftover of another bundle
  QDir().mkpath(root.file("notes/Box"));
  QDir().mkpath(root.file("notes/Box 2"));
  root.write("notes/Box 3", "");  // a file takes a folder's name too
  // Only the exact file name counts here, so the leftover meta file does not block "Plan 2.note".
  // The bundle variant below treats that number as taken and goes on to 3.
  EXPECT_EQ(StorageFs::nextAvailableName(root.notes(), "Plan.note", false), "Plan 2.note");
  EXPECT_EQ(nextAvailableBundleName(root.notes(), "Plan.note"), "Plan 3.note");
  // The last argument names an entry that does not count as taken, so an item can keep its own
  // name.
  EXPECT_EQ(nextAvailableBundleName(root.notes(), "Plan.note", "Plan.note"), "Plan.note");
  EXPECT_EQ(StorageFs::nextAvailableName(root.notes(), "Box", true), "Box 4");
  EXPECT_EQ(StorageFs::nextAvailableName(root.notes(), "v1.2", true), "v1.2");
  EXPECT_EQ(StorageFs::nextAvailableName(root.notes(), "Box", true, "Box"), "Box");
}

TEST(NotesPaths, ReferencedAssets) {
  // No value in expected means the text is not a readable block document; an empty set means it is
  // readable but refers to nothing in the folder.
  struct Case {
    const char* name;
    QString text;
    std::optional<QSet<QString>> expected;
    bool elsewhere = false;
  };
  const QString dir = "Plan.note.assets";
  const std::vector<Case> cases = {
      {"not a document", "plain words", std::nullopt},
      {"no block list", R"({"format":"blocks_v1"})", std::nullopt},
      {"image and video embeds",
       documentWithInserts({Json{{"image", "Plan.note.assets/a.png"}}, Json{{"video", " Plan.note.assets/v.mp4 "}}}),
       QSet<QString>{"a.png", "v.mp4"}},
      {"backslashes and sub folders", documentWithInserts({Json{{"image", "Plan.note.assets\\sub\\c.png"}}}),
       QSet<QString>{"sub/c.png"}},
      {"escapes and absolute rests protect nothing",
       documentWithInserts({Json{{"image", "Plan.note.assets/../x.png"}}, Json{{"image", "Plan.note.assets//x.png"}}}),
       QSet<QString>{}},
      // Compared case-sensitively, so it protects nothing, and the clean-up holds back.
      {"other letter case", documentWithInserts({Json{{"image", "plan.note.assets/x.png"}}}), QSet<QString>{}, true},
      {"custom embed payload", documentWithInserts({imageAttachment("Plan.note.assets/p.png")}), QSet<QString>{"p.png"}},
      {"broken custom embed is ignored",
       documentWithInserts({Json{{"custom", "{broken"}}, Json{{"image", "Plan.note.assets/a.png"}}}),
       QSet<QString>{"a.png"}},
      {"block paths and list items",
       R"({"blocks":[{"type":"image","path":"Plan.note.assets/i.png"},{"type":"video","path":"x","posterPath":"Plan.note.assets/p.jpg"},
          {"type":"bullet_list","items":[{"delta":[{"insert":{"image":"Plan.note.assets/l.png"}}]}]}, 7]})",
       QSet<QString>{"i.png", "p.jpg", "l.png"}},
      {"reference into another note's folder",
       documentWithInserts({Json{{"image", "Old.note.assets/a.png"}}, Json{{"image", "Plan.note.assets/b.png"}}}),
       QSet<QString>{"b.png"}, true},
  };
  for (const Case& c : cases) {
    const auto refs = extractReferencedNoteAssets(c.text, dir);
    // Stops the test on a mismatch, because the body below dereferences both optionals after
    // testing only refs.
    ASSERT_EQ(refs.has_value(), c.expected.has_value()) << c.name;
    if (refs) {
      EXPECT_EQ(refs->paths, *c.expected) << c.name;
      // A path that starts in the note's own folder but escapes it, such as
      // "Plan.note.assets/../x.png", adds no path and does not count as pointing elsewhere.
      EXPECT_EQ(refs->pointsElsewhere, c.elsewhere) << c.name;
    }
  }
}

TEST(NotesPaths, RewritesReferencesToANewFolderName) {
  // The first two inserts must change, one with a backslash and one inside JSON nested as a
  // string. The last two must not: one names another folder, the other has the old name only in
  // the middle of a URL.
  const QString text = documentWithInserts({Json{{"image", "Old.note.assets\\a.png"}}, imageAttachment("Old.note.assets/p.png"),
                                            Json{{"video", "Other.note.assets/v.mp4"}}, Json{{"image", "https://x/Old.note.assets/y.png"}}});
  const auto rewritten = rewriteNoteAssetReferences(text, "Old.note.assets", "New 2.note.assets");
  ASSERT_TRUE(rewritten);
  const auto refs = extractReferencedNoteAssets(*rewritten, "New 2.note.assets");
  EXPECT_EQ(refs->paths, (QSet<QString>{"a.png", "p.png"}));
  EXPECT_TRUE(rewritten->contains("Other.note.assets/v.mp4"));
  EXPECT_TRUE(rewritten->contains("https://x/Old.note.assets/y.png"));
  // A second pass finds no old reference and returns no value, the same result as for text that is
  // not JSON.
  EXPECT_FALSE(rewriteNoteAssetReferences(*rewritten, "Old.note.assets", "New 2.note.assets"));
  EXPECT_FALSE(rewriteNoteAssetReferences("not json", "Old.note.assets", "New.note.assets"));
}

}  // namespace
