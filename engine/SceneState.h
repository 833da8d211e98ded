// What the render passes read of the scene besides the panels: the range of the merged HDR
// image, log statistics of the HDR preview, the panorama switches and the per-level pole
// means of the luminance pyramid. A plain value inside RenderSettings; the Navigator keeps
// the current one and measures into it.
#pragma once
#include "base/evRange.h"
#include "base/json.h"
#include "pyramid/previewPyramid.h"

#include <sigc++/signal.h>
#include <vigra/diff2d.hxx>

#include <vector>

namespace orx {

struct SceneState {
  // EV bounds of the merged image; the values with no included layer until first written.
  float evLow = -evLimit;           // lowest channel value, never below evHigh - 31.9921875
  float evHigh = evLimit;           // highest channel value
  float evLow2 = -evLimit;          // display range, never below evHigh2 - 31.9921875
  float evHigh2 = evLimit;          // blending shifts merged values by 15.99609375 - evHigh2
  vigra::Diff2D darkestPixel;       // the darkest pixel, found in the brightest included image
  vigra::Diff2D brightestPixel;     // the brightest pixel, found in the darkest included image
  double logMax = 0.0;              // log2: largest channel value of the HDR preview's base level
  double logMean = 0.0;             // log2: mean channel value of that level
  bool pano360 = false;             // full horizontal panorama: placements wrap horizontally
  bool zenith = false;              // the top edge of the panorama is one point
  bool nadir = false;               // the bottom edge of the panorama is one point
  std::vector<double> topRowMeans;  // per luminance level, coarsest first
  std::vector<double> bottomRowMeans;  // cleared and filled together with topRowMeans

  // The PyramidFlags that placements of this scene carry.
  int pyramidFlags() const { return previewPyramidFlags(pano360, zenith, nadir); }
};

// The live panorama switches of a scene: each setter stores into the scene, then emits its
// signal with the value, also when it does not change. Not copyable: it refers to its scene.
class PanoramaSwitches {
 public:
  explicit PanoramaSwitches(SceneState& scene) : scene(scene) {}
  PanoramaSwitches(const PanoramaSwitches&) = delete;
  PanoramaSwitches& operator=(const PanoramaSwitches&) = delete;

  void setPanorama360(bool on);
  void setZenith(bool on);
  void setNadir(bool on);
  // The scene the switches set.
  const SceneState& state() const { return scene; }

  // Appends "360 Pano", "Zenith" and "Nadir" (integers 0 or 1, in this order) to `record`.
  void save(json::Object& record) const;
  // Sets each switch whose key holds an integer (non-zero is on) through its setter; missing,
  // null and non-integer members leave the switch alone and emit nothing.
  void load(const json::Object& record);

  sigc::signal<void, bool> pano360Changed;
  sigc::signal<void, bool> zenithChanged;
  sigc::signal<void, bool> nadirChanged;

 private:
  SceneState& scene;
};

}  // namespace orx
