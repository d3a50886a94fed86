#include "features/resources/domain/resource_number_pick.h"

#include <algorithm>
#include <random>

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
  std::mt19937_64 engine(std::random_device{}());
  qint64 index = std::uniform_int_distribution<qint64>(0, freeCount - 1)(engine);
  for (qint64 number = from; number <= to; ++number) {
    if (!taken.taken(number) && index-- == 0) {
      return number;
    }
  }
  return std::nullopt;
}
