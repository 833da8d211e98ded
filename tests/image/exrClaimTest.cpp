#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/codecErrors.h"
#include "image/codecs/imageCodecs.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/OrxSharedImage.h"
#include "tests/addressSpace.h"
#include "tests/image/exrFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/image/loaderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using orxtest::ExrLayout;
using orxtest::ScratchFolder;

struct Layout {
  const char* name;
  ExrLayout layout;
  Imf::Compression compression;
};

// Every compression of scan lines, tiles of one and of several levels, two parts and deep
// scan lines.
const Layout layouts[] = {
    {"none", ExrLayout::scanLines, Imf::NO_COMPRESSION},
    {"rle", ExrLayout::scanLines, Imf::RLE_COMPRESSION},
    {"zips", ExrLayout::scanLines, Imf::ZIPS_COMPRESSION},
    {"zip", ExrLayout::scanLines, Imf::ZIP_COMPRESSION},
    {"piz", ExrLayout::scanLines, Imf::PIZ_COMPRESSION},
    {"pxr24", ExrLayout::scanLines, Imf::PXR24_COMPRESSION},
    {"b44", ExrLayout::scanLines, Imf::B44_COMPRESSION},
    {"b44a", ExrLayout::scanLines, Imf::B44A_COMPRESSION},
    {"dwaa", ExrLayout::scanLines, Imf::DWAA_COMPRESSION},
    {"dwab", ExrLayout::scanLines, Imf::DWAB_COMPRESSION},
    {"tiles", ExrLayout::tiles, Imf::ZIP_COMPRESSION},
    {"mipmap", ExrLayout::mipmappedTiles, Imf::PIZ_COMPRESSION},
    {"parts", ExrLayout::twoParts, Imf::PIZ_COMPRESSION},
    {"deep", ExrLayout::deepScanLines, Imf::ZIPS_COMPRESSION},
};

// The ways a file is read before its pixels are: the handlers of the open road, the project
// manager's thumbnails and cache files, and the header alone. Each gives its refusal, or "".
struct Reader {
  const char* name;
  std::function<std::string(const std::string&)> read;
};

std::vector<Reader> readers() {
  const auto handler = [](ImageFormatHandler h) {
    return [h](const std::string& file) { return orxtest::openFailure(h, file); };
  };
  return {{"fileImageHandler", handler(orx::fileImageHandler)},
          {"plainImageHandler", handler(orx::plainImageHandler)},
          {"logExrImageHandler", handler(orx::logExrImageHandler)},
          {"ImageImportInfo", [](const std::string& file) -> std::string {
             try {
               orx::ImageImportInfo info(file);
             } catch (const std::exception& e) {
               return e.what();
             }
             return "";
           }}};
}

// For a death test's child: every reader refuses every file as damaged, naming it and
// `size`, while the process may map only a few hundred megabytes more. Exits with 0 when each
// did, after removing `folder`, the child's own scratch folder.
[[noreturn]] void refuseEachOneMappingLittle(const std::vector<std::string>& files,
                                             const std::string& size,
                                             const std::string& folder) {
  int wrong = 0;
  if (!orxtest::limitAddressSpaceGrowth(std::uint64_t(256) << 20)) ++wrong;
  testing::internal::CaptureStdout();  // the handlers' refusals
  for (const std::string& file : files)
    for (const Reader& reader : readers()) {
      const std::string why = reader.read(file);
      if (why.find(orx::quoted(file)) == std::string::npos ||
          why.find(size) == std::string::npos ||
          why.find("more pixels than the file can hold") == std::string::npos) {
        std::fprintf(stderr, "%s, %s: \"%s\"\n", file.c_str(), reader.name, why.c_str());
        ++wrong;
      }
    }
  testing::internal::GetCapturedStdout();
  std::filesystem::remove_all(folder);
  std::_Exit(wrong == 0 ? 0 : 1);
}

class ExrClaims : public ::testing::Test {
 protected:
  void SetUp() override { orxtest::initLoading(); }
  void TearDown() override { OrxSharedImage::clearHandlers(); }
  ScratchFolder scratch;
};

}  // namespace

// Small files of every layout whose headers claim 65535 x 16384 pixels (just under a gigapixel),
// the header and empty offset table that OpenEXR leaves when no row is written, and files
// whose every chunk is present but holds one byte, or a byte fewer than the least its
// compression can pack a chunk of so many pixels into. Each reader refuses each one as damaged,
// naming it and its size, while it may map only a few hundred megabytes more: OpenEXR's reader
// would reserve its row buffers by the claim, and a loader the image's pyramid (8 GB).
TEST_F(ExrClaims, FilesThatCannotHoldTheirClaimAreRefusedBeforeAllocatingByIt) {
  std::vector<std::string> lies;
  for (const Layout& l : layouts) {
    const std::string small = scratch.file(std::string("small-") + l.name + ".exr");
    orxtest::writeExrFile(small, 64, 48, l.layout, l.compression);
    lies.push_back(scratch.file(std::string("claims-") + l.name + ".exr"));
    orxtest::writeBytes(lies.back(),
                        orxtest::claimExrSize(orxtest::readBytes(small), 65535, 16384));
  }
  const Imath::Box2i claim({0, 0}, {65534, 16383});
  lies.push_back(scratch.file("header-only.exr"));
  orxtest::writeExrHeaderOnly(lies.back(), claim, Imf::ZIP_COMPRESSION);
  // A chunk of 32 lines of three halves holds 65535 * 32 * 6 = 12582720 bytes, which PIZ packs
  // into no fewer than 28 + 12582720 / 512 = 24603 and DWAA into 88 + 12582720 / 66048 = 278;
  // one of DWAB's 256 lines holds 100661760, packed into no fewer than 88 + 1524 = 1612.
  const struct {
    Imf::Compression compression;
    std::uint32_t chunkBytes;
  } shortChunks[] = {{Imf::NO_COMPRESSION, 1},    {Imf::ZIP_COMPRESSION, 1},
                     {Imf::PIZ_COMPRESSION, 1},   {Imf::PIZ_COMPRESSION, 24602},
                     {Imf::DWAA_COMPRESSION, 1},  {Imf::DWAA_COMPRESSION, 277},
                     {Imf::DWAB_COMPRESSION, 1},  {Imf::DWAB_COMPRESSION, 1611}};
  for (const auto& c : shortChunks) {
    lies.push_back(scratch.file("short-chunks-" + std::to_string(int(c.compression)) + "-" +
                                std::to_string(c.chunkBytes) + ".exr"));
    orxtest::writeExrOfShortChunks(lies.back(), claim, c.compression, c.chunkBytes);
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(refuseEachOneMappingLittle(lies, "65535 x 16384", scratch.folder()),
              testing::ExitedWithCode(0), "");
}

// Files at their true size, 8192 x 4096 halves of 0, each with one chunk of the
// full-resolution image that is found with a length its compression could pack that chunk's
// pixels into but decodes to half of them: in scan lines and in tiles of one level, mip-map and
// rip-map levels, RLE and ZIP, the short chunk first, in the middle or last. OpenEXR's readers
// would take it and leave the rest of its pixels as their buffers held them. Each reader
// refuses each file as damaged, naming it and its size, while it may map only a few hundred
// megabytes more, in which the image's pyramid (268 MB) does not fit: wherever the short chunk
// lies, it is found before the image is allocated.
TEST_F(ExrClaims, ChunksThatDecodeShortAreRefusedBeforeTheImageIsAllocated) {
  const int width = 8192, height = 4096;
  const struct {
    const char* name;
    Imf::LevelMode levels;  // NUM_LEVELMODES: scan lines
  } shapes[] = {{"lines", Imf::NUM_LEVELMODES},
                {"tiles", Imf::ONE_LEVEL},
                {"mipmap", Imf::MIPMAP_LEVELS},
                {"ripmap", Imf::RIPMAP_LEVELS}};
  const struct {
    const char* name;
    Imf::Compression compression;
    int linesPerChunk;
  } compressions[] = {{"rle", Imf::RLE_COMPRESSION, 1}, {"zip", Imf::ZIP_COMPRESSION, 16}};
  std::vector<std::string> lies;
  const std::string zero = scratch.file("zero.exr");
  for (const auto& shape : shapes)
    for (const auto& c : compressions) {
      const bool tiled = shape.levels != Imf::NUM_LEVELMODES;
      const int tile = tiled ? 256 : 0;
      orxtest::writeUniformExr(zero, {width, height, c.compression, orxtest::ExrChannels::rgb,
                                      Imf::HALF, 0.0f, tile, tile, shape.levels});
      // Tiles of 256 x 256: 32 columns of 16 rows.
      const int chunks = tiled ? 32 * 16 : height / c.linesPerChunk;
      const int middle = tiled ? 8 * 32 + 16 : chunks / 2;
      for (int shortChunk : {0, middle, chunks - 1}) {
        lies.push_back(scratch.file(std::string(shape.name) + "-" + c.name + "-" +
                                    std::to_string(shortChunk) + ".exr"));
        orxtest::writeBytes(lies.back(), orxtest::exrWithShortChunk(zero, shortChunk));
      }
    }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(refuseEachOneMappingLittle(lies, "8192 x 4096", scratch.folder()),
              testing::ExitedWithCode(0), "");
}

// A file of two parts whose second part claims more lines than the file can hold the offset
// table of is refused naming that part, by its number and name, with its own claim: the first
// part, 64 x 48, is whole.
TEST_F(ExrClaims, APartThatTheFileCannotHoldIsNamed) {
  const std::string whole = scratch.file("parts.exr");
  orxtest::writeExrFile(whole, 64, 48, ExrLayout::twoParts, Imf::ZIPS_COMPRESSION);
  // One chunk a line: the second part's table alone takes 16384 * 8 bytes.
  const std::string lie = scratch.file("second-claims.exr");
  orxtest::writeBytes(lie, orxtest::claimExrSize(orxtest::readBytes(whole), 65535, 16384, 1));
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    testing::internal::CaptureStdout();  // the handlers' refusals
    const std::string why = reader.read(lie);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(why.find(orx::quoted(lie)), std::string::npos) << why;
    EXPECT_NE(why.find("part 2 \"second\" claims more pixels than the file can hold"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("(65535 x 16384 pixels in "), std::string::npos) << why;
  }
}

// The same layouts at their true size are read to their last row, and so are flat images,
// which come close to the least bytes a compression can take (a chunk of equal halves
// deflates to about a thousandth); the test material opens through the open road's handler.
TEST_F(ExrClaims, FilesThatHoldTheirPixelsAreRead) {
  struct Case {
    std::string file;
    int width, height;
  };
  std::vector<Case> cases;
  for (const Layout& l : layouts) {
    cases.push_back({scratch.file(std::string("small-") + l.name + ".exr"), 64, 48});
    orxtest::writeExrFile(cases.back().file, 64, 48, l.layout, l.compression);
    cases.push_back({scratch.file(std::string("one-") + l.name + ".exr"), 1, 1});
    orxtest::writeExrFile(cases.back().file, 1, 1, l.layout, l.compression);
    if (l.layout != ExrLayout::scanLines) continue;
    cases.push_back({scratch.file(std::string("flat-") + l.name + ".exr"), 4096, 64});
    orxtest::writeFlatExr(cases.back().file, 4096, 64, l.compression);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const orx::ImageImportInfo info(c.file);
    EXPECT_EQ(info.width(), c.width);
    EXPECT_EQ(info.height(), c.height);
    const std::unique_ptr<vigra::Decoder> decoder = orx::decoder(info);
    EXPECT_EQ(orxtest::readAllSamples(*decoder).size(), std::size_t(c.width) * c.height * 3);
  }
  const Case material[] = {{orxtest::testData("hdr/Desk.exr"), 644, 874},
                           {orxtest::testData("hdr/MtTamNorth.exr"), 1198, 796},
                           {orxtest::testData("hdr/pmndrs_sunset_dwab.exr"), 512, 256}};
  for (const Case& c : material) {
    SCOPED_TRACE(c.file);
    const orx::Image image = orxtest::openWith(orx::fileImageHandler, c.file);
    EXPECT_EQ(image.shared->width, c.width);
    EXPECT_EQ(image.shared->height, c.height);
  }
}

// Images of one value throughout, written by OpenEXR in every compression, in scan lines and in
// tiles of many shapes, are all taken: the least a chunk is asked to hold is never more than
// OpenEXR packs the most packable pixels into. Zero packs best in PIZ (runs of one code), zero
// floats in DWA (an 8 x 8 block leaves the same 4 bytes for 256 bytes of floats as for 128 of
// halves), any one value in B44A; the chunks run from a pixel to a megapixel, and the partial
// chunks and tiles at the edges, the alpha that DWA packs by runs and the chroma channels of
// every second line and column are among them. PIZ and DWA bounds twice as high would refuse
// some of these files.
TEST_F(ExrClaims, UniformImagesOfEveryCompressionAndShapeAreTaken) {
  using orxtest::ExrChannels;
  const Imf::Compression compressions[] = {
      Imf::NO_COMPRESSION,   Imf::RLE_COMPRESSION,   Imf::ZIPS_COMPRESSION, Imf::ZIP_COMPRESSION,
      Imf::PIZ_COMPRESSION,  Imf::PXR24_COMPRESSION, Imf::B44_COMPRESSION,  Imf::B44A_COMPRESSION,
      Imf::DWAA_COMPRESSION, Imf::DWAB_COMPRESSION};
  const struct {
    Imf::PixelType type;
    float value;
  } contents[] = {{Imf::HALF, 0.0f}, {Imf::HALF, 0.5f}, {Imf::FLOAT, 0.0f}};
  // Width, height, then the tile's when tiled; chroma channels need even sides in scan lines.
  const struct {
    int width, height, tileWidth, tileHeight;
  } shapes[] = {{1, 1, 0, 0},      {2, 2, 0, 0},       {7, 3, 0, 0},          {8, 8, 0, 0},
                {10, 34, 0, 0},    {130, 258, 0, 0},   {4096, 256, 0, 0},     {3, 2, 1, 1},
                {20, 13, 8, 8},    {40, 41, 13, 5},    {4096, 3, 4096, 1},    {3, 600, 1, 512},
                {512, 300, 256, 256},                  {1024, 1024, 1024, 1024}};
  const std::string file = scratch.file("uniform.exr");
  for (Imf::Compression compression : compressions)
    for (const auto& content : contents)
      for (const auto& shape : shapes)
        for (ExrChannels channels :
             {ExrChannels::rgb, ExrChannels::rgba, ExrChannels::lumaChroma}) {
          const bool tiled = shape.tileWidth > 0;
          if (channels == ExrChannels::lumaChroma &&
              (tiled || shape.width % 2 != 0 || shape.height % 2 != 0))
            continue;
          // Alpha differs from colour in DWA alone.
          const bool dwa = compression == Imf::DWAA_COMPRESSION ||
                           compression == Imf::DWAB_COMPRESSION;
          if (channels == ExrChannels::rgba && !dwa) continue;
          // OpenEXR's B44 coder writes past its buffer for tiles of fewer than 4 lines.
          const bool b44 = compression == Imf::B44_COMPRESSION ||
                           compression == Imf::B44A_COMPRESSION;
          if (b44 && tiled && shape.tileHeight < 4) continue;
          SCOPED_TRACE(testing::Message()
                       << "compression " << compression << ", type " << content.type
                       << ", value " << content.value << ", " << shape.width << " x "
                       << shape.height << " in tiles of " << shape.tileWidth << " x "
                       << shape.tileHeight << ", channels " << int(channels));
          orxtest::writeUniformExr(file, {shape.width, shape.height, compression, channels,
                                          content.type, content.value, shape.tileWidth,
                                          shape.tileHeight});
          try {
            const orx::ImageImportInfo info(file);
            EXPECT_EQ(info.width(), shape.width);
            EXPECT_EQ(info.height(), shape.height);
          } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
          }
        }
}
