// Camera raw files through the dcraw program: identification, a full decode into linear
// 16-bit RGB, and extraction of the embedded preview. The decoder runs as a child process
// with an argument vector; what it writes to standard output is read whole and parsed in
// memory, and its standard error supplies the reason of a failure.
#pragma once
#include "image/raw/RawImage.h"

#include <future>
#include <string>
#include <vector>

namespace orx {

// Rules of every function here:
// - Input file names are made absolute before they reach the decoder, so that none can be
//   read as an option.
// - One decoder run at a time in the whole process: a call waits until any other run
//   (identification on the GUI thread, a decode on a background task, a preview on the
//   job thread) has finished and its output is parsed, so that at most one raw image's
//   worth of decoder output is held at once. Any thread may call.
// - A failure returns false and leaves in `message` a text
//   for the user that names the file and says what is wrong.

enum class RawDecoderMode {
  decode,            // the whole image, as a 16-bit TIFF on standard output
  identify,          // "-i": whether the decoder can decode the file
  extractThumbnail,  // "-e": the camera's embedded preview on standard output
};

// The decoder's switches. The one-digit ones are range-checked by rawDecoderArguments.
struct RawDecoderOptions {
  RawDecoderMode mode = RawDecoderMode::decode;
  bool autoWhiteBalance = false;    // "-a": average the whole image
  bool cameraWhiteBalance = false;  // "-w": the camera's white balance, if possible
  int highlightMode = 0;            // "-H" 0-9: 0 clip, 1 leave unclipped, 2 blend, 3-9 rebuild
  int outputColour = 0;             // "-o" 0-6: camera, sRGB, Adobe, Wide, ProPhoto, XYZ, ACES
  int quality = 0;                  // "-q" 0-3: interpolation, 0 bilinear to 3 AHD
  bool halfSize = false;            // "-h"
  bool fourColours = false;         // "-f": interpolate RGGB as four colours
  int saturation = -1;              // "-S", passed only when above 0
  int noiseThreshold = -1;          // "-n", passed only when above 0
};

// The decoder's argument vector for `inputFile`, in this order: "dcraw", "-4", then "-e"
// or "-i" by the mode, "-a", "-w", "-h", "-f" where set, "-H", "-o" and "-q" each followed
// by its digit, "-S" and "-n" each followed by its number where above 0; then how the
// output is written ("-T", "-t", "0", "-c" for a decode: a TIFF without the camera's
// orientation flip on standard output; "-c" for a preview; nothing for identification)
// and last the absolute file name. False when a digit lies outside its range.
bool rawDecoderArguments(const RawDecoderOptions& options, const std::string& inputFile,
                         std::vector<std::string>& arguments, std::string& message);

// Whether the decoder recognises `path` as a raw file it can decode (switches "-i", "-H 0",
// "-o 0", "-q 0").
bool identifyRawFile(const std::string& path, std::string& message);

// identifyRawFile on a thread of its own, for a caller that goes on meanwhile; its message
// is dropped. Without a thread to spare it runs at once. Ending waits for the decoder.
class RawIdentification {
 public:
  explicit RawIdentification(const std::string& path);
  // The answer; waits for it the first time.
  bool identified();

 private:
  std::future<bool> answer_;
  int known_ = -1;  // -1 until the answer is taken, then 0 or 1
};

// Whether the extension of the file-name part of `path` (from its last '.', the dot
// included) occurs, ignoring case, in the chooser filter of the "DCRAW" input format. A
// name without one never does.
bool hasRawExtension(const std::string& path);

// The raw format handler's test: the extension is a raw one and the decoder identifies
// the file. `message` says why a file is refused.
bool claimRawFile(const std::string& path, std::string& message);

// Decodes `path` with `options` (mode decode) into `image`; on failure `image` is empty.
bool decodeRawFile(const std::string& path, const RawDecoderOptions& options, RawImage& image,
                   std::string& message);

// The camera's embedded preview, as the decoder extracts it with "-e", "-H 0", "-o 0", "-q 0".
struct RawThumbnail {
  std::vector<unsigned char> bytes;  // a JPEG file or a binary portable map
  // Told by the first bytes: ".jpg" (FF D8), ".pgm" ("P5"), ".ppm" ("P6") or ".pam" ("P7").
  const char* extension = "";
};
bool extractRawThumbnail(const std::string& path, RawThumbnail& thumbnail, std::string& message);

// Where runRawDecoder writes a preview: `outputDirectory`, then the input name from its
// last '/' (that '/' included; the whole name when it has none) without the part from its
// last '.', then ".thumb" and `extension`.
std::string rawThumbnailFileName(const std::string& outputDirectory, const std::string& inputFile,
                                 const char* extension);

// The decoder entry of the open road and the project manager, for the modes identify and
// extractThumbnail (a decode keeps its image, so it goes through decodeRawFile). True when
// the file was handled. With extractThumbnail the preview is written to
// rawThumbnailFileName(outputDirectory, the absolute input name, its extension).
bool runRawDecoder(const std::string& outputDirectory, const std::string& inputFile,
                   const RawDecoderOptions& options, std::string& message);

}  // namespace orx
