// Zeroed blocks on both sides of the size where a block becomes a mapping of its own: zero,
// writable to the last byte, freed with the size they were made with.
#include "pyramid/zeroedPages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t mebibyte = std::size_t(1) << 20;

// How many of the pages of [block, block + bytes) are present; `block` starts a page.
std::size_t presentPages(const void* block, std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE)), pages = (bytes + page - 1) / page;
  std::vector<unsigned char> present(pages);
  if (mincore(const_cast<void*>(block), bytes, present.data()) != 0) return 0;
  std::size_t count = 0;
  for (unsigned char p : present) count += p & 1;
  return count;
}

// A block whose freed pages go straight back to the system, so that every block is fresh.
class FreshBlock {
 public:
  explicit FreshBlock(std::size_t bytes) : bytes(bytes) {
    orx::setPageKeeping(0, std::chrono::seconds(60));
    block = static_cast<unsigned char*>(orx::allocateZeroed(bytes));
  }
  ~FreshBlock() {
    orx::freeZeroed(block, bytes);
    orx::setPageKeeping(std::size_t(1) << 30, std::chrono::seconds(60));
  }
  FreshBlock(const FreshBlock&) = delete;
  FreshBlock& operator=(const FreshBlock&) = delete;
  const std::size_t bytes;
  unsigned char* block = nullptr;
};

TEST(ZeroedPages, EveryByteZeroAndWritable) {
  const std::size_t mebibyte = std::size_t(1) << 20;
  for (std::size_t bytes : {std::size_t(1), std::size_t(6 * 7 + 6), 4 * mebibyte - 1, 4 * mebibyte,
                            48 * mebibyte + 6}) {
    auto* block = static_cast<unsigned char*>(orx::allocateZeroed(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u) << bytes;
    std::memset(block, 0xab, bytes);
    EXPECT_EQ(block[bytes - 1], 0xab) << bytes;
    orx::freeZeroed(block, bytes);
  }
  orx::freeZeroed(nullptr, 4 * mebibyte);
}

// A freed large block is kept and comes back, zeroed, to the next block of its size only; a
// block too big for the limit is not kept, a new one pushes the oldest out, and blocks kept
// longer than the keeping time go back to the system.
TEST(ZeroedPages, FreedBlocksComeBackZeroedToTheirSizeOnly) {
  const std::size_t mebibyte = std::size_t(1) << 20, small = 5 * mebibyte, large = 9 * mebibyte;
  orx::setPageKeeping(20 * mebibyte, std::chrono::minutes(10));
  auto* block = static_cast<unsigned char*>(orx::allocateZeroed(small));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xab, small);
  orx::freeZeroed(block, small);
  EXPECT_EQ(orx::keptPageBytes(), small);

  auto* other = static_cast<unsigned char*>(orx::allocateZeroed(large));
  EXPECT_NE(other, block);
  EXPECT_EQ(orx::keptPageBytes(), small);
  auto* again = static_cast<unsigned char*>(orx::allocateZeroed(small));
  EXPECT_EQ(again, block);
  EXPECT_EQ(orx::keptPageBytes(), 0u);
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < small; ++i) nonZero += again[i] != 0;
  EXPECT_EQ(nonZero, 0u);

  auto* third = static_cast<unsigned char*>(orx::allocateZeroed(large));
  orx::freeZeroed(again, small);
  orx::freeZeroed(other, large);
  EXPECT_EQ(orx::keptPageBytes(), small + large);
  orx::freeZeroed(third, large);  // 5 + 9 + 9 > 20: the oldest, the small one, goes
  EXPECT_EQ(orx::keptPageBytes(), 2 * large);
  auto* huge = static_cast<unsigned char*>(orx::allocateZeroed(24 * mebibyte));
  orx::freeZeroed(huge, 24 * mebibyte);  // above the limit: not kept
  EXPECT_EQ(orx::keptPageBytes(), 2 * large);
  orx::releaseKeptPages();
  EXPECT_EQ(orx::keptPageBytes(), 0u);

  orx::setPageKeeping(20 * mebibyte, std::chrono::milliseconds(50));
  orx::freeZeroed(orx::allocateZeroed(small), small);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (orx::keptPageBytes() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(orx::keptPageBytes(), 0u);
  orx::setPageKeeping(std::size_t(1) << 30, std::chrono::seconds(60));
}

// Populating leaves every byte as it was and makes the pages of the range present, from the
// page that holds its first byte to the one that holds its last, across huge-page steps; the
// background helper does the same on its own thread.
TEST(ZeroedPages, PopulatedPagesKeepTheirBytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  struct Range {
    std::size_t offset, bytes;
  };
  for (const Range r : {Range{0, 12 * mebibyte}, Range{page + 5, 6 * mebibyte + 7},
                        Range{2 * mebibyte - 1, 4 * mebibyte + 2}}) {
    const FreshBlock fresh(12 * mebibyte);
    ASSERT_NE(fresh.block, nullptr);
    fresh.block[r.offset] = 7;  // a written byte keeps its value
    orx::populatePages(fresh.block + r.offset, r.bytes);
    const std::size_t firstPage = r.offset / page, lastPage = (r.offset + r.bytes - 1) / page;
    EXPECT_EQ(presentPages(fresh.block + firstPage * page, (lastPage - firstPage + 1) * page),
              lastPage - firstPage + 1)
        << r.offset;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < fresh.bytes; ++i) changed += fresh.block[i] != (i == r.offset ? 7 : 0);
    EXPECT_EQ(changed, 0u) << r.offset;
  }

  const FreshBlock fresh(16 * mebibyte);
  ASSERT_NE(fresh.block, nullptr);
  {
    const orx::PagesInBackground pages(
        {{fresh.block + 8 * mebibyte, 8 * mebibyte}, {fresh.block, 8 * mebibyte}});
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (presentPages(fresh.block, fresh.bytes) * page < fresh.bytes && Clock::now() < deadline)
      std::this_thread::yield();
  }
  EXPECT_EQ(presentPages(fresh.block, fresh.bytes) * page, fresh.bytes);
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < fresh.bytes; ++i) nonZero += fresh.block[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

// A thread that maps memory while another populates a large block goes on before the whole
// block is present: the decoder that the loader runs beside the population grows its heap.
// Each try takes a fresh block; the population may finish before the mapping is tried, so a
// try that sees it done proves nothing and the next one is made.
TEST(ZeroedPages, PopulatingLeavesTheMemoryMapToOtherThreads) {
  const std::size_t bytes = 256 * mebibyte;
  bool heldBack = false, sawPartial = false;
  for (int attempt = 0; attempt < 8 && !sawPartial && !heldBack; ++attempt) {
    const FreshBlock fresh(bytes);
    ASSERT_NE(fresh.block, nullptr);
    std::atomic<bool> done{false};
    std::thread populating([&] {
      orx::populatePages(fresh.block, bytes);
      done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (presentPages(fresh.block, std::size_t(sysconf(_SC_PAGESIZE))) == 0 && !done &&
           Clock::now() < deadline)
      std::this_thread::yield();
    // Mapping and unmapping take the memory map for writing.
    void* other = mmap(nullptr, mebibyte, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(other, MAP_FAILED);
    const std::size_t present = presentPages(fresh.block, bytes) * std::size_t(sysconf(_SC_PAGESIZE));
    munmap(other, mebibyte);
    const bool finished = done;
    populating.join();
    if (present < bytes) sawPartial = true;
    else if (!finished) heldBack = true;  // the whole block was present before the map was
  }
  EXPECT_TRUE(sawPartial) << "another thread's mapping waited for the whole block";
}

}  // namespace
