/*
 * Picks a font for a text by asking fontconfig. The text's characters become a character set, the
 * base font's family is expanded into faces ranked best first, and the first face that covers
 * every character wins. A face other than the top one gets its own toolkit font slot, registered
 * once and reused by family name afterwards.
 */
#include "toolkit/fontForText.h"

#include <FL/Fl.H>
#include <FL/fl_utf8.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>

namespace orx {

namespace {

// Each fontconfig object is freed with its own destroy call; a sorted font set needs
// FcFontSetSortDestroy.
struct CharSetFreer {
  void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
struct PatternFreer {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetFreer {
  void operator()(FcFontSet* set) const { FcFontSetSortDestroy(set); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetFreer>;
using Pattern = std::unique_ptr<FcPattern, PatternFreer>;
using FontSet = std::unique_ptr<FcFontSet, FontSetFreer>;

CharSet charactersOf(const std::string& text) {
  CharSet set(FcCharSetCreate());
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (set && p < end) {
    int length = 0;
    const unsigned c = fl_utf8decode(p, end, &length);
    // Control characters below U+0020 are left out, so a text of only line breaks or tabs gives an
    // empty set and fontForText keeps base.
    if (c >= 0x20) FcCharSetAddChar(set.get(), c);
    // A zero or negative length still advances one byte, so undecodable input cannot stall the
    // loop.
    p += length > 0 ? length : 1;
  }
  return set;
}

// The family fontconfig is asked for: the toolkit's name of `base` without its style mark
// (" sans", "Bmono", ...).
std::string familyOf(Fl_Font base) {
  const char* name = Fl::get_font(base);
  if (!name || !*name) return "sans";
  return name + 1;
}

// The faces fontconfig offers for `family`, best first.
FontSet facesFor(const std::string& family) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())));
  if (!pattern) return nullptr;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result;
  return FontSet(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
}

bool covers(FcPattern* face, FcCharSet* characters) {
  FcCharSet* own = nullptr;
  return FcPatternGetCharSet(face, FC_CHARSET, 0, &own) == FcResultMatch &&
         FcCharSetIsSubset(characters, own);
}

// A slot of the toolkit's font table for the face `family`, made on first use.
Fl_Font slotFor(const std::string& family) {
  static std::map<std::string, Fl_Font> slots;
  static std::map<std::string, std::string> names;  // the table keeps our pointers
  const auto known = slots.find(family);
  if (known != slots.end()) return known->second;
  // Slots are numbered from FL_FREE_FONT in order of first use: the first new family gets
  // FL_FREE_FONT, the second FL_FREE_FONT + 1.
  const Fl_Font slot = Fl_Font(FL_FREE_FONT + int(slots.size()));
  // The leading space is the one-character style mark that familyOf strips from toolkit names.
  names[family] = " " + family;
  Fl::set_font(slot, names[family].c_str());
  slots[family] = slot;
  return slot;
}

}  // namespace

Fl_Font fontForText(const std::string& text, Fl_Font base) {
  const CharSet characters = charactersOf(text);
  if (!characters || FcCharSetCount(characters.get()) == 0) return base;
  const FontSet faces = facesFor(familyOf(base));
  if (!faces || faces->nfont == 0) return base;
  // When the top-ranked face covers the text, base is kept; otherwise the next covering face that
  // reports a family name is used.
  if (covers(faces->fonts[0], characters.get())) return base;
  for (int i = 1; i < faces->nfont; ++i) {
    FcChar8* family = nullptr;
    if (covers(faces->fonts[i], characters.get()) &&
        FcPatternGetString(faces->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
      return slotFor(reinterpret_cast<const char*>(family));
  }
  return base;
}

}  // namespace orx
