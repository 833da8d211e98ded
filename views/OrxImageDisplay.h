// The thumbnail canvas of the module rows and the project manager: the whole base level of
// one image, fitted into the widget and shown upright through the canvas's own lookup.
#pragma once
#include "pyramid/PyramidPreviewImage.h"
#include "toolkit/Orx_Widget.h"
#include "toolkit/drawWidgetImage.h"
#include "image/model/Image.h"
#include "views/DisplayLut.h"
#include "views/OrxCanvas.h"

// The owner assigns `image` and sets the lookup's levels (then rebuild()) and transform on
// the GUI thread, and asks for a redraw. The widget draws no box, only its label and image.
class OrxImageDisplay : public Orx_Widget,
                        public OrxCanvas,
                        public OrxImageBase<OrxImageDisplay>,
                        public orx::ImageLineSource {
 public:
  OrxImageDisplay(int X, int Y, int W, int H, const char* L = nullptr);
  // Holding `image` from the start: a thumbnail made for an image opens no blank one first.
  OrxImageDisplay(int X, int Y, int W, int H, const orx::Image& image, const char* L = nullptr);

  // Fits the image into the inner box: the largest rectangle of the image's displayed
  // proportions (integer arithmetic), centred. Nothing for an empty image.
  void fit();
  // Moves the current draw rectangle to the centre of the new box; its size waits for the
  // next fit.
  void resize(int X, int Y, int W, int H) override;
  void draw_image_line(int x, int y, int w, unsigned char* buffer) override;

  DisplayLut lut;
  orx::Image image;

 protected:
  void draw() override;

 private:
  orx::PyramidPreviewImage<orx::HalfRgb>* baseLevel() const;
};
