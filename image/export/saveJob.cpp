#include "image/export/saveJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

#include "base/ExiftoolRedirector.h"
#include "base/detachedProcess.h"
#include "base/evRange.h"
#include "base/formatMessage.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/shownText.h"
#include "base/temporaryFiles.h"
#include "base/writeFailure.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/codecErrors.h"
#include "image/codecs/writtenFiles.h"
#include "image/colour/ColourTransformInfo.h"
#include "image/colour/colourTransforms.h"
#include "image/colour/iccProfiles.h"
#include "image/export/imageExport.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

namespace orx {

namespace {

// A replaced file keeps its permissions; a new one has those the temporary file was made
// with, from the umask.
void keepMode(const std::string& temporary, const std::string& path) {
  struct stat s;
  if (stat(path.c_str(), &s) == 0) chmod(temporary.c_str(), s.st_mode & 07777);
}

// The codec layer's names: PPM files are its PNM type.
std::string codecFileType(const OutputFormat& format) {
  const std::string type = format.fileType;
  return type == "PPM" ? "PNM" : type;
}

// The profile the written samples are encoded in, with the bytes to embed: the chosen one,
// or for the output TRC "(i) linear" its linear copy, so that the file says what it holds.
// 8-bit samples are too few for linear light (about 18 levels would cover the darkest
// quarter of a photograph): they keep the chosen curves, and a linear profile gets the
// sRGB tone curve over its own colorants.
struct OutputEncoding {
  Profile profile;
  IccBytes bytes;
};

OutputEncoding outputEncoding(const SaveSettings& s, const OutputFormat& format) {
  OutputEncoding e;
  e.profile = s.preserveInputProfile
                  ? Profile(cmsOpenProfileFromMem(s.outputProfileBytes.data(),
                                                  cmsUInt32Number(s.outputProfileBytes.size())))
                  : openListedProfile(s.outputColourSpace);
  if (!e.profile) throw std::runtime_error(_("The output colour profile cannot be opened."));
  e.bytes = s.outputProfileBytes;
  const bool eightBit = std::string(format.pixelType) == "UINT8";
  const bool linear = hasLinearToneCurves(e.profile.get());
  const std::string name = profileDescription(e.profile.get());
  Profile encoding;
  if (eightBit && linear)
    encoding = profileCopyWithCurve(e.profile.get(), srgbToneCurve().get(),
                                    (name + " (sRGB tone curve)").c_str());
  else if (!eightBit && !linear && s.linearOutput)
    encoding = profileCopyWithCurve(e.profile.get(), ToneCurve(cmsBuildGamma(nullptr, 1.0)).get(),
                                    (name + " (linear)").c_str());
  else
    return e;
  if (!encoding || !serializeProfile(encoding.get(), e.bytes))
    throw std::runtime_error(_("The output colour transform cannot be made."));
  e.profile = std::move(encoding);
  return e;
}

void writeLevel(SaveLevel& level, const SaveSettings& s, cmsHPROFILE inputProfile) {
  const OutputFormat& format = outputFormats.at(s.format);
  const OutputEncoding output = outputEncoding(s, format);
  TransformSpec spec;
  spec.input = inputProfile;
  spec.output = output.profile.get();
  spec.linearizeInput = true;
  Transform transform = createTransform(spec);
  if (!transform) throw std::runtime_error(_("The output colour transform cannot be made."));

  ImageExportInfo info(s.temporaryPath.c_str());
  info.setFileType(codecFileType(format).c_str());
  info.setPixelType(format.pixelType);
  info.setCompression(s.compression.c_str());
  if (!output.bytes.empty())
    info.setICCProfile(vigra::ImageExportInfo::ICCProfile(output.bytes.begin(), output.bytes.end()));
  // Integer files show what the display shows: its black and white levels span the whole code
  // range, the levels' top (65535) being the full scale. Floating-point files keep linear
  // light, the largest half being 1, so values below the display's black stay apart.
  const bool floatingPoint = std::string(format.channelText) == "floating point";
  const ColourTransformInfo colour(transform.get(), floatingPoint,
                                   floatingPoint ? std::nullopt
                                                 : std::optional<DisplayLevels>(s.displayLevels),
                                   channelsIndependent(spec));
  info.setFullScale(floatingPoint ? halfMaximum : float(displayLevelMaximum));

  OrientedImageView<vigra::RGBValue<half>> view;
  view.pixels = &*level.locate(0, 0);
  view.pitch = level.stride();
  view.width = s.width;
  view.height = s.height;
  view.orientation = s.orientation;
  exportImage(view.range(), info, colour);
}

// exiftool reads '%' codes in a -TagsFromFile name as parts of the target's name ("%e" its
// extension), with no escape ("%%e" too gives '%' and the extension): the tags would come
// from another file, or from a named pipe that exiftool waits on. A source holding '%' is
// given as a link called `name` and its own extension in the staging folder `folder`. Empty,
// with the reason, when no link can be made.
std::string plainSourceName(const std::string& source, const std::string& folder,
                            const std::string& name, std::string& reason) {
  if (source.find('%') == std::string::npos) return source;
  if (folder.empty()) {
    reason = std::strerror(errno);
    return "";
  }
  // exiftool takes the format from the content; a plain extension only confirms it.
  std::string extension = fileNameOfPath(source);
  const std::size_t dot = extension.rfind('.');
  extension = dot == std::string::npos ? "" : extension.substr(dot + 1);
  const bool plain = std::all_of(extension.begin(), extension.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
  extension = plain && !extension.empty() ? "." + extension : "";
  const std::string link = folder + "/" + name + extension;
  ::unlink(link.c_str());
  if (::symlink(absolutePath(source).c_str(), link.c_str()) != 0) {
    reason = std::strerror(errno);
    return "";
  }
  return link;
}

// The copy of `source`'s tags into a new file `standIn`: it loads the modules of the copy.
std::vector<std::string> copyWarmUp(const std::string& source, const std::string& standIn) {
  std::vector<std::string> arguments = {"-TagsFromFile", source};
  const std::vector<std::string> exclusions = sourceStructureExclusions();
  arguments.insert(arguments.end(), exclusions.begin(), exclusions.end());
  arguments.insert(arguments.end(), {"-o", standIn});
  return arguments;
}

// Whether exiftool, given the tags' `source`, could not read it: it still writes the
// target, without them, and calls that a success.
bool sourceUnread(const std::string& printed) {
  return printed.find("Error opening file") != std::string::npos;
}

// Why exiftool did not make the copy, from what it printed: a line for each of its messages
// (its summary lines, "    0 image files updated", tell no reason), in plain words where
// the message is known; empty when it gave none. exiftool names the files it was given,
// the temporary ones and the link to the `source`: they are named as the user's files.
std::string copyRefusal(const std::string& printed, const SaveSettings& s,
                        const std::string& copy, const std::string& source) {
  // "Not a valid TIFF (looks more like a JPEG) - <file>": the name says TIFF, the data JPEG.
  static const std::regex wrongContent(
      R"(^(?:Error: )?Not a valid (\S+) \(looks more like an? (\S+)\)(?: - .*)?$)");
  std::string reasons;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || std::isdigit(static_cast<unsigned char>(line[start])))
      continue;
    std::smatch match;
    if (std::regex_match(line, match, wrongContent)) {
      reasons += "\n" + formatMessage(_("\"%s\" holds %s data, while its name says %s."),
                                      shownText(s.path), match.str(2), match.str(1));
      continue;
    }
    if (line.rfind("Error: ", 0) == 0) line.erase(0, 7);
    if (!copy.empty()) line = namingTarget(line, copy, s.path);
    line = namingTarget(line, source, s.metadataSource);
    reasons += "\n" + formatMessage(_("exiftool reports: %s"),
                                    shownText(namingTarget(line, s.temporaryPath, s.path)));
  }
  return reasons;
}

}  // namespace

// The copy's exiftool started ahead, given the copy of the source's tags into a file of
// its own in a staging folder, removed when the copy is done.
class MetadataCopyAhead {
 public:
  explicit MetadataCopyAhead(const std::string& source) : folder_(makeStagingFolder("orxcopy")) {
    if (folder_.empty()) return;
    std::string reason;
    const std::string plain = plainSourceName(source, folder_, "warm-up", reason);
    if (!plain.empty()) exiftool_.emplace(copyWarmUp(plain, folder_ + "/stand-in.exif"));
  }
  ~MetadataCopyAhead() {
    exiftool_.reset();  // exiftool has left the folder before it goes
    if (!folder_.empty()) removeStagingFolder(folder_);
  }
  MetadataCopyAhead(const MetadataCopyAhead&) = delete;
  MetadataCopyAhead& operator=(const MetadataCopyAhead&) = delete;

  // The name of the copy's `source` to give exiftool (plainSourceName); empty with the
  // reason when it has none.
  std::string sourceName(const std::string& source, std::string& reason) {
    return plainSourceName(source, folder_, "source", reason);
  }

  // As runExiftool.
  bool run(const std::vector<std::string>& arguments, std::string& output,
           std::string& startFailure) {
    return exiftool_ ? exiftool_->run(arguments, output, &startFailure)
                     : runExiftool(arguments, output, &startFailure);
  }

 private:
  std::string folder_;
  std::optional<ExiftoolAhead> exiftool_;
};

std::shared_ptr<MetadataCopyAhead> startMetadataCopy(const std::string& format) {
  return std::make_shared<MetadataCopyAhead>(format);
}

SpareWarmUp metadataCopyWarmUp() {
  SpareWarmUp warmUp;
  warmUp.folder = makeStagingFolder("orxwarm");
  if (warmUp.folder.empty()) return warmUp;
  // A source with the tags a camera writes most: the copy loads the tables of those it meets.
  const std::string source = warmUp.folder + "/camera.exif";
  warmUp.commands = {"-q", "-o", source, "-Make=orx", "-Model=orx", "-ExposureTime=1/100",
                     "-FNumber=2.8", "-ISO=100", "-FocalLength=50",
                     "-DateTimeOriginal=2000:01:01 00:00:00", "-GPSLatitude=1", "-execute"};
  const std::vector<std::string> copy = copyWarmUp(source, warmUp.folder + "/stand-in.exif");
  warmUp.commands.push_back("-q");
  warmUp.commands.insert(warmUp.commands.end(), copy.begin(), copy.end());
  warmUp.commands.push_back("-execute");
  return warmUp;
}

int saveTileCount(int width, int height) {
  const float tiles = std::ceil(float(width) / saveTileSize) * std::ceil(float(height) / saveTileSize);
  return tiles > 0 ? int(tiles) : 0;
}

bool isPositiveInteger(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  bool nonZero = false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (c != '0') nonZero = true;
  }
  return nonZero;
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
  return fileNameOfPath(path).find('.') == std::string::npos ? path + extension : path;
}

std::string formatOfFileName(const std::string& path, const std::string& current,
                             const std::string& preferred, const std::vector<std::string>& order) {
  const std::string name = fileNameOfPath(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return current;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The glob lists a format's extensions: "*.exr" or "*.{tif,tiff}".
  const auto uses = [&](const std::string& key) {
    const auto row = outputFormats.find(key);
    if (row == outputFormats.end()) return false;
    std::string list = row->second.glob;
    list = list.substr(list.find('.') + 1);
    if (!list.empty() && list.front() == '{') list = list.substr(1, list.size() - 2);
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      if (list.compare(start, end - start, extension) == 0) return true;
      start = end + 1;
    }
    return false;
  };
  if (uses(current)) return current;
  if (uses(preferred)) return preferred;
  const auto row = outputFormats.find(current);
  const std::string channels = row == outputFormats.end() ? "" : row->second.channelText;
  std::string first;
  for (const std::string& key : order) {
    if (!uses(key)) continue;
    if (outputFormats.at(key).channelText == channels) return key;
    if (first.empty()) first = key;
  }
  return first;
}

std::string saveFailure(const std::string& path, int cause, const std::string& reason) {
  return writeFailureMessage(path, cause, reason);
}

bool createTemporaryFile(const std::string& path, std::string& temporaryPath, std::string& error) {
  std::string reason;
  const std::string target = writeTarget(path, reason);
  if (target.empty()) {
    error = saveFailure(path, errno, reason);
    return false;
  }
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
    const int cause = errno;
    error = saveFailure(path, cause, std::strerror(cause));
    return false;
  }
  temporaryPath = newTemporaryFile(target, reason);
  if (temporaryPath.empty()) error = saveFailure(path, errno, reason);
  return !temporaryPath.empty();
}

std::vector<std::string> sourceStructureExclusions() {
  std::vector<std::string> args;
  for (const char* structure :
       {"ImageWidth", "ImageHeight", "ExifImageWidth", "ExifImageHeight", "BitsPerSample",
        "SamplesPerPixel", "Compression", "CompressedBitsPerPixel", "PhotometricInterpretation",
        "PlanarConfiguration", "YCbCrSubSampling", "YCbCrPositioning", "YCbCrCoefficients",
        "InteropIndex"})
    args.push_back(std::string("--") + structure);
  args.push_back("-ComponentsConfiguration=");  // exiftool adds its own "Y, Cb, Cr" otherwise
  return args;
}

std::vector<std::string> metadataCopyArguments(const std::string& source,
                                               const std::string& picture,
                                               const std::string& copy, bool overrideResolution,
                                               const std::string& x, const std::string& y) {
  std::vector<std::string> args = {"-TagsFromFile", source,           "--Orientation",
                                   "--ModifyDate",  "--FileModifyDate", "-ColorSpace="};
  if (overrideResolution && isPositiveInteger(x) && isPositiveInteger(y)) {
    args.push_back("-exif:XResolution=" + x);
    args.push_back("-exif:YResolution=" + y);
  }
  if (copy.empty()) args.push_back("-overwrite_original");
  else args.insert(args.end(), {"-o", copy});
  args.push_back(picture);
  return args;
}

void applyOutputChoice(SaveSettings& s, const OutputChoice& choice,
                       const std::vector<unsigned char>& embedded) {
  constexpr int rawInputFormat = 2;  // index of "DCRAW" in the input-format list
  s.format = outputFormats.find(choice.format) != outputFormats.end() ? choice.format : "TIFF 16";
  s.outputColourSpace = choice.outputColourSpace;
  s.linearOutput = choice.outputTrc == 1;
  s.preserveInputProfile = choice.preserveInputProfile && !embedded.empty();
  if (s.preserveInputProfile && choice.inputFormat == rawInputFormat) {
    s.outputColourSpace = choice.inputColourSpace;
    s.preserveInputProfile = false;
  }
  if (s.preserveInputProfile) s.outputProfileBytes = embedded;
  else s.outputProfileBytes = listedProfileBytes(s.outputColourSpace);
}

SaveOutcome renderAndWriteImage(const SaveSettings& s, cmsHPROFILE inputProfile,
                                const SaveRenderer& renderer, std::string& error) {
  error.clear();
  ignoreFileSizeSignal();
  try {
    const int W = s.width, H = s.height;
    std::vector<SaveLevel> output(1);
    PreviewGeometry g;
    g.fullSize = g.referenceSize = g.window = vigra::Diff2D(W, H);
    g.origin = vigra::Diff2D(0, 0);
    configurePreviewPyramid(output, g.fullSize, g.referenceSize, g.origin, g.window, s.panorama);

    // exiftool loads its modules for the copy on a stand-in target while the picture is
    // rendered and written: that takes it longer than the copy itself.
    std::shared_ptr<MetadataCopyAhead> copyAhead = s.copyAhead;
    if (s.copyMetadata && !s.metadataSource.empty() && !copyAhead)
      copyAhead = startMetadataCopy(s.metadataSource);
    Progress* bar = Progress::instance();
    // The bar's settings are read by start on this thread only.
    bar->label = _("Saving Image (1 of 2)");
    bar->total = saveTileCount(W, H);
    bar->ticks = std::min(bar->total, 10.0);
    bar->step_size = 1.0;
    bar->start();
    PreviewGeometry tiles = g;
    tiles.window = vigra::Diff2D(saveTileSize, saveTileSize);
    if (!renderer(output, tiles, error)) {
      bar->finish();
      return SaveOutcome::failed;
    }
    if (isRerunRequested()) {
      bar->finish();
      return SaveOutcome::cancelled;
    }
    bar->finish();  // the writer runs the bar again, a step per row
    bar->label = _("Saving Image (2 of 2)");
    writeLevel(output[0], s, inputProfile);
    std::string metadataError, written = s.temporaryPath;
    if (s.copyMetadata && !s.metadataSource.empty()) {
      // exiftool writes the tagged copy as a new file beside the picture rather than over
      // it: replacing a file makes the file system write it out at once, and the next wait
      // for the disk (a project's store) would wait for the whole picture. The name stays
      // registered, so that a killed run's copy goes as a stale one. exiftool reads '%' in
      // that name as a code, with no escape: such a path is written over.
      std::string output, reason, copy, notAFile, startFailure, why;
      const std::string source = isRegularFile(s.metadataSource, notAFile)
                                     ? copyAhead->sourceName(s.metadataSource, reason)
                                     : "";
      bool copied = false;
      if (source.empty()) {
        why = "\n" + (!notAFile.empty() ? notAFile
                       : formatMessage(_("No link to it could be made in the temporary folder: "
                                         "%s."),
                                       reason));
      } else {
        if (s.path.find('%') == std::string::npos) {
          copy = newTemporaryFile(s.path, reason);
          if (!copy.empty()) ::unlink(copy.c_str());
        }
        std::vector<std::string> args = metadataCopyArguments(
            source, s.temporaryPath, copy, s.overrideResolution, s.xResolution, s.yResolution);
        const std::vector<std::string> exclusions = sourceStructureExclusions();
        args.insert(args.end() - 1, exclusions.begin(), exclusions.end());  // before the picture
        const bool copyDone = copyAhead->run(args, output, startFailure) && !sourceUnread(output);
        copied = copyDone && (copy.empty() || isRegularFile(copy, notAFile));
        if (copied && !copy.empty()) {
          removeTemporaryFile(s.temporaryPath);
          written = copy;
        } else if (!copied) {
          if (!copy.empty()) removeTemporaryFile(copy);
          why = copyDone ? "\n" + namingTarget(notAFile, copy, s.path)
                : startFailure.empty() ? copyRefusal(output, s, copy, source)
                                       : "\n" + startFailure;
        }
      }
      // The picture is kept without its metadata, but the user is told.
      if (!copied)
        metadataError = formatMessage(_("\"%s\" was saved without the metadata of \"%s\": the "
                                        "metadata could not be copied."),
                                      shownText(s.path), shownText(s.metadataSource)) +
                        why;
    }
    keepMode(written, s.path);
    std::string reason;
    if (!renameTemporaryFile(written, s.path, reason)) {
      error = saveFailure(s.path, errno, reason);
      return SaveOutcome::failed;
    }
    error = metadataError;
    return SaveOutcome::written;
  } catch (const FileWriteError& e) {
    error = e.cause() != 0 ? saveFailure(s.path, e.cause(), std::strerror(e.cause()))
                           : namingTarget(e.what(), s.temporaryPath, s.path);
    return SaveOutcome::failed;
  } catch (const std::exception& e) {
    // The codec layer names the file it writes: the temporary one, which the user never chose.
    error = namingTarget(e.what(), s.temporaryPath, s.path);
    return SaveOutcome::failed;
  }
}

bool openWithApplication(const std::string& program, const std::string& file,
                         std::string& message) {
  return startDetached({program, file}, message);
}

}  // namespace orx
