// Time and peak memory of refusing OpenEXR files whose headers claim 65535 x 16384 pixels that
// they cannot hold, opened through the open road's file handler, as a ratio to opening a file of
// the same compression at its true size (64 x 48). The claims: the header and empty offset table
// that OpenEXR leaves when no row is written ("empty", ZIP); true files of 64 x 48 whose headers
// were changed, in PIZ and DWAB, for which OpenEXR's reader would reserve row buffers of 32 and
// 256 claimed lines; every line listed with one byte of data, uncompressed ("short"), which
// OpenEXR's reader takes as whole lines; and every chunk listed with a byte fewer than the least
// PIZ and DWAB pack it into ("short-piz", 24602 bytes for 32 lines, and "short-dwab", 1611 for
// 256), which only the decoding would find short. The files are made in the folder given as the
// first argument (default: the current folder); a second argument, one of the six names,
// measures that one alone, so that /usr/bin/time -v reports its peak.
#include "image/loaders/imageHandlers.h"
#include "image/model/Image.h"
#include "image/model/OrxException.h"
#include "image/model/OrxSharedImage.h"
#include "tests/image/exrFixture.h"
#include "tests/image/imageTestFixture.h"

#include <FL/Fl.H>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

const Imath::Box2i claimed({0, 0}, {65534, 16383});

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The refusal's text, "" when the file opened.
std::string open(const std::string& file) {
  try {
    orx::Image image(file);
  } catch (const OrxException& e) {
    return e.what();
  }
  return "";
}

double peakMebibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// `makeClaim` writes the claiming file; `compression` is that of the true file beside it.
void measure(const std::string& folder, const char* name, Imf::Compression compression,
             const std::function<void(const std::string& small, const std::string& lie)>& makeClaim) {
  const std::string small = folder + "/true-" + name + ".exr";
  const std::string lie = folder + "/claims-" + name + ".exr";
  orxtest::writeExrFile(small, 64, 48, orxtest::ExrLayout::scanLines, compression);
  makeClaim(small, lie);
  double floor = 1e30, refusal = 1e30;
  std::string why;
  // The fastest of a few turns each; a refusal slower than a second is not run again.
  for (int turn = 0; turn < 5; ++turn) {
    floor = std::min(floor, seconds([&] { open(small); }));
    refusal = std::min(refusal, seconds([&] { why = open(lie); }));
    if (refusal > 1.0) break;
  }
  std::printf("%s: %s in %.4f s, ratio %.4f to opening the true file (%.4f s); peak resident "
              "%.0f MiB so far\n  %s\n",
              name, why.empty() ? "OPENED" : "refused", refusal, refusal / floor, floor,
              peakMebibytes(), why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Fl::lock();  // the loaders run as background tasks, which need the toolkit's thread support
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string only = argc > 2 ? argv[2] : "";
  OrxSharedImage::addHandler(orx::fileImageHandler);
  const auto changedHeader = [](const std::string& small, const std::string& lie) {
    orxtest::writeBytes(lie, orxtest::claimExrSize(orxtest::readBytes(small), 65535, 16384));
  };
  if (only.empty() || only == "empty")
    measure(folder, "empty", Imf::ZIP_COMPRESSION, [](const std::string&, const std::string& lie) {
      orxtest::writeExrHeaderOnly(lie, claimed, Imf::ZIP_COMPRESSION);
    });
  if (only.empty() || only == "piz") measure(folder, "piz", Imf::PIZ_COMPRESSION, changedHeader);
  if (only.empty() || only == "dwab") measure(folder, "dwab", Imf::DWAB_COMPRESSION, changedHeader);
  if (only.empty() || only == "short")
    measure(folder, "short", Imf::NO_COMPRESSION, [](const std::string&, const std::string& lie) {
      orxtest::writeExrOfShortChunks(lie, claimed, Imf::NO_COMPRESSION, 1);
    });
  const struct {
    const char* name;
    Imf::Compression compression;
    std::uint32_t chunkBytes;
  } underTheLeast[] = {{"short-piz", Imf::PIZ_COMPRESSION, 24602},
                       {"short-dwab", Imf::DWAB_COMPRESSION, 1611}};
  for (const auto& c : underTheLeast)
    if (only.empty() || only == c.name)
      measure(folder, c.name, c.compression, [&c](const std::string&, const std::string& lie) {
        orxtest::writeExrOfShortChunks(lie, claimed, c.compression, c.chunkBytes);
      });
  return 0;
}
