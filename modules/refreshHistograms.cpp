#include "modules/refreshHistograms.h"

#include "base/i18n.h"
#include "engine/stats/overlapHistograms.h"
#include "image/model/ImageData.h"
#include "modules/ProgressRun.h"
#include "modules/statisticsCells.h"

namespace orx {

void refreshHistograms(std::vector<Image>& images) {
  if (images.empty()) return;
  std::vector<ShiftedWindow> windows;
  for (const Image& image : images)
    windows.push_back({image.data->baseWindow(), image.data->tripodShiftX,
                       image.data->tripodShiftY});
  const IntRect overlap = shiftOverlap(windows);
  const double count = double(images.size());
  ProgressRun progress(_("Refreshing Histograms..."), count, count);
  for (std::size_t i = 0; i < images.size(); ++i) {
    progress.advance(1);
    ImageData& data = *images[i].data;
    const double top[3] = {data.maximum[0], data.maximum[1], data.maximum[2]};
    EvCounts counts[3];
    countOverlap(windows[i], overlap, top, counts);
    for (int c = 0; c < 3; ++c) {
      data.histograms[c].shiftRange(data.maximum[c]);
      copyCells(counts[c], data.histograms[c]);
    }
  }
}

}  // namespace orx
