/*
 * Wraps calloc and free with an atomic count of blocks currently allocated, which LocalBlocksInUse
 * reports.
 */
#include "platform/heap.h"

#include <atomic>
#include <cstdlib>

namespace plat {
namespace {
std::atomic<long> g_blocks{0};
}

void* LocalAlloc(std::size_t size) {
  void* p = std::calloc(size ? size : 1, 1);
  if (p) ++g_blocks;
  return p;
}

void LocalFree(void* block) {
  if (!block) return;
  std::free(block);
  --g_blocks;
}

long LocalBlocksInUse() { return g_blocks.load(); }

}  // namespace plat
