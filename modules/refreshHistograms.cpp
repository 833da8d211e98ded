/*
 * Recounts each opened image's three channel histograms over the area where all tripod-shifted
 * images overlap, then writes the counts into the images. countHistograms makes one shifted window
 * per image and intersects them once. It then counts each image's channels over that intersection,
 * capped at the channel maxima. storeHistograms anchors each histogram at its maximum before
 * copying the cells in. The two steps run either directly or with the counting on a background
 * task.
 */
#include "modules/refreshHistograms.h"

#include "base/i18n.h"
#include "engine/stats/overlapHistograms.h"
#include "image/model/ImageData.h"
#include "modules/ProgressRun.h"
#include "modules/statisticsCells.h"
#include "toolkit/backgroundTask.h"

namespace orx {

std::vector<ChannelCounts> countHistograms(const std::vector<Image>& images) {
  std::vector<ChannelCounts> counts(images.size());
  // Returns at once with no images, so shiftOverlap is never asked to intersect an empty window
  // list.
  if (images.empty()) return counts;
  std::vector<ShiftedWindow> windows;
  for (const Image& image : images)
    windows.push_back({image.data->baseWindow(), image.data->tripodShiftX,
                       image.data->tripodShiftY});
  const IntRect overlap = shiftOverlap(windows);
  const double count = double(images.size());
  ProgressRun progress(_("Refreshing Histograms..."), count, count);
  for (std::size_t i = 0; i < images.size(); ++i) {
    progress.advance(1);
    const ImageData& data = *images[i].data;
    const double top[3] = {data.maximum[0], data.maximum[1], data.maximum[2]};
    countOverlap(windows[i], overlap, top, counts[i].channel);
  }
  return counts;
}

void storeHistograms(std::vector<Image>& images, const std::vector<ChannelCounts>& counts) {
  // Pairs images and counts by position, stopping at the shorter of the two lists.
  for (std::size_t i = 0; i < images.size() && i < counts.size(); ++i) {
    ImageData& data = *images[i].data;
    for (int c = 0; c < 3; ++c) {
      // The range is shifted to the current maximum before copying, so the cells land on the axis
      // the counts were made for.
      data.histograms[c].shiftRange(data.maximum[c]);
      copyCells(counts[i].channel[c], data.histograms[c]);
    }
  }
}

void refreshHistograms(std::vector<Image>& images) {
  storeHistograms(images, countHistograms(images));
}

void refreshHistogramsInBackground(std::vector<Image>& images) {
  std::vector<ChannelCounts> counts;
  bool counted = false;
  runInBackground([&images, &counts, &counted] {
    counts = countHistograms(images);
    counted = true;
  });
  // counted is set only after countHistograms has returned inside the task, so a task that never
  // ran or threw leaves the images untouched.
  if (counted) storeHistograms(images, counts);
}

}  // namespace orx
