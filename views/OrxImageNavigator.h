// The navigator canvas that draws: a float RGB level through its own lookup, masked pixels
// tinted, the view rectangle dotted on top. The picture is kept in the window's offscreen
// bitmap, so that it stays on the screen while a background task re-renders the level.
#pragma once
#include "pyramid/PyramidPreviewImage.h"
#include "toolkit/drawWidgetImage.h"
#include "views/DisplayLut.h"
#include "views/OrxCanvasNavigator.h"

// The owner sets level, mask, orientation and the lookup on the GUI thread while no draw
// runs, and keeps the levels alive while they are set.
class OrxImageNavigator : public OrxCanvasNavigator,
                          public OrxImageBase<OrxImageNavigator>,
                          public orx::ImageLineSource {
 public:
  OrxImageNavigator(int X, int Y, int W, int H, const char* L = nullptr);

  void draw_image_line(int x, int y, int w, unsigned char* buffer) override;

  DisplayLut lut;
  orx::PyramidPreviewImage<orx::FloatRgb>* level = nullptr;   // log2 RGB, not owned
  orx::PyramidPreviewImage<orx::MaskValue>* mask = nullptr;   // optional tint, not owned
  int orientation = 1;                                        // Exif orientation of level

 protected:
  void draw() override;

 private:
  // Clamps and stores the rectangle, then draws its dotted outline inside the inner box.
  void drawViewRect();
  void drawPicture();
};
