// OpenEXR files for the tests: written by OpenEXR itself in every layout its reader takes, and
// made to claim a size their bytes cannot hold.
#pragma once
#include <ImfCompression.h>
#include <ImfTileDescription.h>
#include <ImathBox.h>

#include <cstdint>
#include <string>

namespace orxtest {

enum class ExrLayout { scanLines, tiles, mipmappedTiles, twoParts, deepScanLines };

// A width x height image of R, G, B halves (varied values) in `layout` and `compression`: tiles
// of 16 x 16, a second part beside the first, deep scan lines of one opaque sample a pixel with
// a Z channel (which OpenEXR's reader flattens).
void writeExrFile(const std::string& fileName, int width, int height, ExrLayout layout,
                  Imf::Compression compression);

// A width x height image of scan lines whose R, G, B halves are all 0.5: what compresses best.
void writeFlatExr(const std::string& fileName, int width, int height,
                  Imf::Compression compression);

// `bytes` of an OpenEXR file with the data and display windows of its headers claiming
// width x height pixels from (0, 0).
std::string claimExrSize(std::string bytes, std::int32_t width, std::int32_t height);

// An OpenEXR file of scan lines of R, G, B halves over `window` as OpenEXR leaves it when no row
// is written: the header and a table of zero offsets, a few kilobytes for a gigapixel in ZIP.
void writeExrHeaderOnly(const std::string& fileName, const Imath::Box2i& window,
                        Imf::Compression compression);

// An OpenEXR file of scan lines of R, G, B halves over `window` whose offset table lists every
// chunk, each present with one byte of data: its header, table and chunk leaders say that it
// holds the image.
void writeExrOfOneByteChunks(const std::string& fileName, const Imath::Box2i& window,
                             Imf::Compression compression);

}  // namespace orxtest
