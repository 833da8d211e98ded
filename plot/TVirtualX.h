// The drawing interface that every plot painter draws through: pixel operations in the
// coordinates of the pad being painted, with the current attributes. The one installed
// implementation (gVirtualX) draws into toolkit widgets (TGFltk); with none installed the
// painters draw nothing.
#pragma once
#include "plot/TAttributes.h"
#include "plot/TNamed.h"

// A pixel point: coordinates are signed 16-bit pixel values.
struct TPoint {
  short fX;
  short fY;
};

// Every operation does nothing here; the implementation overrides what it supports.
// GUI thread only.
class TVirtualX : public TNamed,
                  public TAttLine,
                  public TAttFill,
                  public TAttText,
                  public TAttMarker {
public:
  TVirtualX(const std::string& name, const std::string& title) : TNamed(name, title) {}
  ~TVirtualX() override = default;

  // Rectangle with corners (x1, y1) and (x2, y2); filled when mode is not 0.
  virtual void DrawBox(int, int, int, int, int) {}
  virtual void DrawFillArea(int, const TPoint*) {}
  virtual void DrawLine(int, int, int, int) {}
  virtual void DrawPolyLine(int, const TPoint*) {}
  virtual void DrawPolyMarker(int, const TPoint*) {}
  // Text anchored at (x, y) by the current alignment; text is UTF-8.
  virtual void DrawText(int, int, float, float, const char*, int) {}

  virtual void GetCharacterUp(float& x, float& y) { x = y = 0.0f; }
  virtual void GetTextExtent(unsigned& w, unsigned& h, const char*) { w = h = 0; }
  virtual float GetTextMagnitude() { return 1.0f; }
  virtual void SetCharacterUp(float, float) {}
  using TAttText::SetTextFont;  // the font number stays reachable beside the font name
  virtual int SetTextFont(const char*, int) { return 1; }
  virtual void SetTextMagnitude(float) {}
};

// The installed implementation, or null.
extern TVirtualX* gVirtualX;
