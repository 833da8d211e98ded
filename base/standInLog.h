// The stand-ins of panels not built yet note here, in order, each value the application
// hands them, so that tests can check what arrives and in which order. Goes away with
// the last stand-in. GUI thread only.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace orx {

// One entry per call: "Class::method" alone or followed by a blank and the value.
inline std::vector<std::string>& standInLog() {
  static std::vector<std::string> log;
  return log;
}

inline void noteStandInCall(const char* call) { standInLog().push_back(call); }
inline void noteStandInCall(const char* call, const std::string& value) {
  standInLog().push_back(std::string(call) + " " + value);
}
inline void noteStandInCall(const char* call, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  noteStandInCall(call, std::string(text));
}
inline void noteStandInCall(const char* call, const void* handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", handle);
  noteStandInCall(call, std::string(text));
}

}  // namespace orx
