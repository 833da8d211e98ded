// The tripod alignment of opened images: their pyramids and green statistics handed to the
// engine's alignment (engine/align/tripodAlignment.h), and the shifts it finds stored.
#pragma once
#include <vector>

#include "engine/align/tripodAlignment.h"
#include "image/model/Image.h"

namespace orx {

// Every image's shift relative to the darkest one, in the order given, over the levels all
// of them have; progress on the shared bar under "Aligning images...". Fewer than two
// images give zero shifts and show no progress. Reads the images only.
std::vector<TripodShift> measureTripodShifts(const std::vector<Image>& images,
                                             double minResponseLog2);
// Stores shifts[i] as the tripod shift of images[i].
void storeTripodShifts(const std::vector<Image>& images, const std::vector<TripodShift>& shifts);
// Both, for a task that owns the images (they are not shown yet); fewer than two images
// change nothing.
void alignTripodImages(const std::vector<Image>& images, double minResponseLog2);

}  // namespace orx
