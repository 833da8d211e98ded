#include "projects/imageMetadata.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <charconv>
#include <memory>
#include <sstream>
#include <system_error>

#include "base/ExiftoolRedirector.h"
#include "base/md5.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"
#include "base/shownText.h"
#include "image/model/ImageData.h"

namespace orx {

namespace {

// Far above any file exiftool writes for one image.
constexpr std::size_t largestMetadataFile = std::size_t(16) << 20;

// What exiftool printed for each image of a batch, by place: none where it did not finish
// the image's command or was not given it.
using BatchTexts = std::vector<std::optional<std::string>>;

// The picture's orientation is IFD0's: exiftool would fall back on IFD1's, which is the
// embedded thumbnail's and does not turn the picture.
const std::vector<std::string> shortTags = {"-q",           "-DateTimeOriginal", "-LightValue",
                                            "-RedBalance",  "-BlueBalance",
                                            "-IFD0:Orientation"};
const std::vector<std::string> fullTags = {"-q", "-g", "--IFD1:Orientation"};

// The path of an image as exiftool is given it: absolute, so that no name reads as an option.
std::string imageArgument(const std::string& imagePath) {
  std::string path = absolutePath(imagePath);
  toNativePath(path);
  toShortPath(path, false);
  return path;
}

// The command of each image of a batch: the tags asked for, then the image; none for a name
// that is no regular file, since exiftool would wait on a named pipe or read a device for
// ever.
std::vector<std::vector<std::string>> imageCommands(const std::vector<std::string>& imagePaths,
                                                    const std::vector<std::string>& tagArguments) {
  std::vector<std::vector<std::string>> commands(imagePaths.size());
  for (std::size_t i = 0; i < imagePaths.size(); ++i) {
    std::string ignored;
    if (!isRegularFile(imagePaths[i], ignored)) continue;
    commands[i] = tagArguments;
    commands[i].push_back(imageArgument(imagePaths[i]));
  }
  return commands;
}

bool unanswered(const std::vector<std::vector<std::string>>& commands, const BatchTexts& texts) {
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (!commands[i].empty() && !texts[i]) return true;
  return false;
}

// Each image not answered yet, while `session` runs. An answer is whole once exiftool has
// marked the command's end, which it does only after its last line; an image whose
// argument no line of the session's input can carry stays unanswered.
void askSession(ExiftoolSession& session, const std::vector<std::vector<std::string>>& commands,
                BatchTexts& texts) {
  for (std::size_t i = 0; i < commands.size() && session.running(); ++i) {
    if (commands[i].empty() || texts[i]) continue;
    std::string printed;
    if (session.run(commands[i], &printed)) texts[i] = std::move(printed);
  }
}

// What exiftool prints for each command. The program's spare exiftool answers when it is
// free, a new exiftool kept for the batch otherwise or where the spare ended midway, and an
// exiftool of its own command line each image that neither could be given.
BatchTexts askExiftool(const std::vector<std::vector<std::string>>& commands) {
  BatchTexts texts(commands.size());
  if (!unanswered(commands, texts)) return texts;
  std::unique_ptr<ExiftoolSession> spare = takeSpareExiftool();
  if (spare) askSession(*spare, commands, texts);
  returnSpareExiftool(std::move(spare));
  if (unanswered(commands, texts)) {
    ExiftoolSession own;
    if (!own.running()) return texts;  // no exiftool can be started
    askSession(own, commands, texts);
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::string printed;
    if (!commands[i].empty() && !texts[i] && runExiftoolForData(commands[i], printed))
      texts[i] = std::move(printed);
  }
  return texts;
}

std::string inFolder(const std::string& directory, const std::string& name) {
  std::string path = directory + "/" + name;
  toNativePath(path);
  return path;
}

// Writes a metadata file from its whole text. The program writes it, not exiftool, so that
// a write cut short (a file-size limit, a full disk) is known and leaves no file; neither
// does an image without text, so that no older or cut text stands for it.
void writeMetadataFile(const std::string& target, const std::optional<std::string>& text) {
  std::string error;
  if (text && !text->empty() && replaceOwnFile(target, *text, error)) return;
  ::unlink(target.c_str());
}

void runMetadataBatch(const std::string& directory, const std::vector<std::string>& imagePaths,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& tagArguments) {
  const BatchTexts texts = askExiftool(imageCommands(imagePaths, tagArguments));
  for (std::size_t i = 0; i < imagePaths.size(); ++i)
    writeMetadataFile(
        inFolder(directory, names.empty() ? metadataFileName(imagePaths[i]) : names[i]),
        texts[i]);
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

// The text of a metadata file, empty for a missing one, which is not created: a file made
// here would stand for no text and could lie outside the folder, at the end of a link. False
// for no regular file (a link, or a named pipe or device, which would keep the reader
// waiting or reading for ever) or a larger one.
bool openMetadataFile(const std::string& path, std::istringstream& in) {
  std::string native = path;
  toNativePath(native);
  std::string text, error;
  const FileRefusal refusal =
      readRegularFile(native, largestMetadataFile, text, error, Links::refused);
  if (refusal == FileRefusal::unreadable && errno == ENOENT) text.clear();
  else if (refusal != FileRefusal::none) return false;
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

void runShortMetadataBatch(const std::string& directory,
                           const std::vector<std::string>& imagePaths) {
  runMetadataBatch(directory, imagePaths, {}, shortTags);
}

void runFullMetadataBatch(const std::string& directory,
                          const std::vector<std::string>& imagePaths,
                          const std::vector<std::string>& names) {
  runMetadataBatch(directory, imagePaths, names, fullTags);
}

FullMetadataAhead::FullMetadataAhead(const std::vector<std::string>& imagePaths)
    : paths_(imagePaths) {
  try {
    worker_ = std::thread([this] { texts_ = askExiftool(imageCommands(paths_, fullTags)); });
    ahead_ = true;
  } catch (const std::system_error&) {
    ahead_ = false;
  }
}

FullMetadataAhead::~FullMetadataAhead() { wait(); }

void FullMetadataAhead::wait() {
  if (worker_.joinable()) worker_.join();
}

void FullMetadataAhead::deliver(const std::string& directory,
                                const std::vector<std::string>& imagePaths) {
  if (!ahead_) {
    runFullMetadataBatch(directory, imagePaths);
    return;
  }
  wait();
  for (const std::string& image : imagePaths) {
    const auto given = std::find(paths_.begin(), paths_.end(), image);
    if (given == paths_.end()) continue;
    writeMetadataFile(inFolder(directory, metadataFileName(image)),
                      texts_[std::size_t(given - paths_.begin())]);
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
