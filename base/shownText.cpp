/*
 * Turns arbitrary bytes into one line of valid UTF-8 for display, walking them sequence by
 * sequence with utf8SequenceLength.
 */
#include "base/shownText.h"

#include <cstdio>

#include "base/utf8.h"

namespace orx {

namespace {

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
    const std::size_t length = utf8SequenceLength(bytes);
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    if (length == 0) {
      // The UTF-8 encoding of U+FFFD; only the one bad byte is skipped, so the next sequence is
      // looked for at the following byte.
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
