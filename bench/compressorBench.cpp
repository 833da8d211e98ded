// Times the Compressor's full-size save pass (Smoothing 10, local contrast 3) on two pictures
// made once from the shared venice_sunset_1k.hdr: scaled to 6000 x 3000, and mirrored in
// tiles to 6144 x 3072 (full detail). Each is a one-image bracket, rendered without file I/O
// at 1, 2 and all threads and printed beside the Identity pass and a streaming floor (one
// pass that reads the source and writes the output), with the output's MD5, the solver's
// residual ||f - Lu|| / ||f|| on the finest level and the tile-border step ratio. Then the
// operator alone (mapCompressor) at 1, 2 and all threads, in the same rounds as the peer
// luminance-hdr-cli when installed, whose -v output gives its operator time alone
// (tmo_fattal02); cold (first round) and warm (best of the others), with the load average.
//
// Usage: compressorBench <folder> [--operator]   (the pictures are written there on the first
// run; --operator skips the whole save pass)
#include "base/md5.h"
#include "base/parallel.h"
#include "engine/render/renderPasses.h"
#include "engine/tonemap/compressor.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/mappingHistogram.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/imageCodecs.h"
#include "pyramid/levelResampling.h"
#include "pyramid/pyramidReduction.h"

#include <omp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using orx::HalfRgb;
using HalfPyramid = std::vector<orx::PyramidPreviewImage<HalfRgb>>;
using FloatLevels = std::vector<orx::PyramidPreviewImage<float>>;

struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgb;  // linear, row-major
  float* at(int x, int y) { return &rgb[3 * (std::size_t(y) * std::size_t(width) + std::size_t(x))]; }
  const float* at(int x, int y) const {
    return &rgb[3 * (std::size_t(y) * std::size_t(width) + std::size_t(x))];
  }
};

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Picture readPicture(const std::string& path) {
  std::unique_ptr<vigra::Decoder> d = orx::decoder(path);
  Picture p;
  p.width = int(d->getWidth());
  p.height = int(d->getHeight());
  p.rgb.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
  const unsigned offset = d->getOffset();
  for (int y = 0; y < p.height; ++y) {
    d->nextScanline();
    for (int b = 0; b < 3; ++b) {
      const float* s = static_cast<const float*>(d->currentScanlineOfBand(unsigned(b)));
      for (int x = 0; x < p.width; ++x) p.at(x, y)[b] = s[std::size_t(x) * offset];
    }
  }
  d->close();
  return p;
}

void writePicture(const Picture& p, const std::string& path) {
  orx::ImageExportInfo info(path.c_str());
  std::unique_ptr<vigra::Encoder> e = orx::encoder(info);
  e->setWidth(unsigned(p.width));
  e->setHeight(unsigned(p.height));
  e->setNumBands(3);
  e->setPixelType("FLOAT");
  e->finalizeSettings();
  const unsigned offset = e->getOffset();
  for (int y = 0; y < p.height; ++y) {
    for (int b = 0; b < 3; ++b) {
      float* s = static_cast<float*>(e->currentScanlineOfBand(unsigned(b)));
      for (int x = 0; x < p.width; ++x) s[std::size_t(x) * offset] = p.at(x, y)[b];
    }
    e->nextScanline();
  }
  e->close();
}

// Bilinear, sample centres aligned.
Picture scaled(const Picture& in, int w, int h) {
  Picture out{w, h, std::vector<float>(std::size_t(w) * std::size_t(h) * 3)};
  for (int y = 0; y < h; ++y) {
    const float fy = std::clamp((y + 0.5f) * in.height / h - 0.5f, 0.0f, float(in.height - 1));
    const int y0 = int(fy), y1 = std::min(y0 + 1, in.height - 1);
    const float wy = fy - float(y0);
    for (int x = 0; x < w; ++x) {
      const float fx = std::clamp((x + 0.5f) * in.width / w - 0.5f, 0.0f, float(in.width - 1));
      const int x0 = int(fx), x1 = std::min(x0 + 1, in.width - 1);
      const float wx = fx - float(x0);
      for (int b = 0; b < 3; ++b)
        out.at(x, y)[b] = (1 - wy) * ((1 - wx) * in.at(x0, y0)[b] + wx * in.at(x1, y0)[b]) +
                          wy * ((1 - wx) * in.at(x0, y1)[b] + wx * in.at(x1, y1)[b]);
    }
  }
  return out;
}

// Tiles of the picture, every second one mirrored, so that neighbouring tiles meet edge to
// edge: full detail at any size.
Picture mirrored(const Picture& in, int w, int h) {
  Picture out{w, h, std::vector<float>(std::size_t(w) * std::size_t(h) * 3)};
  for (int y = 0; y < h; ++y) {
    const int ty = y / in.height, sy = ty % 2 ? in.height - 1 - y % in.height : y % in.height;
    for (int x = 0; x < w; ++x) {
      const int tx = x / in.width, sx = tx % 2 ? in.width - 1 - x % in.width : x % in.width;
      std::copy(in.at(sx, sy), in.at(sx, sy) + 3, out.at(x, y));
    }
  }
  return out;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The picture as a loaded image: log2 halves in a full pyramid with the wrap margin, reduced.
HalfPyramid sourcePyramid(const Picture& p, float& high) {
  const vigra::Diff2D size(p.width, p.height);
  HalfPyramid pyramid(1 + orx::pyramidLevelCount(size));
  orx::configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, false);
  high = -100.0f;
  for (int y = 0; y < p.height; ++y) {
    HalfRgb* row = &*pyramid.back().locate(0, y);
    for (int x = 0; x < p.width; ++x) {
      float c[3];
      for (int b = 0; b < 3; ++b) {
        c[b] = std::clamp(std::log2(std::max(p.at(x, y)[b], 1e-6f)), -20.0f, 20.0f);
        high = std::max(high, c[b]);
      }
      row[x] = HalfRgb(half(c[0]), half(c[1]), half(c[2]));
    }
  }
  orx::reducePyramid(pyramid, false);
  return pyramid;
}

// The scene the passes render: no panorama, the display range of the picture.
orx::SceneState scene;

orx::RenderSettings bracketSettings(const HalfPyramid& source, int toneOperator) {
  orx::RenderSettings s;
  s.tripod.push_back({&source, 0, 0});
  s.shownRows.push_back(0);
  orx::ExposeRow row;
  auto weights = std::make_shared<orx::CellTable>(4095, -double(orx::evLimit), double(orx::evLimit));
  std::fill(weights->cells.begin(), weights->cells.end(), 1.0);
  row.weights = weights;
  s.average.rows.push_back(row);
  s.toneOperator = toneOperator;
  s.luminancePyramidMode =
      toneOperator == orx::compressorOperator ? orx::pyramidFromFullSize : orx::pyramidOneLevel;
  s.scene = scene;
  const orx::SceneState& state = scene;
  const double S = double(state.evHigh2) - double(state.evLow2);
  s.mapping.tables.mappedMin = -S;
  s.mapping.tables.mappedMax = 0.0;
  s.mapping.tables.mappingCurveTable = orx::mappingCurveTable(S, -0.4 * S);
  s.mapping.toneLut = orx::mappingCurveTable(S, -0.5 * S);
  const std::size_t bands = std::size_t(1 + orx::pyramidLevelCount(source.back().levelSize));
  s.mapping.compressor.gains.assign(bands, 1.0);      // "global Contrast " 0
  s.mapping.compressor.factors.assign(bands, 1.5);    // "local Contrast " 3
  s.mapping.compressor.sweeps.assign(bands, 20);      // "Smoothing" 10
  return s;
}

void streamingPass(const HalfPyramid& in, orx::PyramidPreviewImage<HalfRgb>& out,
                   vigra::Diff2D size, int threads) {
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int y = 0; y < size.y; ++y) {
    const auto* a = reinterpret_cast<const std::uint16_t*>(&*in.back().locate(0, y));
    auto* o = reinterpret_cast<std::uint16_t*>(&*out.locate(0, y));
    for (int x = 0; x < 3 * size.x; ++x) o[x] = std::uint16_t(a[x] ^ 0x5555);
  }
}

std::string outputMd5(const orx::PyramidPreviewImage<HalfRgb>& out, vigra::Diff2D size) {
  std::string bytes;
  bytes.reserve(std::size_t(size.x) * std::size_t(size.y) * sizeof(HalfRgb));
  for (int y = 0; y < size.y; ++y) {
    const char* row = reinterpret_cast<const char*>(&*out.locate(0, y));
    bytes.append(row, std::size_t(size.x) * sizeof(HalfRgb));
  }
  return orx::md5Hex(bytes);
}

// ||f - Lu|| / ||f|| on the finest level of one-domain Compressor pyramids at local contrast
// a, L the sweep's stencil (the neighbours inside the block less their count times u).
// The Compressor's input as the save builds it: the log2 luminance of the whole picture at full
// size, reduced level by level.
FloatLevels luminancePyramid(const HalfPyramid& source) {
  const orx::SceneState& state = scene;
  const float shift = float(15.99609375 - double(state.evHigh2));
  const vigra::Diff2D size = source.back().levelSize;
  const orx::PreviewGeometry whole{size, size, vigra::Diff2D(0, 0), size};
  FloatLevels lum;
  orx::buildPreviewPyramid(lum, orx::pyramidFromFullSize, whole, false);
  orx::PyramidPreviewImage<float>& base = lum.back();
  for (int y = 0; y < size.y; ++y) {
    const HalfRgb* in = &*source.back().locate(0, y);
    float* out = &*base.locate(0, y);
    for (int x = 0; x < size.x; ++x)
      out[x] = orx::luminanceOf(float(in[x][0]) + shift, float(in[x][1]) + shift,
                                float(in[x][2]) + shift, 0.0, 0.0, 5.0f);
  }
  for (std::size_t k = lum.size() - 1; k-- > 0;) orx::resampleLevel(lum[k], lum[k + 1]);
  return lum;
}

double residual(const HalfPyramid& source, double a) {
  const FloatLevels lum = luminancePyramid(source);
  orx::CompressorSettings s;
  s.factors.assign(lum.size(), a);
  const FloatLevels att = orx::computeAttenuationPyramid(s, lum);
  const FloatLevels f = orx::computeDivergencePyramid(s, lum, att);
  FloatLevels u = orx::makeFloatPyramidLike(lum);
  orx::solveCoarseToFineWithPoles(u, f, 0, unsigned(u.size() - 1),
                                  std::vector<unsigned>(u.size(), 20), orx::PoleSweeps{});
  const orx::PyramidPreviewImage<float>& uf = u.back();
  const orx::PyramidPreviewImage<float>& ff = f.back();
  double r2 = 0.0, f2 = 0.0;
  for (const orx::IndexRun& ry : uf.yRuns)
    for (const orx::IndexRun& rx : uf.xRuns)
      for (int y = ry.first; y < ry.end; ++y)
        for (int x = rx.first; x < rx.end; ++x) {
          double s = 0.0;
          int n = 0;
          if (y > ry.first) s += uf(x, y - 1), ++n;
          if (y + 1 < ry.end) s += uf(x, y + 1), ++n;
          if (x + 1 < rx.end) s += uf(x + 1, y), ++n;
          if (x > rx.first) s += uf(x - 1, y), ++n;
          const double r = double(ff(x, y)) - (s - n * double(uf(x, y)));
          r2 += r * r;
          f2 += double(ff(x, y)) * double(ff(x, y));
        }
  return f2 > 0.0 ? std::sqrt(r2 / f2) : 0.0;
}

// Mean absolute green step across 300-pixel tile borders over that inside tiles.
double tileBorderRatio(const orx::PyramidPreviewImage<HalfRgb>& out, vigra::Diff2D size) {
  double across = 0.0, inside = 0.0;
  long nAcross = 0, nInside = 0;
  for (int y = 0; y < size.y; ++y) {
    const HalfRgb* row = &*out.locate(0, y);
    const HalfRgb* below = y + 1 < size.y ? &*out.locate(0, y + 1) : nullptr;
    for (int x = 0; x < size.x; ++x) {
      if (x + 1 < size.x) {
        const double d = std::fabs(float(row[x + 1][1]) - float(row[x][1]));
        ((x + 1) % 300 == 0 ? across : inside) += d;
        ++((x + 1) % 300 == 0 ? nAcross : nInside);
      }
      if (below) {
        const double d = std::fabs(float(below[x][1]) - float(row[x][1]));
        ((y + 1) % 300 == 0 ? across : inside) += d;
        ++((y + 1) % 300 == 0 ? nAcross : nInside);
      }
    }
  }
  return nAcross && inside > 0.0 ? (across / nAcross) / (inside / nInside) : 0.0;
}

std::string onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// What one run of a peer took: its wall time and the operator time it reports, -1 where
// the run failed or printed none.
struct PeerTimes {
  double wall = -1.0, operatorTime = -1.0;
};

// Runs a program by argument vector with OMP_NUM_THREADS set, its output read through a pipe
// for the line "<operatorLine> = <n> msec".
PeerTimes runPeer(const std::vector<std::string>& args, int threads,
                  const std::string& operatorLine) {
  PeerTimes times;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return times;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, std::size_t(n));
  ::close(pipeEnds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return times;
  times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The line starts the output or follows a newline; "pfs" + the name is another line.
  for (std::size_t at = text.find(operatorLine + " = "); at != std::string::npos;
       at = text.find(operatorLine + " = ", at + 1))
    if (at == 0 || text[at - 1] == '\n') {
      times.operatorTime = std::atof(text.c_str() + at + operatorLine.size() + 3) * 1e-3;
      break;
    }
  return times;
}

double loadAverage() {
  double load[1] = {-1.0};
  return ::getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// The Compressor's settings of the benchmark for a luminance pyramid of `bands` levels.
orx::CompressorSettings benchCompressor(std::size_t bands) {
  orx::CompressorSettings c;
  c.gains.assign(bands, 1.0);
  c.factors.assign(bands, 1.5);
  c.sweeps.assign(bands, 20);
  return c;
}

std::string levelMd5(const orx::PyramidPreviewImage<float>& level) {
  std::string bytes;
  for (int y = 0; y < level.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(level.rowBegin(y)),
                 std::size_t(level.width()) * sizeof(float));
  return orx::md5Hex(bytes);
}

// The operator alone (mapCompressor on the save's luminance pyramid, as renderCompressedImage
// calls it), against the peer's operator time on the same picture, in turns in the same
// rounds: the first round is the cold figure, the best of the others the warm one.
void benchOperator(const std::string& file, const HalfPyramid& source,
                   const std::vector<int>& counts, const std::string& peer) {
  FloatLevels lum = luminancePyramid(source);
  const orx::CompressorSettings settings = benchCompressor(lum.size());
  const vigra::Diff2D size = source.back().levelSize;
  FloatLevels solved(1);
  orx::configurePreviewPyramid(solved, size, size, vigra::Diff2D(0, 0), size, false);
  for (int threads : counts) {
    const int rounds = threads == 1 ? 1 : 3;
    double oursCold = 0.0, oursWarm = 1e30, peerCold = -1.0, peerWarm = 1e30;
    const double loadBefore = loadAverage();
    for (int i = 0; i < rounds; ++i) {
      const double t =
          seconds([&] { orx::mapCompressor(settings, lum, solved, threads); });
      (i == 0 ? oursCold : oursWarm) = i == 0 ? t : std::min(oursWarm, t);
      if (peer.empty() || threads == 1) continue;
      const PeerTimes p = runPeer({peer, "-v", "-l", file, "--tmo", "fattal", "--ldrTiff", "16b",
                                   "-o", file + ".peer.tif"}, threads, "tmo_fattal02");
      if (i == 0)
        peerCold = p.operatorTime;
      else if (p.operatorTime >= 0.0)
        peerWarm = std::min(peerWarm, p.operatorTime);
    }
    std::printf("operator, threads %2d: ours cold %6.3f s", threads, oursCold);
    if (rounds > 1) std::printf(", warm %6.3f s", oursWarm);
    if (peerCold >= 0.0 && peerWarm < 1e30)
      std::printf(" | peer tmo_fattal02 cold %6.3f s, warm %6.3f s | ours/peer cold %.3f, "
                  "warm %.3f",
                  peerCold, peerWarm, oursCold / peerCold, oursWarm / peerWarm);
    std::printf(" | load %.2f -> %.2f | MD5 %s\n", loadBefore, loadAverage(),
                levelMd5(solved[0]).c_str());
  }
}

void benchPicture(const std::string& name, const std::string& file, const Picture& picture,
                  const std::vector<int>& counts, bool wholePass) {
  float high = 0.0f;
  const HalfPyramid source = sourcePyramid(picture, high);
  orx::SceneState& state = scene;
  state.pano360 = state.zenith = state.nadir = false;
  state.evHigh2 = high;
  state.evLow2 = high - 31.9921875f;
  const vigra::Diff2D size(picture.width, picture.height);
  std::vector<orx::PyramidPreviewImage<HalfRgb>> output(1);
  orx::configurePreviewPyramid(output, size, size, vigra::Diff2D(0, 0), size, false);
  const orx::PreviewGeometry geometry{size, size, vigra::Diff2D(0, 0), vigra::Diff2D(300, 300)};
  const orx::RenderSettings compressor = bracketSettings(source, orx::compressorOperator);
  const orx::RenderSettings identity = bracketSettings(source, orx::identityOperator);

  std::printf("\n%s: %d x %d, one-image bracket, Compressor (Smoothing 10, local contrast 3)\n",
              name.c_str(), size.x, size.y);
  // The output's pages are touched once before any timing, so that no run pays for them.
  streamingPass(source, output[0], size, 1);
  for (int threads : counts) {
    if (!wholePass) break;
    orx::setWorkerThreadCount(threads);
    double floor = 1e30, pass = 1e30, plain = 1e30;
    std::string error;
    for (int i = 0; i < (threads == 1 ? 1 : 2); ++i) {
      floor = std::min(floor, seconds([&] { streamingPass(source, output[0], size, threads); }));
      plain = std::min(plain, seconds([&] { orx::renderImage(identity, output, geometry, error); }));
      pass = std::min(pass, seconds([&] { orx::renderImage(compressor, output, geometry, error); }));
    }
    std::printf("threads %2d: Compressor %8.2f s, Identity %7.3f s, floor %7.3f s, "
                "ratio %6.1f, MD5 %s\n",
                threads, pass, plain, floor, pass / floor, outputMd5(output[0], size).c_str());
  }
  if (wholePass)
    std::printf("tile-border step ratio (Compressor output, 300 px tiles): %.3f\n",
                tileBorderRatio(output[0], size));
  std::printf("residual ||f - Lu|| / ||f|| on the finest level: %.5f at local contrast 3, "
              "%.5f at local contrast 0\n",
              residual(source, 1.5), residual(source, 0.0));

  const std::string luminance = onPath("luminance-hdr-cli");
  if (luminance.empty()) std::printf("peer luminance-hdr-cli: not installed\n");
  benchOperator(file, source, counts, luminance);
}

}  // namespace

int main(int argc, char** argv) {
  const bool operatorOnly = argc == 3 && std::strcmp(argv[2], "--operator") == 0;
  if (argc != 2 && !operatorOnly) {
    std::fprintf(stderr, "usage: %s <folder for the benchmark pictures> [--operator]\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as soon as it is measured
  const std::string folder = argv[1];
  const std::string scaledFile = folder + "/venice_6000x3000.hdr";
  const std::string detailedFile = folder + "/venice_mirrored_6144x3072.hdr";
  const Picture venice = readPicture(std::string(ORX_TESTDATA_DIR) + "/hdr/venice_sunset_1k.hdr");
  const Picture big = scaled(venice, 6000, 3000);
  const Picture detailed = mirrored(venice, 6144, 3072);
  if (!exists(scaledFile)) writePicture(big, scaledFile);
  if (!exists(detailedFile)) writePicture(detailed, detailedFile);

  const std::vector<int> counts = {1, 2, omp_get_num_procs()};
  benchPicture("scaled", scaledFile, big, counts, !operatorOnly);
  benchPicture("detailed", detailedFile, detailed, counts, !operatorOnly);
  return 0;
}
