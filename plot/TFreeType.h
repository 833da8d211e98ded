// The text engine of the plot drawing back end: lays out a line of text with FreeType 2 in
// the one plot font, ready for the back end to blend its glyphs over a drawing.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <string>

// Every font asked for, by number or by name, is the sans font that fontconfig names for
// plotStyle::fontPattern (found once, then kept for the whole run). Text is UTF-8, decoded
// to code points before the glyph lookup; characters the font lacks are left out. Glyphs
// load unhinted, are kerned (unfitted) and render anti-aliased. Sizes are in pixels; the
// layout's width and ascent are 26.6 fixed point, the control box whole pixels.
// Without FreeType or without a font every text lays out empty and draws nothing.
// One engine per drawing back end, GUI thread only.
class TFreeType {
public:
  static constexpr int kMaxGlyphs = 1024;

  struct TTGlyph {
    FT_UInt fIndex = 0;
    FT_Vector fPos{0, 0};
    FT_Glyph fImage = nullptr;
  };

  TFreeType();
  ~TFreeType();
  TFreeType(const TFreeType&) = delete;
  TFreeType& operator=(const TFreeType&) = delete;

  // 0 once the plot font is loaded, 1 when no font could be loaded.
  int SetTextFont(short number);
  int SetTextFont(const char* name);
  void SetTextSize(float size);
  void SetRotationMatrix(float angleDegrees);
  // Decodes the text and looks its glyphs up (at most kMaxGlyphs); LayoutGlyphs places them.
  void PrepareString(const char* text);
  void LayoutGlyphs();
  void GetTextExtent(unsigned& w, unsigned& h, const char* text);

  int GetWidth() const { return width; }
  int GetAscent() const { return ascent; }
  const FT_BBox& GetBox() const { return box; }
  const FT_Matrix& GetRotMatrix() const { return rotation; }
  int GetNumGlyphs() const { return glyphCount; }
  TTGlyph* GetGlyphs() { return glyphs; }
  bool GetSmoothing() const { return smoothing; }
  bool HasFont() const { return face != nullptr; }
  // The path of the plot font, empty without one.
  const std::string& FontPath() const { return fontPath; }

private:
  int loadFont();
  void releaseImages();

  FT_Library library = nullptr;
  bool kerning = true;
  bool smoothing = true;
  int width = 0;
  int trailingBlankWidth = 0;
  int ascent = 0;
  int glyphCount = 0;
  FT_Matrix rotation{0x10000, 0, 0, 0x10000};
  TTGlyph glyphs[kMaxGlyphs];
  FT_BBox box{0, 0, 0, 0};
  FT_Face face = nullptr;
  bool fontTried = false;
  std::string fontPath;
};
