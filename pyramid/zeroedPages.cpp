#include "pyramid/zeroedPages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace orx {

namespace {
// Below this a block comes from the heap: a mapping of its own would waste most of a huge page.
constexpr std::size_t ownMappingBytes = std::size_t(4) << 20;
}  // namespace

void* allocateZeroed(std::size_t bytes) {
  if (bytes < ownMappingBytes) return std::calloc(bytes, 1);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Advice only: without huge pages the block works the same, with more page faults.
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void freeZeroed(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes < ownMappingBytes) std::free(block);
  else munmap(block, bytes);
}

}  // namespace orx
