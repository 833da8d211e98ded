/*
 * Runs the external dcraw program for three jobs: identifying a camera raw file, extracting its
 * embedded preview, and decoding it to a 16-bit TIFF that is read into a RawImage.
 * rawDecoderArguments turns the options into a command line. DecoderRun starts the program through
 * its CRedirector base, collects standard output and error apart, and waits for the end. It also
 * holds a process-wide mutex for its whole life, so each caller parses the output before another
 * run begins. Failure messages come from the decoder's own lines through decoderDetail.
 * RawIdentification runs identification as a separate task and hands over its answer when first
 * asked.
 */
#include "image/raw/rawDecoder.h"

#include "image/codecs/codecErrors.h"
#include "image/raw/decoderTiff.h"

#include "base/CRedirector.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace orx {
namespace {

constexpr const char* decoderProgram = "dcraw";

// Serialises every run of the decoder in the process (see the header).
std::mutex decoderMutex;

// The decoder's messages about `file` in one line: the "<file>: " that starts a message
// is dropped, and a message that still names the file only repeats the caller's
// headline ("Cannot decode file ...", "... has no thumbnail.").
std::string decoderDetail(const std::string& errors, const std::string& file) {
  // Example: with file "/p/x.nef" and the errors "/p/x.nef: Out of memory\nCannot decode file
  // /p/x.nef\n", the first line loses its prefix and the second is dropped for naming the file,
  // giving "Out of memory".
  std::string detail;
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    // When the last line has no newline, end + 1 passes the size and ends the loop.
    start = end + 1;
    if (line.compare(0, file.size() + 2, file + ": ") == 0) line.erase(0, file.size() + 2);
    if (line.empty() || line.find(file) != std::string::npos) continue;
    detail += (detail.empty() ? "" : "; ") + line;
  }
  return detail;
}

// One run of the decoder, holding the process-wide lock for as long as it lives, so that
// the caller parses the output before another run starts. Standard output (data) and
// standard error (messages) are collected apart.
class DecoderRun : public CRedirector {
 public:
  // Runs the decoder for `options` on `path` to its end; when it cannot start, `message`
  // says why. A named pipe or a device is not given to it: it would wait or read for ever.
  DecoderRun(const RawDecoderOptions& options, const std::string& path, std::string& message)
      : lock_(decoderMutex) {
    std::vector<std::string> arguments;
    // On either failure `message` is already set and end_ stays notStarted, so succeeded() returns
    // false without replacing the message.
    if (!isRegularFile(path, message) || !rawDecoderArguments(options, path, arguments, message))
      return;
    // The file is the last argument, the absolute path dcraw was given, so decoderDetail matches
    // the name in that form.
    file_ = arguments.back();
    if (Open(arguments, ErrorOutput::apart)) {
      // The run's end code is kept, and succeeded() accepts only 0.
      end_ = Wait();
    } else {
      message = _("The raw decoder \"dcraw\" could not be started (") +
                std::system_category().message(errno) +
                _("); camera raw files can only be opened with the dcraw program installed.");
    }
  }
  // Close() runs before lock_ is released, because members are destroyed after the destructor
  // body.
  ~DecoderRun() override { Close(); }

  bool started() const { return end_ != notStarted; }
  // Whether the decoder handled the file and, with `needsOutput`, wrote something. If not,
  // and the decoder had started, `message` becomes `headline` with the reason.
  bool succeeded(const std::string& headline, bool needsOutput, std::string& message) const {
    // identify passes false, so an end code of 0 alone counts as success. The preview and decode
    // jobs also need some standard output.
    if (end_ == 0 && (!needsOutput || !output_.empty())) return true;
    if (started()) message = failureText(headline);
    return false;
  }
  const std::string& output() const { return output_; }

 protected:
  void OnStdOut(const char* text, std::size_t length) override { output_.append(text, length); }
  void OnErrorOutput(const char* text, std::size_t length) override {
    errors_.append(text, length);
  }
  void OnStdErr(const char* text) override { failure_ += text; }

 private:
  std::string failureText(const std::string& headline) const {
    std::string detail = decoderDetail(errors_, file_);
    // Reasons are tried in order: the decoder's lines, a stop by signal, then the pipe messages
    // when reading failed. With none, the headline stands alone.
    if (detail.empty() && end_ == endedBySignal) detail = _("dcraw was stopped by a signal");
    if (detail.empty() && end_ == readFailed) detail = decoderDetail(failure_, file_);
    if (detail.empty()) return headline + ".";
    // For example, the headline "H" with the detail "Out of memory" gives "H: Out of memory.", and
    // a detail that already ends in '.' gets no second one.
    return headline + ": " + detail + (detail.back() == '.' ? "" : ".");
  }

  std::lock_guard<std::mutex> lock_;
  std::string file_;     // the file name as the decoder got it
  std::string output_;
  std::string errors_;   // the decoder's own messages
  std::string failure_;  // the redirector's messages about its pipes
  int end_ = notStarted;
};

// Recognises the preview by its first two bytes: FF D8 starts a JPEG, and P5, P6 and P7 start
// binary portable grey, pixel and arbitrary maps. Anything else, or fewer than two bytes, gives
// null.
const char* thumbnailExtension(const std::string& bytes) {
  if (bytes.size() < 2) return nullptr;
  if (static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
    return ".jpg";
  if (bytes[0] != 'P') return nullptr;
  switch (bytes[1]) {
    case '5': return ".pgm";
    case '6': return ".ppm";
    case '7': return ".pam";
    default: return nullptr;
  }
}

bool identify(const RawDecoderOptions& options, const std::string& path, std::string& message) {
  const DecoderRun run(options, path, message);
  return run.succeeded(quoted(path) + _(" is not a camera raw file that dcraw can decode"), false,
                       message);
}

bool extractThumbnail(const RawDecoderOptions& options, const std::string& path,
                      RawThumbnail& thumbnail, std::string& message) {
  // Cleared first, so that every false return leaves the thumbnail empty.
  thumbnail = RawThumbnail();
  const DecoderRun run(options, path, message);
  if (!run.succeeded(_("No embedded preview could be extracted from ") + quoted(path), true,
                     message))
    return false;
  const char* extension = thumbnailExtension(run.output());
  if (!extension) {
    message = _("The embedded preview of ") + quoted(path) +
              _(" is neither a JPEG nor a portable map, the two kinds that can be used.");
    return false;
  }
  thumbnail.bytes.assign(run.output().begin(), run.output().end());
  thumbnail.extension = extension;
  return true;
}

// A mode that does not fit throws std::invalid_argument instead of being reported through
// `message`.
void requireMode(bool allowed, const char* function) {
  if (!allowed)
    throw std::invalid_argument(std::string(function) + ": the decoder mode does not fit");
}

}  // namespace

bool rawDecoderArguments(const RawDecoderOptions& options, const std::string& inputFile,
                         std::vector<std::string>& arguments, std::string& message) {
  struct Digit {
    const char* name;
    int value, maximum;
  };
  // Each of these three switches takes one number, checked against its range before anything runs.
  // For example, -q 4 is refused, with the switch named in the message.
  const Digit digits[] = {{"-H", options.highlightMode, 9},
                          {"-o", options.outputColour, 6},
                          {"-q", options.quality, 3}};
  for (const Digit& d : digits) {
    if (d.value < 0 || d.value > d.maximum) {
      message = _("The raw decoder setting ") + std::string(d.name) + " " +
                std::to_string(d.value) + _(" is out of range; it must lie between 0 and ") +
                std::to_string(d.maximum) + _(". Check the raw settings in the Preferences.");
      return false;
    }
  }
  const std::string file = absolutePath(inputFile);
  // An empty absolute path is refused before the decoder is run.
  if (file.empty()) {
    message = quoted(inputFile) + _(" is not a file name that the raw decoder can be given.");
    return false;
  }
  // -4 asks dcraw for linear 16-bit output.
  arguments = {decoderProgram, "-4"};
  if (options.mode == RawDecoderMode::extractThumbnail) arguments.push_back("-e");
  if (options.mode == RawDecoderMode::identify) arguments.push_back("-i");
  if (options.autoWhiteBalance) arguments.push_back("-a");
  if (options.cameraWhiteBalance) arguments.push_back("-w");
  if (options.halfSize) arguments.push_back("-h");
  if (options.fourColours) arguments.push_back("-f");
  // The three numeric switches are always passed, even at 0.
  for (const Digit& d : digits)
    arguments.insert(arguments.end(), {d.name, std::to_string(d.value)});
  // Saturation and the noise threshold are passed only when positive, so -1 and 0 leave the switch
  // off.
  if (options.saturation > 0)
    arguments.insert(arguments.end(), {"-S", std::to_string(options.saturation)});
  if (options.noiseThreshold > 0)
    arguments.insert(arguments.end(), {"-n", std::to_string(options.noiseThreshold)});
  // Decoding asks for TIFF output (-T) and no flip (-t 0), which matches RawImage, where the
  // orientation flip is not applied.
  if (options.mode == RawDecoderMode::decode)
    arguments.insert(arguments.end(), {"-T", "-t", "0"});
  // -c sends the preview or the image to standard output, where DecoderRun collects it.
  if (options.mode != RawDecoderMode::identify) arguments.push_back("-c");
  arguments.push_back(file);
  return true;
}

bool identifyRawFile(const std::string& path, std::string& message) {
  RawDecoderOptions options;
  options.mode = RawDecoderMode::identify;
  return identify(options, path, message);
}

RawIdentification::RawIdentification(const std::string& path) {
  // The path is captured by value, so the task does not depend on the caller's string.
  const auto identify = [path] {
    std::string message;
    return identifyRawFile(path, message);
  };
  try {
    answer_ = std::async(std::launch::async, identify);
  } catch (const std::system_error&) {
    known_ = identify() ? 1 : 0;
  }
}

bool RawIdentification::identified() {
  // A negative known_ means the answer is still pending. get() waits for the task and may be
  // called only once, so its result is cached.
  if (known_ < 0) known_ = answer_.get() ? 1 : 0;
  return known_ == 1;
}

bool hasRawExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
  };
  // The extension, dot included, is lower-cased and looked for in the lower-cased filter of the
  // DCRAW format, so ".NEF" is matched as ".nef".
  return lower(inputFormats.at("DCRAW").filter).find(lower(path.substr(dot))) != std::string::npos;
}

bool claimRawFile(const std::string& path, std::string& message) {
  // Only a file with a raw extension is handed to dcraw for identification.
  if (hasRawExtension(path)) return identifyRawFile(path, message);
  message = quoted(path) + _(" does not have the extension of a camera raw file ") +
            inputFormats.at("DCRAW").filter + ".";
  return false;
}

bool decodeRawFile(const std::string& path, const RawDecoderOptions& options, RawImage& image,
                   std::string& message) {
  // Any other mode throws before `image` is touched.
  requireMode(options.mode == RawDecoderMode::decode, "orx::decodeRawFile()");
  image = RawImage();
  const DecoderRun run(options, path, message);
  if (!run.succeeded(quoted(path) + _(" could not be decoded by dcraw"), true, message))
    return false;
  std::string problem;
  if (readDecoderTiff(run.output(), image, problem)) return true;
  // `problem` is worded to follow "cannot be read: ".
  message = _("The image that dcraw decoded from ") + quoted(path) + _(" cannot be read: ") +
            problem + ".";
  return false;
}

bool extractRawThumbnail(const std::string& path, RawThumbnail& thumbnail, std::string& message) {
  RawDecoderOptions options;
  options.mode = RawDecoderMode::extractThumbnail;
  return extractThumbnail(options, path, thumbnail, message);
}

std::string rawThumbnailFileName(const std::string& outputDirectory, const std::string& inputFile,
                                 const char* extension) {
  const std::size_t slash = inputFile.rfind('/');
  // The slash stays in `name`, so none is added: "/out" and "/p/IMG_1.CR2" with ".jpg" give
  // "/out/IMG_1.thumb.jpg".
  std::string name = slash == std::string::npos ? inputFile : inputFile.substr(slash);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return outputDirectory + name + ".thumb" + extension;
}

bool runRawDecoder(const std::string& outputDirectory, const std::string& inputFile,
                   const RawDecoderOptions& options, std::string& message) {
  // Only identification and preview extraction are served here, and identification writes no file.
  requireMode(options.mode != RawDecoderMode::decode, "orx::runRawDecoder()");
  if (options.mode == RawDecoderMode::identify) return identify(options, inputFile, message);
  RawThumbnail thumbnail;
  if (!extractThumbnail(options, inputFile, thumbnail, message)) return false;
  // The target is named after the base name of the absolute input path.
  const std::string target =
      rawThumbnailFileName(outputDirectory, absolutePath(inputFile), thumbnail.extension);
  std::string error;
  if (replaceFile(target, std::string(thumbnail.bytes.begin(), thumbnail.bytes.end()), error))
    return true;
  message = _("The embedded preview of ") + quoted(inputFile) + _(" was not kept: ") + error;
  return false;
}

}  // namespace orx
