/*
 * Drives the register actions through a loaded controller and checks their answer, the state they
 * leave and, in some tests, the written files. Apart from the first test, which starts from the
 * seeded register, each one lays its own register first. An action answers with no value or an
 * empty error on success and with a message on refusal, and the exact message matters because it
 * shows which check came first. Laying skips those checks, so it also serves for registers the
 * actions would refuse, such as overlapping plans or repeated ids.
 */
#include <QRegularExpression>
#include <functional>

#include "base/unique_clock.h"
#include "features/resources/domain/resource_lists.h"

#include "resources/resource_register_fixture.h"

namespace {

using namespace register_records;
using Strategy = ResourcePortAllocationStrategy;

QStringList namesOf(const WorkspaceState& state) {
  QStringList out;
  for (const ResourceNamespace& item : listItems(state.resourceNamespaces)) out.append(item.name);
  return out;
}

QStringList positionKeys(const WorkspaceState& state) {
  QStringList out;
  for (const auto& entry : listItems(state.resourceTopologyPositions)) out.append(entry.key);
  return out;
}

// The new namespace goes behind the seeded default one and becomes the current filter without a
// separate call.
TEST_F(ResourceRegisterTest, CreatingANamespaceWritesItAfterTheSeedAndMakesItTheFilter) {
  ResourceNamespace prod = ns(makeTimeId(QStringLiteral("resource-namespace-")), QStringLiteral("prod"));
  EXPECT_EQ(actions().createNamespace(prod), std::nullopt);
  EXPECT_EQ(state().resourceNamespace, "prod");

  const Json written = registerFile();
  std::vector<std::string> keys;
  for (const auto& item : written.items()) keys.push_back(item.key());
  // The keys are compared as a sequence, so their order in the file counts as well as their
  // presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "namespaces", "hosts", "resources", "ports", "portPlans",
                                            "redisDatabasePlans", "redisDatabaseUsages", "topologyPositions"}));
  EXPECT_EQ(written["schemaVersion"], 6);
  // Comparing the dumped text fixes the key order inside a record too, and shows that the seeded
  // namespace has empty time stamps.
  EXPECT_EQ(written["namespaces"][0].dump(),
            R"({"id":"resource-namespace-default","name":"默认","createdAt":"","updatedAt":""})");
  EXPECT_EQ(written["namespaces"][1]["name"], "prod");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^resource-namespace-\\d+$"))
                  .match(QString::fromStdString(written["namespaces"][1]["id"].get<std::string>()))
                  .hasMatch());
  // The filter is kept with the interface settings, not in the register file.
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/ui_state.json")))["resourceNamespace"], "prod");
}

// With a plan, a number is taken once any host of the namespace has it; without a plan, only the
// chosen host counts. The refusals below also fix the order of the checks.
TEST_F(ResourceRegisterTest, PlanAllocationSharesTheNamespaceAndRefusesInItsOrder) {
  lay({.namespaces = list<ResourceNamespace>({ns("ns-default", "默认"), ns("ns-prod", "prod")}),
       .hosts = list<ResourceHost>({host("host-a", "prod", "A"), host("host-b", "prod", "B")})});
  ASSERT_EQ(actions().createPortPlan(plan("plan-1", "prod", 10100, 10109, "服务端口")), std::nullopt);
  ASSERT_EQ(actions().createPort(port("port-b", "host-b", 10100)), std::nullopt);

  const ResourcePortAllocationResult first = actions().allocatePort("host-a", "", "plan-1", std::nullopt, Strategy::Sequential);
  ASSERT_TRUE(first.succeeded()) << first.error.toStdString();
  // host-b already has 10100, and both hosts are in prod, so host-a gets the next number of the
  // plan even though 10100 is free on host-a itself.
  EXPECT_EQ(first.port->port, 10101);
  EXPECT_EQ(first.port->hostId, "host-a");
  EXPECT_EQ(first.port->protocol, "TCP");
  EXPECT_EQ(first.port->planId, "plan-1");
  EXPECT_EQ(first.port->allocationStrategy, "sequential");
  EXPECT_TRUE(first.port->label.isEmpty() && first.port->resourceId.isEmpty() && first.port->softwareName.isEmpty() &&
              first.port->credentialReference.isEmpty());
  EXPECT_TRUE(first.port->id.startsWith("resource-port-"));
  // An allocated port is appended to the list; the test that deletes an allocated port by its
  // index relies on this.
  EXPECT_EQ(listItems(state().resourcePorts).back().id, first.port->id);

  struct Case {
    const char* name;
    QString hostId;
    QString planId;
    std::optional<qint64> requested;
    QString message;
  };
  // Several rows are wrong in two ways, and the message shows which check runs first: plan, then
  // host, then 1-65535, then the plan's own range, then whether the number is taken. Port 0 on
  // plan-1, for example, is also outside 10100-10109 but gets the general range message. The row
  // with " plan-1 " shows that the plan id is trimmed.
  const std::vector<Case> cases = {
      {"unknown plan before unknown host", "nobody", "plan-x", std::nullopt, "请选择有效的端口规划。"},
      {"unknown host", "nobody", "plan-1", 0, "请选择一台已登记的主机。"},
      {"port 0 before the plan's range", "host-a", "plan-1", 0, "指定端口必须在 1-65535 之间。"},
      {"65536", "host-a", "", 65536, "指定端口必须在 1-65535 之间。"},
      {"no plan, nothing asked", "host-a", "", std::nullopt, "未选择端口规划时，请指定端口。"},
      {"outside the plan", "host-a", "plan-1", 10120, "指定端口必须位于规划范围 10100-10109 内。"},
      {"taken in the namespace", "host-a", " plan-1 ", 10100, "该命名空间中的 10100 已被占用。"},
      {"taken on the host", "host-b", "", 10100, "该主机上的 10100 已被占用。"},
  };
  for (const Case& c : cases) {
    const auto before = state().resourcePorts;
    const ResourcePortAllocationResult result = actions().allocatePort(c.hostId, "", c.planId, c.requested, Strategy::Sequential);
    EXPECT_FALSE(result.succeeded()) << c.name;
    EXPECT_EQ(result.error, c.message) << c.name;
    // A refused allocation must leave the port list as it was.
    EXPECT_EQ(state().resourcePorts, before) << c.name;
  }

  // A requested number on another host of the namespace, without a plan: allowed.
  const auto specified = actions().allocatePort("host-a", "note  ", "", 10100, Strategy::Random);
  ASSERT_TRUE(specified.succeeded());
  EXPECT_EQ(specified.port->allocationStrategy, "specified");
  EXPECT_TRUE(specified.port->planId.isEmpty());
  EXPECT_EQ(specified.port->note, "note  ");

  // The plan has ten numbers. 10100 and 10101 are taken, and the second port on 10100 uses up no
  // further number, so eight draws fill 10102-10109 exactly and the next allocation must fail.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(actions().allocatePort("host-b", "", "plan-1", std::nullopt, Strategy::Random).succeeded());
  }
  EXPECT_EQ(actions().allocatePort("host-a", "", "plan-1", std::nullopt, Strategy::Sequential).error,
            "该命名空间在此端口规划内没有可分配端口。");
  // Both ends of a plan belong to it, so sharing the single number 10109 with plan-1 is already an
  // overlap.
  EXPECT_EQ(actions().createPortPlan(plan("plan-2", "prod", 10109, 10200)), "同一命名空间下的端口规划不能重叠。");

  // A Redis allocation names only the plan; the host comes from it. The second call has to see the
  // usage made by the first, or both would get 0.
  ASSERT_EQ(actions().createRedisDatabasePlan(redisPlan("redis-1", "host-a", 0, 15)), std::nullopt);
  const auto db0 = actions().allocateRedisDatabase("", "redis-1", std::nullopt, Strategy::Sequential);
  const auto db1 = actions().allocateRedisDatabase("", "redis-1", std::nullopt, Strategy::Sequential);
  ASSERT_TRUE(db0.succeeded() && db1.succeeded());
  EXPECT_EQ(db0.usage->database, 0);
  EXPECT_EQ(db1.usage->database, 1);
  EXPECT_EQ(db1.usage->hostId, "host-a");
  EXPECT_TRUE(db1.usage->id.startsWith("redis-db-"));
  // Ids must differ even when two records are made right after each other.
  EXPECT_NE(db0.usage->id, db1.usage->id);
}

// A database number is taken for the whole host, whichever plan its usage names. Here u0 names a
// plan that is not in the register and still blocks 0 for r1.
TEST_F(ResourceRegisterTest, RedisAllocationRefusesInItsOrderAndCountsEveryPlanOfTheHost) {
  lay({.namespaces = list<ResourceNamespace>({ns("ns-1", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认")}),
       .redisDatabasePlans = list<ResourceRedisDatabasePlan>(
           {redisPlan("r1", "h1", 0, 15), redisPlan("orphan", "gone", 0, 3), redisPlan("full", "h1", 20, 20)}),
       .redisDatabaseUsages = list<ResourceRedisDatabaseUsage>(
           {usage("u0", "some-other-plan", "h1", 0), usage("u20", "full", "h1", 20)})});
  struct Case {
    QString planId;
    std::optional<qint64> requested;
    QString message;
  };
  // The plan id is not trimmed here, unlike in port allocation, so " r1" finds nothing. The plan
  // named full covers only 20, which u20 holds, so it has no number left.
  const std::vector<Case> cases = {
      {" r1", std::nullopt, "请选择有效的 Redis DB 规划。"},
      {"orphan", std::nullopt, "规划关联的主机不存在。"},
      {"r1", 16, "指定 DB 编号必须位于规划范围 0-15 内。"},
      {"r1", 0, "该主机上的 Redis DB 0 已被占用。"},
      {"full", std::nullopt, "该主机在此 Redis DB 规划内没有可分配编号。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(actions().allocateRedisDatabase("", c.planId, c.requested, Strategy::Sequential).error, c.message)
        << c.planId.toStdString();
  }
  const auto next = actions().allocateRedisDatabase(" n ", "r1", std::nullopt, Strategy::Sequential);
  ASSERT_TRUE(next.succeeded());
  // 0 is held by u0, so the first free number of 0-15 is 1.
  EXPECT_EQ(next.usage->database, 1);
  EXPECT_EQ(next.usage->note, " n ");
  const auto asked = actions().allocateRedisDatabase("", "r1", 7, Strategy::Random);
  ASSERT_TRUE(asked.succeeded());
  // As with ports, a requested number is recorded as "specified" and not under the strategy passed
  // in.
  EXPECT_EQ(asked.usage->allocationStrategy, "specified");
}

// Random choice must find a free number whenever one exists, and a plan reaching past 65535 is
// searched only up to there. These plans are laid directly because createPortPlan would refuse
// their overlap and their range.
TEST_F(ResourceRegisterTest, RandomAllocationFindsTheOneFreeNumberAndHugePlansStayInsideThePortSpace) {
  std::vector<ResourcePort> ports;
  for (int p = 20000; p <= 20009; ++p) {
    // Nine of the ten numbers are taken, which leaves 20006 as the only possible answer for
    // narrow.
    if (p != 20006) ports.push_back(port(QStringLiteral("p%1").arg(p), "h1", p));
  }
  lay({.namespaces = list<ResourceNamespace>({ns("ns-1", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认")}),
       .ports = list(ports),
       .portPlans = list<ResourcePortPlan>({plan("narrow", "默认", 20000, 20009),
                                            plan("huge", "默认", 1, 1000000000000LL),
                                            plan("beyond", "默认", 70000, 80000)})});
  // Deleting the port after each round frees 20006 again. A search that gave up after some unlucky
  // draws would be likely to fail in one of the twenty rounds.
  for (int i = 0; i < 20; ++i) {
    const auto result = actions().allocatePort("h1", "", "narrow", std::nullopt, Strategy::Random);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.port->port, 20006);
    ASSERT_EQ(actions().deletePort(result.port->id), std::nullopt);
  }
  const auto low = actions().allocatePort("h1", "", "huge", std::nullopt, Strategy::Sequential);
  ASSERT_TRUE(low.succeeded());
  EXPECT_EQ(low.port->port, 1);
  const auto drawn = actions().allocatePort("h1", "", "huge", std::nullopt, Strategy::Random);
  ASSERT_TRUE(drawn.succeeded());
  // 1 has just been allocated, so the draw can only come from 2-65535.
  EXPECT_GE(drawn.port->port, 2);
  EXPECT_LE(drawn.port->port, 65535);
  // 70000-80000 has no number in common with 1-65535, so the plan counts as full, not as an
  // invalid request.
  EXPECT_EQ(actions().allocatePort("h1", "", "beyond", std::nullopt, Strategy::Random).error,
            "该命名空间在此端口规划内没有可分配端口。");
}

TEST_F(ResourceRegisterTest, TwoAllocationsBackToBackGetTwoPortsAndBothReachTheFile) {
  // The plan holds just two numbers, so the two allocations must use up both 9000 and 9001.
  lay({.namespaces = list<ResourceNamespace>({ns("ns-1", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认")}),
       .portPlans = list<ResourcePortPlan>({plan("plan", "默认", 9000, 9001)})});
  // The second starts while the first one's persist is still on its way.
  const auto first = actions().allocatePort("h1", "", "plan", std::nullopt, Strategy::Sequential);
  const auto second = actions().allocatePort("h1", "", "plan", std::nullopt, Strategy::Sequential);
  ASSERT_TRUE(first.succeeded() && second.succeeded());
  EXPECT_NE(first.port->port, second.port->port);
  EXPECT_NE(first.port->id, second.port->id);
  // The file is read once, after both persists have settled, so an earlier state written last
  // would show up as a missing port.
  const Json written = registerFile();
  ASSERT_EQ(written["ports"].size(), 2u);
  EXPECT_EQ(written["ports"][0]["port"], 9000);
  EXPECT_EQ(written["ports"][1]["port"], 9001);
}

// Allocations one after another reuse what the last one learnt of the namespace's ports; every
// other change in between (a port registered, edited or deleted, a host moved, an older state
// put back) must still be seen by the next allocation.
TEST_F(ResourceRegisterTest, EachAllocationSeesEveryChangeMadeSinceTheLastOne) {
  lay({.namespaces = list<ResourceNamespace>({ns("ns-1", "默认"), ns("ns-2", "dev")}),
       .hosts = list<ResourceHost>({host("h1", "默认"), host("h2", "默认"), host("h3", "dev")}),
       .ports = list<ResourcePort>({port("in-dev", "h3", 30000)}),
       .portPlans = list<ResourcePortPlan>({plan("plan", "默认", 30000, 30009)})});
  // Gives the number of the next sequential allocation, or -1, which is no port number, on
  // refusal. Each call also registers a port, so the steps below build on one another.
  const auto next = [this] {
    const auto result = actions().allocatePort("h1", "", "plan", std::nullopt, Strategy::Sequential);
    return result.succeeded() ? result.port->port : -1;
  };
  const qint64 first = next();
  // 30000 is in use on h3, but h3 belongs to dev, so it does not block the plan in 默认.
  EXPECT_EQ(first, 30000);
  EXPECT_EQ(next(), 30001);
  // This copy holds the ports 30000 and 30001 and h2 still in 默认; the last step puts it back.
  const WorkspaceState withTwo = state();

  struct Step {
    const char* name;
    std::function<void()> change;
    qint64 expected;
  };
  // Each step changes the register and then allocates, and the expected value is the lowest free
  // number at that point. After 30003 is given out, deleting the first allocated port opens 30000
  // again, and moving the hand port from 30002 to 30009 opens 30002. The restored state knows only
  // 30000 and 30001, so 30002 comes up once more.
  const std::vector<Step> steps = {
      {"a port registered by hand on another host", [this] {
         ASSERT_EQ(actions().createPort(port("hand", "h2", 30002)), std::nullopt);
       }, 30003},
      {"the first allocated port deleted", [&] {
         // Index 1 is the port that got 30000: in-dev was laid at index 0 and allocations append
         // behind it.
         ASSERT_EQ(actions().deletePort(listItems(state().resourcePorts)[1].id), std::nullopt);
       }, 30000},
      {"the hand port moved to another number", [this] {
         // The record is copied, changed and handed to updatePort, so the state itself changes
         // only through the action.
         ResourcePort moved = *resource_lists::findById(state().resourcePorts, QStringLiteral("hand"));
         moved.port = 30009;
         ASSERT_EQ(actions().updatePort("hand", moved), std::nullopt);
       }, 30002},
      {"the hand port's host moved to another namespace", [this] {
         // As above, a copy is edited. The move is a change to a host, not to a port, yet it
         // alters which ports count for the namespace.
         ResourceHost moved = *resource_lists::findById(state().resourceHosts, QStringLiteral("h2"));
         moved.namespaceName = QStringLiteral("dev");
         ASSERT_EQ(actions().updateHost("h2", moved), std::nullopt);
       }, 30004},
      {"an older state put back", [&] { controller_.replaceState(withTwo); }, 30002},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(next(), step.expected);
  }
}

// Walks one register through create, rename and delete, so the order of the calls matters: later
// expectations depend on the renames and deletions before them.
TEST_F(ResourceRegisterTest, NamespaceOperationsCheckNamesCarryRenamesAndKeepOneNamespace) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "默认"), ns("n2", "dev"), ns("n3", "prod")}),
       .hosts = list<ResourceHost>({host("h1", "dev"), host("h2", "dev"), host("h3", "PROD")}),
       .portPlans = list<ResourcePortPlan>({plan("p1", "dev", 10, 20)}),
       .topologyPositions = list<ResourceTopologyPositionEntry>({{"namespace:n1", {1, 2}}, {"host:h1", {3, 4}}})},
      QStringLiteral("dev"));
  // Names are trimmed and compared without regard to letter case, so " Prod " clashes with prod.
  EXPECT_EQ(actions().createNamespace(ns("n4", " Prod ")), "命名空间名称已存在。");
  EXPECT_EQ(actions().createNamespace(ns(" ", "x")), "命名空间 ID 不能为空。");
  EXPECT_EQ(actions().updateNamespace("nope", ns("nope", "x")), "命名空间不存在或已被删除。");
  EXPECT_EQ(actions().updateNamespace("n2", ns("n3", "x")), "命名空间 ID 不匹配。");
  // n2 may not take PROD because n3 has that name in another letter case; the namespace being
  // edited is left out of this comparison, as the next update shows.
  EXPECT_EQ(actions().updateNamespace("n2", ns("n2", "PROD")), "命名空间名称已存在。");
  // Another letter case of its own name is no clash.
  EXPECT_EQ(actions().updateNamespace("n3", ns("n3", "PROD")), std::nullopt);
  EXPECT_EQ(state().resourceHosts->at(2).namespaceName, "PROD");

  // The list is kept to show that a rename puts a new one into the state. Whoever still holds the
  // earlier list does not see it change.
  const auto plansBefore = state().resourcePortPlans;
  EXPECT_EQ(actions().updateNamespace("n2", ns("n2", "test")), std::nullopt);
  // Hosts, port plans and the filter refer to a namespace by its name, not its id, so a rename has
  // to carry all three along.
  EXPECT_EQ(state().resourceNamespace, "test");
  EXPECT_EQ(state().resourceHosts->at(0).namespaceName, "test");
  EXPECT_EQ(state().resourceHosts->at(1).namespaceName, "test");
  EXPECT_EQ(state().resourcePortPlans->at(0).namespaceName, "test");
  EXPECT_NE(state().resourcePortPlans, plansBefore);

  // Hosts are checked before port plans: n2 has both, and the message counts the two hosts. Only
  // once they are gone does the plan become the reason for refusal.
  EXPECT_EQ(actions().deleteNamespace("n2"), "命名空间下仍有 2 台主机，请先移动或删除这些主机。");
  ASSERT_EQ(actions().deleteHost("h1"), std::nullopt);
  ASSERT_EQ(actions().deleteHost("h2"), std::nullopt);
  EXPECT_EQ(actions().deleteNamespace("n2"), "命名空间下仍有端口规划，请先删除或迁移端口规划。");
  ASSERT_EQ(actions().deletePortPlan("p1"), std::nullopt);
  // The filter was on it: the first remaining namespace takes over, not "全部".
  EXPECT_EQ(actions().deleteNamespace("n2"), std::nullopt);
  EXPECT_EQ(state().resourceNamespace, "默认");
  EXPECT_EQ(actions().deleteNamespace("n1"), std::nullopt);
  // host:h1 went with its host and namespace:n1 goes with its namespace, so no position is left.
  EXPECT_EQ(positionKeys(state()), QStringList{});
  // h3 is still in this namespace, but the rule that one must remain is checked before its hosts.
  EXPECT_EQ(actions().deleteNamespace("n3"), "至少需要保留一个命名空间。");
  // An unknown id is reported as missing even though only one namespace is left, so existence is
  // checked first.
  EXPECT_EQ(actions().deleteNamespace("n9"), "命名空间不存在或已被删除。");
}

TEST_F(ResourceRegisterTest, ReorderPutsNamedIdsFirstAndSkipsUnknownOnes) {
  lay({.namespaces = list<ResourceNamespace>({ns("a", "A"), ns("b", "B"), ns("c", "C")})});
  // Namespaces that are not named follow in their present order: naming only c turns A, B, C into
  // C, A, B.
  EXPECT_EQ(actions().reorderNamespaces({"c"}), std::nullopt);
  EXPECT_EQ(namesOf(state()), (QStringList{"C", "A", "B"}));
  // The unknown zzz is skipped and the second b has no effect, so b and a lead and C, which is not
  // named, comes last.
  EXPECT_EQ(actions().reorderNamespaces({"zzz", "b", "b", "a"}), std::nullopt);
  EXPECT_EQ(namesOf(state()), (QStringList{"B", "A", "C"}));
  // Two records with the id a cannot be placed by id without doubt, so the reorder is refused and
  // not guessed.
  lay({.namespaces = list<ResourceNamespace>({ns("a", "A"), ns("a", "A2"), ns("c", "C")})});
  EXPECT_EQ(actions().reorderNamespaces({"c", "a"}), "命名空间排序数据无效。");
}

// Each row makes one call that must be refused, and its message tells which check stopped it. One
// small register serves them all, since a refusal may not change it.
TEST_F(ResourceRegisterTest, HostPortAndPlanChecksReportTheirFirstFailure) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "默认"), ns("n2", "prod"), ns("n3", "dev")}),
       .hosts = list<ResourceHost>({host("h1", "prod"), host("h2", "dev")}),
       .resources = list<ResourceEntry>({entry("e1", "h1"), entry("e2", "h2")}),
       .ports = list<ResourcePort>({port("p1", "h1", 10100, "plan-1"), port("p2", "h1", 8080)}),
       .portPlans = list<ResourcePortPlan>({plan("plan-1", "prod", 10100, 10199)}),
       .redisDatabasePlans = list<ResourceRedisDatabasePlan>({redisPlan("r1", "h1", 0, 15)}),
       .redisDatabaseUsages = list<ResourceRedisDatabaseUsage>({usage("u1", "r1", "h1", 3)})});
  auto a = actions();
  // The port is taken by value, so a change made for one row stays in that row.
  auto withPort = [](ResourcePort p, auto change) {
    change(p);
    return p;
  };
  // The calls are stored as functions and run in the loop, so each one is compared with the state
  // just before it.
  struct Case {
    const char* name;
    std::function<std::optional<QString>()> run;
    QString message;
  };
  // Rows with two errors fix the order of checks: port 70000 on an unknown host reports the range,
  // and a plan reusing the id plan-1 with 10199-10200 reports the overlap at 10199. A plan may not
  // lose what it has given out: starting at 10101 would drop port 10100, and the Redis range 4-15
  // would drop database 3. Plans need the namespace in its exact letter case, hosts do not. The
  // plan in use counts one port because p2 names no plan.
  const std::vector<Case> cases = {
      {"host id", [&] { return a.createHost(host(" ", "prod")); }, "主机 ID 不能为空。"},
      {"host blank name", [&] { return a.createHost(host("h9", "prod", " \t")); }, "请填写主机显示名。"},
      {"host namespace", [&] { return a.createHost(host("h9", "staging")); }, "请选择一个已管理的命名空间。"},
      {"host id taken", [&] { return a.createHost(host("h1", "prod")); }, "主机 ID 已存在。"},
      {"update missing host", [&] { return a.updateHost("h9", host("h9", "prod")); }, "主机不存在或已被删除。"},
      {"update host id", [&] { return a.updateHost("h1", host("h2", "prod")); }, "主机 ID 不匹配。"},
      {"update host namespace", [&] { return a.updateHost("h1", host("h1", "staging")); }, "请选择一个已管理的命名空间。"},
      {"port id", [&] { return a.createPort(port("", "h1", 1)); }, "端口 ID 不能为空。"},
      {"port range", [&] { return a.createPort(port("p9", "nobody", 70000)); }, "端口必须在 1 到 65535 之间。"},
      {"port host", [&] { return a.createPort(port("p9", "nobody", 80)); }, "请选择一台已登记的主机。"},
      {"port resource", [&] { return a.createPort(withPort(port("p9", "h1", 80), [](auto& p) { p.resourceId = "e9"; })); },
       "关联的资源不存在。"},
      {"port resource host", [&] { return a.createPort(withPort(port("p9", "h1", 80), [](auto& p) { p.resourceId = "e2"; })); },
       "端口只能关联同一主机上的资源。"},
      {"port plan", [&] { return a.createPort(port("p9", "h1", 80, "plan-9")); }, "关联的端口规划或主机不存在。"},
      {"port outside plan", [&] { return a.createPort(port("p9", "h1", 80, "plan-1")); },
       "规划分配的端口必须保留在原规划的命名空间、协议和范围内。"},
      {"port plan of another namespace", [&] { return a.createPort(port("p9", "h2", 10150, "plan-1")); },
       "规划分配的端口必须保留在原规划的命名空间、协议和范围内。"},
      {"port id taken", [&] { return a.createPort(port("p1", "h1", 81)); }, "端口 ID 已存在。"},
      {"port duplicate", [&] { return a.createPort(port("p9", "h1", 8080)); }, "该主机上的 8080 已登记。"},
      {"update missing port", [&] { return a.updatePort("p9", port("p9", "h1", 1)); }, "端口不存在或已被删除。"},
      {"update port id", [&] { return a.updatePort("p2", port("p1", "h1", 1)); }, "端口 ID 不匹配。"},
      {"update port onto another", [&] { return a.updatePort("p2", port("p2", "h1", 10100)); }, "该主机上的 10100 已登记。"},
      {"delete missing port", [&] { return a.deletePort("p9"); }, "端口不存在或已被删除。"},
      {"plan id", [&] { return a.createPortPlan(plan("", "prod", 1, 2)); }, "端口规划 ID 不能为空。"},
      {"plan name", [&] { return a.createPortPlan(plan("x", "prod", 1, 2, " ")); }, "请填写端口规划名称。"},
      {"plan namespace exact", [&] { return a.createPortPlan(plan("x", "PROD", 1, 2)); }, "请选择一个已管理的命名空间。"},
      {"plan reversed", [&] { return a.createPortPlan(plan("x", "prod", 200, 100)); },
       "端口范围必须在 1-65535 内，且起始端口不能大于结束端口。"},
      {"plan zero", [&] { return a.createPortPlan(plan("x", "prod", 0, 100)); },
       "端口范围必须在 1-65535 内，且起始端口不能大于结束端口。"},
      {"plan overlap before id", [&] { return a.createPortPlan(plan("plan-1", "prod", 10199, 10200)); },
       "同一命名空间下的端口规划不能重叠。"},
      {"plan id taken", [&] { return a.createPortPlan(plan("plan-1", "prod", 10200, 10300)); }, "端口规划 ID 已存在。"},
      {"update missing plan", [&] { return a.updatePortPlan("x", plan("x", "prod", 1, 2)); }, "端口规划不存在或已被删除。"},
      {"update plan id", [&] { return a.updatePortPlan("plan-1", plan("x", "prod", 1, 2)); }, "端口规划 ID 不匹配。"},
      {"plan moved away from its ports", [&] { return a.updatePortPlan("plan-1", plan("plan-1", "dev", 10100, 10199)); },
       "规划中已有端口分配到其他命名空间的主机，不能直接修改命名空间。"},
      {"plan shrunk below its ports", [&] { return a.updatePortPlan("plan-1", plan("plan-1", "prod", 10101, 10199)); },
       "规划中已有已分配端口，不能将范围或协议改到不包含它们的状态。"},
      {"delete plan in use", [&] { return a.deletePortPlan("plan-1"); }, "该规划已有 1 个已分配端口，请先释放或改为手工端口。"},
      {"redis id", [&] { return a.createRedisDatabasePlan(redisPlan("", "h1", 0, 1)); }, "Redis DB 规划 ID 不能为空。"},
      {"redis name", [&] { auto p = redisPlan("x", "h1", 0, 1); p.name = " "; return a.createRedisDatabasePlan(p); },
       "请填写 Redis DB 规划名称。"},
      {"redis host", [&] { return a.createRedisDatabasePlan(redisPlan("x", "nobody", 0, 1)); }, "请选择一台已登记的主机。"},
      {"redis range", [&] { return a.createRedisDatabasePlan(redisPlan("x", "h1", 0, 1024)); },
       "Redis DB 范围必须在 0-1023 内，且起始编号不能大于结束编号。"},
      {"redis overlap", [&] { return a.createRedisDatabasePlan(redisPlan("r1", "h1", 15, 16)); }, "同一主机上的 Redis DB 规划不能重叠。"},
      {"redis id taken", [&] { return a.createRedisDatabasePlan(redisPlan("r1", "h2", 0, 15)); }, "Redis DB 规划 ID 已存在。"},
      {"update missing redis", [&] { return a.updateRedisDatabasePlan("x", redisPlan("x", "h1", 0, 1)); },
       "Redis DB 规划不存在或已被删除。"},
      {"update redis id", [&] { return a.updateRedisDatabasePlan("r1", redisPlan("x", "h1", 0, 1)); }, "Redis DB 规划 ID 不匹配。"},
      {"redis moved from its usage", [&] { return a.updateRedisDatabasePlan("r1", redisPlan("r1", "h2", 0, 15)); },
       "规划中已有已分配 Redis DB，不能将主机或范围改到不包含它们的状态。"},
      {"redis shrunk", [&] { return a.updateRedisDatabasePlan("r1", redisPlan("r1", "h1", 4, 15)); },
       "规划中已有已分配 Redis DB，不能将主机或范围改到不包含它们的状态。"},
      {"delete redis in use", [&] { return a.deleteRedisDatabasePlan("r1"); }, "该规划已有 1 个已分配 Redis DB，请先释放。"},
      {"release missing", [&] { return a.releaseRedisDatabase("u9"); }, "Redis DB 使用记录不存在或已被释放。"},
      {"delete missing host", [&] { return a.deleteHost("h9"); }, "主机不存在或已被删除。"},
  };
  for (const Case& c : cases) {
    const WorkspaceState before = state();
    EXPECT_EQ(c.run(), c.message) << c.name;
    // All fields the state lists are compared, not just the register's, so a refused call that
    // moved the filter or a position would fail too.
    for (const WorkspaceStateField field : WorkspaceState::fields()) {
      EXPECT_TRUE(WorkspaceState::sameField(field, before, state())) << c.name;
    }
  }
  // A host saved with another letter case of a namespace passes and keeps its text.
  EXPECT_EQ(a.createHost(host("h3", "PROD")), std::nullopt);
  // The host keeps the text PROD instead of taking over the registered spelling prod.
  EXPECT_EQ(state().resourceHosts->back().namespaceName, "PROD");
  // Saving a port again with its own number is no duplicate; Redis plans 0-15 on two hosts are fine.
  EXPECT_EQ(a.updatePort("p2", port("p2", "h1", 8080)), std::nullopt);
  EXPECT_EQ(a.createRedisDatabasePlan(redisPlan("r2", "h2", 0, 15)), std::nullopt);
  // 10200 follows directly after plan-1's last number, 10199. Neighbouring ranges share no number
  // and are allowed.
  EXPECT_EQ(a.createPortPlan(plan("plan-2", "prod", 10200, 10299)), std::nullopt);
  // The builder does not set a protocol, so TCP has to come from the record or the action.
  EXPECT_EQ(state().resourcePortPlans->back().protocol, "TCP");
}

// h2 carries a similar set of records, including the same port number 80, so removing by anything
// other than the host would take too much.
TEST_F(ResourceRegisterTest, DeletingAHostTakesEverythingOnItAndItsPositions) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认"), host("h2", "默认")}),
       .resources = list<ResourceEntry>({entry("e1", "h1"), entry("e2", "h2")}),
       .ports = list<ResourcePort>({port("p1", "h1", 80), port("p2", "h2", 80)}),
       .portPlans = list<ResourcePortPlan>({plan("plan", "默认", 1, 10)}),
       .redisDatabasePlans = list<ResourceRedisDatabasePlan>({redisPlan("r1", "h1", 0, 15)}),
       .redisDatabaseUsages = list<ResourceRedisDatabaseUsage>({usage("u1", "r1", "h1", 0)}),
       .topologyPositions = list<ResourceTopologyPositionEntry>(
           {{"host:h1", {}}, {"resource:e1", {}}, {"port:p1", {}}, {"port:p2", {}}, {"namespace:n1", {}}})});
  const auto plans = state().resourcePortPlans;
  ASSERT_EQ(actions().deleteHost("h1"), std::nullopt);
  EXPECT_EQ(state().resourceHosts->size(), 1u);
  EXPECT_EQ(state().resources->size(), 1u);
  EXPECT_EQ(state().resourcePorts->size(), 1u);
  EXPECT_TRUE(state().resourceRedisDatabasePlans->empty());
  EXPECT_TRUE(state().resourceRedisDatabaseUsages->empty());
  // Port plans belong to a namespace and not to a host, so the list must stay as it was.
  EXPECT_EQ(state().resourcePortPlans, plans);
  // Positions go for the host itself and for each resource and port removed with it. Those that
  // stay keep their order.
  EXPECT_EQ(positionKeys(state()), (QStringList{"port:p2", "namespace:n1"}));
}

// Both setters trim their input but treat a value they cannot use differently: the filter falls
// back to 全部, while the section keeps its last value.
TEST_F(ResourceRegisterTest, FilterAndSectionFollowTheirRules) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "默认"), ns("n2", "prod")})});
  actions().setResourceNamespace(" prod ");
  EXPECT_EQ(state().resourceNamespace, "prod");
  actions().setResourceNamespace("Prod");
  // Letter case counts for the filter, so "Prod" does not select prod.
  EXPECT_EQ(state().resourceNamespace, "全部");
  const auto namespaces = state().resourceNamespaces;
  actions().setResourceNamespace("");
  // Changing the filter to an empty value must not touch the list of namespaces.
  EXPECT_EQ(state().resourceNamespaces, namespaces);

  actions().setManagementSection(" ports ");
  EXPECT_EQ(state().resourceManagementSection, "ports");
  actions().setManagementSection("   ");
  // Blank text is ignored, so the section set before it stays.
  EXPECT_EQ(state().resourceManagementSection, "ports");
}

}  // namespace
