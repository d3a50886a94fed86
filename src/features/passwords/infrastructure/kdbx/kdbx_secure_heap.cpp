/*
 * Hands out malloc blocks with their size stored in front, so that freeing can wipe the whole
 * block without being told its length.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_secure_heap.h"

#include <cstdlib>
#include <cstring>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"

namespace {
// The block size sits in front of the block; the header keeps max_align_t alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t) : sizeof(std::size_t);
}  // namespace

void* secureHeapAllocate(std::size_t size) {
  auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (raw == nullptr) {
    return nullptr;
  }
  std::memcpy(raw, &size, sizeof(size));
  return raw + kHeader;
}

void secureHeapFree(void* block) {
  if (block == nullptr) {
    return;
  }
  auto* raw = static_cast<unsigned char*>(block) - kHeader;
  // The size must be read and the block wiped before free, after which neither may be touched.
  std::size_t size = 0;
  std::memcpy(&size, raw, sizeof(size));
  wipeMemory(block, size);
  std::free(raw);
}
