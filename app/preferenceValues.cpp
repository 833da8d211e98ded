/*
 * Converts reals to and from preference text with std::to_chars and std::from_chars, which never
 * read the locale, and stores or fetches them through an Fl_Preferences group by key.
 */
#include "app/preferenceValues.h"

#include <FL/Fl_Preferences.H>

#include <charconv>
#include <cstdlib>

namespace orx {

std::string formatPreferenceReal(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

double parsePreferenceReal(const std::string& text, double fallback) {
  double value = fallback;
  const char* first = text.data();
  const auto result = std::from_chars(first, first + text.size(), value);
  // from_chars stops at the first byte it cannot use, so "0.5x" gives 0.5, while empty text, a
  // leading space or a leading "+" gives the fallback.
  return result.ec == std::errc() ? value : fallback;
}

void setReal(Fl_Preferences& group, const char* key, double value) {
  group.set(key, formatPreferenceReal(value).c_str());
}

double getReal(Fl_Preferences& group, const char* key, double fallback) {
  if (!group.entryExists(key)) return fallback;
  return parsePreferenceReal(getText(group, key, ""), fallback);
}

std::string getText(Fl_Preferences& group, const char* key, const std::string& fallback) {
  char text[1024];
  group.get(key, text, fallback.c_str(), int(sizeof text));
  return text;
}

}  // namespace orx
