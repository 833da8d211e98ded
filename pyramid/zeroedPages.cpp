#include "pyramid/zeroedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

void populatePages(void* first, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < ownMappingBytes) return;
  // The advice takes whole pages: from the page that holds `first` to the one past the end.
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = std::uintptr_t(first) / page * page;
  const std::uintptr_t end = std::uintptr_t(first) + bytes;
  // Advice only: where it fails, the writer takes the page faults itself.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)bytes;
#endif
}

void freeZeroed(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes < ownMappingBytes) std::free(block);
  else munmap(block, bytes);
}

}  // namespace orx
