// Histogram refresh of opened images: once they carry tripod shifts, each image's channel
// histograms are recounted over the common overlap (engine/stats/overlapHistograms.h), their
// EV axes anchored at the channel maxima.
#pragma once
#include <vector>

#include "engine/stats/evCounts.h"
#include "image/model/Image.h"

namespace orx {

struct ChannelCounts {
  EvCounts channel[3];
};

// Counts the red, green and blue cells of every image over the overlap, with progress on
// the shared bar under "Refreshing Histograms...". Changes no image, so the windows may
// draw the images' histograms meanwhile; the result does not depend on the thread count.
std::vector<ChannelCounts> countHistograms(const std::vector<Image>& images);
// Puts the counts into the images' histograms. On the thread that draws them.
void storeHistograms(std::vector<Image>& images, const std::vector<ChannelCounts>& counts);
// Both, on the calling thread.
void refreshHistograms(std::vector<Image>& images);
// Counts as a background task and stores the counts once it has ended; nothing is stored
// when the task was not run or failed.
void refreshHistogramsInBackground(std::vector<Image>& images);

}  // namespace orx
