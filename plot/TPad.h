// A pad: the coordinate system of one plot. It maps user values onto the pixels of its host
// and paints plot objects through the drawing interface (TVirtualX.h). Free of the toolkit;
// the plot widget Fl_TPad hosts one and gives it its pixel size.
#pragma once
#include <string>

#include "plot/TAttributes.h"
#include "plot/TNamed.h"
#include "plot/TVirtualX.h"

// Coordinates. The pad's range (x1, y1)..(x2, y2) spans its whole pixel area: x1 lies on
// column 0 and x2 on column w - 1, y2 on row 0 and y1 on row h - 1 (rows grow downwards).
// On a logarithmic axis the range and every "pad" coordinate are log10 of the user values:
// XtoPad turns a user x into a pad x, PadtoX back. The frame is the part of the range that
// painters fill with data; the relative margins (fractions of the pad) lie around it.
//
// Current pad: each thread has its own (thread_local), so a pad built or re-ranged on a
// worker thread never changes the pad the GUI thread paints. A new pad becomes its thread's
// current pad. The pad never prints anything; a pad with corners outside 0..1 is a zombie.
class TPad : public TNamed, public TAttLine, public TAttFill {
public:
  // Corners of the pad in 0..1; colour, border size and border mode are accepted for the
  // callers' sake and not used.
  TPad(const std::string& name, const std::string& title, double xlow, double ylow, double xup,
       double yup, int color = -1, int bordersize = -1, int bordermode = -2);
  ~TPad() override;
  TPad(const TPad&) = delete;
  TPad& operator=(const TPad&) = delete;

  // The calling thread's current pad, or null; cd makes this pad current.
  static TPad* Pad();
  void cd();

  bool IsZombie() const { return zombie; }

  // The host's pixel size; ResizePad recomputes the conversions from it. Negative sizes
  // are taken as 0; a pad with no pixels paints nothing (IsEmpty).
  void SetPixelSize(int w, int h);
  void ResizePad(const char* option = "");
  int GetWw() const { return pixelW; }
  int GetWh() const { return pixelH; }
  bool IsEmpty() const { return pixelW < 1 || pixelH < 1; }

  // The range in pad coordinates; the frame becomes the part inside the margins.
  virtual void Range(double x1, double y1, double x2, double y2);
  // Sets the frame to (ux1, uy1)..(ux2, uy2) and the range around it by the margins.
  void RangeAxis(double ux1, double uy1, double ux2, double uy2);
  // A request to show the pad again; the host decides how.
  virtual void Update() {}

  double GetX1() const { return x1; }
  double GetX2() const { return x2; }
  double GetY1() const { return y1; }
  double GetY2() const { return y2; }
  double GetUxmin() const { return uxmin; }
  double GetUxmax() const { return uxmax; }
  double GetUymin() const { return uymin; }
  double GetUymax() const { return uymax; }

  void SetLogx(int on) { logx = on != 0; }
  void SetLogy(int on) { logy = on != 0; }
  int GetLogx() const { return logx; }
  int GetLogy() const { return logy; }
  double XtoPad(double x) const;
  double YtoPad(double y) const;
  double PadtoX(double x) const;
  double PadtoY(double y) const;

  // Margins as fractions of the pad (left, right, bottom, top).
  void SetMargin(double left, double right, double bottom, double top);
  void SetLeftMargin(double m) { leftMargin = m; }
  void SetRightMargin(double m) { rightMargin = m; }
  void SetBottomMargin(double m) { bottomMargin = m; }
  void SetTopMargin(double m) { topMargin = m; }
  double GetLeftMargin() const { return leftMargin; }
  double GetRightMargin() const { return rightMargin; }
  double GetBottomMargin() const { return bottomMargin; }
  double GetTopMargin() const { return topMargin; }

  // Dotted grid lines at the primary ticks of the frame's axes.
  void SetGridx(bool on = true) { gridx = on; }
  void SetGridy(bool on = true) { gridy = on; }
  bool GetGridx() const { return gridx; }
  bool GetGridy() const { return gridy; }

  // Pad coordinates to pixels (rounded to the nearest) and back (exact inverse, unrounded).
  double XtoPixelExact(double x) const { return (x - x1) * xToPixel; }
  double YtoPixelExact(double y) const { return (y2 - y) * yToPixel; }
  int XtoPixel(double x) const;
  int YtoPixel(double y) const;
  double PixeltoX(double px) const { return x1 + px / xToPixel; }
  double PixeltoY(double py) const { return y2 - py / yToPixel; }

  // Painting in pad coordinates, with the attributes set on gVirtualX. Nothing without an
  // installed interface or on an empty pad.
  void PaintLine(double xa, double ya, double xb, double yb) const;
  void PaintPolyLine(int n, const double* x, const double* y) const;
  void PaintFillArea(int n, const double* x, const double* y) const;
  void PaintPolyMarker(int n, const double* x, const double* y) const;
  void PaintBox(double xa, double ya, double xb, double yb, int mode) const;
  void PaintText(double x, double y, const char* text) const;
  // The frame: filled with the pad's fill colour when its fill style is not hollow, then
  // outlined with its line attributes.
  void PaintFrame() const;

private:
  bool canPaint() const;
  TPoint toPoint(double x, double y) const;

  bool zombie = false;
  int pixelW = 0;
  int pixelH = 0;
  double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;
  double uxmin = 0.0, uymin = 0.0, uxmax = 1.0, uymax = 1.0;
  double xToPixel = 1.0;
  double yToPixel = 1.0;
  bool logx = false;
  bool logy = false;
  double leftMargin = orx::plotStyle::padMargin;
  double rightMargin = orx::plotStyle::padMargin;
  double bottomMargin = orx::plotStyle::padMargin;
  double topMargin = orx::plotStyle::padMargin;
  bool gridx = false;
  bool gridy = false;
};
