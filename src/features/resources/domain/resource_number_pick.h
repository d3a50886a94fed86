#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

#include "model/resources/resource_type.h"

// The numbers a kind of allocation may ever hand out: ports 1-65535, Redis databases 0-1023.
struct ResourceNumberSpace {
  qint64 lowest = 0;
  qint64 highest = 0;
};

inline constexpr ResourceNumberSpace kPortNumberSpace{1, 65535};
inline constexpr ResourceNumberSpace kRedisDatabaseNumberSpace{0, 1023};

// The numbers held, sorted and each once, as the pick below reads them.
std::vector<qint64> sortedDistinctResourceNumbers(std::vector<qint64> numbers);

// A free number of the range start..end (inclusive), looked for only inside the space, so a
// range read from a file that runs far past it (1 to 10^12) costs no more than the space:
// the lowest free one for sequential, one drawn uniformly among the free ones for random (a
// generator seeded anew for each pick). taken is sorted, each number once; only its part inside
// the range is read. None when no number is free.
std::optional<qint64> pickFreeResourceNumber(qint64 start, qint64 end, ResourceNumberSpace space,
                                             const std::vector<qint64>& taken,
                                             ResourcePortAllocationStrategy strategy);
