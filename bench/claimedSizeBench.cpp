// Time and peak memory of refusing OpenEXR files whose headers claim 65535 x 16384 pixels that
// they cannot hold, opened through the open road's file handler, as a ratio to opening a file of
// the same layout and compression at its true size (64 x 48). The claims: the header and empty
// offset table that OpenEXR leaves when no row is written ("empty", ZIP); true files of 64 x 48
// whose headers were changed, in PIZ and DWAB, for which OpenEXR's reader would reserve row
// buffers of 32 and 256 claimed lines; every line listed with one byte of data, uncompressed
// ("short"), which OpenEXR's reader takes as whole lines; every chunk listed with a byte fewer
// than the least PIZ and DWAB pack it into ("short-piz", 24602 bytes for 32 lines, and
// "short-dwab", 1611 for 256), which only the decoding would find short; and tiles of 256 x 256
// in RLE, each present with the least bytes RLE packs a tile into (a 64th), all zero, which
// decode to half that ("short-tiles", 101 MB).
//
// Then the cost of that decoding on true files of 4096 x 3072 (a smooth picture with noise, as
// a photograph compresses) in scan lines and in tiles of 256 x 256, of several compressions:
// reading the file's header through the codec facade, which decodes every chunk once before a
// reader allocates the image, as a ratio to opening the file through the file handler, which
// includes it; run against an older build, the open's own times show what the decoding adds.
//
// Cold: each measurement alone in a fresh process, whose peak resident memory it reports; the
// memory ratio is the subject's peak to the floor's. Warm: the best of a few turns in one
// process. A measurement still running after a limit (30 s, or ORX_BENCH_LIMIT seconds) is
// ended and reported as such. The files are made in the folder given as the first argument
// (default: the current folder); a second argument, a case's name, measures that one alone.
#include "bench/benchMachine.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/Image.h"
#include "image/model/OrxException.h"
#include "image/model/OrxSharedImage.h"
#include "tests/image/exrFixture.h"
#include "tests/image/imageTestFixture.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>
#include <FL/Fl.H>
#include <half.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

// The header read of every reader, with the decoding of OpenEXR chunks; "" when it passed.
std::string readHeader(const std::string& file) {
  try {
    orx::ImageImportInfo info(file);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A smooth picture with noise of halves, R, G, B side by side, as a photograph compresses.
std::vector<half> photographLike(int width, int height) {
  std::vector<half> pixels(std::size_t(width) * height * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const float smooth = 4.0f * float(x + c * 97) / float(width) * float(y + 1) / float(height);
        pixels[(std::size_t(y) * width + x) * 3 + c] =
            half(smooth + float(noise >> 24) / 256.0f * 0.05f);
      }
  return pixels;
}

void writePhotographLike(const std::string& file, int width, int height, int tile,
                         Imf::Compression compression) {
  const Imath::Box2i window({0, 0}, {width - 1, height - 1});
  Imf::Header header(window, window);
  header.compression() = compression;
  const char* names[3] = {"R", "G", "B"};
  for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::HALF));
  std::vector<half> pixels = photographLike(width, height);
  Imf::FrameBuffer frame;
  for (int c = 0; c < 3; ++c)
    frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(pixels.data() + c), 6,
                                      std::size_t(width) * 6));
  if (tile > 0) {
    header.setTileDescription(Imf::TileDescription(tile, tile, Imf::ONE_LEVEL));
    Imf::TiledOutputFile out(file.c_str(), header);
    out.setFrameBuffer(frame);
    out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
    return;
  }
  Imf::OutputFile out(file.c_str(), header);
  out.setFrameBuffer(frame);
  out.writePixels(height);
}

// A case: `subject` is measured against `floor`, both given a file name.
struct Case {
  std::string name;
  std::string floorFile, subjectFile;
  std::function<std::string(const std::string&)> floor, subject;
  std::function<void()> make;  // makes both files
};

std::vector<Case> cases(const std::string& folder) {
  using orxtest::ExrLayout;
  std::vector<Case> all;
  // The lies: refusing each, against opening a true 64 x 48 file of its layout and compression.
  const auto lie = [&](const std::string& name, ExrLayout layout, Imf::Compression compression,
                       std::function<void(const std::string& small, const std::string& lie)> make) {
    const std::string small = folder + "/true-" + name + ".exr";
    const std::string claim = folder + "/claims-" + name + ".exr";
    all.push_back({name, small, claim, open, open, [=] {
                     orxtest::writeExrFile(small, 64, 48, layout, compression);
                     make(small, claim);
                   }});
  };
  const auto changedHeader = [](const std::string& small, const std::string& claim) {
    orxtest::writeBytes(claim, orxtest::claimExrSize(orxtest::readBytes(small), 65535, 16384));
  };
  const auto shortChunks = [](Imf::Compression compression, std::uint32_t bytes, int tile) {
    return [=](const std::string&, const std::string& claim) {
      orxtest::writeExrOfShortChunks(claim, claimed, compression, bytes, tile);
    };
  };
  lie("empty", ExrLayout::scanLines, Imf::ZIP_COMPRESSION,
      [](const std::string&, const std::string& claim) {
        orxtest::writeExrHeaderOnly(claim, claimed, Imf::ZIP_COMPRESSION);
      });
  lie("piz", ExrLayout::scanLines, Imf::PIZ_COMPRESSION, changedHeader);
  lie("dwab", ExrLayout::scanLines, Imf::DWAB_COMPRESSION, changedHeader);
  lie("short", ExrLayout::scanLines, Imf::NO_COMPRESSION,
      shortChunks(Imf::NO_COMPRESSION, 1, 0));
  lie("short-piz", ExrLayout::scanLines, Imf::PIZ_COMPRESSION,
      shortChunks(Imf::PIZ_COMPRESSION, 24602, 0));
  lie("short-dwab", ExrLayout::scanLines, Imf::DWAB_COMPRESSION,
      shortChunks(Imf::DWAB_COMPRESSION, 1611, 0));
  // 256 * 256 * 6 / 64 = 6144 bytes a tile; the last column's tiles, 255 wide, need 6120.
  lie("short-tiles", ExrLayout::tiles, Imf::RLE_COMPRESSION,
      shortChunks(Imf::RLE_COMPRESSION, 6144, 256));
  // The true files: their header read against their open.
  const struct {
    const char* name;
    Imf::Compression compression;
  } compressions[] = {{"rle", Imf::RLE_COMPRESSION},     {"zips", Imf::ZIPS_COMPRESSION},
                      {"zip", Imf::ZIP_COMPRESSION},     {"piz", Imf::PIZ_COMPRESSION},
                      {"pxr24", Imf::PXR24_COMPRESSION}, {"b44", Imf::B44_COMPRESSION},
                      {"dwaa", Imf::DWAA_COMPRESSION}};
  for (int tile : {0, 256})
    for (const auto& c : compressions) {
      const std::string name = std::string(tile > 0 ? "true-tiles-" : "true-lines-") + c.name;
      const std::string file = folder + "/" + name + ".exr";
      const Imf::Compression compression = c.compression;
      all.push_back({name, file, file, open, readHeader,
                     [=] { writePhotographLike(file, 4096, 3072, tile, compression); }});
    }
  return all;
}

double peakMebibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// In a fresh process: one measurement of `what` ("floor" or "subject"), printed as its seconds,
// the process's peak resident MiB and the text it gave; or, for "warm", the best of a few turns
// of each, the subject not run again once it took more than a second.
void measureHere(const Case& c, const std::string& what) {
  if (what == "warm") {
    double floor = 1e30, subject = 1e30;
    for (int turn = 0; turn < 5; ++turn) {
      floor = std::min(floor, seconds([&] { c.floor(c.floorFile); }));
      subject = std::min(subject, seconds([&] { c.subject(c.subjectFile); }));
      if (subject > 1.0) break;
    }
    std::printf("measured %.6f %.6f\n", floor, subject);
    return;
  }
  std::string text;
  const bool floor = what == "floor";
  const double t =
      seconds([&] { text = floor ? c.floor(c.floorFile) : c.subject(c.subjectFile); });
  std::printf("measured %.6f %.1f %s\n", t, peakMebibytes(), text.c_str());
}

// The line a measuring process printed after "measured ", without the refusals the handlers
// print before it; "" when it was ended.
std::string measuredLine(const std::string& output) {
  const std::string mark = "measured ";
  const std::size_t at = output.rfind(mark);
  if (at == std::string::npos) return "";
  const std::size_t end = output.find('\n', at);
  return output.substr(at + mark.size(), end == std::string::npos ? end : end - at - mark.size());
}

// Measures one case in fresh processes and prints its line.
void measure(const std::string& self, const std::string& folder, const Case& c, double limit) {
  const auto run = [&](const char* what, double& peak) {
    return measuredLine(
        orxbench::outputWithin({self, folder, c.name, "--measure", what}, limit, peak));
  };
  double floorPeak = 0.0, subjectPeak = 0.0, warmPeak = 0.0;
  const std::string coldFloor = run("floor", floorPeak);
  const std::string coldSubject = run("subject", subjectPeak);
  double floor = 0.0, subject = 0.0, reported = 0.0;
  std::istringstream(coldFloor) >> floor;
  std::istringstream subjectLine(coldSubject);
  std::string text;
  subjectLine >> subject >> reported;
  std::getline(subjectLine, text);
  std::printf("%s:", c.name.c_str());
  if (coldSubject.empty()) {
    std::printf(" cold: STILL RUNNING after %.0f s, peak resident %.0f MiB when ended "
                "(floor %.4f s, %.0f MiB)\n",
                limit, subjectPeak, floor, floorPeak);
    return;
  }
  std::printf(" cold %.4f s, ratio %.3f to the floor (%.4f s); peak %.0f MiB, ratio %.3f "
              "(floor %.0f MiB);",
              subject, subject / floor, floor, subjectPeak, subjectPeak / floorPeak, floorPeak);
  double warmFloor = 0.0, warmSubject = 0.0;
  const std::string warm = run("warm", warmPeak);
  if (warm.empty())
    std::printf(" warm: STILL RUNNING after %.0f s\n", limit);
  else if (std::istringstream(warm) >> warmFloor >> warmSubject)
    std::printf(" warm %.4f s, ratio %.3f (floor %.4f s)\n", warmSubject,
                warmSubject / warmFloor, warmFloor);
  else
    std::printf(" warm: no figures\n");
  std::printf("  %s\n", text.size() > 1 ? text.c_str() + 1 : "(passed)");
}

}  // namespace

int main(int argc, char** argv) {
  Fl::lock();  // the loaders run as background tasks, which need the toolkit's thread support
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string only = argc > 2 ? argv[2] : "";
  OrxSharedImage::addHandler(orx::fileImageHandler);
  const std::vector<Case> all = cases(folder);
  if (argc > 4 && std::string(argv[3]) == "--measure") {
    for (const Case& c : all)
      if (c.name == only) measureHere(c, argv[4]);
    return 0;
  }
  const double limit = std::getenv("ORX_BENCH_LIMIT") ? std::atof(std::getenv("ORX_BENCH_LIMIT"))
                                                      : 30.0;
  std::printf("load average %s\n", orxbench::loadAverage().c_str());
  for (const Case& c : all)
    if (only.empty() || only == c.name) {
      c.make();
      measure(argv[0], folder, c, limit);
    }
  std::printf("load average %s\n", orxbench::loadAverage().c_str());
  return 0;
}
