/*
 * Checks how note entries and folders are read from JSON and written back: key order, values
 * filled in for absent fields, and refusal of missing or mistyped ones. The tests on defaults,
 * refusals and copying start from minimalEntry and change one thing at a time, so a failure points
 * at a single field. What toJson writes must be read by fromJson into an equal record.
 */
#include "model/notes/notes_records.h"
#include "support/test_support.h"

namespace {

// Holds just the fields the reader insists on. The kind, file name, extension, relative path,
// creation date and trash date are left out, so that the reader has to fill them in.
Json minimalEntry() {
  return Json::parse(R"({"id":"notes/a.note","folderId":"__notes_root__","title":"a",
    "content":"x","updatedAt":"2026-03-05 09:07","starred":false,"tags":[]})");
}

TEST(NoteRecords, EntryRoundTripKeepsKeyOrder) {
  NoteEntry entry;
  entry.id = entry.relativePath = "notes/Work/plan.md";
  entry.folderId = "notes/Work";
  entry.title = "plan";
  entry.fileName = "plan.md";
  entry.extension = ".md";
  entry.kind = NoteEntryKind::textFile;
  entry.content = "# plan";
  entry.createdAt = "2026-01-01 08:00";
  entry.updatedAt = "2026-01-02 09:30";
  entry.starred = true;
  entry.tags = {"t"};
  entry.trashedAt = "";
  const Json json = entry.toJson();
  // Keys are compared in sequence because reading the record back would succeed in any order and
  // would not notice a change.
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "folderId", "title", "relativePath", "fileName",
                                            "extension", "kind", "content", "createdAt", "updatedAt",
                                            "starred", "tags", "trashedAt"}));
  EXPECT_EQ(json["kind"], "textFile");
  EXPECT_EQ(NoteEntry::fromJson(json), entry);
}

TEST(NoteRecords, EntryDefaultsForMissingFields) {
  struct Case {
    const char* patch;  // merged into the minimal entry
    NoteEntryKind kind;
    QString fileName;
    QString createdAt;
    QString extension;
  };
  // An unknown or non-text kind counts as a native note. The file name falls back to the title,
  // and with an empty title to the note's path; the creation date falls back to updatedAt. The
  // extension falls back to ".note" whatever the kind, as the binaryFile row shows.
  const std::vector<Case> cases = {
      {"{}", NoteEntryKind::nativeNote, "a", "2026-03-05 09:07", ".note"},
      {R"({"kind":"textFile","extension":".txt"})", NoteEntryKind::textFile, "a", "2026-03-05 09:07", ".txt"},
      {R"({"kind":"binaryFile"})", NoteEntryKind::binaryFile, "a", "2026-03-05 09:07", ".note"},
      {R"({"kind":"somethingElse","fileName":"a.note"})", NoteEntryKind::nativeNote, "a.note", "2026-03-05 09:07", ".note"},
      {R"({"kind":7,"createdAt":"2025-01-01 00:00"})", NoteEntryKind::nativeNote, "a", "2025-01-01 00:00", ".note"},
      {R"({"title":""})", NoteEntryKind::nativeNote, "notes/a.note", "2026-03-05 09:07", ".note"},
  };
  for (const Case& c : cases) {
    Json json = minimalEntry();
    // Overwrites or adds only the keys named in the patch; the other fields of the minimal entry
    // stay.
    json.update(Json::parse(c.patch));
    const NoteEntry entry = NoteEntry::fromJson(json);
    EXPECT_EQ(entry.kind, c.kind) << c.patch;
    EXPECT_EQ(entry.fileName, c.fileName) << c.patch;
    EXPECT_EQ(entry.createdAt, c.createdAt) << c.patch;
    EXPECT_EQ(entry.extension, c.extension) << c.patch;
    EXPECT_EQ(entry.relativePath, "notes/a.note") << c.patch;
    EXPECT_EQ(entry.trashedAt, "") << c.patch;
  }
  // With no date to fall back on, one is still filled in. Only its length is compared, the 16
  // characters of a form like "2026-03-05 09:07".
  Json noDates = minimalEntry();
  noDates["updatedAt"] = "";
  EXPECT_EQ(NoteEntry::fromJson(noDates).createdAt.size(), 16);
}

TEST(NoteRecords, EntryRejectsMissingOrMistypedRequiredFields) {
  const std::vector<std::pair<const char*, Json>> cases = {
      {"starred", Json()}, {"starred", Json("true")}, {"tags", Json("x")}, {"id", Json(3)},
      {"folderId", Json()}, {"title", Json(nullptr)}, {"content", Json::array()}, {"updatedAt", Json(1)},
  };
  for (const auto& [key, value] : cases) {
    Json json = minimalEntry();
    // A null in the table means that the key is erased, except for the title, where null is stored
    // as the value. Both an absent field and an explicit null are covered this way.
    if (value.is_null() && std::string(key) != "title") {
      json.erase(key);
    } else {
      json[key] = value;
    }
    EXPECT_THROW(NoteEntry::fromJson(json), JsonTypeError) << key;
  }
}

TEST(NoteRecords, CopyWithReplacesOnlyContentAndUpdate) {
  NoteEntry entry = NoteEntry::fromJson(minimalEntry());
  entry.starred = true;
  entry.trashedAt = "2026-01-01 00:00";
  const NoteEntry copy = entry.copyWith("new", "2027-01-01 00:00");
  // The expected record is the whole entry with two fields changed, so a copy that lost the star
  // or the trash date would fail too.
  NoteEntry expected = entry;
  expected.content = "new";
  expected.updatedAt = "2027-01-01 00:00";
  EXPECT_EQ(copy, expected);
}

TEST(NoteRecords, FolderJson) {
  const NoteFolder folder{"notes/A/B", "B", QString("notes/A"), "2026-01-01 00:00", ""};
  const Json json = folder.toJson();
  EXPECT_EQ(dumpJson(json),
            "{\n  \"id\": \"notes/A/B\",\n  \"name\": \"B\",\n  \"parentId\": \"notes/A\",\n"
            "  \"createdAt\": \"2026-01-01 00:00\",\n  \"trashedAt\": \"\"\n}");
  EXPECT_EQ(NoteFolder::fromJson(json), folder);
  // A null parent is read as no value and written back as an explicit null, not left out. A
  // missing creation date becomes empty text, whereas an id alone is not enough for a folder.
  const NoteFolder top = NoteFolder::fromJson(Json::parse(R"({"id":"notes/A","name":"A","parentId":null})"));
  EXPECT_FALSE(top.parentId.has_value());
  EXPECT_EQ(top.createdAt, "");
  EXPECT_EQ(top.toJson()["parentId"], Json(nullptr));
  EXPECT_THROW(NoteFolder::fromJson(Json::parse(R"({"id":"x"})")), JsonTypeError);
}

}  // namespace
