// Histogram refresh of opened images: once they carry tripod shifts, each image's channel
// histograms are recounted over the common overlap (engine/stats/overlapHistograms.h), their
// EV axes anchored at the channel maxima.
#pragma once
#include <vector>

#include "image/model/Image.h"

namespace orx {

// Recounts the red, green and blue histograms of every image, with progress on the shared
// bar under "Refreshing Histograms...". Runs as a background task that owns the images; the
// result does not depend on the thread count.
void refreshHistograms(std::vector<Image>& images);

}  // namespace orx
