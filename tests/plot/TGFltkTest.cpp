/*
 * Tests the TGFltk drawing back end and the TFreeType text engine. It covers the
 * colour-index-to-toolkit-colour rule, line, fill and text attributes as stored, marker shapes
 * built from style and size, and UTF-8 glyph counting. Plain tests build a TGFltk or TFreeType
 * directly. The PlotTest ones show a window, draw through gVirtualX from a widget's draw() and
 * read the pixels back. They check that text stays inside its measured extent and blends over what
 * is already there, and that nothing is drawn while the back end has no target.
 */
#include "plot/TGFltk.h"

// gtest first: the toolkit's drawing header brings Xlib's macros.
#include <gtest/gtest.h>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <string>
#include <vector>

#include "plot/Fl_TPad.h"
#include "tests/plot/PlotFixture.h"

TEST(TGFltk, ColourRule) {
  struct Case {
    int number;
    bool active;
    Fl_Color expected;
  };
  // Each component from 0 to 1 becomes a byte as × 255 + 0.5, truncated, and the three bytes pack
  // into the top of the toolkit colour. All-zero maps to FL_BLACK, and an inactive target passes
  // the result through fl_inactive.
  const Case cases[] = {
      {2, true, 0xFF000000},                    // red: 255 << 24
      {0, true, 0xFFFFFF00},                    // white
      {1, true, FL_BLACK},                      // (0, 0, 0) is the toolkit's black
      {18, true, 0xE6E6E600},                   // 0.9 * 255 + 0.5 = 230
      {8, true, 0x59D45400},                    // 0.35, 0.83, 0.33 -> 89, 212, 84
      {2, false, fl_inactive(0xFF000000)},      // inactive targets grey every colour
      {1, false, fl_inactive(FL_BLACK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(TGFltk::toolkitColour(c.number, c.active), c.expected);
  }
}

TEST(TGFltk, LineFillAndColourAttributes) {
  TGFltk x;
  struct Style {
    int style, dash;
  };
  // Styles 1 to 4 map to solid, dash, dot and dash-dot; 5 reads back as solid.
  for (const Style s :
       {Style{1, FL_SOLID}, {2, FL_DASH}, {3, FL_DOT}, {4, FL_DASHDOT}, {5, FL_SOLID}}) {
    x.SetLineStyle(s.style);
    EXPECT_EQ(x.GetLineStyle(), s.dash) << s.style;
  }
  struct Width {
    int set, stored;
  };
  // A width of 1 is stored as 0, and so are 0 and negative widths; 3 stays 3.
  for (const Width w : {Width{1, 0}, {3, 3}, {0, 0}, {-2, 0}}) {
    x.SetLineWidth(w.set);
    EXPECT_EQ(x.GetLineWidth(), w.stored) << w.set;
  }
  struct Fill {
    int style;
    bool hollow;
  };
  // Of these fill styles, 1001 and 3004 fill, while 0, 4050 and 2001 read as hollow.
  for (const Fill f : {Fill{1001, false}, {3004, false}, {0, true}, {4050, true}, {2001, true}}) {
    x.SetFillStyle(f.style);
    EXPECT_EQ(x.hollowFill(), f.hollow) << f.style;
  }
  x.SetLineColor(4);
  // −1 leaves the line colour at 4; the fill colour reads 0 after −3.
  x.SetLineColor(-1);
  x.SetFillColor(-3);
  EXPECT_EQ(x.GetLineColor(), 4);
  EXPECT_EQ(x.GetFillColor(), 0);
}

TEST(TGFltk, TextAlignmentAndCharacterUp) {
  TGFltk x;
  struct Align {
    int set, code;
  };
  // Codes: 1..3 top, 4..6 middle, 7..9 bottom; left, centre, right. Invalid ones keep the last.
  for (const Align a : {Align{22, 5}, {11, 7}, {13, 1}, {1, 7}, {21, 8}, {31, 9}, {32, 6},
                        {33, 3}, {41, 3}, {-11, 3}, {10, 3}, {12, 4}}) {
    // The tens digit picks left, centre or right, with 0 counting as left, as 1 → 7 shows. The
    // units digit picks bottom, middle or top, so 22 gives 5 and 12 gives 4. Settings 41, −11 and
    // 10 are rejected, and the 3 from 33 stays.
    x.SetTextAlign(a.set);
    EXPECT_EQ(x.GetTextAlign(), a.code) << a.set;
  }
  struct Up {
    float x, y, angle;
  };
  for (const Up u : {Up{0, 1, 0}, {-1, 0, 90}, {0, -1, 180}, {1, 0, 270}, {1, 1, -45},
                     {-1, -1, 135}}) {
    // The angle runs counter-clockwise from straight up, so (−1, 0) gives 90 and (1, 1) gives −45.
    // GetCharacterUp returns the vector exactly as set.
    x.SetCharacterUp(u.x, u.y);
    EXPECT_NEAR(x.GetTextAngle(), u.angle, 0.01) << u.x << ", " << u.y;
    float gx, gy;
    x.GetCharacterUp(gx, gy);
    EXPECT_EQ(gx, u.x);
    EXPECT_EQ(gy, u.y);
  }
}

TEST(TGFltk, MarkerTable) {
  struct Case {
    const char* name;
    float size;
    int style;
    int kind, count;
    std::vector<std::pair<int, int>> points;  // kinds 2..4
  };
  // Size 0.8: im = int(4 * 0.8 + 0.5) = 3. Size 1: im = 4, m7 = int(4 * 0.707 + 0.5) = 3.
  const std::vector<Case> cases = {
      {"open square", 0.8f, 25, 2, 5, {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}, {-3, -3}}},
      {"negative style is its magnitude", 0.8f, -21, 3, 5,
       {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}, {-3, -3}}},
      {"full circle from -31", 0.8f, -31, 1, 6, {}},
      {"single pixels", 1.0f, 0, 0, 0, {}},
      {"style 1 too", 1.0f, 1, 0, 0, {}},
      {"circle capped at 100", 13.0f, 4, 0, 100, {}},  // 2 * int(52.5) = 104
      {"plus", 1.0f, 2, 4, 4, {{-4, 0}, {4, 0}, {0, -4}, {0, 4}}},
      {"cross", 1.0f, 5, 4, 4, {{-3, -3}, {3, 3}, {-3, 3}, {3, -3}}},
      {"triangle down", 1.0f, 23, 3, 4, {{0, 4}, {4, -4}, {-4, -4}, {0, 4}}},
      // d = int(2.66 + 0.5) = 3
      {"open diamond", 1.0f, 27, 2, 5, {{-3, 0}, {0, -4}, {3, 0}, {0, 4}, {-3, 0}}},
      {"star", 1.0f, 3, 4, 8,
       {{-4, 0}, {4, 0}, {0, -4}, {0, 4}, {-3, -3}, {3, 3}, {-3, 3}, {3, -3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGFltk x;
    // A fresh TGFltk per case keeps earlier styles from carrying over. Offsets scale with im =
    // int(4 × size + 0.5), and the size-13 circle's 104 points are cut to 100.
    x.SetMarkerSize(c.size);
    x.SetMarkerStyle(c.style);
    const TGFltk::MarkerShape& shape = x.markerShape();
    EXPECT_EQ(shape.kind, c.kind);
    EXPECT_EQ(shape.count, c.count);
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(shape.points[i].fX, c.points[i].first) << i;
      EXPECT_EQ(shape.points[i].fY, c.points[i].second) << i;
    }
  }
}

TEST(TGFltk, IgnoredStylesAndSizeChanges) {
  TGFltk x;
  x.SetMarkerSize(0.8f);
  x.SetMarkerStyle(25);
  x.SetMarkerStyle(31);  // ignored: the open square stays
  EXPECT_EQ(x.GetMarkerStyle(), 25);
  EXPECT_EQ(x.markerShape().kind, 2);
  // A size change alone rebuilds the shape: im = int(8.5) = 8.
  x.SetMarkerSize(2.0f);
  EXPECT_EQ(x.markerShape().points[0].fX, -8);
  x.SetMarkerSize(-1.0f);  // ignored
  EXPECT_EQ(x.GetMarkerSize(), 2.0f);
}

TEST(TFreeType, DecodesUtf8BeforeTheGlyphLookup) {
  TFreeType engine;
  // SetTextFont returns 0 once fontconfig finds a sans font; the remaining checks need one.
  ASSERT_EQ(engine.SetTextFont("anything"), 0) << "no sans font found by fontconfig";
  engine.SetTextSize(20);
  struct Case {
    const char* text;
    int glyphs;
  };
  // "ä" is two bytes but one glyph; a stray continuation byte or a cut sequence is skipped.
  const Case cases[] = {
      {"H\xC3\xA4ll", 4}, {"\xE2\x82\xAC", 1}, {"a\x80" "b", 2}, {"x\xE2\x82", 1}};
  for (const Case c : cases) {
    engine.PrepareString(c.text);
    EXPECT_EQ(engine.GetNumGlyphs(), c.glyphs) << c.text;
  }
  unsigned wa = 0, ha = 0, wu = 0, hu = 0;
  engine.GetTextExtent(wa, ha, "a");
  engine.GetTextExtent(wu, hu, "\xC3\xA4");
  EXPECT_EQ(wa, wu);   // "ä" is as wide as "a" ...
  EXPECT_GT(hu, ha);   // ... and taller by its dots
  // For 1500 characters the glyph count stops at kMaxGlyphs.
  std::string longText(1500, 'x');
  engine.PrepareString(longText.c_str());
  EXPECT_EQ(engine.GetNumGlyphs(), TFreeType::kMaxGlyphs);
}

namespace {

// A plot widget on white that draws one text at (10, 30) of its plot area.
class TextPad : public Fl_TPad {
public:
  TextPad(int X, int Y, int W, int H) : Fl_TPad(X, Y, W, H) { box(FL_FLAT_BOX); color(FL_WHITE); }
  // The box is painted first, then preparePad, then the text calls through gVirtualX. Align 11 is
  // bottom left (code 7) and colour 1 is black by the colour rule, so (10, 30) anchors the
  // baseline's left end.
  void draw() override {
    draw_box();
    preparePad();
    gVirtualX->SetTextSize(24);
    gVirtualX->SetTextAlign(11);
    gVirtualX->SetTextColor(1);
    // Drawing the same text twice changes pixels only if each pass blends with what is already
    // there.
    for (int i = 0; i < times; ++i) gVirtualX->DrawText(10, 30, 0, 1, "Mw", 0);
  }
  int times = 1;
};

}  // namespace

TEST_F(PlotTest, TextIsBlendedAntiAliasedInsideItsExtent) {
  auto* pad = new TextPad(20, 20, 200, 60);
  // With the 5-pixel margins, plot point (10, 30) lands at window (20 + 5 + 10, 20 + 5 + 30) =
  // (35, 55).
  pad->setMargins(5, 0, 0, 5);
  show();
  unsigned w = 0, h = 0;
  gVirtualX->SetTextSize(24);
  gVirtualX->GetTextExtent(w, h, "Mw");
  ASSERT_GT(w, 10u);
  // The anchor is the baseline's left end at plot (10, 30), window (35, 55).
  const int left = 35, right = 35 + int(w), top = 55 - int(h), bottom = 55;
  const std::vector<unsigned char> once = frame();
  int dark = 0, partial = 0, outsideInk = 0;
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 220; ++x) {
      // Reads the red byte of each pixel's RGB triple. The inside box reaches one row past the
      // measured extent at the top and bottom.
      const int v = once[3 * (y * window->w() + x)];
      const bool inside = x >= left && x <= right && y >= top - 1 && y <= bottom + 1;
      if (!inside && v != 255) ++outsideInk;
      // Below 80 counts as ink and 81 to 219 as an anti-aliased edge; any non-white byte outside
      // counts against the extent.
      if (inside && v < 80) ++dark;
      if (inside && v > 80 && v < 220) ++partial;
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(partial, 5);  // anti-aliased edges
  EXPECT_EQ(outsideInk, 0);

  // Blended over what is there: a second pass pulls the edge pixels further to black.
  pad->times = 2;
  pad->redraw();
  const std::vector<unsigned char> twice = frame();
  int darker = 0;
  // Counts bytes, not pixels, that got darker on the second pass.
  for (size_t i = 0; i < once.size(); ++i) darker += twice[i] < once[i];
  EXPECT_GT(darker, 5);
}

TEST_F(PlotTest, NothingIsDrawnWithoutATarget) {
  auto* box = new Fl_Box(FL_FLAT_BOX, 0, 0, 400, 300, nullptr);
  box->color(FL_WHITE);
  show();
  // After initPlotting, gVirtualX is a TGFltk. A plain Fl_Box never gives it a target.
  auto* backEnd = dynamic_cast<TGFltk*>(gVirtualX);
  ASSERT_NE(backEnd, nullptr);
  EXPECT_EQ(backEnd->getTarget(), nullptr);
  // make_current gives the window a drawing context, so the white pixel can only come from the
  // missing target.
  window->make_current();
  backEnd->DrawLine(0, 0, 100, 100);
  backEnd->DrawText(50, 50, 0, 1, "x", 0);
  const Rgb p = pixel(50, 50);
  EXPECT_FALSE(p.dark());
}
