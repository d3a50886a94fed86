#pragma once

#include <cstddef>

// malloc/free pair that wipes each block when it is freed; for libraries (zlib, pugixml) whose
// own buffers hold decrypted vault content.
void* secureHeapAllocate(std::size_t size);
void secureHeapFree(void* block);
