// One loaded image: its pyramid of log2 RGB half levels, three EV histograms, channel ranges,
// its darkest and brightest pixel, the metadata the project manager attaches and the shift of
// the tripod alignment. Loaders derive from it and fill it while they are constructed.
#pragma once
#include "plot/Orx_Histogram.h"
#include "pyramid/PyramidPreviewImage.h"
#include "image/model/pixelEncoding.h"

#include <sigc++/trackable.h>

#include <cfloat>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// R, G, B over the EV axis, made at the first access from any thread: most images (the
// project manager's thumbnails, thousands at a start) never count one, and each set costs
// 96 KiB of cells.
class EvHistograms {
 public:
  Orx_Histogram& operator[](int channel) { return made()[channel]; }
  const Orx_Histogram& operator[](int channel) const { return made()[channel]; }

 private:
  std::vector<Orx_Histogram>& made() const;

  mutable std::once_flag once_;
  mutable std::unique_ptr<std::vector<Orx_Histogram>> channels_;
};

// Channel values are log2 of linear light (pixelEncoding.h). Positions are column and row
// within the base level's window. Between construction and the end of its load job an image
// is touched only by the job's thread; everyone else reads it afterwards.
class ImageData : public sigc::trackable {
 public:
  // One level; with width and height above 0 it is placed at that size (with the horizontal
  // wrap when `wrap`, which is kept in the member of that name) and cleared. Loaders pass
  // (0, 0), which leaves one empty 0 x 0 level, and place the pyramid themselves.
  ImageData(int width, int height, bool wrap = false);
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;
  // Virtual so that the registry deletes a loader's own members too.
  virtual ~ImageData();

  // Places `levels` as a full pyramid of a width x height image: pyramidLevelCount + 1 levels,
  // start, reference and window size (width, height), origin (0, 0), horizontal wrap on. The
  // last level is then the base level and its window the whole image.
  void placeFullPyramid(int width, int height);
  // The window of the base level (orx::findBaseLevel); empty rows when there is none.
  orx::RgbHalfRows baseWindow();

  // Every pixel of every level's buffer, border included, becomes (0, 0, 0): linear 1.0.
  // Parallel over rows with orx::workerThreadCount threads.
  void clear();
  // Raises `minimum` and `maximum` and the channels of the base window so that nothing lies
  // more than 31.9921875 EV below the brightest maximum or 8 EV below its pixel's brightest
  // channel, and finds the darkest and brightest pixel (orx::limitDynamicRange). Call it after
  // `minimum` and `maximum` are set and before the pyramid is reduced.
  void limitDynamicRange();

  std::vector<orx::PyramidPreviewImage<orx::HalfRgb>> levels;  // coarsest first, base level last
  // The 360 Pano switch the side columns and coarser levels were made for: a load reduces the
  // pyramid with it, and whoever turns the switch reduces the pyramid anew and sets it.
  bool wrap = false;
  // R, G, B over the EV axis; left empty by the loaders, filled by the panels.
  EvHistograms histograms;
  float minimum[3] = {0, 0, 0};  // smallest log2 value of R, G, B
  float maximum[3] = {0, 0, 0};  // largest
  // Brightest channel of the darkest and of the brightest pixel; set by limitDynamicRange.
  float darkestValue = orx::evLimit;
  float brightestValue = -orx::evLimit;
  int darkestX = 0, darkestY = 0;
  int brightestX = 0, brightestY = 0;

  // Metadata, written only by the project manager's parser.
  float lightValue = FLT_MAX;  // "Light Value"; FLT_MAX: none given, the exposure is measured
  std::string whiteBalance;    // "White Balance"
  float redBalance = 1.0f;     // "Red Balance"
  float blueBalance = 1.0f;    // "Blue Balance"
  int orientation = 1;         // Exif orientation 1..8; any other value counts as 1
  float xResolution = 0.0f;    // "X Resolution"; 0 until the metadata gives one
  float yResolution = 0.0f;    // "Y Resolution"
  std::string exifText;        // every line of the metadata tool's output, each ending in '\n'
  std::string infoText;        // short display text of selected tags

  int tripodShiftX = 0, tripodShiftY = 0;  // pixels, stored by the tripod alignment

  // `orientation` when it is a valid Exif code, else 1.
  int exifOrientation() const { return orientation >= 1 && orientation <= 8 ? orientation : 1; }
};
