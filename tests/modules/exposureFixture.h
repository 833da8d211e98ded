// Rows of the exposure estimation without a display, over synthetic EV histograms.
#pragma once
#include <memory>
#include <vector>

#include "image/model/ImageData.h"
#include "modules/exposureEstimation.h"

namespace orxtest {

// Starts as a fresh row does: relative EVs 16, separation sliders at 1.0, maxima 0.
class PlainExposureRow : public orx::ExposureRowData {
 public:
  PlainExposureRow() : image(0, 0) {}
  const ImageData& imageData() const override { return image; }
  bool isWhiteBalanceReference() const override { return reference; }
  double relativeEv(int c) const override { return ev[c]; }
  void setRelativeEv(int c, double value) override { ev[c] = value; }
  double channelLimit(int c) const override { return limit[c]; }

  ImageData image;
  double ev[3] = {16, 16, 16};
  double limit[3] = {1, 1, 1};
  bool reference = false;

 protected:
  void storeChannelLimit(int c, double value) override { limit[c] = value; }
};

// A smooth bump of pixels between `lower` and `upper` EV in every channel, each channel moved
// by its own shift; the image maxima are the shifted upper ends.
void fillScene(ImageData& image, double lower, double upper, const double shift[3]);

struct RowSet {
  std::vector<std::unique_ptr<PlainExposureRow>> owned;
  orx::ExposureRows rows;
  PlainExposureRow& add();
};

}  // namespace orxtest
