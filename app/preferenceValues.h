// Values of the preferences file as text. Reals are written as "%g" would write them in
// the "C" locale (six significant digits, a decimal point) and read back the same way,
// whatever locale the process or another thread has set: the conversion never consults it.
#pragma once
#include <string>

class Fl_Preferences;

namespace orx {

// 0.01 -> "0.01", 80 -> "80", 65535 -> "65535", 1234567 -> "1.23457e+06".
std::string formatPreferenceReal(double value);
// The number at the start of `text` ("0.01", "80", "1e-3"); `fallback` when there is none.
double parsePreferenceReal(const std::string& text, double fallback);

void setReal(Fl_Preferences& group, const char* key, double value);
// The stored real, or `fallback` when the key is missing or holds no number.
double getReal(Fl_Preferences& group, const char* key, double fallback);
// The stored text, cut to its first 1,023 bytes; `fallback` when the key is missing.
std::string getText(Fl_Preferences& group, const char* key, const std::string& fallback);

}  // namespace orx
