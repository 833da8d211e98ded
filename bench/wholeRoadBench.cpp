// The whole road of a bracket to a saved picture, without the windows: three 24-megapixel JPEG
// frames of a tripod bracket opened through the image loaders (response tables, pyramids,
// histograms), aligned, merged with Average, tone-mapped with Receptor and saved as a TIFF of
// 16 bits per sample at full size through the save road, with the source's metadata copied as
// the program does by default. The road runs first in a fresh process (cold: every page it
// holds is new to the process) and then again in the same process (warm: freed levels come
// back). The cold road is taken twice a round, on memory freed moments before and on memory
// the machine has handed back to its host, each against a first-touch floor in the same
// state. Printed per phase and as ratios to floors measured in the same rounds, each a cost
// the road cannot avoid: decoding the three JPEG files with libjpeg into one reused buffer,
// writing one 24-megapixel 16-bit TIFF with libtiff, and the first touch of as many fresh
// bytes as the load and the road hold, faulted by as many threads. The peer program, where
// installed (tools/install-deps.sh --bench), merges and tone-maps the same frames in the same
// rounds; its ratio is taken against the cold road. Then the same frames, loaded, are merged
// with Creative and saved, against enfuse fusing the JPEG files into a TIFF of 16 bits, at 2
// threads and at all of them. With --open (under an X server) it times instead the real
// program opening the frames from its command line until the Navigator shows its picture,
// against the bench's cold load and the same chain rendered at the Navigator's size: merge,
// tone mapping and post-processing (the ratio to the merge alone is printed beside it), both
// on memory freed moments before.
//
// The frames are made in a temporary folder at start-up, outside every timing. Each thread
// count (2, all) runs in a child of its own pinned to as many processors. The machine may be
// shared: floors, road and peer are taken in turns, and each ratio is one of the same round.
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "image/export/saveJob.h"
#include "base/ExiftoolRedirector.h"
#include "base/md5.h"
#include "base/parallel.h"
#include "bench/benchApplication.h"
#include "bench/benchMachine.h"
#include "bench/tripodFrames.h"
#include "engine/render/renderPasses.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/mappingHistogram.h"
#include "image/colour/ColourState.h"
#include "image/colour/ColourTransformInfo.h"
#include "image/colour/colourTransforms.h"
#include "image/colour/iccProfiles.h"
#include "image/loaders/ResponseTablePointers.h"
#include "image/loaders/imageHandlers.h"
#include "image/loaders/imageSets.h"
#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "modules/averageBlendingUI.h"
#include "modules/exposureEstimation.h"
#include "modules/refreshHistograms.h"
#include "modules/imageAlignment.h"
#include "modules/weightTable.h"
#include "views/navigatorUI.h"
#include "plot/OrxCurves.h"
#include "engine/tonemap/toneLut.h"
#include "plot/plotting.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <sigc++/connection.h>
#include <omp.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <vigra/impex.hxx>
#include <vigra/stdimage.hxx>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/x.H>

namespace {

using orxbench::allowedProcessors;
using orxbench::loadAverage;
using orxbench::tripodFrames;
using Clock = std::chrono::steady_clock;

// Relative EV margin below every channel maximum and the weighting preset ("Triangle 2") of a
// fresh Average panel.
constexpr double exposureMargin = 0.1;
constexpr int averagePreset = 3;

double seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- The input/output floor ----

// Decodes a JPEG file into 8-bit RGB samples with libjpeg's defaults (as the codec layer reads).
// The floor decodes every frame into the same vector, so that after the first frame it touches
// no new page: the decode alone.
void decodeJpeg(const std::string& fileName, std::vector<unsigned char>& samples) {
  FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + fileName);
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t(info.output_width) * info.output_components;
  samples.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = samples.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
}

// Writes interleaved 16-bit RGB samples as an uncompressed TIFF, the save road's default
// compression for TIFF.
void writeTiff16(const std::string& fileName, const std::vector<std::uint16_t>& samples, int width,
                 int height) {
  TIFF* tiff = TIFFOpen(fileName.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + fileName);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  for (int y = 0; y < height; ++y) {
    auto* row = const_cast<std::uint16_t*>(samples.data() + std::size_t(y) * 3 * width);
    if (TIFFWriteScanline(tiff, row, std::uint32_t(y), 0) < 0) {
      TIFFClose(tiff);
      throw std::runtime_error("cannot write " + fileName);
    }
  }
  TIFFClose(tiff);
}

// This machine hands the memory its processes free back to its host a few seconds later, and
// a first touch of such memory costs many times that of memory freed moments before. Each
// cold figure is taken in both states, its first-touch floor in the same one: right after a
// free of more than a road process holds, and after `settleSeconds` idle.
constexpr unsigned settleSeconds = 8;
constexpr std::size_t freedBytes = std::size_t(2) << 30;

// Seconds to touch `first` bytes of fresh memory, and those and `second` more.
struct Touch {
  double first = 0, both = 0;
};

// Maps `first` and then `second` bytes of fresh memory marked for huge pages, as the levels
// are, and writes one byte of each page on `threads` threads; the seconds of the mapping and
// the touching, the unmapping left out.
Touch firstTouch(std::size_t first, std::size_t second, int threads) {
  std::vector<std::pair<void*, std::size_t>> blocks;
  const auto touch = [&](std::size_t bytes) {
    if (bytes == 0) return 0.0;
    const auto start = Clock::now();
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::runtime_error("cannot map the first-touch floor's memory");
    blocks.emplace_back(block, bytes);
    madvise(block, bytes, MADV_HUGEPAGE);
    auto* bytesOf = static_cast<volatile unsigned char*>(block);
    const std::size_t page = 4096, pages = (bytes + page - 1) / page;
    orx::forEachStrip(threads, threads, [&] {
      return [&](int strip) {
        for (std::size_t k = pages * strip / threads; k < pages * (strip + 1) / threads; ++k)
          bytesOf[k * page] = 1;
      };
    });
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  Touch t;
  t.first = touch(first);
  t.both = t.first + touch(second);
  for (const auto& [block, bytes] : blocks) munmap(block, bytes);
  return t;
}

// Touches and frees more memory than a road process holds, so that what runs next meets
// memory freed moments before.
void freeMemoryJustBefore(int threads) { firstTouch(freedBytes, 0, threads); }

// This process's resident bytes now ("VmRSS") or at their peak ("VmHWM").
std::size_t residentBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  std::size_t kilobytes = 0;
  while (in >> key)
    if (key == std::string(field) + ":" && in >> kilobytes) return kilobytes * 1024;
  return 0;
}

// ---- The road ----

// One row of the Average panel without its widgets: the image's statistics and the row's
// exposure values, as the panel keeps them.
class AverageRow : public orx::ExposureRowData {
 public:
  explicit AverageRow(const ImageData& data) : data(data) {}
  const ImageData& imageData() const override { return data; }
  bool isWhiteBalanceReference() const override { return false; }
  double relativeEv(int c) const override { return ev[c]; }
  void setRelativeEv(int c, double value) override { ev[c] = value; }
  double channelLimit(int c) const override { return limit[c]; }

 protected:
  void storeChannelLimit(int c, double value) override { limit[c] = value; }

 private:
  const ImageData& data;
  double ev[3] = {0, 0, 0};
  double limit[3] = {0, 0, 0};
};

// The weight table of a row with curve preset `preset`, evaluated over the input device's
// exposure range with the linear axis, as a fresh row of 8-bit input shows it.
std::shared_ptr<orx::CellTable> weightTable(int preset, const orx::ExposureRange& range) {
  OrxCurves editor(0, 0, 200, 75);
  editor.setPreset(preset);
  orx::WeightingCurve curve;
  for (const TMarker& p : editor.points(true)) {
    curve.x.push_back(p.GetX());
    curve.y.push_back(p.GetY());
  }
  curve.splineKind = editor.splineKind();
  Orx_Histogram table = Orx_Histogram::evHistogram();
  orx::evaluateWeightTable(curve, range.minimum, range.maximum, false, table);
  return std::make_shared<orx::CellTable>(table.cellTable());
}

// The geometry of the whole image at the first level of at most `side` pixels wide.
orx::PreviewGeometry navigatorGeometry(vigra::Diff2D fullSize, int side) {
  vigra::Diff2D ref = fullSize;
  while (ref.x > side) ref = orx::halveSize(ref);
  return {fullSize, ref, vigra::Diff2D(0, 0), ref};
}

// The navigator's pyramids of `s` over the whole image at `g`, with the alignment view and
// the merge rendered and the merged log range measured, as showing the merged picture does.
orx::PipelinePyramids renderMerge(orx::RenderSettings& s, const orx::PreviewGeometry& g) {
  orx::PipelinePyramids p;
  p.images.resize(s.tripod.size());
  for (auto& image : p.images) orx::buildScenePyramid(image, orx::pyramidOneLevel, g, s.scene);
  orx::buildScenePyramid(p.hdr, orx::pyramidOneLevel, g, s.scene);
  orx::buildScenePyramid(p.mask, orx::pyramidOneLevel, g, s.scene);
  orx::buildScenePyramid(p.luminance, orx::pyramidOneLevel, g, s.scene);
  orx::buildScenePyramid(p.toneMapped, orx::pyramidOneLevel, g, s.scene);
  orx::buildScenePyramid(p.output, orx::pyramidOneLevel, g, s.scene);
  orx::renderPreviewTiles(g, p, {true, true, false, false}, s);
  orx::measureLogRange(s.scene, *orx::findBaseLevel(p.hdr));
  return p;
}

// The navigator's pipeline over the whole image at the first level of at most `side` pixels
// wide: it measures the log range the Receptor normalises by and the mapping tables that
// post-processing applies, as showing the tone-mapped preview does before a save. Returns
// the pyramids, tone-mapped; `mergedSeconds`, when given, takes the time to the merged picture.
orx::PipelinePyramids measureOnNavigator(orx::RenderSettings& s, vigra::Diff2D fullSize,
                                         int side, double* mergedSeconds = nullptr) {
  const orx::PreviewGeometry g = navigatorGeometry(fullSize, side);
  orx::PipelinePyramids p;
  const double merged = seconds([&] { p = renderMerge(s, g); });
  if (mergedSeconds) *mergedSeconds = merged;
  orx::renderPreviewTiles(g, p, {false, false, true, false}, s);
  orx::updateMappingHistogram(s.mapping.tables, s.scene, *orx::findBaseLevel(p.toneMapped),
                              nullptr);
  return p;
}

// The tone lookup of the curve as drawn at first: the diagonal over the merged image's range.
std::shared_ptr<const orx::CellTable> diagonalToneLut(const orx::SceneState& state) {
  orx::ToneLutParams tone;
  tone.collapsed = true;
  tone.xmin = -(double(state.evHigh2) - double(state.evLow2));
  return orx::buildToneLut(tone);
}

// The panels' snapshot: tripod rows with their shifts, Average with the rows' automatic
// exposures and preset weights, Receptor with its defaults.
orx::RenderSettings averageSettings(const std::vector<orx::Image>& images,
                                    const orx::ExposureRange& range) {
  std::vector<std::unique_ptr<AverageRow>> owned;
  orx::ExposureRows rows;
  for (const orx::Image& image : images) {
    owned.push_back(std::make_unique<AverageRow>(*image.data));
    rows.push_back(owned.back().get());
  }
  const ImageData& first = *images.front().data;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const ImageData& image = *images[i].data;
      rows[i]->setRelativeEv(c, first.maximum[c] - exposureMargin);
      rows[i]->channelMaximum[c] = image.maximum[c] - exposureMargin;
      rows[i]->setChannelLimit(c, image.maximum[c] - (i == 0 ? exposureMargin : 1.0));
    }
  orx::estimateExposureAuto(rows, nullptr, exposureMargin);
  orx::buildMatchingCurves(rows);
  orx::computeChannelOffsets(rows);
  orx::RenderSettings s;
  orx::publishValueRange(rows, s.scene);
  const std::vector<int> presets = orx::presetCurveNumbers(int(rows.size()), averagePreset);
  for (std::size_t k = 0; k < images.size(); ++k) {
    const ImageData& data = *images[k].data;
    s.tripod.push_back({&data.levels, data.tripodShiftX, data.tripodShiftY});
    s.shownRows.push_back(int(k));
    orx::ExposeRow row;
    row.image = int(k);
    row.relativeEv = rows[k]->relativeEv(1);
    row.weights = weightTable(presets[k], range);
    s.average.rows.push_back(row);
  }
  s.toneOperator = orx::receptorOperator;
  s.rerunRequested = [] { return orx::isRerunRequested(); };
  s.progressStep = [] { orx::Progress::instance()->step(); };
  return s;
}

// averageSettings with the navigator's measurements and the tone curve as drawn.
orx::RenderSettings mergeSettings(const std::vector<orx::Image>& images,
                                  const orx::ExposureRange& range) {
  orx::RenderSettings s = averageSettings(images, range);
  measureOnNavigator(s, images.front().data->levels.back().levelSize, 700);
  s.mapping.toneLut = diagonalToneLut(s.scene);
  return s;
}

struct Road {
  double load = 0, align = 0, prepare = 0, place = 0, render = 0, write = 0, total = 0;
  int shifts[3][2] = {};
};
// The start of keepBest.
constexpr Road unmeasured{1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, {}};

// The fastest of each phase and of the whole; the shifts of the fastest whole.
Road keepBest(const Road& a, const Road& b) {
  Road best = a.total <= b.total ? a : b;
  best.load = std::min(a.load, b.load);
  best.align = std::min(a.align, b.align);
  best.prepare = std::min(a.prepare, b.prepare);
  best.place = std::min(a.place, b.place);
  best.render = std::min(a.render, b.render);
  best.write = std::min(a.write, b.write);
  return best;
}

struct Save {
  double place = 0, render = 0, write = 0;
};

// Saves the merged picture of `images` as a TIFF 16 at full size through the save road, split
// into placing the output, rendering and writing (colour transform, encoding, the metadata of
// `metadataSource` copied unless it is empty, renaming).
Save saveMerged(const orx::RenderSettings& settings, const std::vector<orx::Image>& images,
                const orx::ColourState& colour, const std::string& output,
                const std::string& metadataSource) {
  orx::SaveSettings save;
  save.path = output;
  save.copyMetadata = !metadataSource.empty();
  save.metadataSource = metadataSource;
  std::string error;
  if (!orx::createTemporaryFile(save.path, save.temporaryPath, error))
    throw std::runtime_error("cannot save beside " + output + ": " + error);
  save.format = "TIFF 16";
  save.compression = "NONE";
  save.outputColourSpace = 1;
  save.outputProfileBytes = orx::listedProfileBytes(1);
  save.width = images.front().data->levels.back().levelSize.x;
  save.height = images.front().data->levels.back().levelSize.y;
  Clock::time_point renderStart, renderEnd;
  const orx::SaveRenderer renderer = [&](std::vector<orx::SaveLevel>& level,
                                         const orx::PreviewGeometry& g, std::string& message) {
    renderStart = Clock::now();
    const bool ok = orx::renderImage(settings, level, g, message);
    renderEnd = Clock::now();
    return ok;
  };
  orx::SaveOutcome outcome = orx::SaveOutcome::failed;
  const auto saveStart = Clock::now();
  orx::runInBackground([&] {
    outcome = orx::renderAndWriteImage(save, colour.inputProfile(), renderer, error);
  });
  const auto end = Clock::now();
  if (outcome != orx::SaveOutcome::written) {
    unlink(save.temporaryPath.c_str());
    throw std::runtime_error("the save failed: " + error);
  }
  return {std::chrono::duration<double>(renderStart - saveStart).count(),
          std::chrono::duration<double>(renderEnd - renderStart).count(),
          std::chrono::duration<double>(end - renderEnd).count()};
}

// The road with the copy of the first frame's metadata, as the program saves by default;
// `loaded` is called after the load, outside the timing.
Road runRoad(const std::vector<std::string>& frames, const orx::ColourState& colour,
             const std::string& output, const std::function<void()>& loaded) {
  Road t;
  const auto start = Clock::now();
  std::vector<orx::Image> images;
  t.load = seconds([&] {
    for (const orx::OpenedImage& opened : orx::openImages(frames)) {
      if (!opened.failure.empty()) throw std::runtime_error(opened.failure);
      images.push_back(opened.image);
    }
    orx::refreshHistograms(images);
  });
  const auto loadedAt = Clock::now();
  loaded();
  const auto alignAt = Clock::now();
  t.align = seconds([&] {
    orx::alignTripodImages(images, colour.exposureRange().minimum);
    orx::refreshHistograms(images);  // over the overlap of the shifted frames
  });
  orx::RenderSettings settings;
  t.prepare = seconds([&] { settings = mergeSettings(images, colour.exposureRange()); });

  const Save saved = saveMerged(settings, images, colour, output, frames.front());
  t.place = saved.place;
  t.render = saved.render;
  t.write = saved.write;
  t.total = std::chrono::duration<double>(Clock::now() - start - (alignAt - loadedAt)).count();
  for (std::size_t i = 0; i < images.size() && i < 3; ++i) {
    t.shifts[i][0] = images[i].data->tripodShiftX;
    t.shifts[i][1] = images[i].data->tripodShiftY;
  }
  return t;
}

// Size, depth, mean and spread of the saved picture's samples on 0..1 (read back with vigra),
// and whether the metadata copy brought the camera's make.
void describeOutput(const std::string& fileName) {
  vigra::ImageImportInfo info(fileName.c_str());
  vigra::UInt16RGBImage image(info.width(), info.height());
  vigra::importImage(info, vigra::destImage(image));
  double sum = 0, squares = 0, n = 0;
  for (int y = 0; y < info.height(); y += 7)
    for (int x = 0; x < info.width(); x += 7)
      for (int c = 0; c < 3; ++c) {
        const double v = image(x, y)[c] / 65535.0;
        sum += v;
        squares += v * v;
        ++n;
      }
  const double mean = sum / n;
  // The digest of every sample, so that a change of speed can show it changed no pixel.
  const std::string samples(reinterpret_cast<const char*>(image.data()),
                            std::size_t(info.width()) * info.height() * sizeof(image(0, 0)));
  std::string make;
  orx::runExiftool({"-s3", "-Make", fileName}, make);
  std::printf("saved %s: %d x %d, %d bits, samples mean %.3f, spread %.3f, MD5 of the samples "
              "%s, camera make %s\n",
              std::filesystem::path(fileName).filename().c_str(), info.width(), info.height(),
              info.getPixelType() == std::string("UINT16") ? 16 : 0, mean,
              std::sqrt(std::max(0.0, squares / n - mean * mean)), orx::md5Hex(samples).c_str(),
              make.empty() ? "missing" : "copied");
}

// ---- Creative against enfuse ----

// The Average snapshot turned into the Creative panel's defaults: every row flat ("Constant"),
// the three panel curves flat, Intensity over the rows' exposure range; the Navigator's
// tables measured again on the Creative merge.
orx::RenderSettings creativeSettings(const std::vector<orx::Image>& images,
                                     const orx::ExposureRange& range) {
  orx::RenderSettings s = mergeSettings(images, range);
  s.blendMode = orx::blendCreativeMode;
  s.hdrPyramidMode = s.imagePyramidMode = orx::pyramidFromReference;
  s.creative.rows = s.average.rows;
  for (orx::ExposeRow& row : s.creative.rows) row.weights = weightTable(1, range);
  const auto flat = [](int bins, double lower, double upper) {
    auto table = std::make_shared<orx::CellTable>(bins, lower, upper);
    std::fill(table->cells.begin(), table->cells.end(), 1.0);
    return table;
  };
  // Bins of 1/128 EV, as wide as the merged histogram's.
  s.creative.intensityWeights = flat(int(std::lround((range.maximum - range.minimum) * 128)) + 1,
                                     range.minimum, range.maximum);
  s.creative.saturationWeights = flat(385, 0.0, 3.0);
  s.creative.contrastWeights = flat(385, 0.0, 3.0);
  measureOnNavigator(s, images.front().data->levels.back().levelSize, 700);
  return s;
}

// Runs enfuse with `threads` threads on the frames into a TIFF of 16 bits per sample, as an
// argument vector without a shell; its notes on both outputs are dropped. False when it cannot
// be started or fails.
bool runEnfuse(const std::vector<std::string>& frames, const std::string& output, int threads) {
  std::vector<std::string> arguments{"enfuse", "--depth=16", "--compression=none", "-o", output};
  arguments.insert(arguments.end(), frames.begin(), frames.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("OMP_NUM_THREADS=", 0) != 0) environment.push_back(*e);
  environment.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, "enfuse", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frames loaded, aligned and set up for the Creative merge outside the timing; then its
// render and TIFF write against enfuse fusing the same JPEG files, taken in turns, at 2
// threads and at all of them.
void measureCreative(const std::vector<std::string>& frames, const orx::ColourState& colour,
                     const std::string& folder, int runs) {
  const std::string output = folder + "/creative.tif", fused = folder + "/enfused.tif";
  std::printf("\nCreative against enfuse: the %d frames loaded; render and TIFF 16 write "
              "against enfuse --depth=16 on the JPEG files\n", int(frames.size()));
  const bool haveEnfuse = runEnfuse(frames, fused, 1);
  if (!haveEnfuse)
    std::printf("enfuse is missing or failed (Debian package enfuse): Creative timed alone\n");
  std::vector<orx::Image> images;
  for (const std::string& f : frames) images.emplace_back(f);
  orx::refreshHistograms(images);
  orx::alignTripodImages(images, colour.exposureRange().minimum);
  orx::refreshHistograms(images);
  for (int threads : {2, omp_get_num_procs()}) {
    orx::setWorkerThreadCount(threads);
    const orx::RenderSettings settings = creativeSettings(images, colour.exposureRange());
    Save best{1e30, 1e30, 1e30};
    double enfuse = 1e30;
    for (int i = 0; i < runs; ++i) {
      const Save t = saveMerged(settings, images, colour, output, "");
      if (t.render + t.write < best.render + best.write) best = t;
      if (haveEnfuse)
        enfuse = std::min(enfuse, seconds([&] {
                            if (!runEnfuse(frames, fused, threads))
                              throw std::runtime_error("enfuse failed");
                          }));
    }
    std::printf("%d threads: Creative render %.3f s + write %.3f s = %.3f s", threads,
                best.render, best.write, best.render + best.write);
    if (haveEnfuse)
      std::printf(", enfuse %.3f s, ratio %.2f (target 0.3)", enfuse,
                  (best.render + best.write) / enfuse);
    std::printf(" (best of %d)\n", runs);
  }
  describeOutput(output);
}

// ---- The peer ----

const char* const peerName = "luminance-hdr-cli";

// The path of `program` in a folder of PATH, or empty.
std::string findProgram(const std::string& program) {
  const char* path = getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Merges and tone-maps the frames with the peer into `output` with `threads` threads on this
// process's processors (the child inherits them); its seconds, or a negative value when it
// failed. An argument vector, no shell; its output is dropped.
double runPeer(const std::string& peer, const std::vector<std::string>& frames,
               const std::string& output, int threads) {
  std::vector<std::string> args = {peer, "-a", "MTB", "-e", "-2,0,2", "--tmo", "reinhard05",
                                   "--ldrTiff", "16b", "-o", output};
  args.insert(args.end(), frames.begin(), frames.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string count = std::to_string(threads);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv("OMP_NUM_THREADS", count.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(peer.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && access(output.c_str(), R_OK) == 0
             ? took
             : -1;
}

// ---- The measurement ----

// One colour-transform pass over the 16-bit samples of a frame (as linear values), with the
// transform the save makes, on the worker threads: the part of the write that no encoder
// floor holds.
double transformPass(const orx::ColourState& colour, const std::vector<std::uint16_t>& samples) {
  orx::Profile output = orx::openListedProfile(1);
  orx::TransformSpec spec;
  spec.input = colour.inputProfile();
  spec.output = output.get();
  spec.linearizeInput = true;
  orx::Transform transform = orx::createTransform(spec);
  if (!transform) throw std::runtime_error("cannot make the output transform");
  const orx::ColourTransformInfo info{transform.get(), false};
  const int threads = orx::workerThreadCount(), height = orxbench::tripodHeight;
  return seconds([&] {
    orx::forEachStrip(threads, threads, [&] {
      std::vector<vigra::RGBValue<float>> row(orxbench::tripodWidth);
      return [&, row](int strip) mutable {
        for (int y = strip * height / threads; y < (strip + 1) * height / threads; ++y) {
          const std::uint16_t* in = samples.data() + std::size_t(y) * 3 * orxbench::tripodWidth;
          for (int x = 0; x < orxbench::tripodWidth; ++x, in += 3)
            row[std::size_t(x)] = vigra::RGBValue<float>(in[0], in[1], in[2]);
          info.applyRow(row.data(), orxbench::tripodWidth);
        }
      };
    });
  });
}

// Colour management of the default parameter set (sRGB input and output), with the response
// tables the loaders ask for.
struct DefaultColour {
  orx::ColourState colour;
  sigc::connection tables;
  DefaultColour() {
    orx::ColourSettings settings;
    settings.useSystemDisplayProfile = false;
    colour.apply(settings);
    tables = signal_response_tables.connect([this](ResponseTablePointers& pointers) {
      pointers.red = colour.responseTables()[0];
      pointers.green = colour.responseTables()[1];
      pointers.blue = colour.responseTables()[2];
    });
    OrxSharedImage::addHandler(orx::fileImageHandler);
  }
  ~DefaultColour() { tables.disconnect(); }  // the tables go with `colour`
  DefaultColour(const DefaultColour&) = delete;
  DefaultColour& operator=(const DefaultColour&) = delete;
};

std::vector<std::string> framesIn(const std::string& folder) {
  std::vector<std::string> frames;
  for (const orxbench::TripodFrame& f : tripodFrames) frames.push_back(folder + "/" + f.source);
  return frames;
}

// What a road process reports: its first road, the best of the later ones, the bytes it held
// at the end of the first load and at the end of the first road, and the metadata copy alone.
struct RoadReport {
  Road cold, warm;
  double loadBytes = 0, roadBytes = 0, copyAlone = 0;
};

void printRoad(FILE* out, const char* name, const Road& r) {
  std::fprintf(out, "%s %.6f %.6f %.6f %.6f %.6f %.6f %.6f", name, r.load, r.align, r.prepare,
               r.place, r.render, r.write, r.total);
  for (const auto& shift : r.shifts) std::fprintf(out, " %d %d", shift[0], shift[1]);
  std::fprintf(out, "\n");
}

Road readRoad(std::istream& in) {
  Road r;
  in >> r.load >> r.align >> r.prepare >> r.place >> r.render >> r.write >> r.total;
  for (auto& shift : r.shifts) in >> shift[0] >> shift[1];
  return r;
}

// The road process: one cold road, `warmRuns` warm ones, then the metadata copy alone on the
// written file; the report goes to standard output, for the parent.
void roadProcess(const std::string& folder, int threads, int warmRuns) {
  orx::startSpareExiftool();
  orx::setWorkerThreadCount(threads);
  DefaultColour defaults;
  const std::vector<std::string> frames = framesIn(folder);
  const std::string output = folder + "/merged.tif";
  const std::size_t before = residentBytes("VmRSS");
  orxbench::waitForSpareExiftool();
  RoadReport report;
  report.cold = runRoad(frames, defaults.colour, output, [&] {
    report.loadBytes = double(residentBytes("VmHWM") - before);
  });
  report.roadBytes = double(residentBytes("VmHWM") - before);
  report.warm = unmeasured;
  for (int i = 0; i < warmRuns; ++i)
    report.warm = keepBest(report.warm, runRoad(frames, defaults.colour, output, [] {}));
  const std::string copy = folder + "/merged-copy.tif";
  std::filesystem::remove(copy);
  report.copyAlone = seconds([&] {
    std::string ignored;
    orx::runExiftool(orx::metadataCopyArguments(frames.front(), output, copy, false, "", ""),
                     ignored);
  });
  std::filesystem::remove(copy);
  printRoad(stdout, "cold", report.cold);
  printRoad(stdout, "warm", report.warm);
  std::printf("bytes %.0f %.0f\ncopy %.6f\n", report.loadBytes, report.roadBytes,
              report.copyAlone);
}

// Runs a road process and reads its report.
RoadReport runRoadProcess(const std::string& folder, int threads, int warmRuns) {
  const std::string text = orxbench::outputOf(
      {"wholeRoadBench", "--road", folder, std::to_string(threads), std::to_string(warmRuns)});
  RoadReport report;
  std::istringstream in(text);
  for (std::string key; in >> key;) {
    if (key == "cold") report.cold = readRoad(in);
    else if (key == "warm") report.warm = readRoad(in);
    else if (key == "bytes") in >> report.loadBytes >> report.roadBytes;
    else if (key == "copy") in >> report.copyAlone;
  }
  return report;
}

// ---- The program's open ----

// The real program in this fresh process, under a HOME of its own, shown on the display; the
// frames opened as from its command line until the Navigator shows the merged picture, on
// memory freed moments before (its start takes long enough for the memory of the process
// before it to be handed back, which the bench's own open would not meet). Prints
// "open <seconds> <navigator width> <navigator height>".
void programOpenProcess(const std::string& folder, int threads) {
  const std::string home = folder + "/home-" + std::to_string(getpid());
  orxbench::startApplication(home, threads);
  orxbench::waitForIdle();
  orxbench::waitForSpareExiftool();
  std::vector<std::string> arguments = {"orxgui"};
  for (const std::string& frame : framesIn(folder)) arguments.push_back(frame);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  freeMemoryJustBefore(threads);  // as the bench's own open does
  const double took = seconds([&] {
    application->openRoad->openCommandLineImages(int(argv.size()), argv.data());
    orxbench::waitForIdle();
    Fl::flush();
  });
  const vigra::Diff2D shown =
      application->windows->navigator->session.navigatorGeometry().referenceSize;
  std::printf("open %.6f %d %d %d\n", took, shown.x, shown.y, int(application->images.size()));
  application->hideAllWindows();
  delete application;
  orx::endSpareExiftool();
  orx::shutdownPlotting();
  orx::setDialogs(nullptr);
  std::filesystem::remove_all(home);
}

// The bench's own open in this fresh process: the frames loaded, the rows' exposures
// estimated and the picture the Navigator shows rendered at its size (`side` pixels wide at
// most): the merge, then the program's default tone mapping (Identity), the mapping tables it
// measures and post-processing through the drawn diagonal. Prints "engine <load seconds>
// <seconds to the merged picture> <seconds to the shown picture>".
void engineOpenProcess(const std::string& folder, int threads, int side) {
  orx::setWorkerThreadCount(threads);
  DefaultColour defaults;
  std::vector<orx::Image> images;
  freeMemoryJustBefore(threads);  // as the program's open does
  const double load = seconds([&] {
    for (const orx::OpenedImage& opened : orx::openImages(framesIn(folder))) {
      if (!opened.failure.empty()) throw std::runtime_error(opened.failure);
      images.push_back(opened.image);
    }
    orx::refreshHistograms(images);
  });
  double merged = 0;
  const double shown = seconds([&] {
    orx::RenderSettings s = averageSettings(images, defaults.colour.exposureRange());
    s.toneOperator = orx::identityOperator;
    const vigra::Diff2D fullSize = images.front().data->levels.back().levelSize;
    orx::PipelinePyramids p = measureOnNavigator(s, fullSize, side, &merged);
    s.mapping.toneLut = diagonalToneLut(s.scene);
    orx::renderPreviewTiles(navigatorGeometry(fullSize, side), p, {false, false, false, true}, s);
  });
  std::printf("engine %.6f %.6f %.6f\n", load, merged, shown);
}

// The figures of several rounds: the best, the median and the worst.
class Rounds {
 public:
  void add(double v) { values.push_back(v); }
  bool empty() const { return values.empty(); }
  double best() const { return *std::min_element(values.begin(), values.end()); }
  double worst() const { return *std::max_element(values.begin(), values.end()); }
  double median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  // "median (best..worst)"
  std::string text(const char* format = "%.3f") const {
    char b[160];
    const std::string f = std::string(format) + " (" + format + ".." + format + ")";
    std::snprintf(b, sizeof b, f.c_str(), median(), best(), worst());
    return b;
  }

 private:
  std::vector<double> values;
};

// Measures floors, road and peer with `threads` workers on this process's processors, which
// the caller chose, in `runs` rounds.
void measureConfiguration(const std::string& folder, int threads, int runs) {
  const std::vector<std::string> frames = framesIn(folder);
  orx::setWorkerThreadCount(threads);
  DefaultColour defaults;
  const orx::ColourState& colour = defaults.colour;

  // One buffer for every decode, and the floor's TIFF samples, from the first frame.
  std::vector<unsigned char> decoded;
  decodeJpeg(frames.front(), decoded);
  std::vector<std::uint16_t> tiffSamples(decoded.size());
  std::transform(decoded.begin(), decoded.end(), tiffSamples.begin(),
                 [](unsigned char v) { return std::uint16_t(v * 257); });

  const std::string floorOutput = folder + "/floor.tif";
  const std::string startLoad = loadAverage();
  const std::string peer = findProgram(peerName);
  bool peerFailed = peer.empty();
  Rounds decode, write, transform, touchLoad, touchRoad, loadBytes, roadBytes, copy, peerTime;
  Rounds coldLoad, coldRoad, warmLoad, warmRoad, coldRender, warmRender;
  Rounds loadCold, loadWarm, roadCold, roadWarm, peerCold, peerWarm, writeRatio;
  Rounds settledTouchLoad, settledTouchRoad, settledLoad, settledRoad, loadSettled, roadSettled;
  Road bestCold = unmeasured, bestWarm = unmeasured, bestSettled = unmeasured;
  constexpr int warmRuns = 2;
  for (int i = 0; i < runs; ++i) {
    const double d = seconds([&] {
      for (const std::string& f : frames) decodeJpeg(f, decoded);
    });
    const double w = seconds([&] {
      writeTiff16(floorOutput, tiffSamples, orxbench::tripodWidth, orxbench::tripodHeight);
    });
    const double t = transformPass(colour, tiffSamples);
    // Memory just freed: the road process, and its floor taken right after it.
    freeMemoryJustBefore(threads);
    const RoadReport r = runRoadProcess(folder, threads, warmRuns);
    const Touch touch = firstTouch(std::size_t(r.loadBytes),
                                   std::size_t(r.roadBytes - r.loadBytes), threads);
    const double touchL = touch.first, touchR = touch.both;
    decode.add(d);
    write.add(w);
    transform.add(t);
    touchLoad.add(touchL);
    touchRoad.add(touchR);
    loadBytes.add(r.loadBytes * 1e-6);
    roadBytes.add(r.roadBytes * 1e-6);
    copy.add(r.copyAlone);
    bestCold = keepBest(bestCold, r.cold);
    bestWarm = keepBest(bestWarm, r.warm);
    coldLoad.add(r.cold.load);
    warmLoad.add(r.warm.load);
    coldRoad.add(r.cold.total);
    warmRoad.add(r.warm.total);
    loadCold.add(r.cold.load / (d + touchL));
    loadWarm.add(r.warm.load / d);
    roadCold.add(r.cold.total / (d + w + touchR));
    roadWarm.add(r.warm.total / (d + w));
    writeRatio.add(r.warm.write / (w + t));
    if (!peerFailed) {
      const double took = runPeer(peer, frames, folder + "/peer.tif", threads);
      if (took < 0) {
        peerFailed = true;
      } else {
        peerTime.add(took);
        peerCold.add(r.cold.total / took);
        peerWarm.add(r.warm.total / took);
      }
    }
    // Memory handed back: the road process, and then its floor, each after an idle spell.
    sleep(settleSeconds);
    const RoadReport settled = runRoadProcess(folder, threads, 0);
    sleep(settleSeconds);
    const Touch settledTouch =
        firstTouch(std::size_t(settled.loadBytes),
                   std::size_t(settled.roadBytes - settled.loadBytes), threads);
    bestSettled = keepBest(bestSettled, settled.cold);
    settledTouchLoad.add(settledTouch.first);
    settledTouchRoad.add(settledTouch.both);
    settledLoad.add(settled.cold.load);
    settledRoad.add(settled.cold.total);
    loadSettled.add(settled.cold.load / (d + settledTouch.first));
    roadSettled.add(settled.cold.total / (d + w + settledTouch.both));
    std::fprintf(stderr, "  round %d of %d, %d threads: cold road %.3f s (memory handed back "
                 "%.3f s), warm %.3f s, load average %s\n", i + 1, runs, threads, r.cold.total,
                 settled.cold.total, r.warm.total, loadAverage().c_str());
  }
  std::printf("\n%d thread%s, %d rounds (load average %s at the start, %s at the end); "
              "each figure median (best..worst) of the rounds, each ratio one of the same "
              "round:\n",
              threads, threads == 1 ? "" : "s", runs, startLoad.c_str(), loadAverage().c_str());
  std::printf("  floors: true decode of 3 JPEGs %s s; TIFF 16 write %s s; one output-transform "
              "pass %s s\n", decode.text().c_str(), write.text().c_str(), transform.text().c_str());
  std::printf("  first touch of the load's %s MB: %s s; of the road's %s MB: %s s (memory just "
              "freed)\n", loadBytes.text("%.0f").c_str(), touchLoad.text().c_str(),
              roadBytes.text("%.0f").c_str(), touchRoad.text().c_str());
  std::printf("  first touch of the load's bytes: %s s; of the road's: %s s (memory handed back, "
              "after %u s idle)\n", settledTouchLoad.text().c_str(),
              settledTouchRoad.text().c_str(), settleSeconds);
  for (const auto& [name, best] :
       {std::pair<const char*, const Road&>{"cold (memory just freed)", bestCold},
        std::pair<const char*, const Road&>{"cold (memory handed back)", bestSettled},
        std::pair<const char*, const Road&>{"warm", bestWarm}})
    std::printf("  %s road, best phases: load %.3f s, align %.3f s, prepare %.3f s, place "
                "output %.3f s, render %.3f s, write and metadata copy %.3f s\n",
                name, best.load, best.align, best.prepare, best.place, best.render, best.write);
  const auto printCold = [](const char* state, const Rounds& load, const Rounds& loadRatio,
                            const Rounds& road, const Rounds& roadRatio) {
    std::printf("  cold (%s): load %s s, %s x (true decode + first touch) (target 2)\n", state,
                load.text().c_str(), loadRatio.text().c_str());
    std::printf("  cold (%s): road with the metadata copy %s s, %s x (true decode + TIFF write + "
                "first touch) (target 3)\n", state, road.text().c_str(),
                roadRatio.text().c_str());
  };
  printCold("memory just freed", coldLoad, loadCold, coldRoad, roadCold);
  printCold("memory handed back", settledLoad, loadSettled, settledRoad, roadSettled);
  std::printf("  warm: load %s s, %s x the true decode\n", warmLoad.text().c_str(),
              loadWarm.text().c_str());
  std::printf("  warm: road with the metadata copy %s s, %s x (true decode + TIFF write)\n",
              warmRoad.text().c_str(), roadWarm.text().c_str());
  std::printf("  warm: write and metadata copy %s x (TIFF write + one transform pass)\n",
              writeRatio.text().c_str());
  std::printf("  metadata copy by exiftool alone, after the road: %s s\n", copy.text().c_str());
  std::printf("  shifts found:");
  for (std::size_t k = 0; k < 3; ++k)
    std::printf(" %s %d,%d (made %d,%d, expected %d,%d)", tripodFrames[k].source,
                bestCold.shifts[k][0], bestCold.shifts[k][1], tripodFrames[k].dx,
                tripodFrames[k].dy, tripodFrames[k].foundX, tripodFrames[k].foundY);
  std::printf("\n");
  if (peer.empty())
    std::printf("  peer: %s is not installed (tools/install-deps.sh --bench); no ratio to it\n",
                peerName);
  else if (peerTime.empty() || peerFailed)
    std::printf("  peer: %s failed on the frames; no ratio to it\n", peerName);
  else
    std::printf("  peer: %s %s s (started right after a first-touch floor); the cold road "
                "with the copy (memory just freed) takes %s x its time (target 0.15), the warm "
                "road %s x\n",
                peerName, peerTime.text().c_str(), peerCold.text().c_str(),
                peerWarm.text().c_str());
  describeOutput(folder + "/merged.tif");
  std::fflush(stdout);
}

// The program's open against the bench's load and the picture the Navigator shows, at its
// size, each in a fresh process, taken in turns in `runs` rounds. The ratio to the bench's
// load and merged picture alone is given beside it.
void measureOpenConfiguration(const std::string& folder, int threads, int runs) {
  const std::string startLoad = loadAverage(), count = std::to_string(threads);
  Rounds program, load, merge, render, ratio, mergeRatio;
  int width = 0, height = 0;
  for (int i = 0; i < runs; ++i) {
    std::istringstream shown(
        orxbench::outputOf({"wholeRoadBench", "--program-open", folder, count}));
    double took = 0;
    int images = 0;
    for (std::string key; shown >> key;)
      if (key == "open") shown >> took >> width >> height >> images;
    if (images != int(std::size(tripodFrames)))
      throw std::runtime_error("the program opened " + std::to_string(images) + " frames");
    // No picture to match: the bench's own open would halve the image for ever.
    if (width <= 0)
      throw std::runtime_error("the program's Navigator showed no picture after the open");
    std::istringstream engine(orxbench::outputOf(
        {"wholeRoadBench", "--engine-open", folder, count, std::to_string(width)}));
    double loaded = 0, merged = 0, rendered = 0;
    for (std::string key; engine >> key;)
      if (key == "engine") engine >> loaded >> merged >> rendered;
    program.add(took);
    load.add(loaded);
    merge.add(merged);
    render.add(rendered);
    ratio.add(took / (loaded + rendered));
    mergeRatio.add(took / (loaded + merged));
    std::fprintf(stderr, "  round %d of %d, %d threads: program %.3f s, bench %.3f + %.3f s "
                 "(merged picture %.3f s), load average %s\n", i + 1, runs, threads, took,
                 loaded, rendered, merged, loadAverage().c_str());
  }
  std::printf("\n%d threads, %d rounds, each in fresh processes (load average %s at the start, "
              "%s at the end); median (best..worst):\n",
              threads, runs, startLoad.c_str(), loadAverage().c_str());
  std::printf("  the program: open to the Navigator's picture (%d x %d) %s s\n", width, height,
              program.text().c_str());
  std::printf("  the bench: cold load %s s + exposures and the shown picture at that size %s s "
              "(of which the merged picture %s s)\n",
              load.text().c_str(), render.text().c_str(), merge.text().c_str());
  std::printf("  the program takes %s x the bench (target 1.2); %s x the bench's load and merged "
              "picture alone\n", ratio.text().c_str(), mergeRatio.text().c_str());
  std::fflush(stdout);
}

// Runs this program again as one configuration (`mode`), pinned to the first `threads`
// processors.
void runConfiguration(const std::vector<int>& cpus, const char* mode, int threads, int runs,
                      const std::string& folder) {
  std::fflush(stdout);
  orxbench::runPinned(cpus, threads,
                      {"wholeRoadBench", mode, std::to_string(threads), std::to_string(runs), folder});
}

// What a run measures.
enum class Part { road, creative, open };

// Makes the frames in `folder`, then measures 2 threads and all of them: the road, then
// Creative against enfuse; or Creative alone; or the program's open.
// The frames, with a camera's Exif block so that the metadata copy carries real tags.
void makeFrames(const std::string& folder) {
  const std::string exifSource =
      std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg";
  for (const orxbench::TripodFrame& f : tripodFrames) {
    const std::string frame = folder + "/" + f.source;
    orxbench::makeTripodFrame(frame, f);
    std::string ignored;
    orx::runExiftool({"-TagsFromFile", exifSource, "-Orientation=", "-overwrite_original", frame},
                     ignored);
  }
}

void measure(const std::string& folder, int runs, Part part) {
  makeFrames(folder);
  std::printf("%d JPEG frames of %d x %d; %d rounds of floors, measuring processes and peer in "
              "turns; each thread count pinned to as many processors; OMP_WAIT_POLICY %s\n",
              int(std::size(tripodFrames)), orxbench::tripodWidth, orxbench::tripodHeight, runs,
              getenv("OMP_WAIT_POLICY") ? getenv("OMP_WAIT_POLICY") : "unset");
  const std::vector<int> cpus = allowedProcessors();
  std::vector<int> counts;
  if (cpus.size() > 2) counts.push_back(2);
  counts.push_back(int(cpus.size()));
  if (part == Part::open) {
    std::printf("the program's open of the frames to the merged Navigator picture\n");
    for (int threads : counts) runConfiguration(cpus, "--open-configuration", threads, runs, folder);
    return;
  }
  if (part == Part::road) {
    std::printf("whole road: load, align, Average, Receptor -> TIFF 16 with the metadata copy\n");
    for (int threads : counts) runConfiguration(cpus, "--configuration", threads, runs, folder);
  }
  DefaultColour defaults;
  measureCreative(framesIn(folder), defaults.colour, folder, runs);
}

}  // namespace

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  Fl::lock();  // background tasks need the toolkit's thread support
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode.rfind("--", 0) == 0 && mode != "--creative" && mode != "--open") {
    // A measuring process started by this program; or, for profiling a road process
    // (--road FOLDER THREADS WARM-RUNS) by hand, --make-frames FOLDER (the frames alone) and
    // --describe FILE (the saved picture's figures and digest).
    try {
      const auto number = [&](int k) { return k < argc ? std::atoi(argv[k]) : 0; };
      const std::string text = argc > 4 ? argv[4] : "";
      if (mode == "--configuration") measureConfiguration(text, number(2), number(3));
      else if (mode == "--open-configuration") measureOpenConfiguration(text, number(2), number(3));
      else if (mode == "--road") roadProcess(argv[2], number(3), number(4));
      else if (mode == "--program-open") programOpenProcess(argv[2], number(3));
      else if (mode == "--engine-open") engineOpenProcess(argv[2], number(3), number(4));
      else if (mode == "--make-frames") makeFrames(argv[2]);
      else if (mode == "--describe") describeOutput(argv[2]);
      else throw std::runtime_error("unknown mode " + mode);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  // [runs] [--creative | --open]: Creative against enfuse alone, or the program's open (under
  // an X server) instead of the road.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string part = argc > 2 ? argv[2] : "";
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "orx-whole-road-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    measure(folder, runs,
            part == "--creative" ? Part::creative : part == "--open" ? Part::open : Part::road);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
