/*
 * Draws plot primitives (boxes, fill areas, lines, polylines, markers and text) onto the pad held
 * in target, shifting every point by the pad's plotX and plotY. The attribute setters convert the
 * plot numbering into toolkit terms once: dash styles, a hollow flag, alignment codes 1..9 and a
 * prebuilt marker shape. Each draw call turns colour numbers into packed RGB through the plot
 * colour table and resets the line style afterwards. Text is laid out by the owned TFreeType and
 * each glyph's coverage is blended into pixels read back from the window. Every draw call returns
 * at once without a target.
 */
#include "plot/TGFltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/Fl_TPad.h"
#include "plot/TColor.h"

namespace {

// Rounds a 0..1 component to 0..255, e.g. 0.5 gives 128.
unsigned char to8(float c) { return (unsigned char)(int(c * 255.0f + 0.5f)); }

// A number without a colour entry leaves rgb untouched, so it draws black.
orx::PlotRgb rgbOf(int number) {
  orx::PlotRgb rgb{0.0f, 0.0f, 0.0f};
  orx::plotColour(number, rgb);
  return rgb;
}

Fl_Color packed(unsigned char r, unsigned char g, unsigned char b) {
  // A packed value of all zeros would be read by FLTK as colour-map index 0, so pure black is
  // given as FL_BLACK.
  if (r == 0 && g == 0 && b == 0) return FL_BLACK;
  return (Fl_Color(r) << 24) | (Fl_Color(g) << 16) | (Fl_Color(b) << 8);
}

}  // namespace

TGFltk::TGFltk()
    : TVirtualX("Fltk", "plot drawing on the toolkit"), fontEngineOwned(new TFreeType) {}

TGFltk::~TGFltk() {
  // Clears the global back-end pointer when it points here, so it is not left dangling.
  if (gVirtualX == this) gVirtualX = nullptr;
}

Fl_Color TGFltk::toolkitColour(int number, bool active) {
  const orx::PlotRgb rgb = rgbOf(number);
  const Fl_Color c = packed(to8(rgb.r), to8(rgb.g), to8(rgb.b));
  return active ? c : fl_inactive(c);
}

void TGFltk::setColour(int number) const { fl_color(toolkitColour(number, targetActive)); }

void TGFltk::setLine() const { fl_line_style(lineStyle, lineWidth, nullptr); }

void TGFltk::DrawBox(int x1, int y1, int x2, int y2, int mode) {
  if (!target) return;
  setColour(mode ? fillColor : lineColor);
  setLine();
  const int ox = target->plotX(), oy = target->plotY();
  // y1 is the bottom and y2 the top, so the rectangle starts at (x1, y2) with height y1 - y2.
  if (mode)
    fl_rectf(x1 + ox, y2 + oy, x2 - x1, y1 - y2);
  else
    fl_rect(x1 + ox, y2 + oy, x2 - x1, y1 - y2);
  // Resets to the default style, so later toolkit drawing is solid and thin.
  fl_line_style(0);
}

void TGFltk::DrawFillArea(int n, const TPoint* points) {
  if (!target) return;
  // A hollow fill draws the outline in the line colour as an open path; otherwise the polygon is
  // filled in the fill colour.
  setColour(hollow ? lineColor : fillColor);
  setLine();
  const int ox = target->plotX(), oy = target->plotY();
  if (hollow)
    fl_begin_line();
  else
    fl_begin_polygon();
  for (int i = 0; i < n; ++i) fl_vertex(points[i].fX + ox, points[i].fY + oy);
  if (hollow)
    fl_end_line();
  else
    fl_end_polygon();
  fl_line_style(0);
}

void TGFltk::DrawLine(int x1, int y1, int x2, int y2) {
  if (!target) return;
  setColour(lineColor);
  setLine();
  const int ox = target->plotX(), oy = target->plotY();
  fl_line(x1 + ox, y1 + oy, x2 + ox, y2 + oy);
  fl_line_style(0);
}

void TGFltk::DrawPolyLine(int n, const TPoint* points) {
  if (!target) return;
  setColour(lineColor);
  setLine();
  const int ox = target->plotX(), oy = target->plotY();
  fl_begin_line();
  for (int i = 0; i < n; ++i) fl_vertex(points[i].fX + ox, points[i].fY + oy);
  fl_end_line();
  fl_line_style(0);
}

void TGFltk::DrawPolyMarker(int n, const TPoint* points) {
  if (!target) return;
  setColour(markerColor);
  const int ox = target->plotX(), oy = target->plotY();
  // For kinds 0 and 1, count is the circle diameter; for other kinds it is the number of shape
  // points; count 0 draws a single point.
  const int count = shape.count, r = count / 2;
  for (int i = 0; i < n; ++i) {
    const int x = points[i].fX + ox, y = points[i].fY + oy;
    if (count <= 0) {
      fl_point(x, y);
    } else if (shape.kind == 0) {
      fl_arc(x - r, y - r, count, count, 0.0, 360.0);
    } else if (shape.kind == 1) {
      fl_pie(x - r, y - r, count, count, 0.0, 360.0);
    } else if (shape.kind == 4) {
      // Kind 4 draws separate segments from point pairs, e.g. four points give two strokes.
      for (int k = 0; k + 1 < count; k += 2)
        fl_line(x + shape.points[k].fX, y + shape.points[k].fY, x + shape.points[k + 1].fX,
                y + shape.points[k + 1].fY);
    } else {
      // Kind 2 draws an open outline; any other kind reaching here fills a polygon.
      if (shape.kind == 2)
        fl_begin_line();
      else
        fl_begin_polygon();
      for (int k = 0; k < count; ++k) fl_vertex(x + shape.points[k].fX, y + shape.points[k].fY);
      if (shape.kind == 2)
        fl_end_line();
      else
        fl_end_polygon();
    }
  }
}

void TGFltk::DrawText(int x, int y, float angle, float, const char* text, int) {
  if (!target || !text || !*text) return;
  TFreeType& engine = *fontEngineOwned;
  engine.SetTextFont(short(textFont));
  engine.SetTextSize(textSize);
  engine.SetRotationMatrix(angle);
  engine.PrepareString(text);
  engine.LayoutGlyphs();

  const int code = textAlign;
  FT_Vector offset;
  // Alignment codes 1..3 are the top row, 4..6 the middle and 7..9 the bottom; the offset moves
  // the text down by the ascent or half of it, and left by the width or half of it.
  offset.y = code <= 3 ? engine.GetAscent() : code <= 6 ? engine.GetAscent() / 2 : 0;
  offset.x = (code == 2 || code == 5 || code == 8) ? engine.GetWidth() / 2
             : (code == 3 || code == 6 || code == 9) ? engine.GetWidth()
                                                      : 0;
  // Both offsets are 26.6 fixed point; they are rotated with the text, then shifted by 6 to get
  // whole pixels.
  FT_Vector_Transform(&offset, &engine.GetRotMatrix());
  alignOffsetX = int(offset.x >> 6);
  alignOffsetY = int(offset.y >> 6);

  const orx::PlotRgb tc = rgbOf(textColor);
  // The window gives the clip limits for reading pixels back.
  const Fl_Window* window = target->window() ? target->window() : target->as_window();
  const int ox = target->plotX(), oy = target->plotY();
  TFreeType::TTGlyph* glyphs = engine.GetGlyphs();
  for (int i = 0; i < engine.GetNumGlyphs(); ++i) {
    FT_Glyph& image = glyphs[i].fImage;
    if (!image) continue;
    // Replaces the outline image with a bitmap and destroys the original; on failure the glyph is
    // freed and skipped.
    if (FT_Glyph_To_Bitmap(&image, engine.GetSmoothing() ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO,
                           nullptr, 1)) {
      FT_Done_Glyph(image);
      image = nullptr;
      continue;
    }
    const auto* glyph = reinterpret_cast<FT_BitmapGlyph>(image);
    const FT_Bitmap& bitmap = glyph->bitmap;
    const int bx = x - alignOffsetX + glyph->left + ox;
    const int by = y + alignOffsetY - glyph->top + oy;
    // Only the part inside the window can be read back and drawn.
    const int cx0 = std::max(bx, 0), cy0 = std::max(by, 0);
    // Clips to the window; without a window the limit is 0, so nothing is drawn.
    const int cx1 = std::min(bx + int(bitmap.width), window ? window->w() : 0);
    const int cy1 = std::min(by + int(bitmap.rows), window ? window->h() : 0);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && cx0 < cx1 && cy0 < cy1) {
      const int w = cx1 - cx0, h = cy1 - cy0;
      uchar* pixels = fl_read_image(nullptr, cx0, cy0, w, h, 0);
      if (pixels) {
        for (int row = 0; row < h; ++row) {
          // The row and column into the glyph bitmap are the clipped pixel's distance from the
          // bitmap origin.
          const unsigned char* coverage = bitmap.buffer + (row + cy0 - by) * bitmap.pitch + (cx0 - bx);
          for (int col = 0; col < w; ++col) {
            if (coverage[col] == 0) continue;
            const float k = coverage[col] / 255.0f;
            uchar* p = pixels + 3 * (row * w + col);
            const float comp[3] = {tc.r, tc.g, tc.b};
            // Linear blend by coverage, e.g. coverage 128 (k ≈ 0.5) of black text over white 255
            // gives about 127.
            for (int c = 0; c < 3; ++c) p[c] = (uchar)(int(p[c] * (1.0f - k) + k * comp[c] * 255.0f));
            if (!targetActive) {
              uchar r, g, b;
              // An inactive target shows each blended pixel in the toolkit's inactive tint.
              Fl::get_color(fl_inactive(packed(p[0], p[1], p[2])), r, g, b);
              p[0] = r, p[1] = g, p[2] = b;
            }
          }
        }
        fl_draw_image(pixels, cx0, cy0, w, h, 3);
        // fl_read_image with a null buffer allocates with new[], which this delete[] matches.
        delete[] pixels;
      }
    }
    // Each image is freed once drawn, so the next DrawText lays the text out again.
    FT_Done_Glyph(image);
    image = nullptr;
  }
}

void TGFltk::GetCharacterUp(float& x, float& y) {
  x = charUpX;
  y = charUpY;
}

void TGFltk::GetTextExtent(unsigned& w, unsigned& h, const char* text) {
  fontEngineOwned->SetTextFont(short(textFont));
  fontEngineOwned->SetTextSize(textSize);
  fontEngineOwned->GetTextExtent(w, h, text);
}

void TGFltk::SetCharacterUp(float x, float y) {
  if (x == charUpX && y == charUpY) return;
  float angle;
  // The axis-aligned up vectors map exactly; (0, 0) is taken as upright, which avoids dividing by
  // zero below.
  if (x == 0.0f && (y == 0.0f || y == 1.0f)) {
    angle = 0.0f;
  } else if (x == -1.0f && y == 0.0f) {
    angle = 90.0f;
  } else if (x == 0.0f && y == -1.0f) {
    angle = 180.0f;
  } else if (x == 1.0f && y == 0.0f) {
    angle = 270.0f;
  } else {
    // e.g. up (-1, 1): ratio -0.7071, acos 135°, minus 90 gives 45; a negative y mirrors the angle
    // to 180 - angle.
    const float ratio = std::clamp(x / std::sqrt(x * x + y * y), -1.0f, 1.0f);
    angle = std::acos(ratio) * 180.0f / 3.14159f - 90.0f;
    if (y < 0.0f) angle = 180.0f - angle;
    if (std::fabs(angle) < 0.01f) angle = 0.0f;
  }
  textAngle = angle;
  charUpX = x;
  charUpY = y;
}

int TGFltk::SetTextFont(const char* name, int) { return fontEngineOwned->SetTextFont(name); }

void TGFltk::SetLineColor(int c) {
  if (c >= 0) lineColor = c;
}

// Styles 2, 3 and 4 map to dashed, dotted and dash-dotted; any other value is solid.
void TGFltk::SetLineStyle(int s) { lineStyle = s == 2 ? FL_DASH : s == 3 ? FL_DOT : s == 4 ? FL_DASHDOT : FL_SOLID; }

void TGFltk::SetLineWidth(int w) {
  if (w < 0) return;
  // Width 1 becomes 0, the toolkit's default thin line; negative widths are ignored.
  lineWidth = w == 1 ? 0 : w;
}

void TGFltk::SetFillColor(int c) {
  if (c >= 0) fillColor = c;
}

void TGFltk::SetFillStyle(int s) {
  fillStyle = s;
  // Only thousands digits 1 and 3 fill, e.g. 1001 and 3004 fill while 0 stays hollow.
  hollow = s / 1000 != 1 && s / 1000 != 3;
}

void TGFltk::SetTextAlign(int a) {
  const short value = short(a);
  const int h = value / 10, v = value % 10;
  if (h < 0 || h > 3 || v < 1 || v > 3) return;
  const int column = h <= 1 ? 1 : h;  // 1 left, 2 centre, 3 right
  // Maps 10 h + v to a code with rows counted from the top, e.g. 22 gives (3 - 2) × 3 + 2 = 5,
  // middle centre; h 0 counts as left, and invalid values keep the previous code.
  textAlign = (3 - v) * 3 + column;
}

void TGFltk::SetTextSize(float s) {
  textSize = s;
  fontEngineOwned->SetTextSize(s);
}

void TGFltk::SetMarkerColor(int c) {
  if (c >= 0) markerColor = c;
}

void TGFltk::SetMarkerStyle(int s) {
  // Styles of 31 and above are ignored, a negative style is taken by its absolute value, and an
  // unchanged style does not rebuild the shape.
  if (s == markerStyle || s >= 31) return;
  markerStyle = s < 0 ? -s : s;
  buildMarkerShape();
}

void TGFltk::SetMarkerSize(float s) {
  if (s < 0.0f || s == markerSize) return;
  markerSize = s;
  buildMarkerShape();
}

void TGFltk::buildMarkerShape() {
  const float size = markerSize;
  // Shape sizes scale with the marker size, e.g. size 1 gives im 4, m7 3 and a circle diameter of
  // 8.
  const int im = int(4 * size + 0.5f);
  const int m7 = int(im * 0.707f + 0.5f);
  const int a = int(1.33f * size + 0.5f), b = int(2 * size + 0.5f), c = int(0.66f * size + 0.5f),
            d = int(2.66f * size + 0.5f);
  // The circle diameter is capped at 100 pixels.
  const int circle = 2 * im < 100 ? 2 * im : 100;
  auto set = [this](int kind, std::initializer_list<TPoint> points) {
    shape.kind = kind;
    shape.count = int(points.size());
    std::copy(points.begin(), points.end(), shape.points);
  };
  auto sh = [](int v) { return short(v); };
  // The square and triangle repeat their first point, so their outlines close.
  const TPoint square[] = {{sh(-im), sh(-im)}, {sh(im), sh(-im)}, {sh(im), sh(im)}, {sh(-im), sh(im)}, {sh(-im), sh(-im)}};
  const TPoint triangle[] = {{sh(-im), sh(im)}, {sh(im), sh(im)}, {0, sh(-im)}, {sh(-im), sh(im)}};
  const std::initializer_list<TPoint> star = {
      {sh(-im), sh(a)}, {sh(-b), sh(-c)}, {sh(-d), sh(-im)}, {0, sh(-b)}, {sh(d), sh(-im)}, {sh(b), sh(-c)},
      {sh(im), sh(a)},  {sh(a), sh(a)},   {0, sh(im)},       {sh(-a), sh(a)}, {sh(-im), sh(a)}};
  switch (markerStyle) {
    case 2: set(4, {{sh(-im), 0}, {sh(im), 0}, {0, sh(-im)}, {0, sh(im)}}); break;
    case 3:
      set(4, {{sh(-im), 0}, {sh(im), 0}, {0, sh(-im)}, {0, sh(im)},
              {sh(-m7), sh(-m7)}, {sh(m7), sh(m7)}, {sh(-m7), sh(m7)}, {sh(m7), sh(-m7)}});
      break;
    // Kind 0 stores the diameter instead of points, for an outlined circle.
    case 4: case 24: shape.kind = 0; shape.count = circle; break;
    case 5: set(4, {{sh(-m7), sh(-m7)}, {sh(m7), sh(m7)}, {sh(-m7), sh(m7)}, {sh(m7), sh(-m7)}}); break;
    case 6: set(4, {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}); break;
    case 7: set(4, {{-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}}); break;
    case 8: case 20: case 31: shape.kind = 1; shape.count = circle; break;
    case 21: case 25:
      set(markerStyle == 21 ? 3 : 2, {square[0], square[1], square[2], square[3], square[4]});
      break;
    case 22: case 26:
      set(markerStyle == 22 ? 3 : 2, {triangle[0], triangle[1], triangle[2], triangle[3]});
      break;
    case 23: set(3, {{0, sh(im)}, {sh(im), sh(-im)}, {sh(-im), sh(-im)}, {0, sh(im)}}); break;
    case 27: set(2, {{sh(-d), 0}, {0, sh(-im)}, {sh(d), 0}, {0, sh(im)}, {sh(-d), 0}}); break;
    case 28:
      set(2, {{sh(-im), sh(-a)}, {sh(-a), sh(-a)}, {sh(-a), sh(-im)}, {sh(a), sh(-im)}, {sh(a), sh(-a)},
              {sh(im), sh(-a)}, {sh(im), sh(a)}, {sh(a), sh(a)}, {sh(a), sh(im)}, {sh(-a), sh(im)},
              {sh(-a), sh(a)}, {sh(-im), sh(a)}, {sh(-im), sh(-a)}});
      break;
    case 29: case 30: set(markerStyle == 29 ? 3 : 2, star); break;
    // Style 1 and any style without a case get count 0 and draw as single points.
    default: shape.kind = 0; shape.count = 0; break;
  }
}
