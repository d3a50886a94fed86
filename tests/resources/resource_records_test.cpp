/*
 * Checks how the register's records are built from text and JSON. Text is normalised first, each
 * record's fromJson applies that together with its own defaults, and isValid then judges the
 * finished record. Reading and judging are separate steps: a malformed port is expected to come
 * back filled with defaults and fail isValid, not to raise an exception.
 */
#include <QStringList>

#include "model/resources/resources_records.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

// U+3000 counts as white space here, just like tabs and line breaks. Blank or null input gives an
// empty text but the namespace 默认, so a record without a namespace still lands in one.
TEST(ResourceText, CollapsesWhiteSpaceAndDropsRepeats) {
  struct Case {
    QString input;
    QString text;
    QString namespaceName;
  };
  const Case cases[] = {
      {QStringLiteral("  web   server \n01 "), QStringLiteral("web server 01"), QStringLiteral("web server 01")},
      {QStringLiteral("a\u3000\t b"), QStringLiteral("a b"), QStringLiteral("a b")},
      {QStringLiteral("   "), QString(), QStringLiteral("默认")},
      {QString(), QString(), QStringLiteral("默认")},
      {QStringLiteral("prod"), QStringLiteral("prod"), QStringLiteral("prod")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeResourceText(c.input), c.text) << c.input.toStdString();
    EXPECT_EQ(normalizeResourceNamespace(c.input), c.namespaceName) << c.input.toStdString();
  }
  // Entries are normalised before they are compared, and the first of several equal ones keeps its
  // place: " a " becomes "a" and drops the next "a", while "b  c" becomes "b c" and drops the
  // later one. Letter case counts, so "A" stays. Blank entries are dropped.
  EXPECT_EQ(normalizeResourceTextList({" a ", "a", "", "b  c", "A", "b c", "  "}),
            (QStringList{"a", "b c", "A"}));
}

// The selection is trimmed and must then equal a namespace name letter for letter: " prod " gives
// prod, while "Prod", the unknown "dev" and an empty selection fall back to 全部.
TEST(ResourceText, NamespaceSelectionResolvesOnlyToExactNames) {
  const std::vector<ResourceNamespace> namespaces{{"n1", "默认", "", ""}, {"n2", "prod", "", ""}};
  const std::pair<QString, QString> cases[] = {
      {" prod ", "prod"}, {"Prod", "全部"}, {"", "全部"}, {"全部", "全部"}, {" 默认", "默认"}, {"dev", "全部"},
  };
  for (const auto& [selection, expected] : cases) {
    EXPECT_EQ(resolveResourceNamespaceSelection(namespaces, selection), expected) << selection.toStdString();
  }
}

// Parsing does not fold letter case: "Database" gives Other, the same as empty text, so a type in
// the wrong case is lost without an error.
TEST(ResourceType, ParsesExactNamesOnly) {
  const std::pair<QString, ResourceType> cases[] = {
      {"service", ResourceType::Service},   {"database", ResourceType::Database},
      {"middleware", ResourceType::Middleware}, {"application", ResourceType::Application},
      {"Database", ResourceType::Other},    {"", ResourceType::Other}, {"other", ResourceType::Other},
  };
  for (const auto& [text, type] : cases) {
    EXPECT_EQ(toResourceType(text), type) << text.toStdString();
  }
  EXPECT_EQ(toStorageName(ResourcePortAllocationStrategy::Sequential), "sequential");
  EXPECT_EQ(displayLabel(ResourcePortAllocationStrategy::Random), "随机分配");
}

TEST(ResourceRecords, ReadingNormalisesEachRecord) {
  const ResourceHost host = ResourceHost::fromJson(parseJsonText(
      R"({"id":" h1 ","namespace":"   ","name":"  web   01 ","aliases":["a"," a ","",5,"b"],"note":" n "})"));
  EXPECT_EQ(host.id, "h1");
  EXPECT_EQ(host.namespaceName, "默认");
  EXPECT_EQ(host.name, "web 01");
  EXPECT_EQ(host.aliases, (QStringList{"a", "b"}));
  EXPECT_EQ(host.note, "n");

  // A fractional port is cut, not rounded, so 8080.9 reads as 8080. The protocol comes back as TCP
  // even where the text says UDP.
  for (const char* text : {R"({"id":"p","hostId":"h","port":8080.9})",
                           R"({"id":"p","hostId":"h","port":8080,"protocol":"UDP"})"}) {
    const ResourcePort port = ResourcePort::fromJson(parseJsonText(text));
    EXPECT_EQ(port.protocol, "TCP") << text;
    EXPECT_EQ(port.port, 8080) << text;
  }
  const ResourcePortPlan plan =
      ResourcePortPlan::fromJson(parseJsonText(R"({"id":"pp","name":" a  b ","protocol":"UDP"})"));
  EXPECT_EQ(plan.namespaceName, "默认");
  EXPECT_EQ(plan.name, "a b");
  EXPECT_EQ(plan.protocol, "TCP");

  const ResourceRedisDatabasePlan redis =
      ResourceRedisDatabasePlan::fromJson(parseJsonText(R"({"id":"r","name":"cache"})"));
  // -1 stands for a database number the text did not give, because 0 is a usable number. isValid
  // does not look at the range, so this plan passes with both ends at -1.
  EXPECT_EQ(redis.startDatabase, -1);
  EXPECT_EQ(redis.endDatabase, -1);
  EXPECT_TRUE(redis.isValid());

  const ResourceRedisDatabaseUsage usage =
      ResourceRedisDatabaseUsage::fromJson(parseJsonText(R"({"id":" u ","hostId":"h","note":"  kept  "})"));
  // A usage keeps its id and note exactly as written, unlike the host above, whose id and note
  // come back trimmed.
  EXPECT_EQ(usage.id, " u ");
  EXPECT_EQ(usage.note, "  kept  ");
  EXPECT_EQ(usage.database, -1);

  const ResourceEntry entry =
      ResourceEntry::fromJson(parseJsonText(R"({"id":"e","name":"db","tags":[" x ","x","y"]})"));
  EXPECT_EQ(entry.type, ResourceType::Other);
  EXPECT_EQ(entry.tags, (QStringList{"x", "y"}));
}

// Each text is read as several record types, so a field of the wrong JSON type and a root that is
// not an object both have to end in defaults. Values are not converted between types: the string
// "80" gives port 0, true gives startDatabase -1 and the string "1" gives x 0.
TEST(ResourceRecords, MalformedRecordsReadWithDefaultsAndNeverThrow) {
  const char* texts[] = {
      R"({"id":5,"name":["x"],"namespace":{},"aliases":"a","port":"80","tags":7,"type":3})",
      R"({"id":null,"hostId":null,"port":null,"startDatabase":true,"x":"1","y":null})",
      "[]", "null", "12", R"("text")", "{}",
  };
  for (const char* text : texts) {
    const Json json = parseJsonText(text);
    EXPECT_NO_THROW({
      const ResourceHost host = ResourceHost::fromJson(json);
      EXPECT_TRUE(host.id.isEmpty());
      EXPECT_TRUE(host.aliases.isEmpty());
      EXPECT_EQ(host.namespaceName, "默认");
      const ResourcePort port = ResourcePort::fromJson(json);
      EXPECT_EQ(port.port, 0);
      EXPECT_EQ(port.protocol, "TCP");
      EXPECT_FALSE(port.isValid());
      EXPECT_EQ(ResourceEntry::fromJson(json).type, ResourceType::Other);
      EXPECT_EQ(ResourceRedisDatabasePlan::fromJson(json).startDatabase, -1);
      EXPECT_EQ(ResourceRedisDatabaseUsage::fromJson(json).database, -1);
      EXPECT_TRUE(ResourceNamespace::fromJson(json).id.isEmpty());
      const ResourceTopologyPosition position = ResourceTopologyPosition::fromJson(json);
      EXPECT_EQ(position.x, 0);
      EXPECT_EQ(position.y, 0);
    }) << text;
  }
}

TEST(ResourceRecords, ValidityRules) {
  struct Case {
    bool valid;
    bool expected;
    const char* what;
  };
  // Validity is computed while the table is built, so the loop only compares booleans and the
  // third column has to identify a failing row. The blank host name fails because reading has
  // already reduced it to empty text. 65535 is the last valid port; 0 and 65536 lie just outside.
  const Case cases[] = {
      {ResourceNamespace{"n", "", "", ""}.isValid(), true, "namespace with id"},
      {ResourceNamespace{"", "x", "", ""}.isValid(), false, "namespace without id"},
      {ResourceHost::fromJson(parseJsonText(R"({"id":"h","name":"   "})")).isValid(), false, "blank host name"},
      {ResourceHost::fromJson(parseJsonText(R"({"id":"h","name":"a"})")).isValid(), true, "host"},
      {ResourceEntry::fromJson(parseJsonText(R"({"id":"e"})")).isValid(), false, "entry without name"},
      {ResourcePortPlan::fromJson(parseJsonText(R"({"name":"p"})")).isValid(), false, "plan without id"},
      {ResourceRedisDatabaseUsage::fromJson(parseJsonText(R"({"id":"u"})")).isValid(), false, "usage without host"},
      {ResourcePort::fromJson(parseJsonText(R"({"id":"p","hostId":"h","port":65535})")).isValid(), true, "port 65535"},
      {ResourcePort::fromJson(parseJsonText(R"({"id":"p","hostId":"h","port":65536})")).isValid(), false, "port 65536"},
      {ResourcePort::fromJson(parseJsonText(R"({"id":"p","hostId":"h","port":0})")).isValid(), false, "port 0"},
      {ResourcePort::fromJson(parseJsonText(R"({"id":"p","port":80})")).isValid(), false, "port without host"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.valid, c.expected) << c.what;
  }
}

}  // namespace
