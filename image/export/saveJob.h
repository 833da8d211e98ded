// The save job below the widgets: naming the output file, writing the rendered image
// through a temporary file beside it, copying the source's metadata with exiftool and
// opening the result with a program. The application's save road takes the snapshot of the
// save panel on the GUI thread and runs renderAndWriteImage as a background task.
//
// The user's file is never touched before the new one is complete: the image is written
// to a temporary file in the target's folder and renamed over the target only on success.
#pragma once
#include <Imath/half.h>
#include <lcms2.h>
#include <vigra/rgbvalue.hxx>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ExiftoolRedirector.h"
#include "base/displayLevels.h"
#include "pyramid/PyramidPreviewImage.h"
#include "pyramid/previewPyramid.h"

namespace orx {

using SaveLevel = PyramidPreviewImage<vigra::RGBValue<half>>;
// Renders the full-size image into the one level of `output`, placed at the full size, in
// tiles of the geometry's window size; stops early when a re-run is requested. False with
// `error` when it cannot render at all. Holds a snapshot of the settings it renders with.
using SaveRenderer = std::function<bool(std::vector<SaveLevel>& output,
                                        const PreviewGeometry& geometry, std::string& error)>;

// The metadata copy's exiftool, started before the save so that it loads its modules while
// the caller works (startMetadataCopy).
class MetadataCopyAhead;

// Everything the save job reads, taken from the widgets before the task starts.
struct SaveSettings {
  std::string path;          // the user's output file
  std::string temporaryPath; // the file the job writes; renamed to `path` on success
  std::string format;        // key of outputFormats
  std::string compression;   // the codec layer's compression text
  std::vector<unsigned char> outputProfileBytes;  // embedded in the file
  bool preserveInputProfile = false;  // the output profile is made from outputProfileBytes
  int outputColourSpace = 0;          // index of iccProfiles() otherwise
  bool linearOutput = false;          // output TRC "(i) linear"
  DisplayLevels displayLevels;        // the Navigator's: integer files map them to their codes
  int width = 0, height = 0;          // full-resolution size of the first source image, as stored
  // The Exif orientation code (1 to 8) the editor shows the picture in: the file holds it so
  // turned, upright without an orientation tag, which the metadata copy leaves out.
  int orientation = 1;
  bool panorama = false;              // 360 Pano: the output level wraps horizontally
  bool copyMetadata = false;
  std::string metadataSource;         // the first row's image, darkest first
  bool overrideResolution = false;
  std::string xResolution, yResolution;
  // Started by the caller for this save; the job starts its own when none is given.
  std::shared_ptr<MetadataCopyAhead> copyAhead;
};

// A caller that knows a save with the metadata copy is coming (a batch, before it opens the
// project's images) starts exiftool here: `format` is any file of the sources' format, as the
// copy's tags may come from another frame. Made on one thread and handed to the save's job,
// which alone uses it from then on.
std::shared_ptr<MetadataCopyAhead> startMetadataCopy(const std::string& format);

// Work for the program's spare exiftool while it waits (orx::startSpareExiftool): the
// metadata copy run on a stand-in file of its own, so that the first save's copy finds its
// modules loaded; they take exiftool longer than the copy itself. Without commands when no
// staging folder can be made.
SpareWarmUp metadataCopyWarmUp();

// What a parameter set chooses for the output, as plain values: a project's stored set and
// the Preferences window's current one give the save the same file.
struct OutputChoice {
  std::string format;             // the set's output format label; unknown: "TIFF 16"
  int outputColourSpace = 0;      // index of iccProfiles()
  int outputTrc = 0;              // 1: "(i) linear"
  bool preserveInputProfile = false;
  int inputFormat = 0;            // index in the input-format list; 2 is the raw decoder
  int inputColourSpace = 0;
};

// Sets the format, colour space, tone curve and profile bytes of `s` from the set's choice;
// `embedded` is the profile the first image carries (empty: none), which a preserved input
// profile writes, unless the images came from the raw decoder, whose working space is no
// profile the user chose: the input device's colour space is written then. The compression
// text follows from the format's group (outputFormats), which the caller reads.
void applyOutputChoice(SaveSettings& s, const OutputChoice& choice,
                       const std::vector<unsigned char>& embedded);

enum class SaveOutcome { written, cancelled, failed };

// Tiles of 300 x 300 and the progress total ceil(W / 300) * ceil(H / 300) (0 when empty).
inline constexpr int saveTileSize = 300;
int saveTileCount(int width, int height);

// The save job: renders, converts to the output profile (from `inputProfile`), writes the
// temporary file, copies the metadata and renames it over the target. On `cancelled` and
// `failed` the target keeps its old contents and `error` says why (empty for a cancel),
// naming `path`, never the temporary file; the
// caller removes the temporary file then (a re-run of the task writes it again). On `written`
// `error` is empty, or says that the picture was saved without the metadata asked for.
SaveOutcome renderAndWriteImage(const SaveSettings& settings, cmsHPROFILE inputProfile,
                                const SaveRenderer& renderer, std::string& error);

// Creates the temporary file the job writes (base/temporaryFiles.h) for the file `path`
// leads to, after checking that an existing file there may be written. False with the
// alert in `error` (saveFailure) when the folder takes no new file, an existing target is
// not writable or is no regular file; nothing is truncated. The caller removes it with
// orx::removeTemporaryFile unless the job renamed it over the target.
bool createTemporaryFile(const std::string& path, std::string& temporaryPath, std::string& error);

// The alert for a save of `path` that the system refused (orx::writeFailureMessage, which
// the other writers the user meets share): the reason in the user's words from the errno
// `cause`, or the clause `reason` for another cause or none (0).
std::string saveFailure(const std::string& path, int cause, const std::string& reason);


// exiftool's arguments, to stand before the target, that leave out the tags of the source's
// own storage (size, samples, compression, subsampling, colour encoding): they describe
// another file, and exiftool would keep what the target format lacks as XMP, where readers
// take it for the new file's.
std::vector<std::string> sourceStructureExclusions();

// exiftool's arguments for copying the source's tags into `picture`: all but the orientation
// and modification dates, without the colour-space tag, resolutions overridden when both
// texts are positive integers; written as the new file `copy`, the picture left as it was,
// or with no `copy` over the picture, without a backup file.
std::vector<std::string> metadataCopyArguments(const std::string& source,
                                               const std::string& picture,
                                               const std::string& copy, bool overrideResolution,
                                               const std::string& x, const std::string& y);

// True for texts of digits only that stand for a positive number ("300", not "0", "-1", "3e2").
bool isPositiveInteger(const std::string& text);

// The chosen name with the format's default extension added when no "." follows its last "/".
std::string withDefaultExtension(const std::string& path, const std::string& extension);

// The output format (a key of outputFormats) that a typed name asks for, `current` being the
// format of the chooser's filter and `preferred` the one the set had before the chooser ran:
// `current` itself when the name has no extension or one of its own; else `preferred` when
// it uses the extension (a set writing TIFF 16 keeps it for "a.tif"); otherwise, of the
// formats that use the extension (any case), the first of `order` with the channel type of
// `current`, else the first of `order`. Empty when no output format uses the extension.
std::string formatOfFileName(const std::string& path, const std::string& current,
                             const std::string& preferred, const std::vector<std::string>& order);

// Starts `program` with `file` as its one argument, without a shell and without waiting.
// False, with `message` naming the program and the reason, when it cannot be started.
bool openWithApplication(const std::string& program, const std::string& file,
                         std::string& message);

}  // namespace orx
