// User messages made from a translated printf pattern with one to three "%s" texts.
#pragma once
#include <cstdio>
#include <string>

namespace orx {

inline std::string formatMessage(const char* pattern, const std::string& a,
                                 const std::string& b = "", const std::string& c = "") {
  const int size = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str(), c.c_str());
  std::string text(std::size_t(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, a.c_str(), b.c_str(), c.c_str());
  return text;
}

}  // namespace orx
