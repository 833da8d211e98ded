// Zeroed blocks on both sides of the size where a block becomes a mapping of its own: zero,
// writable to the last byte, freed with the size they were made with.
#include "pyramid/zeroedPages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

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

}  // namespace
