#include "host/malloc_arenas.h"

#include <malloc.h>

namespace {
// Enough that the UI thread and the busiest workers rarely wait on one another's lock.
constexpr int kMallocArenas = 4;
}  // namespace

void boundMallocArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, kMallocArenas);
#endif
}
