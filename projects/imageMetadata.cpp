#include "projects/imageMetadata.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "base/ExiftoolRedirector.h"
#include "base/md5.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"
#include "base/shownText.h"
#include "base/temporaryFiles.h"
#include "image/model/ImageData.h"

namespace orx {

namespace {

// Far above any file exiftool writes for one image.
constexpr std::size_t largestMetadataFile = std::size_t(16) << 20;

// Moves a staged metadata file to its place; a file exiftool did not write stays absent. From
// another file system it is copied through a temporary file, so that no half copy ever
// stands under the target's name; a copy that fails leaves it absent too.
void moveStagedFile(const std::string& staged, const std::string& target) {
  std::error_code error;
  if (!std::filesystem::exists(staged, error)) return;
  std::filesystem::rename(staged, target, error);
  if (!error) return;
  std::string text, reason;
  if (readRegularFile(staged, largestMetadataFile, text, reason) == FileRefusal::none)
    replaceFile(target, text, reason);
  std::filesystem::remove(staged, error);
}

// The path of an image as exiftool is given it: absolute, so that no name reads as an option.
std::string imageArgument(const std::string& imagePath) {
  std::string path = absolutePath(imagePath);
  toNativePath(path);
  toShortPath(path, false);
  return path;
}

// The file of image `i` of a batch in `directory`: named by `names` when given.
std::string batchTarget(const std::string& directory, const std::vector<std::string>& imagePaths,
                        const std::vector<std::string>& names, std::size_t i) {
  std::string target =
      directory + "/" + (names.empty() ? metadataFileName(imagePaths[i]) : names[i]);
  toNativePath(target);
  return target;
}

// One block per image; each image's metadata file is deleted first, so that a file exiftool
// cannot write anew is never an older one.
void runMetadataBatch(const std::string& directory, const std::vector<std::string>& imagePaths,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& tagArguments) {
  if (imagePaths.empty()) return;
  // exiftool expands '%' codes in the "-w" format and knows no escape for them, so the
  // files are written where no '%' can stand in the path and moved to their folder after.
  const std::string staging = makeStagingFolder("orxmeta");
  if (staging.empty()) return;
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < imagePaths.size(); ++i) {
    const std::string& image = imagePaths[i];
    std::remove(batchTarget(directory, imagePaths, names, i).c_str());
    // exiftool would wait on a named pipe or read a device for ever.
    std::string ignored;
    if (!isRegularFile(image, ignored)) continue;
    arguments.insert(arguments.end(), tagArguments.begin(), tagArguments.end());
    arguments.push_back("-w");
    arguments.push_back("%c" + staging + "/" + metadataFileName(image));
    arguments.push_back(imageArgument(image));
    arguments.push_back("-execute");
  }
  if (!runInSpareExiftool(arguments)) {
    // A spare that ended midway may have left a half-written file, beside which "%c" would
    // write the whole one under another name.
    for (const std::string& image : imagePaths)
      std::remove((staging + "/" + metadataFileName(image)).c_str());
    runExiftoolBatch(arguments);
  }
  for (std::size_t i = 0; i < imagePaths.size(); ++i)
    moveStagedFile(staging + "/" + metadataFileName(imagePaths[i]),
                   batchTarget(directory, imagePaths, names, i));
  removeStagingFolder(staging);
}

// A tag line: the name before the padding, and the value after the colon and one blank.
struct TagLine {
  std::string name;
  std::string value;
};

TagLine splitTagLine(const std::string& line) {
  std::size_t nameEnd = line.find("  ");
  if (nameEnd == std::string::npos) nameEnd = line.find(" :");
  if (nameEnd == std::string::npos) nameEnd = line.size();
  TagLine tag{line.substr(0, nameEnd), ""};
  const std::size_t colon = line.find(':', nameEnd);
  if (colon != std::string::npos && colon + 2 <= line.size()) tag.value = line.substr(colon + 2);
  return tag;
}

// A float from the start of `text`, after blanks, in the "C" form; `value` stays unchanged
// when none stands there.
void readFloat(const std::string& text, float& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  if (begin < end && *begin == '+') ++begin;
  float parsed;
  if (std::from_chars(begin, end, parsed).ec == std::errc()) value = parsed;
}

// A value read like readFloat, kept only when it lies in [low, high]: one that is not a
// number or not plausible counts as absent.
void readPlausible(const std::string& text, float& value, float low, float high) {
  float parsed = std::nanf("");
  readFloat(text, parsed);
  if (parsed >= low && parsed <= high) value = parsed;
}

// Light values of real exposures lie far inside this (a sunlit snowfield is about 16, a
// starry sky about -6); white-balance multipliers and resolutions are positive.
constexpr float lightValueLimit = 40;
constexpr float balanceLimit = 1000;
constexpr float resolutionLimit = 1e6f;

// The tags of the information text, in its order; "Directory" only completes the file name.
const char* const infoTags[] = {"File Name",    "File Size",      "Camera Model Name",
                                "Date/Time Original", "Image Size", "Quality",
                                "Focal Length", "Shutter Speed",  "Aperture",
                                "ISO",          "White Balance",  "Flash"};
constexpr int infoTagCount = int(std::size(infoTags));
constexpr int directoryTag = infoTagCount;  // kept after the information tags

int infoTagIndex(const std::string& name) {
  for (int i = 0; i < infoTagCount; ++i)
    if (name == infoTags[i]) return i;
  return name == "Directory" ? directoryTag : -1;
}

// exiftool pads names to a fixed column; the padding from position 18 is shortened to one
// blank so that the information text stays narrow. Shorter lines stay as they are.
std::string shortenedInfoLine(const std::string& line) {
  if (line.size() < 19) return line;
  std::string shortened = line;
  shortened.replace(18, 12, " ");
  return shortened;
}

// The text of a metadata file; false for no regular file (a named pipe or device put in its
// place would keep the reader waiting or reading for ever) or a larger one.
bool openMetadataFile(const std::string& path, std::istringstream& in) {
  std::string native = path;
  toNativePath(native);
  toShortPath(native, true);
  std::string text, error;
  if (readRegularFile(native, largestMetadataFile, text, error) != FileRefusal::none)
    return false;
  in.str(text);
  return true;
}

// One line of the file without its line end; false at the end.
bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

std::string metadataFileName(const std::string& imagePath) {
  return md5Hex(imagePath + ".metadata");
}

std::string argumentFileLine(const std::string& argument) {
  const bool plain = argument.find_first_of("\n\r") == std::string::npos &&
                     (argument.empty() || (argument.front() != '#' && argument.front() != ' ' &&
                                           argument.front() != '\t' && argument.back() != ' ' &&
                                           argument.back() != '\t'));
  if (plain) return argument;
  std::string line = "#[CSTR]";
  for (char c : argument) {
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      case '\\': line += "\\\\"; break;
      case '"': line += "\\\""; break;
      case '$': line += "\\$"; break;
      default: line += c;
    }
  }
  return line;
}

bool runExiftoolBatch(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return true;
  std::string argumentFile, error;
  const int fd = openTemporaryFile(temporaryDirectory() + "/orxargs", argumentFile, error);
  if (fd < 0) return false;
  std::string text;
  for (const std::string& argument : arguments) text += argumentFileLine(argument) + "\n";
  bool written = true;
  for (std::size_t done = 0; done < text.size() && written;) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    written = n > 0;
    if (written) done += std::size_t(n);
  }
  close(fd);
  if (written) {
    std::string output;
    runExiftool({"-@", argumentFile}, output);
  }
  removeTemporaryFile(argumentFile);
  return written;
}

// exiftool would fall back on IFD1's orientation, which is the embedded thumbnail's and
// does not turn the picture.
void runShortMetadataBatch(const std::string& directory,
                           const std::vector<std::string>& imagePaths) {
  runMetadataBatch(directory, imagePaths, {},
                   {"-q", "-DateTimeOriginal", "-LightValue", "-RedBalance", "-BlueBalance",
                    "-IFD0:Orientation"});
}

void runFullMetadataBatch(const std::string& directory,
                          const std::vector<std::string>& imagePaths,
                          const std::vector<std::string>& names) {
  runMetadataBatch(directory, imagePaths, names, {"-q", "-g", "--IFD1:Orientation"});
}

FullMetadataAhead::FullMetadataAhead(const std::vector<std::string>& imagePaths)
    : staging_(makeStagingFolder("orxmeta")) {
  if (staging_.empty()) return;
  try {
    worker_ = std::thread(
        [folder = staging_, imagePaths] { runFullMetadataBatch(folder, imagePaths); });
  } catch (const std::system_error&) {
    removeStagingFolder(staging_);
    staging_.clear();
  }
}

FullMetadataAhead::~FullMetadataAhead() {
  wait();
  if (!staging_.empty()) removeStagingFolder(staging_);
}

void FullMetadataAhead::wait() {
  if (worker_.joinable()) worker_.join();
}

void FullMetadataAhead::deliver(const std::string& directory,
                                const std::vector<std::string>& imagePaths) {
  if (staging_.empty()) {
    runFullMetadataBatch(directory, imagePaths);
    return;
  }
  wait();
  for (const std::string& image : imagePaths) {
    std::string target = directory + "/" + metadataFileName(image);
    toNativePath(target);
    std::remove(target.c_str());
    moveStagedFile(staging_ + "/" + metadataFileName(image), target);
  }
}

int orientationOfText(const std::string& text) {
  static const char* const texts[] = {"Mirror horizontal",
                                      "Rotate 180",
                                      "Mirror vertical",
                                      "Mirror horizontal and rotate 270 CW",
                                      "Rotate 90 CW",
                                      "Mirror horizontal and rotate 90 CW",
                                      "Rotate 270 CW"};
  for (int i = 0; i < 7; ++i)
    if (text == texts[i]) return i + 2;
  return 1;
}

void parseMetadataFile(const std::string& path, ImageData& image) {
  std::istringstream in;
  if (!openMetadataFile(path, in)) return;
  image.lightValue = FLT_MAX;
  image.redBalance = 1.0f;
  image.blueBalance = 1.0f;
  image.exifText.clear();
  image.infoText.clear();

  std::string infoLines[infoTagCount + 1];
  std::string infoValues[infoTagCount + 1];
  bool kept[infoTagCount + 1] = {};
  std::string line;
  while (readLine(in, line)) {
    if (line.find("---- ExifTool ----") != std::string::npos ||
        line.find("ExifTool Version Number") != std::string::npos)
      continue;
    if (line.find("----") != std::string::npos) {
      image.exifText += shownText(line) + '\n';
      continue;
    }
    const TagLine tag = splitTagLine(line);
    if (tag.name == "Light Value")
      readPlausible(tag.value, image.lightValue, -lightValueLimit, lightValueLimit);
    else if (tag.name == "Red Balance")
      readPlausible(tag.value, image.redBalance, 1 / balanceLimit, balanceLimit);
    else if (tag.name == "Blue Balance")
      readPlausible(tag.value, image.blueBalance, 1 / balanceLimit, balanceLimit);
    else if (tag.name == "X Resolution")
      readPlausible(tag.value, image.xResolution, 1 / resolutionLimit, resolutionLimit);
    else if (tag.name == "Y Resolution")
      readPlausible(tag.value, image.yResolution, 1 / resolutionLimit, resolutionLimit);
    else if (tag.name == "White Balance") image.whiteBalance = tag.value;
    else if (tag.name == "Orientation") image.orientation = orientationOfText(tag.value);

    const int info = infoTagIndex(tag.name);
    if (info >= 0) {
      line = shortenedInfoLine(line);
      if (!kept[info]) {
        kept[info] = true;
        infoLines[info] = line;
        infoValues[info] = tag.value;
      }
    }
    image.exifText += shownText(line) + '\n';
  }

  if (kept[0] && kept[directoryTag]) {
    std::string longPath = infoValues[directoryTag] + "/" + infoValues[0];
    toLongPath(longPath, false);
    const std::size_t colon = infoLines[0].find(':');
    if (colon != std::string::npos)
      infoLines[0] = infoLines[0].substr(0, std::min(colon + 2, infoLines[0].size())) +
                     longPath.substr(longPath.rfind('/') + 1);
  }
  if (!kept[0]) image.infoText += '\n';
  for (int i = 0; i < infoTagCount; ++i)
    if (kept[i]) image.infoText += shownText(infoLines[i]) + '\n';
}

std::string readCaptureTime(const std::string& path) {
  std::istringstream in;
  std::string line;
  const bool opened = openMetadataFile(path, in);
  while (opened && readLine(in, line)) {
    if (line.find("----") != std::string::npos) continue;
    const std::size_t nameEnd = line.find("  ");
    if (line.compare(0, nameEnd, "Date/Time Original") != 0) continue;
    return splitTagLine(line).value;
  }
  return "0000:00:00 00:00:00";
}

}  // namespace orx
