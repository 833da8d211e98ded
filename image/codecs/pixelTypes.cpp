/*
 * Names the pixel types and ranks them by one fixed list, whose order alone decides whether an
 * export narrows its samples.
 */
#include "image/codecs/pixelTypes.h"

#include <vigra/error.hxx>

#include <iterator>

namespace {
const char* const rankedPixelTypes[] = {"BILEVEL", "INT8",   "UINT8", "INT16", "UINT16",
                                        "INT32",   "UINT32", "HALF",  "FLOAT", "DOUBLE"};
}  // namespace

const char* orx::halfPixelType() { return "HALF"; }

const char* orx::floatPixelType() { return "FLOAT"; }

int orx::pixelTypeRank(const std::string& pixelType) {
  for (int i = 0; i < int(std::size(rankedPixelTypes)); ++i)
    if (pixelType == rankedPixelTypes[i]) return i;
  return -1;
}

// Example: requested "UINT8" (rank 2) from source "FLOAT" (rank 8) returns true. A source name
// outside the list ranks -1 and never narrows. An empty request is filled in and returns false
// without any check.
bool orx::negotiatePixelType(const std::string& fileType, const std::string& sourceType,
                             std::string& requested) {
  if (requested.empty()) {
    requested = sourceType;
    return false;
  }
  const int rank = pixelTypeRank(requested);
  vigra_precondition(rank >= 0, "exportImage(): file type " + fileType +
                                    " does not support requested pixel type " + requested + ".");
  return pixelTypeRank(sourceType) > rank;
}
