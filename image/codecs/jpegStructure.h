// A walk over the marker structure of a JPEG file. libjpeg only warns about a file that ends
// early and fills the missing rows with grey; this walk lets the codec facade refuse such files.
#pragma once
#include <cstdio>

namespace orx {

// True when the stream, read from its start, is a JPEG whose segments and entropy-coded data
// run on to the end-of-image marker; false when it ends before that marker or is no JPEG.
// Bytes after the end-of-image marker are not read.
bool jpegReachesEnd(std::FILE* file);

}  // namespace orx
