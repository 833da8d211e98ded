// What the exposure estimation and the white-balance matching read and write of one image
// row: the row's image statistics, its per-channel exposure values and separation limits.
// The rows of the blending panels implement it; tests use plain rows without a display.
#pragma once
#include "plot/Orx_Histogram.h"

class ImageData;

namespace orx {

// Channels are 0 red, 1 green, 2 blue; every value is log2 (EV) on the merged image's scale.
class ExposureRowData {
 public:
  virtual ~ExposureRowData() = default;

  // The row's image: channel histograms, minima, maxima, light value and colour balances.
  virtual const ImageData& imageData() const = 0;
  virtual bool isWhiteBalanceReference() const = 0;
  virtual double relativeEv(int channel) const = 0;
  virtual void setRelativeEv(int channel, double ev) = 0;
  // The separation slider's value of the channel.
  virtual double channelLimit(int channel) const = 0;
  // Sets the separation slider to min(value, channelMaximum[channel]), without a signal.
  void setChannelLimit(int channel, double value);

  // Upper end of the row's values on the first row's scale; bounds the separation slider.
  double channelMaximum[3] = {0, 0, 0};
  // Per-cell EV offsets from histogram matching; written in place (the size never changes),
  // so a render reading them never meets freed cells.
  Orx_Histogram matchingCurve[3] = {Orx_Histogram::evHistogram(), Orx_Histogram::evHistogram(),
                                    Orx_Histogram::evHistogram()};
  // Exposure step of the channel to the first row, minus that of the current channel.
  double channelOffset[3] = {0, 0, 0};
  // Colour balance difference of the channel to the white-balance reference row.
  double whiteBalanceOffset[3] = {0, 0, 0};
  // Channel whose histogram and separation slider are shown.
  int currentChannel = 1;

 protected:
  virtual void storeChannelLimit(int channel, double value) = 0;
};

}  // namespace orx
