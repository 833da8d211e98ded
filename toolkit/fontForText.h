// A toolkit font that can draw a given text. The toolkit draws each text in one font, with
// no fallback per character, so a file name in Chinese or Japanese would show as boxes in
// the Latin font the widgets use; fontconfig names a font that has every character.
#pragma once
#include <FL/Enumerations.H>

#include <string>

namespace orx {

// `base` when its face has a glyph for every character of the UTF-8 `text`; otherwise a
// font slot (set up once per face with Fl::set_font) of the face fontconfig ranks first
// for `base`'s family among those that have them all; `base` when no installed face has
// them. GUI thread only.
Fl_Font fontForText(const std::string& text, Fl_Font base);

}  // namespace orx
