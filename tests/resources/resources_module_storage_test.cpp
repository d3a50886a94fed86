/*
 * Checks how the resource register is read from and written to its JSON state file in a temporary
 * data root. Tests put raw text at the path from stateFile, read it with a fallback register, and
 * compare the value, the list of kept-aside copies and the bytes on disk. A read that keeps a copy
 * aside also puts the file on hold: write throws FileSystemError until
 * ModuleFileGuard::releaseHeld is called for that path. Those tests therefore run in the order
 * read, refused write, release, accepted write. The boolean from write tells whether the file was
 * rewritten.
 */
#include <QFileInfo>

#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "support/test_support.h"

namespace {

// A register with one record of every kind, exactly as the file stores it.
const char* const kRegisterText = R"({
  "schemaVersion": 6,
  "namespaces": [
    {
      "id": "ns-1",
      "name": "生产",
      "createdAt": "2026-03-21 10:58",
      "updatedAt": ""
    }
  ],
  "hosts": [
    {
      "id": "host-1",
      "namespace": "生产",
      "name": "db 01",
      "aliases": [
        "db1"
      ],
      "note": "机房 A",
      "createdAt": "2026-03-21 10:58",
      "updatedAt": "2026-03-21 11:00"
    }
  ],
  "resources": [
    {
      "id": "res-1",
      "hostId": "host-1",
      "name": "orders",
      "type": "database",
      "technology": "PostgreSQL",
      "project": "shop",
      "deploy": "systemd",
      "note": "",
      "tags": [],
      "createdAt": "",
      "updatedAt": ""
    }
  ],
  "ports": [
    {
      "id": "port-1",
      "hostId": "host-1",
      "protocol": "TCP",
      "port": 5432,
      "label": "pg",
      "resourceId": "res-1",
      "softwareName": "postgres",
      "planId": "plan-1",
      "allocationStrategy": "sequential",
      "allocatedAt": "2026-03-21 11:00",
      "credentialReference": "vault:pg",
      "note": ""
    }
  ],
  "portPlans": [
    {
      "id": "plan-1",
      "namespace": "生产",
      "name": "数据库",
      "startPort": 5400,
      "endPort": 5499,
      "protocol": "TCP",
      "note": "",
      "createdAt": "",
      "updatedAt": ""
    }
  ],
  "redisDatabasePlans": [
    {
      "id": "redis-plan-1",
      "hostId": "host-1",
      "name": "cache",
      "startDatabase": 0,
      "endDatabase": 15,
      "note": "",
      "createdAt": "",
      "updatedAt": ""
    }
  ],
  "redisDatabaseUsages": [
    {
      "id": "usage-1",
      "planId": "redis-plan-1",
      "hostId": "host-1",
      "database": 3,
      "allocationStrategy": "specified",
      "allocatedAt": "2026-03-21 11:02",
      "note": " session "
    }
  ],
  "topologyPositions": {
    "host:host-1": {
      "x": 120.0,
      "y": 0.0
    },
    "namespace:ns-1": {
      "x": -3.5,
      "y": 40.25
    }
  }
})";

// The initializers are positional, so their order has to match the members of ResourceRegister.
// The single default namespace marks the fallback: a result that holds resource-namespace-default
// took its namespaces from here and not from the file.
ResourceRegister seedRegister() {
  return {makeSharedList<ResourceNamespace>({{"resource-namespace-default", "默认", "", ""}}),
          makeSharedList<ResourceHost>(),
          makeSharedList<ResourceEntry>(),
          makeSharedRecordList<ResourcePort>(),
          makeSharedList<ResourcePortPlan>(),
          makeSharedList<ResourceRedisDatabasePlan>(),
          makeSharedList<ResourceRedisDatabaseUsage>(),
          makeSharedList<ResourceTopologyPositionEntry>()};
}

// Flattens the namespaces to "id=name" strings in list order, so one comparison covers ids, names,
// order and count. A namespace with id n and name x gives "n=x".
QStringList namespaceSummary(const ResourceRegister& value) {
  QStringList out;
  for (const ResourceNamespace& item : listItems(value.namespaces)) {
    out.append(item.id + u'=' + item.name);
  }
  return out;
}

// Covers both directions with one text: what is read must serialize to the same bytes, including
// key order, indentation and the decimal form of positions such as 120.0. A change to the
// serializer's layout breaks this test even if the data survives.
TEST(ResourcesModuleStorage, StoredRegisterRoundTripsByteForByte) {
  TempRoot source;
  TempRoot target;
  writeFileText(ResourcesModuleStorage::stateFile(source.path()), kRegisterText);
  const auto read = ResourcesModuleStorage::read(source.path(), seedRegister());
  EXPECT_TRUE(read.keptAsidePaths.isEmpty());
  // A fatal size check comes first because the next line indexes the list; a plain expectation
  // would let an empty list be read out of bounds.
  ASSERT_EQ(listItems(read.value.ports).size(), 1u);
  EXPECT_EQ(listItems(read.value.ports)[0].port, 5432);
  EXPECT_EQ(listItems(read.value.hosts)[0].aliases, QStringList{"db1"});
  EXPECT_EQ(listItems(read.value.resources)[0].type, ResourceType::Database);
  ASSERT_EQ(listItems(read.value.topologyPositions).size(), 2u);
  // Index 1 is namespace:ns-1, the second key of the stored object, after host:host-1.
  EXPECT_EQ(listItems(read.value.topologyPositions)[1].position.y, 40.25);

  EXPECT_EQ(dumpJson(ResourcesModuleStorage::toFileJson(read.value)), kRegisterText);
  EXPECT_TRUE(ResourcesModuleStorage::write(target.path(), read.value));
  EXPECT_EQ(readFileBytes(ResourcesModuleStorage::stateFile(target.path())), QByteArray(kRegisterText));
  // The source file already holds this text: nothing is rewritten.
  EXPECT_FALSE(ResourcesModuleStorage::write(source.path(), read.value));
  // The target has just been written from the same value, so a second write finds nothing to
  // change and returns false.
  EXPECT_FALSE(ResourcesModuleStorage::write(target.path(), read.value));
}

// Two outcomes share the fallback value. Missing, blank or content-free files leave no copy, while
// text that holds something the reader cannot use is kept aside and the file is held.
TEST(ResourcesModuleStorage, FilesThatDoNotCountGiveTheFallback) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    bool keptAside;
  };
  // "version only" and "plans only" mark the boundary. A lone schemaVersion carries no user data,
  // so it is dropped quietly; a lone portPlans list does not make the file count either, but its
  // record would be lost, so a copy is expected.
  const Case cases[] = {
      {"no file", nullptr, false},
      {"blank file", "  \n", false},
      {"empty object", "{}", false},
      {"version only", R"({"schemaVersion": 6})", false},
      {"plans only", R"({"portPlans": [{"id": "p", "name": "web", "startPort": 1, "endPort": 9}]})", true},
      {"not json", R"({"hosts": [)", true},
      {"not an object", "[1, 2]", true},
  };
  for (const Case& c : cases) {
    TempRoot root;
    const QString file = ResourcesModuleStorage::stateFile(root.path());
    if (c.text) {
      writeFileText(file, c.text);
    }
    const ResourceRegister fallback = seedRegister();
    const auto read = ResourcesModuleStorage::read(root.path(), fallback);
    EXPECT_EQ(read.value.namespaces, fallback.namespaces) << c.what;
    EXPECT_EQ(read.value.hosts, fallback.hosts) << c.what;
    EXPECT_EQ(read.value.portPlans, fallback.portPlans) << c.what;
    EXPECT_EQ(read.value.topologyPositions, fallback.topologyPositions) << c.what;
    // Reading creates the resources directory, even in the case that has no file.
    EXPECT_TRUE(QFileInfo(ResourcesModuleStorage::resourcesDirectory(root.path())).isDir()) << c.what;
    // The read itself neither creates the state file nor moves it away: the file exists afterwards
    // exactly when the case wrote one.
    EXPECT_EQ(QFileInfo::exists(file), c.text != nullptr) << c.what;
    // Fatal, because keptAsidePaths[0] is used below for the cases that expect a copy.
    ASSERT_EQ(read.keptAsidePaths.size(), c.keptAside ? 1 : 0) << c.what;
    if (c.keptAside) {
      // The file is not written until the user starts it anew; its bytes survive in the copy.
      EXPECT_THROW(ResourcesModuleStorage::write(root.path(), read.value), FileSystemError) << c.what;
      EXPECT_EQ(readFileText(file), QString::fromUtf8(c.text)) << c.what;
      // Lifts the hold for this one path. The following write may then replace the file, which is
      // why the original text is looked for in the copy from here on.
      ModuleFileGuard::releaseHeld(file);
      ResourcesModuleStorage::write(root.path(), read.value);
      EXPECT_EQ(readFileText(read.keptAsidePaths[0]), QString::fromUtf8(c.text)) << c.what;
    }
  }
}

// A file with a hosts or ports list counts, even when that list is empty. Namespaces and positions
// then each have their own rule for falling back, independent of the other lists.
TEST(ResourcesModuleStorage, CountingFilesReadTheirListsWithFallbacksForNamespacesAndPositions) {
  struct Case {
    const char* what;
    const char* text;
    QStringList namespaces;
    size_t hosts;
    bool positionsFallback;
  };
  // In "legacy namespaces" the file has no namespaces list, so they are derived from the hosts:
  // prod, dev, prod gives two distinct names in order of first appearance, numbered legacy-0 and
  // legacy-1. An explicit empty list stays empty instead. Among the invalid records, " n " and " x
  // " are trimmed to "n=x", the blank id and the number 3 are dropped, the host with a blank name
  // goes, and so does the port without a number.
  const Case cases[] = {
      {"empty hosts", R"({"hosts": []})", {"resource-namespace-default=默认"}, 0, true},
      {"legacy namespaces",
       R"({"schemaVersion": 1, "hosts": [{"id": "a", "name": "a", "namespace": "prod"},
          {"id": "b", "name": "b", "namespace": "dev"}, {"id": "c", "name": "c", "namespace": "prod"}]})",
       {"resource-namespace-legacy-0=prod", "resource-namespace-legacy-1=dev"}, 3, true},
      {"no namespaces at all", R"({"namespaces": [], "hosts": [{"id": "a", "name": "a"}]})", {}, 1, true},
      {"invalid records dropped",
       R"({"namespaces": [{"id": ""}, {"id": " n ", "name": " x "}, 3],
          "hosts": [{"id": "a", "name": " "}, {"id": "b", "name": "b"}],
          "ports": [{"id": "p", "hostId": "b"}]})",
       {"n=x"}, 1, true},
      {"positions array keeps fallback", R"({"ports": [], "topologyPositions": []})",
       {"resource-namespace-default=默认"}, 0, true},
      {"positions object replaces fallback", R"({"ports": [], "topologyPositions": {}})",
       {"resource-namespace-default=默认"}, 0, false},
  };
  for (const Case& c : cases) {
    TempRoot root;
    writeFileText(ResourcesModuleStorage::stateFile(root.path()), c.text);
    ResourceRegister fallback = seedRegister();
    // Gives the fallback one position, since with an empty list a replaced value and a kept one
    // would look the same.
    fallback.topologyPositions = makeSharedList<ResourceTopologyPositionEntry>({{"host:x", {1, 2}}});
    const auto read = ResourcesModuleStorage::read(root.path(), fallback);
    EXPECT_EQ(namespaceSummary(read.value), c.namespaces) << c.what;
    EXPECT_EQ(listItems(read.value.hosts).size(), c.hosts) << c.what;
    EXPECT_TRUE(listItems(read.value.ports).empty()) << c.what;
    // Compares the outcome of the equality with the flag, so the case with an empty positions
    // object fails if the fallback is still there.
    EXPECT_EQ(read.value.topologyPositions == fallback.topologyPositions, c.positionsFallback) << c.what;
  }
}

TEST(ResourcesModuleStorage, PositionValuesThatAreNoObjectsReadAsOrigin) {
  TempRoot root;
  writeFileText(ResourcesModuleStorage::stateFile(root.path()),
                R"({"hosts": [], "topologyPositions": {"host:a": 5, "host:b": {"x": 2}}})");
  const auto read = ResourcesModuleStorage::read(root.path(), seedRegister());
  const auto& positions = listItems(read.value.topologyPositions);
  // Both keys survive although host:a maps to a bare number; a bad value costs its coordinates,
  // not its entry.
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].key, "host:a");
  EXPECT_EQ(positions[0].position.x, 0);
  EXPECT_EQ(positions[1].position.x, 2);
  EXPECT_EQ(read.keptAsidePaths.size(), 1);  // the number could not be kept as it was
  ModuleFileGuard::releaseHeld(ResourcesModuleStorage::stateFile(root.path()));  // started anew
  ResourcesModuleStorage::write(root.path(), read.value);
  const Json written = StorageFs::readJsonIfExists(ResourcesModuleStorage::stateFile(root.path()));
  EXPECT_EQ(written["schemaVersion"], 6);
  // The entry that was the number 5 is written back as a full object, with zero in decimal form.
  EXPECT_EQ(dumpJson(written["topologyPositions"]["host:a"]), "{\n  \"x\": 0.0,\n  \"y\": 0.0\n}");
}

// Each text is valid JSON with one value of the wrong type, at list or field level. Reading must
// not throw, yet it has to keep a copy because the lenient value cannot reproduce the original.
TEST(ResourcesModuleStorage, WronglyTypedContentIsKeptAsideAndReadLeniently) {
  const char* texts[] = {
      R"({"hosts": [{"id": "a", "name": 5}]})",
      R"({"hosts": "none", "namespaces": []})",
      R"({"namespaces": {"id": "x"}, "hosts": []})",
      R"({"hosts": [], "ports": [{"id": "p", "hostId": "a", "port": "80"}]})",
      R"({"hosts": [{"id": "a", "name": "a", "aliases": "b"}]})",
  };
  for (const char* text : texts) {
    TempRoot root;
    const QString file = ResourcesModuleStorage::stateFile(root.path());
    writeFileText(file, text);
    // Declared outside the macro so that the result assigned inside EXPECT_NO_THROW can be used
    // afterwards.
    ResourcesModuleStorage::ReadResult read;
    EXPECT_NO_THROW(read = ResourcesModuleStorage::read(root.path(), seedRegister())) << text;
    ASSERT_EQ(read.keptAsidePaths.size(), 1) << text;
    EXPECT_TRUE(read.keptAsidePaths[0].startsWith(file + ".corrupt-")) << text;
    // Held unwritten until the user starts it anew; the copy keeps the bytes after that too.
    EXPECT_THROW(ResourcesModuleStorage::write(root.path(), read.value), FileSystemError) << text;
    EXPECT_EQ(readFileText(file), QString::fromUtf8(text));
    ModuleFileGuard::releaseHeld(file);
    EXPECT_TRUE(ResourcesModuleStorage::write(root.path(), read.value));
    EXPECT_EQ(readFileText(read.keptAsidePaths[0]), QString::fromUtf8(text));
  }
}

// Members without a field in the register have to come from the file when it is rewritten:
// "comment" at the top, "rack" and the nested "power" on a host. They are no reason to keep a copy
// aside.
TEST(ResourcesModuleStorage, MembersTheRegisterDoesNotKnowStayThroughAWrite) {
  TempRoot root;
  const QString file = ResourcesModuleStorage::stateFile(root.path());
  writeFileText(file, R"({"comment": "机房台账", "namespaces": [{"id": "n", "name": "生产"}],
    "hosts": [{"id": "a", "namespace": "生产", "name": "db", "rack": "R12", "power": {"feeds": 2}},
              {"id": "b", "namespace": "生产", "name": "web"}]})");
  const auto read = ResourcesModuleStorage::read(root.path(), seedRegister());
  ASSERT_TRUE(read.keptAsidePaths.isEmpty());
  ResourceRegister changed = read.value;
  std::vector<ResourceHost> hosts = listItems(read.value.hosts);
  hosts[0].note = QStringLiteral("主库");
  // Removing host b checks that carrying over unknown members does not bring back a record the
  // register has dropped.
  hosts.erase(hosts.begin() + 1);
  changed.hosts = makeSharedList(std::move(hosts));
  EXPECT_TRUE(ResourcesModuleStorage::write(root.path(), changed));
  const Json written = StorageFs::readJsonIfExists(file);
  EXPECT_EQ(written["comment"], "机房台账");
  ASSERT_EQ(written["hosts"].size(), 1u);
  EXPECT_EQ(written["hosts"][0]["note"], "主库");
  EXPECT_EQ(written["hosts"][0]["rack"], "R12");
  EXPECT_EQ(written["hosts"][0]["power"]["feeds"], 2);
  // Read again and written unchanged: the text stays as it is.
  const auto again = ResourcesModuleStorage::read(root.path(), seedRegister());
  // The second read starts from text that write produced itself, so the unknown members must not
  // make an unchanged register look different.
  EXPECT_FALSE(ResourcesModuleStorage::write(root.path(), again.value));
}

}  // namespace
