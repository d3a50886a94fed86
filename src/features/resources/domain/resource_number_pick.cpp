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

ResourceNumberSpace resourceNumberWindow(ResourceNumberSpace space, qint64 start, qint64 end) {
  return {std::max(space.lowest, start), std::min(space.highest, end)};
}

ResourceTakenNumbers::ResourceTakenNumbers(ResourceNumberSpace space)
    : space_(space),
      taken_(space.highest >= space.lowest ? static_cast<std::size_t>(space.highest - space.lowest + 1) : 0, false) {}

void ResourceTakenNumbers::take(qint64 number) {
  if (number >= space_.lowest && number <= space_.highest) {
    taken_[static_cast<std::size_t>(number - space_.lowest)] = true;
  }
}

bool ResourceTakenNumbers::taken(qint64 number) const {
  return number < space_.lowest || number > space_.highest || taken_[static_cast<std::size_t>(number - space_.lowest)];
}

std::optional<qint64> pickFreeResourceNumber(qint64 start, qint64 end, const ResourceTakenNumbers& taken,
                                             ResourcePortAllocationStrategy strategy) {
  const qint64 from = std::max(start, taken.space().lowest);
  const qint64 to = std::min(end, taken.space().highest);
  if (from > to) {
    return std::nullopt;
  }
  if (strategy == ResourcePortAllocationStrategy::Sequential) {
    for (qint64 number = from; number <= to; ++number) {
      if (!taken.taken(number)) {
        return number;
      }
    }
    return std::nullopt;
  }
  qint64 freeCount = 0;
  for (qint64 number = from; number <= to; ++number) {
    freeCount += taken.taken(number) ? 0 : 1;
  }
  if (freeCount == 0) {
    return std::nullopt;
  }
  ResourcePickEngine engine(resourcePickSeed());
  qint64 index = std::uniform_int_distribution<qint64>(0, freeCount - 1)(engine);
  for (qint64 number = from; number <= to; ++number) {
    if (!taken.taken(number) && index-- == 0) {
      return number;
    }
  }
  return std::nullopt;
}
