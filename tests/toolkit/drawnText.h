// What the toolkit draws of a label, tooltip or message box text: it reads '@' as the mark
// of a symbol and cuts the text at an unknown one, "@@" being one '@'.
#pragma once
#include <FL/Enumerations.H>
#include <FL/fl_draw.H>

#include <string>

namespace orxtest {

// `label` with each "@@", which the toolkit draws as one '@', made one '@'.
inline std::string drawnLiteral(const std::string& label) {
  std::string literal;
  for (std::size_t i = 0; i < label.size(); ++i) {
    literal += label[i];
    if (label[i] == '@' && i + 1 < label.size() && label[i + 1] == '@') ++i;
  }
  return literal;
}

// Empty when the toolkit draws `label` (symbols read, as it draws labels and message boxes)
// as `shown` taken literally, in `font` and `size`: it holds the same characters, "@@" for
// each '@', and measures the same. Otherwise a line saying what differs.
inline std::string drawnOtherwise(const char* label, const std::string& shown, Fl_Font font,
                                  int size) {
  const std::string literal = drawnLiteral(label);
  fl_font(font, size);
  int w = 0, h = 0, literalW = 0, literalH = 0;
  fl_measure(label, w, h, 1);
  fl_measure(shown.c_str(), literalW, literalH, 0);
  if (literal != shown) return "holds \"" + std::string(label) + "\"";
  if (w != literalW || h != literalH)
    return "draws " + std::to_string(w) + " x " + std::to_string(h) + " of " +
           std::to_string(literalW) + " x " + std::to_string(literalH);
  return "";
}

}  // namespace orxtest
