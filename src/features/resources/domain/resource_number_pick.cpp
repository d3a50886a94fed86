#include "features/resources/domain/resource_number_pick.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

// A small generator (splitmix64) for the one draw of a pick: a large engine's seeding and first
// twist would cost more than the whole allocation.
class ResourcePickEngine {
 public:
  using result_type = std::uint64_t;
  explicit ResourcePickEngine(std::uint64_t seed) : state_(seed) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type(0); }
  result_type operator()() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// A fresh seed for every pick from the system's entropy source, opened once per thread.
std::uint64_t resourcePickSeed() {
  thread_local std::random_device source;
  return (std::uint64_t(source()) << 32) ^ source();
}

}  // namespace

std::vector<qint64> sortedDistinctResourceNumbers(std::vector<qint64> numbers) {
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::optional<qint64> pickFreeResourceNumber(qint64 start, qint64 end, ResourceNumberSpace space,
                                             const std::vector<qint64>& taken,
                                             ResourcePortAllocationStrategy strategy) {
  const qint64 from = std::max(start, space.lowest);
  const qint64 to = std::min(end, space.highest);
  if (from > to) {
    return std::nullopt;
  }
  const auto first = std::lower_bound(taken.begin(), taken.end(), from);
  const auto last = std::upper_bound(first, taken.end(), to);
  const qint64 freeCount = (to - from + 1) - qint64(last - first);
  if (freeCount <= 0) {
    return std::nullopt;
  }
  // The rank of the free number wanted among the free numbers of the range, from the lowest.
  qint64 rank = 0;
  if (strategy == ResourcePortAllocationStrategy::Random) {
    ResourcePickEngine engine(resourcePickSeed());
    rank = std::uniform_int_distribution<qint64>(0, freeCount - 1)(engine);
  }
  // Each taken number at or below the candidate pushes it one further up.
  qint64 number = from + rank;
  for (auto it = first; it != last && *it <= number; ++it) {
    ++number;
  }
  return number;
}
