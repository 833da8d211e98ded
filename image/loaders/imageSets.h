// Opening the frames of a set together: the files decode side by side when there are worker
// threads to spare, and come back as opening them one by one would give them.
#pragma once
#include "image/model/Image.h"

#include <string>
#include <vector>

namespace orx {

// One file of a set: its image, or why it did not open.
struct OpenedImage {
  Image image;          // a blank image when the file did not open
  std::string failure;  // the text of the exception its open raised; empty when it opened
};

// Opens every path through `handler` (the installed handlers when it is null), as
// orx::Image(path, handler) does, and returns them
// in the given order: the same images (a path given twice, or open already, shares one entry)
// and the same failure texts that opening them one after the other gives. Files not open yet
// are read side by side, each frame's teams taking its share of the workers, at least one
// (orx::sideBySide), inside one background task; with one worker, one such file, or another
// task running, they are opened one by one. Raises nothing for a
// file; the caller reports the failures (the first in order first, as a one-by-one open would).
std::vector<OpenedImage> openImages(const std::vector<std::string>& paths,
                                     ImageFormatHandler handler = nullptr);

// Whether openImages reads `count` files not open yet side by side in a background task, whose
// event loop keeps the windows drawn meanwhile; otherwise they open on the caller's thread.
bool opensSideBySide(std::size_t count);

}  // namespace orx
