// Zeroed blocks on both sides of the size where a block becomes a mapping of its own: zero,
// writable to the last byte, freed with the size they were made with.
#include "pyramid/zeroedPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

namespace {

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

}  // namespace
