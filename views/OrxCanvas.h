// What every image canvas shares: the displayed image size and the rectangle it is drawn in
// (the white-balance picker maps the pointer through it), and the empty markers of the
// canvases that draw image pixels.
#pragma once

// Sizes are in the canvas's image units after the Exif orientation; the draw rectangle is
// in window coordinates. All zero until the owner or a fit sets them.
class OrxCanvas {
 public:
  virtual ~OrxCanvas() = default;

  // The largest rectangle of the image's proportions (integer arithmetic) centred in the box
  // (ix, iy, iw, ih); imageWidth and imageHeight must be positive.
  void fitInto(int ix, int iy, int iw, int ih);
  // Keeps the drawn size and centres it in the box.
  void centreIn(int ix, int iy, int iw, int ih);

  int imageWidth = 0;
  int imageHeight = 0;
  int drawX = 0;
  int drawY = 0;
  int drawWidth = 0;
  int drawHeight = 0;
};

// Marks a canvas that draws image pixels through a display lookup.
class OrxImageBase_ {};
template <class Canvas>
class OrxImageBase : public OrxImageBase_ {};
