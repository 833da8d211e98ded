// The drawing back end of every plot: the drawing interface (TVirtualX) implemented with the
// toolkit's drawing functions, into the plot widget that is being drawn, with text from the
// FreeType engine blended over what is drawn already.
#pragma once
#include <FL/Enumerations.H>

#include <memory>

#include "plot/TFreeType.h"
#include "plot/TVirtualX.h"

class Fl_TPad;

// Coordinates are the pad's pixels; the back end shifts them to the target widget's plot
// area (its position plus its left and top margin). Until a plot widget has prepared
// itself as the target every drawing operation does nothing; afterwards stray calls land at
// the last target. Colours follow the colour table (TColor.h; a number without an entry
// draws black); on an inactive target every colour is greyed with fl_inactive. Clipping is
// the toolkit's clip region of the widget being drawn. GUI thread only.
class TGFltk : public TVirtualX {
public:
  // kind 0 hollow circle, 1 filled circle (count = diameter, 0: a single pixel), 2 open
  // outline, 3 filled polygon, 4 segments taken in pairs (count = number of points).
  struct MarkerShape {
    int kind = 0;
    int count = 0;
    TPoint points[100];
  };

  TGFltk();
  ~TGFltk() override;

  void setTarget(Fl_TPad* pad, bool active) {
    target = pad;
    targetActive = active;
  }
  Fl_TPad* getTarget() const { return target; }

  void DrawBox(int x1, int y1, int x2, int y2, int mode) override;
  void DrawFillArea(int n, const TPoint* points) override;
  void DrawLine(int x1, int y1, int x2, int y2) override;
  void DrawPolyLine(int n, const TPoint* points) override;
  void DrawPolyMarker(int n, const TPoint* points) override;
  void DrawText(int x, int y, float angle, float magnitude, const char* text, int mode) override;

  void GetCharacterUp(float& x, float& y) override;
  void GetTextExtent(unsigned& w, unsigned& h, const char* text) override;
  float GetTextMagnitude() override { return textMagnitude; }
  void SetCharacterUp(float x, float y) override;
  using TVirtualX::SetTextFont;
  int SetTextFont(const char* name, int mode) override;
  void SetTextMagnitude(float m) override { textMagnitude = m; }

  // Colours below 0 and widths below 0 are ignored; width 1 becomes the toolkit's thin
  // line 0. Line styles become toolkit dash codes: 2 dash, 3 dot, 4 dash-dot, else solid.
  // Fill styles 1xxx and 3xxx fill, every other one outlines. Alignment is kept as a keypad
  // code (1..3 top, 4..6 middle, 7..9 bottom; 1, 4, 7 left, 2, 5, 8 centre, 3, 6, 9 right).
  void SetLineColor(int c) override;
  void SetLineStyle(int s) override;
  void SetLineWidth(int w) override;
  void SetFillColor(int c) override;
  void SetFillStyle(int s) override;
  void SetTextAlign(int a) override;
  void SetTextSize(float s) override;
  // A style change (31 and above ignored, a negative style taken by its magnitude) and a size
  // change both rebuild the marker shape.
  void SetMarkerColor(int c) override;
  void SetMarkerStyle(int s) override;
  void SetMarkerSize(float s) override;

  // The toolkit colour of a colour number: 8-bit components rounded from the table's,
  // black as FL_BLACK, greyed when not active.
  static Fl_Color toolkitColour(int number, bool active);

  const MarkerShape& markerShape() const { return shape; }
  bool hollowFill() const { return hollow; }
  TFreeType& fontEngine() { return *fontEngineOwned; }

private:
  void setColour(int number) const;
  void setLine() const;
  void buildMarkerShape();

  std::unique_ptr<TFreeType> fontEngineOwned;
  Fl_TPad* target = nullptr;
  bool targetActive = true;
  bool hollow = true;
  MarkerShape shape;
  int alignOffsetX = 0;
  int alignOffsetY = 0;
  float charUpX = 1.0f;
  float charUpY = 1.0f;
  float textMagnitude = 1.0f;
};
