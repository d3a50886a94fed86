/*
 * Checks how a free number is picked from a range and how the numbers in use are collected per
 * namespace. One table runs the sequential and the random pick over the same cases, so both must
 * agree on whether a free number exists. Repeated draws then show that the random pick reaches
 * each free number and no taken one. The index tests hand over shared lists that grow, change
 * hosts or vanish, and expect each answer to fit exactly the lists given in that call.
 */
#include <set>

#include "features/resources/domain/resource_number_pick.h"
#include "features/resources/domain/resource_port_number_index.h"
#include "support/test_support.h"

namespace {

using NumberPickStrategy = ResourcePortAllocationStrategy;

// Both ends of the range are inclusive. taken has to be sorted, because the check on the random
// pick uses a binary search. lowestFree is empty where nothing can be picked.
struct NumberPickCase {
  const char* name;
  qint64 start;
  qint64 end;
  ResourceNumberSpace space;
  std::vector<qint64> taken;
  std::optional<qint64> lowestFree;
};

// The lowest free number, and for a random pick the only answer when one number is free.
TEST(ResourceNumberPick, SequentialTakesTheLowestFreeNumberInsideRangeAndSpace) {
  // The range is first cut down to the number space: -5 to 2 becomes 0 to 2 for databases, and
  // 65530 to 70000 ends at 65535. An upside-down range, or one outside the space, leaves nothing
  // and gives no number. Taken numbers outside the range must not shift the result.
  const std::vector<NumberPickCase> cases = {
      {"nothing taken", 5, 7, kPortNumberSpace, {}, 5},
      {"a run at the start", 5, 7, kPortNumberSpace, {5, 6}, 7},
      {"a gap in the middle", 5, 9, kPortNumberSpace, {5, 6, 8}, 7},
      {"all taken", 5, 7, kPortNumberSpace, {4, 5, 6, 7, 8}, std::nullopt},
      {"numbers outside the range", 4, 6, kPortNumberSpace, {1, 2, 3, 7, 50}, 4},
      {"a range far past the space", 1, 1000000000000LL, kPortNumberSpace, {1, 2, 100000}, 3},
      {"the top of the space", 65530, 70000, kPortNumberSpace, {65530, 65531, 65532, 65533, 65534}, 65535},
      {"the top of the space full", 65534, 70000, kPortNumberSpace, {65534, 65535}, std::nullopt},
      {"wholly outside the space", 70000, 80000, kPortNumberSpace, {}, std::nullopt},
      {"an upside-down range", 9, 5, kPortNumberSpace, {}, std::nullopt},
      {"database zero", -5, 2, kRedisDatabaseNumberSpace, {}, 0},
      {"database numbers end at 1023", 1023, 5000, kRedisDatabaseNumberSpace, {1023}, std::nullopt},
  };
  for (const NumberPickCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pickFreeResourceNumber(c.start, c.end, c.space, c.taken, NumberPickStrategy::Sequential), c.lowestFree);
    const std::optional<qint64> drawn = pickFreeResourceNumber(c.start, c.end, c.space, c.taken, NumberPickStrategy::Random);
    // The value of a random pick is open, but whether there is one is not. It must find a number
    // exactly when the sequential pick does.
    EXPECT_EQ(drawn.has_value(), c.lowestFree.has_value());
    if (drawn) {
      EXPECT_GE(*drawn, std::max(c.start, c.space.lowest));
      EXPECT_LE(*drawn, std::min(c.end, c.space.highest));
      EXPECT_FALSE(std::binary_search(c.taken.begin(), c.taken.end(), *drawn));
    }
  }
}

// Every free number can be drawn and no taken one ever is (each of three free numbers missing
// from 300 draws has odds of (2/3)^300).
TEST(ResourceNumberPick, RandomDrawsOnlyFreeNumbersAndReachesEachOfThem) {
  // The picker gets its taken numbers in order and without repeats: 9, 5, 7, 5, 12 becomes 5, 7,
  // 9, 12. Within 5 to 10 this leaves 6, 8 and 10 free.
  const std::vector<qint64> taken = sortedDistinctResourceNumbers({9, 5, 7, 5, 12});
  EXPECT_EQ(taken, (std::vector<qint64>{5, 7, 9, 12}));
  std::set<qint64> seen;
  for (int i = 0; i < 300; ++i) {
    const std::optional<qint64> drawn = pickFreeResourceNumber(5, 10, kPortNumberSpace, taken, NumberPickStrategy::Random);
    ASSERT_TRUE(drawn.has_value());
    seen.insert(*drawn);
  }
  EXPECT_EQ(seen, (std::set<qint64>{6, 8, 10}));
}

ResourcePort numberIndexPort(const QString& id, const QString& hostId, qint64 number) {
  ResourcePort port;
  port.id = id;
  port.hostId = hostId;
  port.port = number;
  return port;
}

ResourceHost numberIndexHost(const QString& id, const QString& namespaceName) {
  ResourceHost host;
  host.id = id;
  host.namespaceName = namespaceName;
  return host;
}

// The index answers for the very lists it is handed: after an append it tells of the new number,
// the list it grew from keeps its own answer, other namespaces are apart, and lists that come
// and go (new objects, often at a freed address) are never answered from an older one.
TEST(ResourcePortNumberIndex, AnswersForTheVeryListsItIsHanded) {
  ResourcePortNumberIndex index;
  const SharedList<ResourceHost> hosts = makeSharedList<ResourceHost>(
      {numberIndexHost("h1", "默认"), numberIndexHost("h2", "默认"), numberIndexHost("h3", "dev")});
  const SharedRecordList<ResourcePort> ports = makeSharedRecordList<ResourcePort>(
      {numberIndexPort("p1", "h1", 8080), numberIndexPort("p2", "h2", 80), numberIndexPort("p3", "h3", 81),
       numberIndexPort("p4", "h2", 8080), numberIndexPort("p5", "gone", 82), numberIndexPort("p6", "h1", 70000)});
  // 8080 is used on h1 and h2 but listed once. 82 is left out because its host does not exist, and
  // 70000 because it lies above the port space. 81 belongs to the other namespace.
  EXPECT_EQ(index.numbers(ports, hosts, "默认"), (std::vector<qint64>{80, 8080}));
  EXPECT_EQ(index.numbers(ports, hosts, "dev"), (std::vector<qint64>{81}));

  const SharedRecordList<ResourcePort> grown =
      makeSharedRecordList(ports->appended(numberIndexPort("p7", "h1", 443)));
  // Tells the index that grown is ports plus one number in this namespace. The old list must keep
  // its answer, so the new number may not be added to a result that both lists share.
  index.addAppended(ports, grown, hosts, "默认", 443);
  EXPECT_EQ(index.numbers(grown, hosts, "默认"), (std::vector<qint64>{80, 443, 8080}));
  EXPECT_EQ(index.numbers(ports, hosts, "默认"), (std::vector<qint64>{80, 8080}));
  EXPECT_EQ(index.numbers(grown, hosts, "dev"), (std::vector<qint64>{81}));

  const SharedList<ResourceHost> moved = makeSharedList<ResourceHost>(
      {numberIndexHost("h1", "默认"), numberIndexHost("h2", "dev"), numberIndexHost("h3", "dev")});
  // The ports are unchanged, but h2 has moved to dev. That takes 80 away, while 8080 stays because
  // h1 uses it too. An answer remembered for the ports alone would be wrong here.
  EXPECT_EQ(index.numbers(grown, moved, "默认"), (std::vector<qint64>{443, 8080}));

  // Each list dies at the end of its round, so the next may get the same address. The number
  // changes every time, which exposes an answer kept by address alone.
  for (int i = 1; i <= 12; ++i) {
    const SharedRecordList<ResourcePort> passing =
        makeSharedRecordList<ResourcePort>({numberIndexPort("p", "h1", 1000 + i)});
    EXPECT_EQ(index.numbers(passing, hosts, "默认"), (std::vector<qint64>{1000 + i}));
  }
  EXPECT_TRUE(index.numbers(SharedRecordList<ResourcePort>(), hosts, "默认").empty());
  // After a dozen other lists the earlier pair must still get its full answer, whether it was
  // remembered or worked out again.
  EXPECT_EQ(index.numbers(grown, hosts, "默认"), (std::vector<qint64>{80, 443, 8080}));
}

}  // namespace
