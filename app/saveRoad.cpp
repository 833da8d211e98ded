/*
 * Saves a rendered image to disk. renderAndWriteImage has the caller's renderer fill one full-size
 * level tile by tile, then writeLevel pushes that level through a colour transform into the chosen
 * format at the settings' temporary path. exiftool then copies metadata onto that file, which gets
 * its final permissions and is renamed over the target. The singleton progress bar runs once per
 * pass, and a rerun request between the passes ends the save as cancelled. createTemporaryFile
 * makes a hidden file beside the target, so a rename from such a path stays within one folder.
 */
#include "app/saveRoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>

#include "base/ExiftoolRedirector.h"
#include "base/detachedProcess.h"
#include "base/evRange.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "pyramid/PreviewState.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/colour/ColourTransformInfo.h"
#include "image/colour/colourTransforms.h"
#include "image/colour/iccProfiles.h"
#include "image/export/imageExport.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

namespace orx {

namespace {

// Takes the last dot of the file-name part only, so a dot in a folder name never counts: "a.b.tif"
// gives ".tif" and "README" gives "".
std::string extensionOf(const std::string& path) {
  const std::string name = fileNameOfPath(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

// The permissions a new file gets from the process's umask, or the old target's.
mode_t finalMode(const std::string& path) {
  struct stat s;
  // Replacing an existing file keeps all of its permission bits, including setuid, setgid and
  // sticky.
  if (stat(path.c_str(), &s) == 0) return s.st_mode & 07777;
  // The umask can only be read by setting it, so it is set to 0 and put back at once. A mask of
  // 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The codec layer's names: PPM files are its PNM type.
std::string codecFileType(const OutputFormat& format) {
  const std::string type = format.fileType;
  return type == "PPM" ? "PNM" : type;
}

// Throws runtime_error when the profile or transform cannot be made, and renderAndWriteImage turns
// that into a failed outcome. Only the top-left s.width by s.height pixels of the level are
// exported.
void writeLevel(SaveLevel& level, const SaveSettings& s, cmsHPROFILE inputProfile) {
  const OutputFormat& format = outputFormats.at(s.format);
  Profile output = s.preserveInputProfile
                       ? Profile(cmsOpenProfileFromMem(s.outputProfileBytes.data(),
                                                       cmsUInt32Number(s.outputProfileBytes.size())))
                       : openListedProfile(s.outputColourSpace);
  if (!output) throw std::runtime_error(_("The output colour profile cannot be opened."));
  TransformSpec spec;
  spec.input = inputProfile;
  spec.output = output.get();
  // The input is always linearized, and the output only when the settings ask for linear output.
  spec.linearizeInput = true;
  spec.linearizeOutput = s.linearOutput;
  Transform transform = createTransform(spec);
  if (!transform) throw std::runtime_error(_("The output colour transform cannot be made."));

  ImageExportInfo info(s.temporaryPath.c_str());
  info.setFileType(codecFileType(format).c_str());
  info.setPixelType(format.pixelType);
  info.setCompression(s.compression.c_str());
  // The profile bytes are embedded whenever present, whether or not preserveInputProfile chose
  // them for the transform.
  if (!s.outputProfileBytes.empty())
    info.setICCProfile(vigra::ImageExportInfo::ICCProfile(s.outputProfileBytes.begin(),
                                                          s.outputProfileBytes.end()));
  info.setFullScale(halfMaximum);

  OrientedImageView<vigra::RGBValue<half>> view;
  // The view holds only a pointer and pitch into the level's storage.
  view.pixels = &*level.locate(0, 0);
  view.pitch = level.stride();
  view.width = s.width;
  view.height = s.height;
  view.orientation = 1;  // a new image
  const ColourTransformInfo colour{transform.get(),
                                   std::string(format.channelText) == "floating point"};
  exportImage(view.range(), info, colour);
}

}  // namespace

int saveTileCount(int width, int height) {
  // Each axis is rounded up separately. 1000 by 600 with a tile size of 512 gives 2 by 2, so 4
  // tiles. A zero or negative size gives 0.
  const float tiles = std::ceil(float(width) / saveTileSize) * std::ceil(float(height) / saveTileSize);
  return tiles > 0 ? int(tiles) : 0;
}

bool isPositiveInteger(const std::string& text) {
  // Accepts only ASCII digits, at most 9 so the value fits an int, with at least one non-zero
  // digit. "007" passes, while "000", "", "+5" and "1e3" fail.
  if (text.empty() || text.size() > 9) return false;
  bool nonZero = false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (c != '0') nonZero = true;
  }
  return nonZero;
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
  // Any dot in the file name leaves the path unchanged: "shot" becomes "shot.tif", but "shot.v2"
  // stays as it is.
  return fileNameOfPath(path).find('.') == std::string::npos ? path + extension : path;
}

bool createTemporaryFile(const std::string& path, std::string& temporaryPath, std::string& error) {
  struct stat s;
  // An existing target that is not a regular file, or is not writable, is refused before anything
  // is created.
  if (stat(path.c_str(), &s) == 0 && (!S_ISREG(s.st_mode) || access(path.c_str(), W_OK) != 0)) {
    // For a non-regular target, stat succeeded and errno says nothing, so EISDIR is reported. For
    // a regular file, errno comes from access.
    error = std::strerror(S_ISREG(s.st_mode) ? errno : EISDIR);
    return false;
  }
  const std::string extension = extensionOf(path);
  // "/photos/a.tif" gives "/photos/.a.tif.XXXXXX.tif". mkostemps replaces the six X's and leaves
  // the last extension.size() characters alone.
  const std::string pattern =
      folderOfPath(path) + "/." + fileNameOfPath(path) + ".XXXXXX" + extension;
  // mkostemps rewrites its template in place, so it needs a writable NUL-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemps(buffer.data(), int(extension.size()), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // Only the name is kept; the created empty file stays on disk for the writer to reopen.
  close(fd);
  temporaryPath = buffer.data();
  return true;
}

std::vector<std::string> metadataCopyArguments(const std::string& source, const std::string& target,
                                               bool overrideResolution, const std::string& x,
                                               const std::string& y) {
  // Copies tags from the source but skips Orientation, since the written view has orientation 1,
  // and the modify dates. It also clears ColorSpace.
  std::vector<std::string> args = {"-TagsFromFile", source,           "--Orientation",
                                   "--ModifyDate",  "--FileModifyDate", "-ColorSpace="};
  // Both values must pass isPositiveInteger, so only digit strings reach exiftool's resolution
  // tags.
  if (overrideResolution && isPositiveInteger(x) && isPositiveInteger(y)) {
    args.push_back("-exif:XResolution=" + x);
    args.push_back("-exif:YResolution=" + y);
  }
  // Makes exiftool edit the temporary file itself, leaving no backup copy beside it.
  args.push_back("-overwrite_original");
  args.push_back(target);
  return args;
}

SaveOutcome renderAndWriteImage(const SaveSettings& s, cmsHPROFILE inputProfile,
                                const SaveRenderer& renderer, std::string& error) {
  error.clear();
  try {
    const int W = s.width, H = s.height;
    std::vector<SaveLevel> output(1);
    PreviewGeometry g;
    // One level whose full, reference and window sizes are all the image size, at origin 0, so
    // level 0 covers the whole image.
    g.fullSize = g.referenceSize = g.window = vigra::Diff2D(W, H);
    g.origin = vigra::Diff2D(0, 0);
    configurePreviewPyramid(output, g.fullSize, g.referenceSize, g.origin, g.window,
                            PreviewState::instance().pano360);

    Progress* bar = Progress::instance();
    // The bar's settings are read by start on this thread only.
    bar->label = _("Saving Image (1 of 2)");
    bar->total = saveTileCount(W, H);
    // At most 10 ticks: 4 tiles give 4 ticks, and 40 tiles give 10.
    bar->ticks = std::min(bar->total, 10.0);
    bar->step_size = 1.0;
    bar->start();
    PreviewGeometry tiles = g;
    // The renderer gets the full geometry but a window of one save tile.
    tiles.window = vigra::Diff2D(saveTileSize, saveTileSize);
    if (!renderer(output, tiles, error)) {
      bar->finish();
      return SaveOutcome::failed;
    }
    // Checked only after rendering finishes, so a rerun request abandons the save before anything
    // is written.
    if (isRerunRequested()) {
      bar->finish();
      return SaveOutcome::cancelled;
    }
    bar->finish();  // the writer runs the bar again, a step per row
    bar->label = _("Saving Image (2 of 2)");
    writeLevel(output[0], s, inputProfile);
    if (s.copyMetadata && !s.metadataSource.empty()) {
      std::string ignored;  // a missing exiftool leaves the file as the writer made it
      runExiftool(metadataCopyArguments(s.metadataSource, s.temporaryPath, s.overrideResolution,
                                        s.xResolution, s.yResolution),
                  ignored);
    }
    // finalMode must read the old target's mode before rename replaces it. Setting the mode first
    // means the target never appears with the temporary file's mode.
    chmod(s.temporaryPath.c_str(), finalMode(s.path));
    // Renaming within one folder replaces the target in one step, so readers see either the old
    // file or the finished new one.
    if (rename(s.temporaryPath.c_str(), s.path.c_str()) != 0) {
      error = std::strerror(errno);
      return SaveOutcome::failed;
    }
    return SaveOutcome::written;
  } catch (const std::exception& e) {
    error = e.what();
    return SaveOutcome::failed;
  }
}

// Program and file go as separate arguments, not as one command line.
bool openWithApplication(const std::string& program, const std::string& file,
                         std::string& message) {
  return startDetached({program, file}, message);
}

}  // namespace orx
