/*
 * Measures the tripod shifts of opened images with the engine's alignment and stores them in each
 * image's data. measureTripodShifts builds one source per image from its pyramid, base window and
 * green EV counts, and runs the alignment under a progress bar. storeTripodShifts writes the
 * results, and alignTripodImages runs both in turn.
 */
#include "modules/imageAlignment.h"

#include <algorithm>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/ProgressRun.h"
#include "modules/statisticsCells.h"

namespace orx {

std::vector<TripodShift> measureTripodShifts(const std::vector<Image>& images,
                                             double minResponseLog2) {
  // One default shift per image, and no progress run is created.
  if (images.size() < 2) return std::vector<TripodShift>(images.size());
  int levels = alignmentLevelCount;
  // The level count is capped by the image with the fewest usable levels, starting from
  // alignmentLevelCount.
  for (const Image& image : images) levels = std::min(levels, alignmentLevels(image.data->levels));
  std::vector<TripodSource> sources;
  for (const Image& image : images)
    sources.push_back(tripodSource(image.data->levels, image.data->baseWindow(),
                                      evCountsOf(image.data->histograms[1]), levels));
  const double total = double(alignmentProgressTotal(int(images.size()), levels));
  ProgressRun progress(_("Aligning images..."), total, std::min(total, 10.0));
  return alignTripod(sources, levels, minResponseLog2, progress);
}

void storeTripodShifts(const std::vector<Image>& images, const std::vector<TripodShift>& shifts) {
  // Stops at the shorter of the two lists.
  for (std::size_t i = 0; i < images.size() && i < shifts.size(); ++i) {
    images[i].data->tripodShiftX = shifts[i].x;
    images[i].data->tripodShiftY = shifts[i].y;
  }
}

void alignTripodImages(const std::vector<Image>& images, double minResponseLog2) {
  if (images.size() < 2) return;
  storeTripodShifts(images, measureTripodShifts(images, minResponseLog2));
}

}  // namespace orx
