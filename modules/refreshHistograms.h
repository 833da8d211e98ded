// Stand-in for the histogram refresh until the modules subsystem is built.
#pragma once
#include <FL/Fl.H>

#include <string>
#include <vector>

#include "image/model/Image.h"
#include "base/standInLog.h"

namespace orx {

// Runs as a background task; notes the call under the toolkit lock, since the log is
// the GUI thread's.
inline void refreshHistograms(std::vector<Image>& images) {
  Fl::lock();
  noteStandInCall("orx::refreshHistograms", double(images.size()));
  Fl::unlock();
}

}  // namespace orx
