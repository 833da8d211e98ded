// The scroll canvas that draws: the visible part of a float RGB level through its own
// lookup, masked pixels tinted, cached in the window's offscreen bitmap like the navigator.
#pragma once
#include "pyramid/PyramidPreviewImage.h"
#include "toolkit/drawWidgetImage.h"
#include "views/DisplayLut.h"
#include "views/OrxCanvasScroll.h"

// The level holds the visible region only; it is sampled onto the draw rectangle. The
// owner sets level, mask, orientation and the lookup on the GUI thread while no draw runs.
class OrxImageScroll : public OrxCanvasScroll,
                       public OrxImageBase<OrxImageScroll>,
                       public orx::ImageLineSource {
 public:
  OrxImageScroll(int X, int Y, int W, int H, const char* L = nullptr);

  void draw_image_line(int x, int y, int w, unsigned char* buffer) override;

  DisplayLut lut;
  orx::PyramidPreviewImage<orx::FloatRgb>* level = nullptr;
  orx::PyramidPreviewImage<orx::MaskValue>* mask = nullptr;
  int orientation = 1;

 protected:
  void draw() override;

 private:
  void drawPicture();
};
