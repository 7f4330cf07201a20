// Local-heap blocks: the zero-filled buffers that carry received frames from the
// communication library to a window. The receiver frees each block it is handed.
#pragma once
#include <cstddef>

namespace plat {

void* LocalAlloc(std::size_t size);   // zero-filled; nullptr when out of memory
void LocalFree(void* block);          // nullptr is ignored
long LocalBlocksInUse();              // blocks allocated and not yet freed (tests)

}  // namespace plat
