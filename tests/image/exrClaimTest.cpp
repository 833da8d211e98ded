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

class ExrClaims : public ::testing::Test {
 protected:
  void SetUp() override { orxtest::initLoading(); }
  void TearDown() override { OrxSharedImage::clearHandlers(); }
  ScratchFolder scratch;
};

}  // namespace

// Small files of every layout whose headers claim 65535 x 16384 pixels (just under a gigapixel),
// the header and empty offset table that OpenEXR leaves when no row is written, and files
// whose every chunk is present but holds one byte, fewer than deflate or the plain layout can
// hold a chunk of so many pixels in. Each reader refuses each one as damaged, naming it and
// its size, while it may map only a few hundred megabytes more: OpenEXR's reader would
// reserve its row buffers by the claim, and a loader the image's pyramid (8 GB).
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
  for (Imf::Compression compression : {Imf::NO_COMPRESSION, Imf::ZIP_COMPRESSION}) {
    lies.push_back(scratch.file("one-byte-chunks-" + std::to_string(int(compression)) + ".exr"));
    orxtest::writeExrOfOneByteChunks(lies.back(), claim, compression);
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int wrong = 0;
        if (!orxtest::limitAddressSpaceGrowth(std::uint64_t(256) << 20)) ++wrong;
        testing::internal::CaptureStdout();  // the handlers' refusals
        for (const std::string& file : lies)
          for (const Reader& reader : readers()) {
            const std::string why = reader.read(file);
            if (why.find(orx::quoted(file)) == std::string::npos ||
                why.find("65535 x 16384") == std::string::npos ||
                why.find("more pixels than the file can hold") == std::string::npos) {
              std::fprintf(stderr, "%s, %s: \"%s\"\n", file.c_str(), reader.name, why.c_str());
              ++wrong;
            }
          }
        testing::internal::GetCapturedStdout();
        std::filesystem::remove_all(scratch.folder());  // the child's own folder
        std::_Exit(wrong == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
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
