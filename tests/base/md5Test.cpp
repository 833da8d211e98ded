/*
 * Checks orx::md5Hex against fixed digests: every listed input, including a string holding a zero
 * byte and a two-byte UTF-8 character, must give its digest as 32 uppercase hex digits.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

TEST(Md5, KnownDigestsInUpperCase) {
  const struct { std::string in, out; } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {std::string("a\0b", 3), "70350F6027BCE3713F6B76473084309B"},  // the whole length counts
      {"\xc3\xa4", "8419B71C87A225A2C70B50486FBEE545"},  // UTF-8 bytes of a-umlaut
  };
  for (const auto& c : cases) EXPECT_EQ(orx::md5Hex(c.in), c.out);
}
