#include "base/shownText.h"

#include <cstdio>

namespace orx {

namespace {

// The length of the valid UTF-8 character at the start of `s`, 0 when none starts there:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8Length(std::string_view s) {
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

std::string escaped(unsigned code, const char* format) {
  char text[8];
  std::snprintf(text, sizeof text, format, code);
  return text;
}

}  // namespace

std::string shownText(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = utf8Length(bytes);
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    if (length == 0) {
      shown += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
      continue;
    }
    if (lead == '\n') shown += "\\n";
    else if (lead == '\r') shown += "\\r";
    else if (lead == '\t') shown += "\\t";
    else if (lead < 0x20 || lead == 0x7F) shown += escaped(lead, "\\x%02X");
    else if (lead == 0xC2 && static_cast<unsigned char>(bytes[1]) < 0xA0)
      shown += escaped(static_cast<unsigned char>(bytes[1]), "\\u00%02X");
    else shown.append(bytes.data(), length);
    bytes.remove_prefix(length);
  }
  return shown;
}

}  // namespace orx
