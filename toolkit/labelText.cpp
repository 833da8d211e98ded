#include "toolkit/labelText.h"

#include "base/shownText.h"

namespace orx {

std::string labelText(const std::string& text) {
  std::string shown;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (start > 0) shown += '\n';
    for (char c : shownText(std::string_view(text).substr(start, end - start))) {
      if (c == '@') shown += '@';
      shown += c;
    }
    start = end + 1;
  }
  return shown;
}

}  // namespace orx
