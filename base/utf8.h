// The UTF-8 form of Unicode code points, for texts that arrive as code points (a profile's
// wide-character description, a character reference).
#pragma once
#include <cstdint>
#include <string>

namespace orx {
// Appends the one to four bytes of code point `c` (at most U+10FFFF).
void appendUtf8(std::string& out, std::uint32_t c);
}  // namespace orx
