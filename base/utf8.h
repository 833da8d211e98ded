// The UTF-8 form of Unicode code points, for texts that arrive as code points (a profile's
// wide-character description, a character reference), and the test of bytes that claim to
// be UTF-8: file names are bytes, and a name copied from an older archive often is not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orx {
// Appends the one to four bytes of code point `c` (at most U+10FFFF).
void appendUtf8(std::string& out, std::uint32_t c);
// The length of the well-formed UTF-8 sequence at the start of `bytes` (1 to 4 bytes), 0
// when they begin none: a continuation byte without a lead, an overlong form, an encoded
// surrogate, a code point above U+10FFFF, or a sequence cut by the end of `bytes`, which
// must not be empty.
std::size_t utf8SequenceLength(std::string_view bytes);
// Whether every byte of `text` belongs to a well-formed UTF-8 sequence.
bool isUtf8(const std::string& text);
}  // namespace orx
