// OpenEXR files for the tests: written by OpenEXR itself in every layout its reader takes, and
// made to claim a size their bytes cannot hold.
#pragma once
#include <ImfCompression.h>
#include <ImfPixelType.h>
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

// The channels of a uniform image: R, G, B; R, G, B, A; Y, with RY and BY on every second
// column and row.
enum class ExrChannels { rgb, rgba, lumaChroma };

// An image whose every sample holds `value` as `type`, HALF or FLOAT: what a compression packs
// best. In scan lines, or in tiles of tileWidth x tileHeight when tileWidth > 0, in `levels`
// (every level written).
struct UniformExr {
  int width, height;
  Imf::Compression compression;
  ExrChannels channels;
  Imf::PixelType type;
  float value;
  int tileWidth, tileHeight;
  Imf::LevelMode levels = Imf::ONE_LEVEL;
};
void writeUniformExr(const std::string& fileName, const UniformExr& image);

// A width x height image of scan lines whose R, G, B halves are all 0.5.
void writeFlatExr(const std::string& fileName, int width, int height,
                  Imf::Compression compression);

// `bytes` of an OpenEXR file with the data and display windows of its headers claiming
// width x height pixels from (0, 0): every part's, or only those of part `part` (from 0).
std::string claimExrSize(std::string bytes, std::int32_t width, std::int32_t height,
                         int part = -1);

// The bytes of the OpenEXR file `fileName` of one part, RGB halves, with chunk `shortChunk`
// of its full-resolution image (counted from the top left, row by row) replaced by the one
// chunk of an image of as many lines half as wide, of varied values, in the same compression:
// found with a length that compression could pack the chunk's pixels into, it decodes to half
// of them.
std::string exrWithShortChunk(const std::string& fileName, int shortChunk);

// An OpenEXR file of scan lines of R, G, B halves over `window` as OpenEXR leaves it when no row
// is written: the header and a table of zero offsets, a few kilobytes for a gigapixel in ZIP.
void writeExrHeaderOnly(const std::string& fileName, const Imath::Box2i& window,
                        Imf::Compression compression);

// An OpenEXR file of R, G, B halves over `window`, in scan lines or, with tileSide > 0, in
// tiles of tileSide x tileSide of one level, whose offset table lists every chunk, each present
// with `chunkBytes` zero bytes of data: its header, table and chunk leaders say that it holds
// the image.
void writeExrOfShortChunks(const std::string& fileName, const Imath::Box2i& window,
                           Imf::Compression compression, std::uint32_t chunkBytes,
                           int tileSide = 0);

}  // namespace orxtest
