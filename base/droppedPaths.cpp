#include "base/droppedPaths.h"

#include <strings.h>

#include "base/i18n.h"
#include "base/shownText.h"

namespace orx {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file:" URI with "%XX" escapes decoded into `path`. False for a URI naming
// another host (its path is not this machine's), `path` then the URI, and for one whose path
// holds a NUL, which would cut the name, or a line break, which would make one name two
// lines wherever a list of names is kept, `path` then the decoded path.
bool uriPath(const std::string& uri, std::string& path) {
  std::string rest = uri.substr(5);
  path = uri;
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return false;
    rest = slash == std::string::npos ? "" : rest.substr(slash);
  }
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 &&
        hexDigit(rest[i + 2]) >= 0) {
      path += char(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path.find_first_of(std::string("\0\n\r", 3)) == std::string::npos;
}

}  // namespace

std::vector<std::string> droppedPaths(const std::string& text, std::vector<std::string>* skipped) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxDroppedLine) {
      if (skipped) skipped->push_back(line.substr(0, 60) + "...");
      continue;
    }
    if (line.empty()) continue;
    std::string path = line;
    if (line.compare(0, 5, "file:") == 0 && !uriPath(line, path)) {
      if (skipped) skipped->push_back(path);
      continue;
    }
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

std::string droppedItemsLeftOut(const std::vector<std::string>& leftOut) {
  std::string text = _("These dropped items are no image files and were left out:");
  for (const std::string& item : leftOut) text += "\n" + shownText(item);
  return text;
}

}  // namespace orx
