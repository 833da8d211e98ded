// The drawing attributes that plot objects carry and hand to the drawing back end: line,
// fill, text and marker. Colours are numbers of the plot colour table (TColor.h).
#pragma once
#include "plot/plotStyle.h"

// Line styles: 1 solid, 2 dashed, 3 dotted, 4 dash-dotted. Widths in pixels.
class TAttLine {
public:
  virtual ~TAttLine() = default;
  virtual void SetLineColor(int c) { lineColor = c; }
  virtual void SetLineStyle(int s) { lineStyle = s; }
  virtual void SetLineWidth(int w) { lineWidth = w; }
  int GetLineColor() const { return lineColor; }
  int GetLineStyle() const { return lineStyle; }
  int GetLineWidth() const { return lineWidth; }

protected:
  int lineColor = orx::plotStyle::lineColor;
  int lineStyle = orx::plotStyle::lineStyle;
  int lineWidth = orx::plotStyle::lineWidth;
};

// Fill styles: 0 hollow, 1001 solid, 3xxx patterns (drawn solid).
class TAttFill {
public:
  virtual ~TAttFill() = default;
  virtual void SetFillColor(int c) { fillColor = c; }
  virtual void SetFillStyle(int s) { fillStyle = s; }
  int GetFillColor() const { return fillColor; }
  int GetFillStyle() const { return fillStyle; }

protected:
  int fillColor = orx::plotStyle::fillColor;
  int fillStyle = orx::plotStyle::fillStyle;
};

// Alignment 10 * h + v: h 1 left, 2 centre, 3 right; v 1 bottom, 2 middle, 3 top. Angle in
// degrees counter-clockwise; size in pixels once a painter has scaled it to the pad.
class TAttText {
public:
  virtual ~TAttText() = default;
  virtual void SetTextAlign(int a) { textAlign = a; }
  virtual void SetTextAngle(float a) { textAngle = a; }
  virtual void SetTextColor(int c) { textColor = c; }
  virtual void SetTextFont(int f) { textFont = f; }
  virtual void SetTextSize(float s) { textSize = s; }
  int GetTextAlign() const { return textAlign; }
  float GetTextAngle() const { return textAngle; }
  int GetTextColor() const { return textColor; }
  int GetTextFont() const { return textFont; }
  float GetTextSize() const { return textSize; }

protected:
  int textAlign = 11;
  float textAngle = 0.0f;
  int textColor = orx::plotStyle::labelColor;
  int textFont = 62;
  float textSize = 12.0f;
};

// Marker styles as the drawing back end's table lists them; size 1 is about 8 pixels across.
class TAttMarker {
public:
  virtual ~TAttMarker() = default;
  virtual void SetMarkerColor(int c) { markerColor = c; }
  virtual void SetMarkerStyle(int s) { markerStyle = s; }
  virtual void SetMarkerSize(float s) { markerSize = s; }
  int GetMarkerColor() const { return markerColor; }
  int GetMarkerStyle() const { return markerStyle; }
  float GetMarkerSize() const { return markerSize; }

protected:
  int markerColor = orx::plotStyle::markerColor;
  int markerStyle = orx::plotStyle::markerStyle;
  float markerSize = orx::plotStyle::markerSize;
};
