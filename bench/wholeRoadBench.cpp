// The whole road of a bracket to a saved picture, without the windows: three 24-megapixel JPEG
// frames of a tripod bracket opened through the image loaders (response tables, pyramids,
// histograms), aligned, merged with Average, tone-mapped with Receptor and saved as a TIFF of
// 16 bits per sample at full size through the save road. Printed per phase and as a ratio to
// the input/output floor measured in the same run: decoding the three JPEG files with libjpeg
// and writing one 24-megapixel 16-bit TIFF with libtiff. The metadata copy by exiftool is
// timed apart, since it is a child program's start-up and one more rewrite of the file. The
// peer program, when installed, merges and tone-maps the same frames in the same run.
// Then the same frames, loaded, are merged with Creative and saved, against enfuse fusing
// the JPEG files into a TIFF of 16 bits, at 2 threads and at all of them.
//
// The frames are made in a temporary folder at start-up, outside every timing. Each thread
// count (1, 2, all) runs in a child of its own pinned to as many processors, first on the
// machine as it is and then on one kept busy by a spinning process per processor. The machine
// may be shared: each figure is the best of several runs, road and floor taken in turns so
// that a busy moment slows both.
#include "app/saveRoad.h"
#include "base/ExiftoolRedirector.h"
#include "base/md5.h"
#include "base/parallel.h"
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
#include "plot/OrxCurves.h"
#include "engine/tonemap/toneLut.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <sigc++/connection.h>
#include <omp.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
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
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using orxbench::allowedProcessors;
using orxbench::loadAverage;
using orxbench::pinTo;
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

struct Floor {
  double decode = 0, write = 0;
  double total() const { return decode + write; }
};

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

// The navigator's pipeline over the whole image at the first level of at most `side` pixels
// wide: it measures the log range the Receptor normalises by and the mapping tables that
// post-processing applies, as showing the tone-mapped preview does before a save.
void measureOnNavigator(orx::RenderSettings& s, vigra::Diff2D fullSize, int side) {
  vigra::Diff2D ref = fullSize;
  while (ref.x > side) ref = orx::halveSize(ref);
  const orx::PreviewGeometry g{fullSize, ref, vigra::Diff2D(0, 0), ref};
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
  orx::renderPreviewTiles(g, p, {false, false, true, false}, s);
  orx::updateMappingHistogram(s.mapping.tables, s.scene, *orx::findBaseLevel(p.toneMapped),
                              nullptr);
}

// The panels' snapshot for the save: tripod rows with their shifts, Average with the rows'
// automatic exposures and preset weights, Receptor with its defaults, the tone curve as drawn.
orx::RenderSettings mergeSettings(const std::vector<orx::Image>& images,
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
  measureOnNavigator(s, images.front().data->levels.back().levelSize, 700);

  const orx::SceneState& state = s.scene;
  orx::ToneLutParams tone;
  tone.collapsed = true;  // the diagonal over the merged image's range
  tone.xmin = -(double(state.evHigh2) - double(state.evLow2));
  s.mapping.toneLut = orx::buildToneLut(tone);
  return s;
}

struct Road {
  double load = 0, align = 0, prepare = 0, place = 0, render = 0, write = 0, total = 0;
  int shifts[3][2] = {};
};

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
// into placing the output, rendering and writing (colour transform, encoding, renaming).
Save saveMerged(const orx::RenderSettings& settings, const std::vector<orx::Image>& images,
                const orx::ColourState& colour, const std::string& output) {
  orx::SaveSettings save;
  save.path = output;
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

Road runRoad(const std::vector<std::string>& frames, const orx::ColourState& colour,
             const std::string& output) {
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
  t.align = seconds([&] {
    orx::alignTripodImages(images, colour.exposureRange().minimum);
    orx::refreshHistograms(images);  // over the overlap of the shifted frames
  });
  orx::RenderSettings settings;
  t.prepare = seconds([&] { settings = mergeSettings(images, colour.exposureRange()); });

  const Save saved = saveMerged(settings, images, colour, output);
  t.place = saved.place;
  t.render = saved.render;
  t.write = saved.write;
  t.total = std::chrono::duration<double>(Clock::now() - start).count();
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
      const Save t = saveMerged(settings, images, colour, output);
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

// ---- The machine ----

// A machine kept busy: one process spinning on each processor, ended with the object (and
// with the benchmark, should it be killed).
class BusyMachine {
 public:
  explicit BusyMachine(const std::vector<int>& cpus) {
    for (int cpu : cpus) {
      const pid_t child = fork();
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pinTo({cpu});
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
      }
      if (child > 0) spinners.push_back(child);
    }
  }
  ~BusyMachine() {
    for (pid_t p : spinners) kill(p, SIGKILL);
    for (pid_t p : spinners) waitpid(p, nullptr, 0);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  std::vector<pid_t> spinners;
};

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

struct Spread {
  double best = 1e30, worst = 0;
  void add(double t) {
    best = std::min(best, t);
    worst = std::max(worst, t);
  }
};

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

// Measures floor, road and peer with `threads` workers on this process's processors, which
// the caller chose.
void measureConfiguration(const std::string& folder, int threads, int runs, const char* machine) {
  std::vector<std::string> frames;
  for (const orxbench::TripodFrame& f : tripodFrames) frames.push_back(folder + "/" + f.source);
  orx::setWorkerThreadCount(threads);

  DefaultColour defaults;
  const orx::ColourState& colour = defaults.colour;

  // The floor's TIFF samples, from the first frame.
  std::vector<unsigned char> decoded;
  decodeJpeg(frames.front(), decoded);
  std::vector<std::uint16_t> tiffSamples(decoded.size());
  std::transform(decoded.begin(), decoded.end(), tiffSamples.begin(),
                 [](unsigned char v) { return std::uint16_t(v * 257); });

  const std::string output = folder + "/merged.tif", floorOutput = folder + "/floor.tif";
  const std::string startLoad = loadAverage();
  Floor floor{1e30, 1e30};
  Road road{1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, {}};
  Spread total, load;
  double copy = 1e30, transform = 1e30;
  // The peer runs in the same turns as the road, and its best is kept as the road's is.
  const std::string peer = findProgram(peerName);
  double peerBest = 1e30;
  bool peerFailed = false;
  for (int i = 0; i < runs; ++i) {
    std::vector<std::vector<unsigned char>> pixels(frames.size());
    floor.decode = std::min(floor.decode, seconds([&] {
                              for (std::size_t k = 0; k < frames.size(); ++k)
                                decodeJpeg(frames[k], pixels[k]);
                            }));
    pixels.clear();
    floor.write = std::min(floor.write, seconds([&] {
                             writeTiff16(floorOutput, tiffSamples, orxbench::tripodWidth,
                                         orxbench::tripodHeight);
                           }));
    transform = std::min(transform, transformPass(colour, tiffSamples));
    const Road run = runRoad(frames, colour, output);
    total.add(run.total);
    load.add(run.load);
    road = keepBest(road, run);
    copy = std::min(copy, seconds([&] {
                      std::string ignored;
                      orx::runExiftool(
                          orx::metadataCopyArguments(frames.front(), output, false, "", ""),
                          ignored);
                    }));
    if (!peer.empty() && !peerFailed) {
      const double took = runPeer(peer, frames, folder + "/peer.tif", threads);
      if (took < 0)
        peerFailed = true;
      else
        peerBest = std::min(peerBest, took);
    }
  }
  std::printf("\n%d thread%s, %s machine (load average %s at the start, %s at the end):\n",
              threads, threads == 1 ? "" : "s", machine, startLoad.c_str(), loadAverage().c_str());
  std::printf("  floor: decode 3 JPEGs %.3f s + write TIFF 16 %.3f s = %.3f s; "
              "one output-transform pass %.3f s\n",
              floor.decode, floor.write, floor.total(), transform);
  std::printf("  road:  load %.3f s, align %.3f s, prepare %.3f s, place output %.3f s, "
              "render %.3f s, write %.3f s\n",
              road.load, road.align, road.prepare, road.place, road.render, road.write);
  std::printf("  load %.2fx the decode (target 1.5); write %.2fx the TIFF write plus one "
              "transform pass (target 2)\n",
              road.load / floor.decode, road.write / (floor.write + transform));
  std::printf("  road end to end %.3f s (runs %.3f..%.3f s, load %.3f..%.3f s), "
              "ratio to the floor %.2f (target 3)\n",
              road.total, total.best, total.worst, load.best, load.worst,
              road.total / floor.total());
  std::printf("  metadata copy by exiftool, apart: %.3f s\n", copy);
  std::printf("  shifts found:");
  for (std::size_t k = 0; k < 3; ++k)
    std::printf(" %s %d,%d (made %d,%d, expected %d,%d)", tripodFrames[k].source,
                road.shifts[k][0], road.shifts[k][1], tripodFrames[k].dx, tripodFrames[k].dy,
                tripodFrames[k].foundX, tripodFrames[k].foundY);
  std::printf("\n");
  if (peer.empty())
    std::printf("  peer: %s is not installed; no ratio to it\n", peerName);
  else if (peerFailed)
    std::printf("  peer: %s failed on the frames; no ratio to it\n", peerName);
  else
    std::printf("  peer: %s %.3f s (best of %d); the road takes %.3fx its time (target 0.15)\n",
                peerName, peerBest, runs, road.total / peerBest);
  describeOutput(output);
  std::fflush(stdout);
}

// Runs this program again as one configuration, pinned to the first `threads` processors.
void runConfiguration(const std::vector<int>& cpus, int threads, int runs,
                      const std::string& folder, const char* machine) {
  std::fflush(stdout);
  orxbench::runPinned(cpus, threads, {"wholeRoadBench", "--configuration", std::to_string(threads),
                                      std::to_string(runs), folder, machine});
}

// Makes the frames in `folder`, then measures each thread count on an idle and a busy machine,
// unless `creativeOnly`; then Creative against enfuse.
void measure(const std::string& folder, int runs, bool creativeOnly) {
  // The frames, with a camera's Exif block so that the metadata copy carries real tags.
  const std::string exifSource =
      std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg";
  for (const orxbench::TripodFrame& f : tripodFrames) {
    const std::string frame = folder + "/" + f.source;
    orxbench::makeTripodFrame(frame, f);
    std::string ignored;
    orx::runExiftool({"-TagsFromFile", exifSource, "-Orientation=", "-overwrite_original", frame},
                     ignored);
  }
  std::printf("whole road: %d JPEG frames of %d x %d -> load, align, Average, Receptor -> TIFF 16\n",
              int(std::size(tripodFrames)), orxbench::tripodWidth, orxbench::tripodHeight);
  std::printf("best of %d runs each on a shared machine; road and floor taken in turns; each "
              "thread count pinned to as many processors; OMP_WAIT_POLICY %s\n",
              runs, getenv("OMP_WAIT_POLICY") ? getenv("OMP_WAIT_POLICY") : "unset");
  const std::vector<int> cpus = allowedProcessors();
  std::vector<int> counts = {1};
  if (cpus.size() > 2) counts.push_back(2);
  if (cpus.size() > 1) counts.push_back(int(cpus.size()));
  for (const char* machine : {"idle", "busy"}) {
    if (creativeOnly) break;
    std::unique_ptr<BusyMachine> busy;
    if (std::string(machine) == "busy") {
      busy = std::make_unique<BusyMachine>(cpus);
      std::printf("\nbusy: one spinning process on each of the %d processors\n", int(cpus.size()));
    }
    for (int threads : counts) runConfiguration(cpus, threads, runs, folder, machine);
  }
  std::vector<std::string> frames;
  for (const orxbench::TripodFrame& f : tripodFrames) frames.push_back(folder + "/" + f.source);
  DefaultColour defaults;
  measureCreative(frames, defaults.colour, folder, runs);
}

}  // namespace

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  Fl::lock();  // background tasks need the toolkit's thread support
  if (argc == 6 && std::string(argv[1]) == "--configuration") {
    try {
      measureConfiguration(argv[4], std::atoi(argv[2]), std::atoi(argv[3]), argv[5]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  // [runs] [--creative]: the latter measures only Creative against enfuse.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const bool creativeOnly = argc > 2 && std::string(argv[2]) == "--creative";
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "orx-whole-road-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    measure(folder, runs, creativeOnly);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
