/*
 * Checks how sticky notes and their viewport are read from JSON, how a display title is derived,
 * and how the state file is read, written and protected. Reading single values is lenient and
 * falls back to defaults, while reading the file also keeps a copy of content with wrong types and
 * blocks writing until the hold is released. The storage tests work in temporary roots and compare
 * whole texts, so member order, number format and indentation are part of what they check.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "base/date_time.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

// This is the exact text the writer produces, so spacing, the ".0" of whole numbers and the
// missing final line break all count. In a raw string \r\n stays as JSON escapes; it becomes real
// line breaks on parsing.
const char* const kStateText = R"({
  "schemaVersion": 1,
  "viewport": {
    "scale": 1.5,
    "offsetX": -120.0,
    "offsetY": 48.5
  },
  "notes": [
    {
      "id": "sticky-1774090683123456",
      "title": " 周会 ",
      "text": "议程\r\n- 发布",
      "x": 240.0,
      "y": 96.5,
      "width": 240.0,
      "height": 180.0,
      "zIndex": 3,
      "checked": true,
      "createdAt": "2026-03-21 10:58",
      "updatedAt": ""
    }
  ]
})";

TEST(StickyNote, ReadsWithDefaultsAndNeverThrows) {
  // The id is trimmed and 2.9 is cut to 2, not rounded. An empty createdAt is kept as it is, while
  // the absent updatedAt is filled with a time.
  const StickyNote sparse = StickyNote::fromJson(parseJsonText(R"({"id":"  a  ","zIndex":2.9,"createdAt":""})"));
  EXPECT_EQ(sparse.id, "a");
  EXPECT_EQ(sparse.width, 240);
  EXPECT_EQ(sparse.height, 180);
  EXPECT_EQ(sparse.zIndex, 2);
  EXPECT_TRUE(sparse.createdAt.isEmpty());
  // Only the shape is matched, because this test does not set the clock.
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d$)").match(sparse.updatedAt).hasMatch());

  // A value of the wrong type counts as absent and is not converted: the id 3 does not become "3",
  // nor the x "1" a number. Text that is not an object gives a default note.
  for (const char* text : {R"({"id":3,"x":"1","checked":"yes","width":null,"title":[]})", "[]", "null", "7"}) {
    StickyNote note;
    EXPECT_NO_THROW(note = StickyNote::fromJson(parseJsonText(text))) << text;
    EXPECT_TRUE(note.id.isEmpty()) << text;
    EXPECT_EQ(note.x, 0) << text;
    EXPECT_EQ(note.width, 240) << text;
    EXPECT_FALSE(note.checked) << text;
  }
}

TEST(StickyViewport, ScaleMustBePositive) {
  struct Case {
    const char* text;
    double scale, offsetX, offsetY;
  };
  // A scale of zero or less becomes 1 without affecting the offsets beside it, which may be
  // negative. A number written as a string falls back to its default.
  const Case cases[] = {
      {R"({"scale":0,"offsetX":5,"offsetY":-2})", 1, 5, -2},
      {R"({"scale":-2,"offsetX":5})", 1, 5, 0},
      {R"({"scale":0.25})", 0.25, 0, 0},
      {R"({"scale":"2","offsetX":"1"})", 1, 0, 0},
      {"[]", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const StickyViewport viewport = StickyViewport::fromJson(parseJsonText(c.text));
    EXPECT_EQ(viewport.scale, c.scale) << c.text;
    EXPECT_EQ(viewport.offsetX, c.offsetX) << c.text;
    EXPECT_EQ(viewport.offsetY, c.offsetY) << c.text;
  }
}

TEST(StickyNote, ResolvedTitle) {
  struct Case {
    QString title;
    QString text;
    QString expected;
  };
  // A title is trimmed and kept at full length. Without one, the first line of the text that is
  // not blank is used, its runs of white space made single, and cut to 12 characters: "one two
  // thre". An emoji counts as one character although it takes two UTF-16 units, so two of them
  // leave room for ten more.
  const Case cases[] = {
      {"  a very long title that is kept whole  ", "body", "a very long title that is kept whole"},
      {"", "\n   \n  one   two\tthree four five  \nnext", "one two thre"},
      {"  ", " \n\t", ""},
      {"", "first line\r\nsecond", "first line"},
      {"", "\U0001F600\U0001F601ab cd ef gh ij", "\U0001F600\U0001F601ab cd ef g"},
      {"", "short", "short"},
  };
  for (const Case& c : cases) {
    StickyNote note;
    note.title = c.title;
    note.text = c.text;
    EXPECT_EQ(stickyResolvedTitle(note), c.expected) << c.text.toStdString();
  }
  // Both line endings must lead to the same title, "x y", with no carriage return left in it.
  StickyNote crlf;
  crlf.text = "\r\n  x  y \r\nz";
  StickyNote lf;
  lf.text = "\n  x  y \nz";
  EXPECT_EQ(stickyResolvedTitle(crlf), stickyResolvedTitle(lf));
}

TEST(StickiesModuleStorage, StateFileRoundTripsByteForByte) {
  TempRoot source;
  TempRoot target;
  writeFileText(StickiesModuleStorage::stateFile(source.path()), kStateText);
  const auto read = StickiesModuleStorage::read(source.path(), makeSharedList<StickyNote>(), StickyViewport{});
  EXPECT_TRUE(read.keptAsidePaths.isEmpty());
  ASSERT_EQ(listItems(read.snapshot.notes).size(), 1u);
  const StickyNote& note = listItems(read.snapshot.notes)[0];
  EXPECT_EQ(note.title, " 周会 ");
  EXPECT_EQ(note.text, "议程\r\n- 发布");
  EXPECT_TRUE(note.checked);
  EXPECT_EQ(read.snapshot.viewport.scale, 1.5);

  // Compares the encoding on its own first, so a difference here is not a matter of writing the
  // file.
  EXPECT_EQ(dumpJson(StickiesModuleStorage::toFileJson(read.snapshot.notes, read.snapshot.viewport)), kStateText);
  EXPECT_TRUE(StickiesModuleStorage::write(target.path(), read.snapshot.notes, read.snapshot.viewport));
  EXPECT_EQ(readFileBytes(StickiesModuleStorage::stateFile(target.path())), QByteArray(kStateText));
  // The result tells whether the file was written: false means that it already held this very
  // text. The source file, written by hand above, counts as unchanged too.
  EXPECT_FALSE(StickiesModuleStorage::write(target.path(), read.snapshot.notes, read.snapshot.viewport));
  EXPECT_FALSE(StickiesModuleStorage::write(source.path(), read.snapshot.notes, read.snapshot.viewport));
}

// The file is built from each note's text as last encoded: every kind of change in a row of
// saves must still give the text a whole encoding gives, and reach the file.
TEST(StickiesModuleStorage, FileTextFollowsEveryChangeInARowOfSaves) {
  // The time stamps are fixed, so the text changes solely through the steps below.
  auto note = [](const QString& id, const QString& text) {
    StickyNote made;
    made.id = id;
    made.title = QStringLiteral("标题 ") + id;
    made.text = text;
    made.createdAt = QStringLiteral("2026-03-01T10:00:00.000Z");
    made.updatedAt = made.createdAt;
    return made;
  };
  std::vector<StickyNote> notes{note("a", "第一"), note("b", "second \"quoted\"\n行"), note("c", "三")};
  StickyViewport viewport;
  using Change = std::function<void()>;
  // The steps build on one another, so their order matters. After the swap and the removal, c and
  // a are left; adding another "a" then gives two notes with the same id but different text, which
  // an encoding remembered by id alone could mix up.
  const std::vector<std::pair<const char*, Change>> changes{
      {"as it is", [] {}},
      {"one character typed", [&] { notes[1].text += u'a'; }},
      {"another character", [&] { notes[1].text += u'b'; }},
      {"a title", [&] { notes[0].title = QStringLiteral("新\t标题"); }},
      {"a position", [&] { notes[2].x = 12.5; notes[2].y = -3; }},
      {"a size and depth", [&] { notes[2].width = 300; notes[2].zIndex = 7; }},
      {"ticked", [&] { notes[0].checked = true; }},
      {"time stamp", [&] { notes[1].updatedAt = QStringLiteral("2026-03-02T11:00:00.000Z"); }},
      {"reordered", [&] { std::swap(notes[0], notes[2]); }},
      {"one removed", [&] { notes.erase(notes.begin() + 1); }},
      {"two with one id", [&] { notes.push_back(note("a", "同名")); }},
      {"viewport", [&] { viewport.scale = 0.75; viewport.offsetX = 40; }},
      {"none left", [&] { notes.clear(); }},
      {"one added back", [&] { notes.push_back(note("d", "")); }},
  };
  // One root serves the whole row, so a save meets the file left by the step before it.
  TempRoot root;
  for (const auto& [name, change] : changes) {
    change();
    const SharedList<StickyNote> list = makeSharedList(notes);
    // This encoding of the complete list is the reference for both fileText and the bytes on disk.
    const std::string whole = dumpJson(StickiesModuleStorage::toFileJson(list, viewport));
    EXPECT_EQ(StickiesModuleStorage::fileText(list, viewport), whole) << name;
    StickiesModuleStorage::write(root.path(), list, viewport);
    EXPECT_EQ(readFileBytes(StickiesModuleStorage::stateFile(root.path())), QByteArray::fromStdString(whole)) << name;
  }
}

TEST(StickiesModuleStorage, ReadFallbacks) {
  StickyNote fallbackNote;
  fallbackNote.id = "fallback";
  const auto fallbackNotes = makeSharedList<StickyNote>({fallbackNote});
  const StickyViewport fallbackViewport{2, 10, 20};
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    QStringList ids;
    double scale;
    bool keptAside;
  };
  // The fallback notes stand in solely for a missing file; an empty, blank or unreadable one gives
  // no notes. The fallback scale of 2 is used whenever the file supplies no viewport object. A
  // blank file does not count as damaged, but notes dropped for lack of an id do cause a copy to
  // be kept.
  const Case cases[] = {
      {"no file", nullptr, {"fallback"}, 2, false},
      {"empty object", "{}", {}, 2, false},
      {"blank file", " \n", {}, 2, false},
      {"not json", R"({"notes": [)", {}, 2, true},
      {"blank ids dropped", R"({"notes": [{"id": " "}, {"title": "x"}, {"id": " b "}], "viewport": {"scale": 3}})",
       {"b"}, 3, true},
      {"viewport of another type", R"({"notes": [], "viewport": 4})", {}, 2, false},
  };
  for (const Case& c : cases) {
    TempRoot root;
    const QString file = StickiesModuleStorage::stateFile(root.path());
    if (c.text) {
      writeFileText(file, c.text);
    }
    const auto read = StickiesModuleStorage::read(root.path(), fallbackNotes, fallbackViewport);
    QStringList ids;
    for (const StickyNote& note : listItems(read.snapshot.notes)) {
      ids.append(note.id);
    }
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(read.snapshot.viewport.scale, c.scale) << c.what;
    EXPECT_EQ(read.keptAsidePaths.size(), c.keptAside ? 1 : 0) << c.what;
    // Reading creates the module's folder even where there was no file, but not the file itself.
    EXPECT_TRUE(QFileInfo(root.file("stickies")).isDir()) << c.what;
    EXPECT_EQ(QFileInfo::exists(file), c.text != nullptr) << c.what;
  }
  TempRoot none;
  // Without a file the fallback list is handed back as the notes.
  EXPECT_EQ(StickiesModuleStorage::read(none.path(), fallbackNotes, fallbackViewport).snapshot.notes, fallbackNotes);
}

TEST(StickiesModuleStorage, EmptyObjectGetsAllMembersOnNextWrite) {
  TempRoot root;
  writeFileText(StickiesModuleStorage::stateFile(root.path()), "{}");
  const auto read = StickiesModuleStorage::read(root.path(), makeSharedList<StickyNote>(), StickyViewport{});
  // Reading "{}" is no damage, so the write is allowed, and it reports true because the full text
  // differs from what is there.
  EXPECT_TRUE(StickiesModuleStorage::write(root.path(), read.snapshot.notes, read.snapshot.viewport));
  EXPECT_EQ(readFileText(StickiesModuleStorage::stateFile(root.path())),
            "{\n  \"schemaVersion\": 1,\n  \"viewport\": {\n    \"scale\": 1.0,\n    \"offsetX\": 0.0,\n"
            "    \"offsetY\": 0.0\n  },\n  \"notes\": []\n}");
}

TEST(StickiesModuleStorage, DamagedOrWronglyTypedFileIsKeptAsideAndHeldUnwritten) {
  // One kind of damage per text: cut off JSON, a list at the top level, notes that are no list, a
  // number stored as a string, a note that is no object, and a viewport member of the wrong type.
  const char* texts[] = {
      R"({"notes": [{"id": "a", "text": "lost?"}, )",
      "[1, 2]",
      R"({"notes": {"id": "a"}})",
      R"({"notes": [{"id": "a", "x": "12"}]})",
      R"({"notes": ["a", {"id": "b"}]})",
      R"({"notes": [], "viewport": {"scale": "2"}})",
  };
  for (const char* text : texts) {
    TempRoot root;
    const QString file = StickiesModuleStorage::stateFile(root.path());
    writeFileText(file, text);
    // Declared outside the check because the assignment happens inside the macro's own block.
    StickiesModuleStorage::ReadResult read;
    EXPECT_NO_THROW(read = StickiesModuleStorage::read(root.path(), makeSharedList<StickyNote>(), StickyViewport{}))
        << text;
    // Must stop here on a wrong count, since the first path is used on the next lines.
    ASSERT_EQ(read.keptAsidePaths.size(), 1) << text;
    EXPECT_TRUE(read.keptAsidePaths[0].startsWith(file + ".corrupt-")) << text;
    EXPECT_EQ(readFileText(file), QString::fromUtf8(text)) << "reading alone never rewrites";
    // Nor does a write, until the user starts the file anew; the copy outlives that too.
    EXPECT_THROW(StickiesModuleStorage::write(root.path(), read.snapshot.notes, read.snapshot.viewport),
                 FileSystemError)
        << text;
    EXPECT_EQ(readFileText(file), QString::fromUtf8(text)) << text;
    // Lifts the hold on this path; the same write that threw above can now replace the damaged
    // file.
    ModuleFileGuard::releaseHeld(file);
    StickiesModuleStorage::write(root.path(), read.snapshot.notes, read.snapshot.viewport);
    EXPECT_EQ(readFileText(read.keptAsidePaths[0]), QString::fromUtf8(text)) << text;
  }
}

}  // namespace
