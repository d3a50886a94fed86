/*
 * Exercises the file that keeps open tabs and their per-tool records between sessions. Decoding
 * filters tabs and records against the catalogue ids and either yields a usable set or throws;
 * encoding writes a fixed list of keys that decodes to the same content. Large texts are stored as
 * separate pieces beside the main file, so the write tests follow which files are touched, what
 * survives a failed rename and how an altered piece is noticed.
 */
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/infrastructure/it_tool_runtime_file.h"
#include "features/it_tools/tools/hash/hash_tool_tab_state.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "features/it_tools/tools/local_port/local_port_tool_tab_state.h"
#include "features/it_tools/tools/port/port_tool_tab_state.h"
#include "features/it_tools/tools/uuid/uuid_tool_tab_state.h"
#include "support/fs_fault_guard.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// Ids come from the built-in catalogue, so tool-gone in the texts below stands for a tool that is
// no longer offered.
QSet<QString> catalogueIds() {
  QSet<QString> ids;
  for (const ITToolCategory& category : buildDefaultITToolCategories()) {
    for (const ITToolItem& tool : category.tools) ids.insert(tool.id);
  }
  return ids;
}

// The parse result is dereferenced unchecked, so the text must be valid JSON; a throw seen by the
// tests then comes from decoding, not from parsing.
ItToolRuntimeFile::Restored decode(const char* text) {
  return ItToolRuntimeFile::decode(*parseJson(QByteArray(text)), catalogueIds());
}

QStringList tabIds(const ItToolTabSet& set) {
  QStringList ids;
  for (const ItToolTabEntry& tab : set.tabs) ids.append(tab.id);
  return ids;
}

// Null covers three cases: the tool keeps no records, the tab has none, or the record is of
// another type. Several callers dereference the result at once, so a missing record there crashes
// the test instead of failing it.
template <typename State>
std::shared_ptr<State> recordOf(const ItToolTabSet& set, const QString& toolId, const QString& tabId) {
  const ItToolStateMap* states = set.statesOf(toolId);
  const std::shared_ptr<ItToolTabState>* record = states ? states->find(tabId) : nullptr;
  return record ? std::dynamic_pointer_cast<State>(*record) : nullptr;
}

TEST(ItToolRuntimeFile, TabsCounterAndRememberedTabs) {
  const ItToolRuntimeFile::Restored restored = decode(R"({
    "tabs": [{"id":"it-tool-tab-7","toolId":"tool-json","title":"标签1"},
             {"id":"it-tool-tab-x","toolId":"tool-regex","title":"标签1"},
             {"id":"it-tool-tab-9","toolId":"tool-gone","title":"标签1"}, 3, null],
    "activeTabIds": {" tool-json ":" it-tool-tab-7 ", "tool-regex":"it-tool-tab-7", "tool-gone":"it-tool-tab-9"},
    "jsonTabs": {"it-tool-tab-7": {"input":"{}"}, "it-tool-tab-3": {"input":"lost"}}
  })");
  // Tabs of unknown tools and entries that are no objects are dropped without failing the read. An
  // id without a number, such as it-tool-tab-x, is still a valid tab.
  EXPECT_EQ(tabIds(restored.set), (QStringList{"it-tool-tab-7", "it-tool-tab-x"}));
  // The counter is one above the highest number among the tabs kept: 7 gives 8. The dropped
  // it-tool-tab-9 does not count, and neither does the x.
  EXPECT_EQ(restored.tabCounter, 8);
  // Keys and values are trimmed first. The tool-regex entry goes because tab 7 belongs to
  // tool-json, and the tool-gone entry goes with its tool.
  ASSERT_EQ(restored.set.activeTabIds.entries().size(), 1u);
  EXPECT_EQ(*restored.set.activeTabIds.find("tool-json"), "it-tool-tab-7");
  // The record of it-tool-tab-3 is dropped because no open tab has that id.
  EXPECT_EQ(restored.set.statesOf("tool-json")->entries().size(), 1u);
  EXPECT_EQ(recordOf<JsonToolTabState>(restored.set, "tool-json", "it-tool-tab-7")->input, "{}");
  EXPECT_EQ(decode("{}").tabCounter, 1);
  EXPECT_EQ(decode(R"({"tabs":null,"activeTabIds":null})").set.tabs.size(), 0u);
}

TEST(ItToolRuntimeFile, RecordReadersFollowTheirRules) {
  const ItToolRuntimeFile::Restored restored = decode(R"({
    "tabs": [{"id":"it-tool-tab-1","toolId":"tool-hash","title":"标签1"},
             {"id":"it-tool-tab-2","toolId":"tool-uuid","title":"标签1"},
             {"id":"it-tool-tab-3","toolId":"tool-port","title":"标签1"},
             {"id":"it-tool-tab-4","toolId":"tool-local-port","title":"标签1"},
             {"id":"it-tool-tab-5","toolId":"tool-json","title":"标签1"},
             {"id":"it-tool-tab-6","toolId":"tool-json","title":"标签2"}],
    "hashTabs": {"it-tool-tab-1": {"mode":"  ","bcryptCost":12.9,"error":"   ","resultLabel":""}},
    "uuidTabs": {" it-tool-tab-2 ": {"version":" v7 "}},
    "portTabs": {"it-tool-tab-3": {"protocol":"UDP","runs":[{"time":"t","result":"r"}, 5, "x"]}},
    "localPortTabs": {"it-tool-tab-4": {"port":"3000"}},
    "jsonTabs": {"it-tool-tab-5": "not a record", "it-tool-tab-6": {"error":" bad "}}
  })");
  const auto hash = recordOf<HashToolTabState>(restored.set, "tool-hash", "it-tool-tab-1");
  ASSERT_TRUE(hash);
  // A blank mode falls back to md5, 12.9 is cut to 12 rather than rounded to 13, and a blank error
  // means no error. An empty resultLabel is kept as it is, since only a missing label gets the
  // default.
  EXPECT_EQ(hash->mode, "md5");
  EXPECT_EQ(hash->bcryptCost, 12);
  EXPECT_FALSE(hash->error.has_value());
  EXPECT_EQ(hash->resultLabel, "");
  // Both the tab id used as key and the version are trimmed, so the record is found under the
  // plain id.
  EXPECT_EQ(recordOf<UuidToolTabState>(restored.set, "tool-uuid", "it-tool-tab-2")->version, "v7");
  const auto port = recordOf<PortToolTabState>(restored.set, "tool-port", "it-tool-tab-3");
  // The protocol is lowered to udp. Of the three runs only the object survives, and its missing
  // detail reads as empty.
  EXPECT_EQ(port->protocol, "udp");
  ASSERT_EQ(port->runs.size(), 1u);
  EXPECT_EQ(port->runs[0].detail, "");
  // The stored key is port, but the value lands in query.
  EXPECT_EQ(recordOf<LocalPortToolTabState>(restored.set, "tool-local-port", "it-tool-tab-4")->query, "3000");
  // For this tool a record that is no object is skipped and the other tabs still load. The hash
  // tool is stricter: the same mistake there abandons the whole read, as the next test shows.
  EXPECT_EQ(recordOf<JsonToolTabState>(restored.set, "tool-json", "it-tool-tab-5"), nullptr);
  const auto json = recordOf<JsonToolTabState>(restored.set, "tool-json", "it-tool-tab-6");
  EXPECT_EQ(json->error, QString("bad"));
  // A restored record missing its labels shows other words than a fresh one.
  EXPECT_EQ(json->resultLabel, "等待操作");
  EXPECT_EQ(json->structureLabel, "使用示例后可直接格式化或校验");
}

// Anything but these shapes abandons the whole restore.
TEST(ItToolRuntimeFile, WrongKindsAbandonTheRead) {
  // Gives the bad hash records below an open tab to belong to, since a record without one can be
  // dropped, as the first test shows.
  const char* const tab = R"("tabs":[{"id":"it-tool-tab-1","toolId":"tool-hash","title":"标签1"}])";
  for (const std::string& text : std::vector<std::string>{
           "[]", R"({"tabs":{}})", R"({"activeTabIds":[]})", R"({"hashTabs":"x"})",
           std::string("{") + tab + R"(,"hashTabs":{"it-tool-tab-1":"x"}})",
           std::string("{") + tab + R"(,"hashTabs":{"it-tool-tab-1":{"uppercase":"yes"}}})",
           std::string("{") + tab + R"(,"hashTabs":{"it-tool-tab-1":{"bcryptCost":"10"}}})",
           std::string("{") + tab + R"(,"hashTabs":{"it-tool-tab-1":{"mode":3}}})",
           std::string("{") + tab + R"(,"hashTabs":{"it-tool-tab-1":{"runs":{}}}})",
           R"({"tabs":[{"id":7,"toolId":"tool-json","title":"x"}]})"}) {
    EXPECT_THROW(decode(text.c_str()), ItToolTabStateReadError) << text;
  }
}

TEST(ItToolRuntimeFile, EncodesEighteenKeysAndRoundTrips) {
  ItToolTabSet set = ItToolTabSet::empty();
  // One tab has a record and the other has none, so the round trip covers both.
  set.tabs = {{"it-tool-tab-1", "tool-json", "标签1"}, {"it-tool-tab-2", "tool-image-collage", "图片拼接"}};
  set.activeTabIds.set("tool-json", "it-tool-tab-1");
  auto json = std::make_shared<JsonToolTabState>();
  json->input = "{\"a\":1}";
  json->addRun({"2026-03-21 10:58", "formatted", "ok"});
  set.statesOf("tool-json")->set("it-tool-tab-1", json);
  const Json encoded = ItToolRuntimeFile::encode(set);
  QStringList keys;
  for (const auto& [key, value] : encoded.items()) keys.append(QString::fromStdString(key));
  // Two keys hold the tabs and the remembered tabs; the other 16 are one record map per tool,
  // written even when empty. A new tool with records changes this count and perhaps the last key.
  EXPECT_EQ(keys.size(), 18);
  EXPECT_EQ(keys.first(3), (QStringList{"tabs", "activeTabIds", "jsonTabs"}));
  EXPECT_EQ(keys.last(), "diceTabs");
  // Titles are written as their characters.
  EXPECT_NE(dumpJson(encoded).find("标签1"), std::string::npos);
  const ItToolRuntimeFile::Restored back = ItToolRuntimeFile::decode(encoded, catalogueIds());
  // The dumped texts are compared, which covers key order and each field written without needing
  // equality on the record types.
  EXPECT_EQ(dumpJson(ItToolRuntimeFile::encode(back.set)), dumpJson(encoded));
  EXPECT_EQ(back.tabCounter, 3);
}

// The pieces in the folder, each with its inode and change time: a rewrite changes both.
QMap<QString, QString> partStamps(const QString& root) {
  QMap<QString, QString> stamps;
  const QString folder = ItToolRuntimeFile::partsFolder(root);
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    // Hidden files are listed too, so a leftover with a leading dot would show up in the counts.
    struct stat info {};
    if (::stat(QFile::encodeName(folder + u'/' + name).constData(), &info) != 0) continue;
    stamps.insert(name, QStringLiteral("%1/%2.%3").arg(info.st_ino).arg(info.st_ctim.tv_sec).arg(info.st_ctim.tv_nsec));
  }
  return stamps;
}

// A save writes a large text's pieces only when they change; the file reads back whole, and a
// save that fails leaves the last saved texts readable.
TEST(ItToolRuntimeFile, LargeTextsAreWrittenOnlyWhenTheyChange) {
  QTemporaryDir root;
  ItToolTabSet set = ItToolTabSet::empty();
  set.tabs = {{"it-tool-tab-1", "tool-json", "标签1"}};
  auto json = std::make_shared<JsonToolTabState>();
  // Each repeat is 12 characters but 16 bytes, as the two Chinese characters take three bytes
  // each. The loop stops after 291,667 repeats, about 4.67 million bytes, which the writer splits
  // into two pieces.
  QString big;
  while (big.size() < 3'500'000) big += QStringLiteral("{\"键\": \"值\"},\n");  // over 4 MiB as UTF-8
  json->input = big;
  json->output = QStringLiteral("small");
  // The set shares this record, so later changes through json are what the next write sees.
  set.statesOf("tool-json")->set("it-tool-tab-1", json);
  const QSet<QString> ids = catalogueIds();
  auto readBack = [&] {
    const ItToolRuntimeFile::ReadOutcome outcome = ItToolRuntimeFile::read(root.path(), ids);
    EXPECT_EQ(outcome.status, ItToolRuntimeFile::ReadOutcome::Status::restored) << outcome.problem.toStdString();
    return recordOf<JsonToolTabState>(outcome.restored.set, "tool-json", "it-tool-tab-1");
  };

  QStringList written;
  // Notes the file name of each temporary write. Returning 0 injects no error, so the writes go
  // through as usual.
  FsFaultGuard guard([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::WriteTemp) written.append(QFileInfo(path).fileName());
    return 0;
  });
  ItToolRuntimeFile::write(root.path(), set);
  const QMap<QString, QString> first = partStamps(root.path());
  // Two pieces exist and the main file stays under 4 KiB, so the large text is in the pieces and
  // not repeated in the main file.
  EXPECT_EQ(first.size(), 2);
  EXPECT_LT(QFileInfo(ItToolRuntimeFile::filePath(root.path())).size(), 4096);

  written.clear();
  json->output = QStringLiteral("changed");
  ItToolRuntimeFile::write(root.path(), set);
  // Only the small output changed, so one file is written, the main one. Equal stamps also rule
  // out a piece rewritten with the same content.
  EXPECT_EQ(written.filter(QStringLiteral(".part")), QStringList());
  EXPECT_EQ(written.size(), 1);
  EXPECT_EQ(partStamps(root.path()), first);
  auto back = readBack();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->input, big);
  EXPECT_EQ(back->output, "changed");

  // A text changed at its end: its first piece stays, the last is new and the old one goes.
  json->input = big + QStringLiteral("尾");
  written.clear();
  ItToolRuntimeFile::write(root.path(), set);
  EXPECT_EQ(written.filter(QStringLiteral(".part")).size(), 1);
  const QMap<QString, QString> second = partStamps(root.path());
  EXPECT_EQ(second.size(), 2);
  int kept = 0;
  // A name that is gone gives an empty value, which never equals a stamp, so only pieces left
  // untouched on disk are counted.
  for (auto it = first.cbegin(); it != first.cend(); ++it) kept += second.value(it.key()) == it.value() ? 1 : 0;
  EXPECT_EQ(kept, 1);
  back = readBack();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->input, big + QStringLiteral("尾"));

  // The file's rename fails: the last saved file and every piece it names still read.
  {
    FsFaultGuard failing([&](detail::FsStep step, const QString& path) {
      return step == detail::FsStep::Rename && path.endsWith(QStringLiteral("it_tool_runtime.json")) ? EIO : 0;
    });
    // A character at the front shifts all the text behind it, so the old pieces no longer fit the
    // new text. They must stay until the rename has succeeded, because the main file on disk still
    // names them.
    json->input = QStringLiteral("x") + big;
    EXPECT_ANY_THROW(ItToolRuntimeFile::write(root.path(), set));
  }
  back = readBack();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->input, big + QStringLiteral("尾"));

  // A piece altered on disk fails the read rather than restoring a wrong text.
  QFile piece(ItToolRuntimeFile::partsFolder(root.path()) + u'/' + second.firstKey());
  // ReadWrite does not truncate, so the write replaces the first byte and the length stays the
  // same. A size check alone could not notice it.
  ASSERT_TRUE(piece.open(QIODevice::ReadWrite));
  piece.write("x");
  piece.close();
  EXPECT_EQ(ItToolRuntimeFile::read(root.path(), ids).status, ItToolRuntimeFile::ReadOutcome::Status::damaged);
}

}  // namespace
