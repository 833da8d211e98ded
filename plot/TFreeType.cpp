/*
 * Finds the plot font once through fontconfig, loads it as a FreeType face and turns UTF-8 text
 * into a list of positioned glyph images. Callers set the font, size and rotation first.
 * PrepareString then decodes the text and looks up glyph indices, and LayoutGlyphs loads, kerns,
 * places and rotates each glyph while collecting the width, ascent and pixel control box. The
 * engine owns the glyph images until the next PrepareString, a relayout of the same glyph,
 * GetTextExtent or destruction releases them.
 */
#include "plot/TFreeType.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "plot/plotStyle.h"

namespace {

// The file of the best match of the pattern, empty when fontconfig finds none.
std::string findFontFile(const char* pattern) {
  std::string path;
  // Parses the pattern, applies the configuration and default substitutions, then matches; both
  // patterns are destroyed on every path.
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return path;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
    path = reinterpret_cast<const char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return path;
}

// The next code point of UTF-8 text at p, advancing p; a malformed sequence gives U+FFFD
// and skips one byte, so bad text never reads past its end.
char32_t nextCodePoint(const unsigned char*& p) {
  const unsigned char c = *p;
  // The lead byte gives the number of continuation bytes: 110xxxxx one, 1110xxxx two, 11110xxx
  // three; a stray continuation byte or 11111xxx gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) {
    ++p;
    return 0xFFFD;
  }
  // e.g. 0xC3 0xA9: extra 1, 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 is 0xE9.
  char32_t code = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    // The terminating NUL fails this test, so a sequence cut off at the end of the text stops
    // there.
    if ((p[k] & 0xC0) != 0x80) {
      ++p;
      return 0xFFFD;
    }
    code = (code << 6) | (p[k] & 0x3F);
  }
  p += extra + 1;
  return code;
}

}  // namespace

TFreeType::TFreeType() {
  // A failed init leaves library null, and loadFont then always fails.
  if (FT_Init_FreeType(&library)) library = nullptr;
}

TFreeType::~TFreeType() {
  releaseImages();
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

int TFreeType::loadFont() {
  if (face) return 0;
  // fontTried limits the search to one attempt, so a failure lasts for the engine's lifetime.
  if (fontTried || !library) return 1;
  fontTried = true;
  fontPath = findFontFile(orx::plotStyle::fontPattern);
  if (fontPath.empty() || FT_New_Face(library, fontPath.c_str(), 0, &face)) {
    face = nullptr;
    fontPath.clear();
    return 1;
  }
  // A Unicode charmap lets decoded code points index glyphs directly.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return 0;
}

int TFreeType::SetTextFont(short) { return loadFont(); }
int TFreeType::SetTextFont(const char*) { return loadFont(); }

void TFreeType::SetTextSize(float size) {
  if (size < 0.0f || loadFont() != 0) return;
  // The size is passed in 26.6 fixed point (<< 6) at 72 dpi, where one point is one pixel.
  const FT_F26Dot6 charSize = FT_F26Dot6(size * 0.9337607f + 0.5f) << 6;
  FT_Set_Char_Size(face, charSize, charSize, 72, 72);
}

void TFreeType::SetRotationMatrix(float angleDegrees) {
  const float r = -(angleDegrees * float(M_PI) / 180.0f);
  // FT_Fixed is 16.16, hence the factor 65536; the angle is negated before the matrix is built.
  rotation.xx = rotation.yy = FT_Fixed(std::cos(r) * 65536.0f);
  rotation.xy = FT_Fixed(std::sin(r) * 65536.0f);
  rotation.yx = -rotation.xy;
}

void TFreeType::releaseImages() {
  for (int i = 0; i < glyphCount; ++i) {
    if (glyphs[i].fImage) FT_Done_Glyph(glyphs[i].fImage);
    glyphs[i].fImage = nullptr;
  }
}

void TFreeType::PrepareString(const char* text) {
  releaseImages();
  glyphCount = 0;
  trailingBlankWidth = 0;
  if (!text || loadFont() != 0) return;
  const FT_UInt space = FT_Get_Char_Index(face, ' ');
  int trailingBlanks = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && glyphCount < kMaxGlyphs) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(nextCodePoint(p)));
    // A character the font lacks has already been consumed by nextCodePoint; it is dropped and
    // leaves the trailing-blank count unchanged.
    if (index == 0) continue;
    trailingBlanks = index == space ? trailingBlanks + 1 : 0;
    glyphs[glyphCount++].fIndex = index;
  }
  // Trailing blanks carry no ink, so the control box misses them; their width is one space advance
  // times their count.
  if (trailingBlanks > 0 && !FT_Load_Glyph(face, space, FT_LOAD_NO_HINTING))
    trailingBlankWidth = trailingBlanks * int(face->glyph->advance.x >> 6);
}

void TFreeType::LayoutGlyphs() {
  ascent = 0;
  width = 0;
  // The box starts inverted, so a layout with no placed glyph keeps xMax < xMin, which
  // GetTextExtent reads as empty.
  box = {32000, 32000, -32000, -32000};
  if (!face) return;
  FT_Vector pen{0, 0};
  FT_UInt previous = 0;
  const bool useKerning = kerning && FT_HAS_KERNING(face);
  for (int i = 0; i < glyphCount; ++i) {
    TTGlyph& g = glyphs[i];
    if (useKerning && previous) {
      FT_Vector delta;
      // The kerning delta is in 26.6 units, like the pen.
      if (!FT_Get_Kerning(face, previous, g.fIndex, FT_KERNING_UNFITTED, &delta))
        pen.x += delta.x;
    }
    if (g.fImage) FT_Done_Glyph(g.fImage);
    g.fImage = nullptr;
    // A glyph that fails to load is skipped without moving the pen, and previous stays on the last
    // placed glyph.
    if (FT_Load_Glyph(face, g.fIndex, FT_LOAD_NO_HINTING) ||
        FT_Get_Glyph(face->glyph, &g.fImage)) {
      g.fImage = nullptr;
      continue;
    }
    previous = g.fIndex;
    g.fPos = pen;
    pen.x += face->glyph->advance.x;
    width = int(pen.x);
    // Ascent is the tallest bearing above the baseline, in 26.6 units.
    ascent = std::max(ascent, int(face->glyph->metrics.horiBearingY));
    FT_Vector position = g.fPos;
    FT_Vector_Transform(&position, &rotation);
    // Rotating the pen position as well places each glyph along the rotated baseline.
    if (FT_Glyph_Transform(g.fImage, &rotation, &position)) continue;
    FT_BBox glyphBox;
    FT_Glyph_Get_CBox(g.fImage, FT_GLYPH_BBOX_PIXELS, &glyphBox);
    box.xMin = std::min(box.xMin, glyphBox.xMin);
    box.yMin = std::min(box.yMin, glyphBox.yMin);
    box.xMax = std::max(box.xMax, glyphBox.xMax);
    box.yMax = std::max(box.yMax, glyphBox.yMax);
  }
}

void TFreeType::GetTextExtent(unsigned& w, unsigned& h, const char* text) {
  SetRotationMatrix(0.0f);
  PrepareString(text);
  LayoutGlyphs();
  if (box.xMax < box.xMin) {
    w = h = 0;
  } else {
    // A negative xMin widens the extent, e.g. xMin -1 and xMax 10 with no trailing blanks give w
    // 11.
    w = unsigned(box.xMax + trailingBlankWidth + (box.xMin < 0 ? -box.xMin : 0));
    h = unsigned(box.yMax + (box.yMin < 0 ? -box.yMin : 0));
  }
  // Measuring leaves no glyph images behind.
  releaseImages();
}
