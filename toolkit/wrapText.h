// Long message texts broken into lines that fit a width, so that a message box naming a deep
// path stays on the screen.
#pragma once
#include <functional>
#include <string>

namespace orx {

// `text` with line feeds added where a line is wider than `maxWidth` by `width` (the
// drawn width of a piece of text): after a blank (which the break replaces) or a "/" where
// one fits, else between two characters (never inside one of UTF-8). Lines that fit, and
// the line feeds already there, stay as they are.
std::string wrapToWidth(const std::string& text, double maxWidth,
                        const std::function<double(const std::string&)>& width);

}  // namespace orx
