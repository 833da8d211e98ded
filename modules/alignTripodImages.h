// Stand-in for the tripod alignment until the modules subsystem is built.
#pragma once
#include <FL/Fl.H>

#include <vector>

#include "base/standInLog.h"
#include "image/model/Image.h"

namespace orx {

// Runs as a background task; notes the call under the toolkit lock, since the log is
// the GUI thread's.
inline void alignTripodImages(std::vector<Image>& images, double minResponse) {
  Fl::lock();
  noteStandInCall("orx::alignTripodImages", double(images.size()));
  noteStandInCall("orx::alignTripodImages", minResponse);
  Fl::unlock();
}

}  // namespace orx
