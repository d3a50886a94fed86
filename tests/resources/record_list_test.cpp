/*
 * Checks that a record list behaves like a plain vector while its versions share unchanged
 * records. Small lists pin down append, filter and replace, each of which returns a new list and
 * leaves its source as it was. A list of 100 records repeats this across internal groups, with
 * every intermediate version kept for comparison. The last test sends the same records through
 * JSON and the register file and compares bytes. Two questions are kept apart throughout: equality
 * looks at values, sharesRecord at whether two lists hold the very same record.
 */
#include <algorithm>
#include <stdexcept>

#include "app/state/workspace_state.h"
#include "base/json_shape.h"
#include "base/json_value.h"
#include "base/shared_list.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

const QString kRecordListFixture = QStringLiteral(VERDALIS_FIXTURES_DIR "/resources/resources.json");

// Host id is the same for all ports made here, so records differ by id, number and note alone.
ResourcePort recordListPort(const QString& id, qint64 number, const QString& note = {}) {
  ResourcePort port;
  port.id = id;
  port.hostId = QStringLiteral("h1");
  port.port = number;
  port.note = note;
  return port;
}

RecordList<ResourcePort> threeRecordListPorts() {
  return RecordList<ResourcePort>(
      std::vector<ResourcePort>{recordListPort("p1", 80), recordListPort("p2", 443), recordListPort("p3", 8080)});
}

QStringList recordListIds(const RecordList<ResourcePort>& list) {
  QStringList ids;
  for (const ResourcePort& port : list) ids.append(port.id);
  return ids;
}

TEST(RecordList, EveryChangeSharesTheRecordsItLeavesAlone) {
  const RecordList<ResourcePort> list = threeRecordListPorts();

  const RecordList<ResourcePort> grown = list.appended(recordListPort("p4", 9000));
  EXPECT_EQ(recordListIds(grown), (QStringList{"p1", "p2", "p3", "p4"}));
  EXPECT_EQ(recordListIds(list), (QStringList{"p1", "p2", "p3"}));
  // The source's records keep their positions after an append, so each index is compared with
  // itself.
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(grown.sharesRecord(i, list, i)) << i;

  const RecordList<ResourcePort> kept = list.filtered([](const ResourcePort& port) { return port.id != "p2"; });
  EXPECT_EQ(recordListIds(kept), (QStringList{"p1", "p3"}));
  EXPECT_TRUE(kept.sharesRecord(0, list, 0));
  // p2 has dropped out, so p3 moves from index 2 to index 1 but must still be the same record, not
  // a copy.
  EXPECT_TRUE(kept.sharesRecord(1, list, 2));

  const RecordList<ResourcePort> edited =
      list.replaced([](const ResourcePort& port) { return port.id == "p2"; }, recordListPort("p2", 444, "改"));
  EXPECT_EQ(edited[1].port, 444);
  EXPECT_EQ(edited[1].note, "改");
  EXPECT_EQ(list[1].port, 443);
  EXPECT_TRUE(edited.sharesRecord(0, list, 0));
  // Just the replaced record is new. Its neighbours on both sides stay shared, and the source
  // still reads 443.
  EXPECT_FALSE(edited.sharesRecord(1, list, 1));
  EXPECT_TRUE(edited.sharesRecord(2, list, 2));

  // Ids may repeat in a file: every match is replaced.
  const RecordList<ResourcePort> twice = list.appended(recordListPort("p1", 81));
  const RecordList<ResourcePort> bothEdited =
      twice.replaced([](const ResourcePort& port) { return port.id == "p1"; }, recordListPort("p1", 82));
  EXPECT_EQ(bothEdited.front().port, 82);
  EXPECT_EQ(bothEdited.back().port, 82);
  EXPECT_EQ(bothEdited.at(1).port, 443);
  // The list holds p1, p2, p3, p1, so index 4 is one past the end. at has to throw there, as
  // std::vector does.
  EXPECT_THROW(bothEdited.at(4), std::out_of_range);
}

TEST(RecordList, EqualityComparesRecordsAndIterationIsRandomAccess) {
  const RecordList<ResourcePort> list = threeRecordListPorts();
  // The two lists are built separately and share no record, so they are equal by value. An
  // implementation that compared addresses alone would fail here.
  EXPECT_EQ(list, threeRecordListPorts());
  EXPECT_EQ(list, RecordList<ResourcePort>(list.toVector()));
  EXPECT_NE(list, list.appended(recordListPort("p4", 1)));
  // Id and number stay the same and the note alone differs, so equality has to look at whole
  // records and not at ids.
  EXPECT_NE(list, list.replaced([](const ResourcePort& port) { return port.id == "p3"; },
                                recordListPort("p3", 8080, "note")));
  EXPECT_EQ(RecordList<ResourcePort>(), RecordList<ResourcePort>(std::vector<ResourcePort>{}));

  EXPECT_EQ(list.end() - list.begin(), 3);
  EXPECT_EQ((list.begin() + 2)->port, 8080);
  EXPECT_EQ(list.begin()[1].port, 443);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const ResourcePort& port) { return port.port > 100; }), 2);
  const auto found = std::find_if(list.begin(), list.end(), [](const ResourcePort& port) { return port.id == "p2"; });
  EXPECT_EQ(found - list.begin(), 1);
  // A shared list that points to nothing reads as an empty one, so callers can loop without a null
  // check.
  EXPECT_TRUE(listItems(SharedRecordList<ResourcePort>()).empty());
}

// Lists long enough to span several groups of records: every version read back whole and in
// order, versions grown from one list apart from each other, and the JSON of the plain list.
TEST(RecordList, LongListsKeepEveryVersionWholeAcrossTheirGroups) {
  std::vector<ResourcePort> plain;
  RecordList<ResourcePort> grown;
  // The empty list goes in first, so versions[n] holds exactly n records. The checks below rely on
  // this indexing.
  std::vector<RecordList<ResourcePort>> versions{grown};
  for (int i = 0; i < 100; ++i) {
    plain.push_back(recordListPort(QStringLiteral("p%1").arg(i), 1000 + i));
    grown = grown.appended(plain.back());
    versions.push_back(grown);
  }
  EXPECT_EQ(grown.toVector(), plain);
  EXPECT_EQ(grown, RecordList<ResourcePort>(plain));
  EXPECT_EQ(dumpJson(recordsToJson(grown)), dumpJson(recordsToJson(plain)));
  for (std::size_t n = 0; n < versions.size(); ++n) {
    // The size is asserted before the contents, since the sharing check below indexes up to n in
    // this version.
    ASSERT_EQ(versions[n].size(), n);
    EXPECT_EQ(versions[n].toVector(), std::vector<ResourcePort>(plain.begin(), plain.begin() + std::ptrdiff_t(n))) << n;
    // Value equality would also hold for copies. This shows that every version refers to the
    // records of the final list, so appending one by one copied none of them.
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(versions[n].sharesRecord(i, grown, i)) << n << " " << i;
  }

  // Two lists grown from one (a group half full, a group just full) do not see each other's record.
  for (const std::size_t base : {std::size_t(40), std::size_t(64)}) {
    const RecordList<ResourcePort> left = versions[base].appended(recordListPort("left", 1));
    const RecordList<ResourcePort> right = versions[base].appended(recordListPort("right", 2));
    EXPECT_EQ(left.back().id, "left");
    EXPECT_EQ(right.back().id, "right");
    EXPECT_EQ(versions[base].size(), base);
    // Both branches wrote at index base, where the longest list already has a record of its own.
    // It must still read p40 or p64 and not "left" or "right".
    EXPECT_EQ(grown[base].id, QStringLiteral("p%1").arg(base));
  }

  // Port numbers are 1000 + i, so the odd ones come from odd i: 50 records, from 1001 to 1099. The
  // last stands at index 49 here and at 99 in the source.
  const RecordList<ResourcePort> odd = grown.filtered([](const ResourcePort& port) { return port.port % 2 == 1; });
  ASSERT_EQ(odd.size(), 50u);
  EXPECT_EQ(odd.front().port, 1001);
  EXPECT_EQ(odd.back().port, 1099);
  EXPECT_TRUE(odd.sharesRecord(49, grown, 99));

  // The two matches are at index 3 and index 70, far enough apart to show that replacing goes on
  // after the first hit. Index 99 must remain shared.
  const RecordList<ResourcePort> edited = grown.replaced(
      [](const ResourcePort& port) { return port.port == 1070 || port.port == 1003; }, recordListPort("x", 7));
  EXPECT_EQ(edited[3].id, "x");
  EXPECT_EQ(edited[70].id, "x");
  EXPECT_EQ(grown[70].id, "p70");
  EXPECT_NE(edited, grown);
  EXPECT_TRUE(edited.sharesRecord(99, grown, 99));
  EXPECT_EQ(std::count_if(edited.begin(), edited.end(), [](const ResourcePort& port) { return port.id == "x"; }), 2);
  EXPECT_EQ(grown.replaced([](const ResourcePort&) { return false; }, recordListPort("x", 7)), grown);
  // Here the first 99 records are shared and the last differs in its number alone, 1098 against
  // 1099. Equality may not stop at the shared part.
  EXPECT_NE(grown, versions[99].appended(recordListPort("p99", 1098)));
}

// The shared form writes exactly what the plain list of the same records wrote: in the state's
// JSON form and in the register file, which stays byte for byte as it was read.
TEST(RecordList, JsonAndTheRegisterFileStayByteIdenticalWithThePlainList) {
  const QByteArray fixture = readFileBytes(kRecordListFixture);
  ASSERT_FALSE(fixture.isEmpty());
  const Json fixtureJson = parseJsonText(QString::fromUtf8(fixture));
  std::vector<ResourcePort> plain;
  for (const Json& item : fixtureJson.at("ports")) plain.push_back(ResourcePort::fromJson(item));
  // Without this count, a fixture with no ports would let the comparisons below pass on empty
  // lists.
  ASSERT_EQ(plain.size(), 4u);

  TempRoot source;
  // Writing goes to a second root, so the bytes compared below were produced by write and cannot
  // be the file that was read.
  TempRoot target;
  writeFileText(ResourcesModuleStorage::stateFile(source.path()), QString::fromUtf8(fixture));
  const auto read = ResourcesModuleStorage::read(source.path(), ResourceRegister{});
  EXPECT_TRUE(read.keptAsidePaths.isEmpty());
  ASSERT_TRUE(read.value.ports);
  EXPECT_EQ(read.value.ports->toVector(), plain);
  EXPECT_EQ(dumpJson(recordsToJson(*read.value.ports)), dumpJson(recordsToJson(plain)));
  EXPECT_TRUE(ResourcesModuleStorage::write(target.path(), read.value));
  // The whole file is compared, not just the ports, so key order, spacing and the other sections
  // must survive the round trip too.
  EXPECT_EQ(readFileBytes(ResourcesModuleStorage::stateFile(target.path())), fixture);

  WorkspaceState state = WorkspaceState::initial();
  state.resourcePorts = read.value.ports;
  const Json stateJson = state.toJson();
  EXPECT_EQ(dumpJson(stateJson.at("resourcePorts")), dumpJson(recordsToJson(plain)));
  // Going back through the JSON checks the reading side as well: the records are equal by value,
  // and a second dump gives the same text.
  const WorkspaceState back = WorkspaceState::fromJson(stateJson, WorkspaceState::initial());
  EXPECT_EQ(*back.resourcePorts, *read.value.ports);
  EXPECT_EQ(dumpJson(back.toJson().at("resourcePorts")), dumpJson(stateJson.at("resourcePorts")));
}

}  // namespace
