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

// The part of the space inside start..end (inclusive); empty (lowest > highest) when they do not
// meet. An allocation only ever looks at its plan's part, so only that part needs flags.
ResourceNumberSpace resourceNumberWindow(ResourceNumberSpace space, qint64 start, qint64 end);

// Which numbers of a space are taken: one flag per number from space.lowest up.
class ResourceTakenNumbers {
 public:
  explicit ResourceTakenNumbers(ResourceNumberSpace space);
  ResourceNumberSpace space() const { return space_; }
  // Numbers outside the space are ignored and count as taken: nothing is handed out there.
  void take(qint64 number);
  bool taken(qint64 number) const;

 private:
  ResourceNumberSpace space_;
  std::vector<bool> taken_;
};

// A free number of the range start..end (inclusive), looked for only inside the space, so a
// range read from a file that runs far past it (1 to 10^12) costs no more than the space:
// the lowest free one for sequential, one drawn uniformly among the free ones for random (a
// generator seeded anew for each pick). None when no number is free.
std::optional<qint64> pickFreeResourceNumber(qint64 start, qint64 end, const ResourceTakenNumbers& taken,
                                             ResourcePortAllocationStrategy strategy);
