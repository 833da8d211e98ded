#include "profiler/profilerProgram.h"

#include "base/i18n.h"
#include "base/parallel.h"
#include "base/replaceFile.h"
#include "base/temporaryFiles.h"
#include "base/writeFailure.h"
#include "image/codecs/codecErrors.h"
#include "image/colour/trcFormat.h"
#include "profiler/frameSamples.h"
#include "profiler/responseEstimation.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <iomanip>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>

namespace orx {

namespace {

bool parseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// The levels' curves of red and blue against green's: the rms of their difference with
// the mean difference removed, over levels that data fixed in both.
double departure(const ResponseFit& channel, const ResponseFit& green) {
  double sum = 0, sumSquares = 0;
  int count = 0;
  for (std::size_t z = 0; z < green.logInverse.size(); ++z) {
    if (channel.support[z] <= 0 || green.support[z] <= 0) continue;
    const double d = channel.logInverse[z] - green.logInverse[z];
    sum += d;
    sumSquares += d * d;
    ++count;
  }
  if (count == 0) return 0;
  const double mean = sum / count;
  return std::sqrt(std::max(0.0, sumSquares / count - mean * mean));
}

// What reading one frame gave.
struct FrameRead {
  bool ok = false;
  std::string message;
  FrameHeader header;
  double greenSum = 0;
};

// The first frame's header, which every other frame must match, handed from the thread that
// reads the first frame to those reading the others.
class FirstHeader {
 public:
  // The header, or nullptr when the first frame has none; only the first call counts.
  void publish(const FrameHeader* header) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (known_) return;
      known_ = true;
      readable_ = header != nullptr;
      if (header) header_ = *header;
    }
    ready_.notify_all();
  }
  // Waits for the header; false when the first frame has none.
  bool wait(FrameHeader& header) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return known_; });
    header = header_;
    return readable_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool known_ = false;
  bool readable_ = false;
  FrameHeader header_;
};

// The image that the output file is, by whatever path or link, or empty.
std::string imageAtOutput(const ProfilerOptions& options) {
  struct stat output;
  if (stat(options.outFile.c_str(), &output) != 0) return "";
  for (const std::string& image : options.images) {
    struct stat frame;
    if (stat(image.c_str(), &frame) == 0 && frame.st_dev == output.st_dev &&
        frame.st_ino == output.st_ino)
      return image;
  }
  return "";
}

}  // namespace

std::string profilerUsage() {
  return _("Usage: orxprofiler -infmt JPEG|TIFF|DCRAW -ev STEP -outfile FILE IMAGE IMAGE...\n"
           "  The images show one scene from a tripod, ordered by exposure (from the most\n"
           "  exposed to the least or the reverse), STEP EV apart (for instance 1, 0.5 or\n"
           "  1/3). FILE receives the camera's response curve (.trc).\n");
}

bool parseExposureStep(const std::string& text, double& step) {
  const std::size_t slash = text.find('/');
  double value = 0;
  if (slash == std::string::npos) {
    if (!parseNumber(text, value)) return false;
  } else {
    double numerator = 0, denominator = 0;
    if (!parseNumber(text.substr(0, slash), numerator) ||
        !parseNumber(text.substr(slash + 1), denominator) || !(denominator > 0))
      return false;
    value = numerator / denominator;
  }
  // Brackets step by fractions of an EV up to a few EV; a step outside this range is a typing
  // error, and its curve would be scaled by the same error.
  if (!(value >= 0.1 && value <= 8)) return false;
  step = value;
  return true;
}

bool parseProfilerArguments(const std::vector<std::string>& arguments, ProfilerOptions& options,
                            std::string& message) {
  options = ProfilerOptions();
  bool haveStep = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-infmt" || a == "-ev" || a == "-outfile") {
      if (i + 1 >= arguments.size()) {
        message = a + _(" needs a value.");
        return false;
      }
      const std::string& value = arguments[++i];
      if (a == "-infmt") {
        if (value == "RGBE" || value == "OpenEXR") {
          message = _("-infmt ") + value +
                    _(": floating-point frames carry no camera response; use JPEG, TIFF or "
                      "DCRAW frames.");
          return false;
        }
        if (value != "JPEG" && value != "TIFF" && value != "DCRAW") {
          message = _("-infmt ") + value + _(" is not known; use JPEG, TIFF or DCRAW.");
          return false;
        }
        options.format = value;
      } else if (a == "-ev") {
        if (!parseExposureStep(value, options.step)) {
          message = _("-ev ") + value +
                    _(" is no exposure step; give a number of EV from 0.1 to 8 such as 1, 0.5 "
                      "or 1/3.");
          return false;
        }
        haveStep = true;
      } else {
        options.outFile = value;
      }
    } else if (!a.empty() && a[0] == '-') {
      message = a + _(" is not an option; the options are -infmt, -ev and -outfile.");
      return false;
    } else {
      options.images.push_back(a);
    }
  }
  if (options.format.empty()) message = _("-infmt is missing; use JPEG, TIFF or DCRAW.");
  else if (!haveStep) message = _("-ev is missing; give the EV step between the images.");
  else if (options.outFile.empty()) message = _("-outfile is missing; name the .trc file to write.");
  else if (options.images.size() < 2)
    message = _("At least two images are needed, ordered by exposure.");
  else return true;
  return false;
}

int runResponseMeasurement(const ProfilerOptions& options, std::ostream& out,
                           std::ostream& errors) {
  const std::string image = imageAtOutput(options);
  if (!image.empty()) {
    errors << _("-outfile ") << quoted(options.outFile) << _(" is the image ") << quoted(image)
           << _(", which the curve would replace; name another file for the curve.") << '\n';
    return 1;
  }
  // A named pipe, device or folder at the output takes no curve: refused before the frames
  // are read rather than after the fit.
  std::string reason;
  if (writeTarget(options.outFile, reason).empty()) {
    errors << writeFailureMessage(options.outFile, errno, reason) << '\n';
    return 1;
  }
  const int frames = int(options.images.size());
  std::vector<FrameRead> reads(frames);
  FirstHeader firstHeader;
  // Per frame and channel, the levels of the grid's pixels.
  std::vector<std::array<std::vector<std::uint16_t>, 3>> levels(frames);

  // Takes a frame's header when it matches the first frame's; the first frame's own failure
  // is reported in its place.
  auto acceptFor = [&](int j) {
    return [&, j](const FrameHeader& h, std::string& reason) {
      reads[j].header = h;
      if (j == 0) {
        firstHeader.publish(&h);
        return true;
      }
      FrameHeader first;
      if (!firstHeader.wait(first)) return false;
      const std::string& path = options.images[j];
      if (h.width != first.width || h.height != first.height) {
        reason = quoted(path) + _(" is ") + std::to_string(h.width) + " x " +
                 std::to_string(h.height) + _(" pixels, ") + quoted(options.images[0]) +
                 _(" is ") + std::to_string(first.width) + " x " + std::to_string(first.height) +
                 _("; all frames must have the same size.");
        return false;
      }
      if (h.bits != first.bits) {
        reason = quoted(path) + _(" has ") + std::to_string(h.bits) + _("-bit samples, ") +
                 quoted(options.images[0]) + " " + std::to_string(first.bits) +
                 _("-bit ones; all frames must have the same depth.");
        return false;
      }
      return true;
    };
  };
  // The frames are read side by side, each into its own levels; the first frame's thread
  // starts first, so the others never wait for a header that no thread reads.
  const int threads = options.format == "DCRAW" ? 1 : std::min(frames, workerThreadCount());
  forEachStrip(frames, threads, [&] {
    return [&](int j) {
      std::unique_ptr<SampleGrid> grid;
      reads[j].ok = scanFrame(
          options.images[j], options.format, acceptFor(j),
          [&](int y, const FrameRow& row) {
            reads[j].greenSum += row.greenSum();
            if (!grid) {
              grid = std::make_unique<SampleGrid>(reads[j].header);
              for (auto& channel : levels[j]) channel.reserve(grid->count());
            }
            if (!grid->holdsRow(y)) return;
            for (int i = 0; i < grid->columns; ++i)
              for (int c = 0; c < 3; ++c)
                levels[j][c].push_back(std::uint16_t(row.level(grid->column(i), c)));
          },
          reads[j].message);
      if (j == 0) firstHeader.publish(nullptr);
    };
  });

  // A line per frame, in the order given, up to the first that failed.
  std::vector<double> meanGreen(frames, 0.0);
  for (int j = 0; j < frames; ++j) {
    const FrameRead& read = reads[j];
    if (!read.ok) {
      errors << read.message << '\n';
      return 1;
    }
    const double pixelCount = double(read.header.width) * double(read.header.height);
    meanGreen[j] = read.greenSum / (pixelCount * (read.header.levels - 1));
    out << _("Read ") << quoted(options.images[j]) << ": " << read.header.width << " x "
        << read.header.height << ", " << read.header.bits << _("-bit, mean green ")
        << std::fixed << std::setprecision(1) << 100.0 * meanGreen[j] << " %" << std::endl;
  }

  // The images may come from the most exposed to the least or the reverse, but in one
  // direction throughout: the step between neighbours is all that is told of them.
  const int levelCount = reads[0].header.levels;
  const bool darkFirst = meanGreen[1] > meanGreen[0];
  const std::size_t pixels = levels[0][1].size();
  for (int j = 0; j + 1 < frames; ++j) {
    if ((meanGreen[j + 1] > meanGreen[j]) != darkFirst || meanGreen[j + 1] == meanGreen[j]) {
      errors << quoted(options.images[j + 1])
             << (darkFirst ? _(" is not brighter than ") : _(" is not darker than "))
             << quoted(options.images[j])
             << _(" before it; give the images ordered by exposure, from the most exposed to "
                  "the least exposed or the reverse.")
             << '\n';
      return 1;
    }
    const std::vector<std::uint16_t>& a = levels[j][1];
    const std::vector<std::uint16_t>& b = levels[j + 1][1];
    bool shared = false;
    for (std::size_t p = 0; p < pixels && !shared; ++p)
      shared = responseWeight(a[p], levelCount) > 0 && responseWeight(b[p], levelCount) > 0;
    if (!shared) {
      errors << quoted(options.images[j]) << _(" and ") << quoted(options.images[j + 1])
             << _(" have no well-exposed pixels in common; neighbouring images must overlap in "
                  "exposure (a smaller -ev step between them).")
             << '\n';
      return 1;
    }
  }

  // The fit sees the frames from the least exposed up, whatever their order here, so that
  // the same frames give the same curve bit for bit.
  ResponseSamples samples[3];
  for (int c = 0; c < 3; ++c) {
    samples[c].levels = levelCount;
    samples[c].frames = frames;
    samples[c].values.resize(pixels * std::size_t(frames));
    for (int f = 0; f < frames; ++f) {
      samples[c].logExposure.push_back(f * options.step);
      const std::vector<std::uint16_t>& from = levels[darkFirst ? f : frames - 1 - f][c];
      for (std::size_t p = 0; p < pixels; ++p) samples[c].values[p * frames + f] = from[p];
    }
  }
  levels.clear();

  ResponseFit fits[3];
  std::string message;
  for (int c = 0; c < 3; ++c) {
    if (!estimateResponse(samples[c], ResponseFitParams(), fits[c], message)) {
      if (c != 1) continue;
      errors << _("The response cannot be fitted: ") << message << '\n';
      return 1;
    }
  }
  out << _("Fitted the response to ") << fits[1].pixelsUsed << _(" pixels of ") << frames
      << _(" images (") << levelCount << _(" levels); red departs from it by ")
      << std::setprecision(3)
      << (fits[0].logInverse.empty() ? 0.0 : departure(fits[0], fits[1]))
      << _(" EV rms, blue by ")
      << (fits[2].logInverse.empty() ? 0.0 : departure(fits[2], fits[1])) << _(" EV rms.")
      << std::endl;

  if (!writeResponseFile(options.outFile, responseTable(fits[1].logInverse), message)) {
    errors << message << '\n';
    return 1;
  }
  out << _("Wrote ") << quoted(options.outFile) << "." << std::endl;
  return 0;
}

bool writeResponseFile(const std::string& path, const std::vector<double>& table,
                       std::string& message) {
  if (table.size() != trcRecordCount) {
    message = "writeResponseFile(): the table needs 65536 entries";
    return false;
  }
  std::string bytes(trcFileSize, '\0');
  for (std::size_t i = 0; i < trcRecordCount; ++i)
    encodeTrcRecord(table[i], reinterpret_cast<unsigned char*>(&bytes[i * trcRecordSize]));
  return replaceFile(path, bytes, message);
}

}  // namespace orx
