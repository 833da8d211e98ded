#include "profiler/profilerProgram.h"

#include "base/i18n.h"
#include "base/parallel.h"
#include "image/codecs/codecErrors.h"
#include "image/colour/trcFormat.h"
#include "profiler/frameSamples.h"
#include "profiler/responseEstimation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>

namespace orx {

namespace {

// Pixels sampled in all, spread evenly over the middle frame's levels. The smoothest pixels of
// a level gather on a few flat surfaces, so a level needs many of them before the curve stops
// following those surfaces' own quirks: at 64 per level a real bracket's curve waved 0.29 EV
// around an all-pixel calibration, at 512 it keeps within 0.14 (0.06 rms). Reading the frames
// still dominates the run.
constexpr int sampledPixels = 131072;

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

// The middle frame's header, which every other frame must match, handed from the thread that
// reads the middle frame to those reading the others.
class MiddleHeader {
 public:
  // The header, or nullptr when the middle frame has none; only the first call counts.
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
  // Waits for the header; false when the middle frame has none.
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
  if (!(value > 0) || !std::isfinite(value)) return false;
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
                    _(" is no exposure step; give a positive number of EV such as 1, 0.5 or "
                      "1/3.");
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
  const int frames = int(options.images.size());
  const int middle = frames / 2;
  std::string message;
  std::vector<ChosenPixel> pixels;
  std::vector<double> meanGreen(frames, 0.0);
  ResponseSamples samples[3];
  std::vector<FrameRead> reads(frames);
  MiddleHeader middleHeader;

  // The middle frame first: its levels choose the sampled pixels and are their first values.
  std::vector<int> order{middle};
  for (int j = 0; j < frames; ++j)
    if (j != middle) order.push_back(j);

  // Takes a frame's header when it matches the middle frame's; the middle frame's own
  // failure is reported in its place.
  auto acceptFor = [&](int j) {
    return [&, j](const FrameHeader& h, std::string& reason) {
      reads[j].header = h;
      if (j == middle) {
        middleHeader.publish(&h);
        return true;
      }
      FrameHeader first;
      if (!middleHeader.wait(first)) return false;
      const std::string& path = options.images[j];
      if (h.width != first.width || h.height != first.height) {
        reason = quoted(path) + _(" is ") + std::to_string(h.width) + " x " +
                 std::to_string(h.height) + _(" pixels, ") + quoted(options.images[middle]) +
                 _(" is ") + std::to_string(first.width) + " x " + std::to_string(first.height) +
                 _("; all frames must have the same size.");
        return false;
      }
      if (h.bits != first.bits) {
        reason = quoted(path) + _(" has ") + std::to_string(h.bits) + _("-bit samples, ") +
                 quoted(options.images[middle]) + " " + std::to_string(first.bits) +
                 _("-bit ones; all frames must have the same depth.");
        return false;
      }
      return true;
    };
  };
  auto scan = [&](int j, const FrameRowSink& sink) {
    reads[j].ok =
        scanFrame(options.images[j], options.format, acceptFor(j), sink, reads[j].message);
  };
  // Prints the line of each frame read, in reading order, up to the first that failed.
  auto report = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const int j = order[k];
      const FrameRead& read = reads[j];
      if (!read.ok) {
        errors << read.message << '\n';
        return false;
      }
      const double pixelCount = double(read.header.width) * double(read.header.height);
      meanGreen[j] = read.greenSum / (pixelCount * (read.header.levels - 1));
      out << _("Read ") << quoted(options.images[j]) << ": " << read.header.width << " x "
          << read.header.height << ", " << read.header.bits << _("-bit, mean green ")
          << std::fixed << std::setprecision(1) << 100.0 * meanGreen[j] << " %" << std::endl;
    }
    return true;
  };

  // The middle frame is read beside the next one, whose candidate pixels are kept until the
  // chosen ones are known; the remaining frames are then read side by side.
  const int second = order[1];
  std::unique_ptr<CandidateLevels> held;
  forEachStrip(2, 2, [&] {
    return [&](int strip) {
      if (strip == 0) {
        std::unique_ptr<SmoothPixelChooser> chooser;
        scan(middle, [&](int y, const FrameRow& row) {
          reads[middle].greenSum += row.greenSum();
          if (!chooser)
            chooser = std::make_unique<SmoothPixelChooser>(reads[middle].header,
                                                           sampledPixels / row.levels);
          chooser->addRow(y, row);
        });
        middleHeader.publish(nullptr);
        if (reads[middle].ok && chooser) pixels = chooser->chosen();
        return;
      }
      scan(second, [&](int y, const FrameRow& row) {
        reads[second].greenSum += row.greenSum();
        if (!held) held = std::make_unique<CandidateLevels>(reads[second].header);
        held->addRow(y, row);
      });
    };
  });
  if (!report(0, 2)) return 1;

  const FrameHeader first = reads[middle].header;
  for (int c = 0; c < 3; ++c) {
    samples[c].levels = first.levels;
    samples[c].frames = frames;
    samples[c].values.assign(pixels.size() * frames, 0);
    for (int f = 0; f < frames; ++f) samples[c].logExposure.push_back(-f * options.step);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
      samples[c].values[p * frames + middle] = pixels[p].levels[c];
      if (held)
        samples[c].values[p * frames + second] = std::uint16_t(held->level(pixels[p].index, c));
    }
  }
  held.reset();

  const int rest = frames - 2;
  const int threads = options.format == "DCRAW" ? 1 : std::min(rest, workerThreadCount());
  if (rest > 0)
    forEachStrip(rest, threads, [&] {
      return [&](int strip) {
        const int j = order[std::size_t(strip + 2)];
        std::size_t next = 0;
        scan(j, [&](int y, const FrameRow& row) {
          reads[j].greenSum += row.greenSum();
          const std::uint64_t w = std::uint64_t(row.width);
          const std::uint64_t rowEnd = std::uint64_t(y + 1) * w;
          for (; next < pixels.size() && pixels[next].index < rowEnd; ++next) {
            const int x = int(pixels[next].index % w);
            for (int c = 0; c < 3; ++c)
              samples[c].values[next * frames + j] = std::uint16_t(row.level(x, c));
          }
        });
      };
    });
  if (!report(2, order.size())) return 1;

  // The images may come from the most exposed to the least or the reverse, but in one
  // direction throughout: the step between neighbours is all that is told of them.
  const bool darkFirst = meanGreen[1] > meanGreen[0];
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
    const std::vector<std::uint16_t>& green = samples[1].values;
    bool shared = false;
    for (std::size_t p = 0; p < pixels.size() && !shared; ++p)
      shared = responseWeight(green[p * frames + j], first.levels) > 0 &&
               responseWeight(green[p * frames + j + 1], first.levels) > 0;
    if (!shared) {
      errors << quoted(options.images[j]) << _(" and ") << quoted(options.images[j + 1])
             << _(" have no well-exposed pixels in common; neighbouring images must overlap in "
                  "exposure (a smaller -ev step between them).")
             << '\n';
      return 1;
    }
  }

  if (darkFirst)
    for (int c = 0; c < 3; ++c)
      for (int f = 0; f < frames; ++f) samples[c].logExposure[f] = f * options.step;

  ResponseFit fits[3];
  for (int c = 0; c < 3; ++c) {
    if (!estimateResponse(samples[c], ResponseFitParams(), fits[c], message)) {
      if (c != 1) continue;
      errors << _("The response cannot be fitted: ") << message << '\n';
      return 1;
    }
  }
  out << _("Fitted the response to ") << fits[1].pixelsUsed << _(" pixels of ") << frames
      << _(" images (") << first.levels << _(" levels); red departs from it by ")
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
  std::vector<unsigned char> bytes(trcFileSize);
  for (std::size_t i = 0; i < trcRecordCount; ++i)
    encodeTrcRecord(table[i], &bytes[i * trcRecordSize]);

  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(&temporary[0]);
  auto fail = [&](int error) {
    message = quoted(path) + _(" cannot be written: ") + std::strerror(error);
    return false;
  };
  if (fd < 0) return fail(errno);
  const mode_t mask = umask(0);
  umask(mask);
  std::size_t written = 0;
  int error = 0;
  if (fchmod(fd, 0666 & ~mask) != 0) error = errno;
  while (error == 0 && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    else written += std::size_t(n);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    std::remove(temporary.c_str());
    return fail(error);
  }
  return true;
}

}  // namespace orx
