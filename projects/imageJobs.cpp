#include "projects/imageJobs.h"

#include <FL/Fl.H>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "base/formatMessage.h"
#include "base/formatTables.h"
#include "base/writeFailure.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/claimedSize.h"
#include "image/colour/ColourTransformInfo.h"
#include "image/colour/colourTransforms.h"
#include "image/export/JpegThumbnail.h"
#include "image/export/floatExport.h"
#include "image/export/thumbnailImport.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "image/raw/rawDecoder.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxThumbnail.h"
#include "projects/ProjectTab.h"
#include "projects/cacheFiles.h"
#include "base/temporaryFiles.h"
#include "projects/imageMetadata.h"
#include "pyramid/previewPyramid.h"
#include "toolkit/JobQueue.h"
#include "toolkit/postToGuiThread.h"

namespace orx {

namespace {

constexpr int thumbnailSide = 160;
constexpr int jpegThumbnailQuality = 80;
constexpr float halfLimit = 65504.0f;

// `jpeg` null means it could not be opened, and `message` says why already.
bool encodeJpegThumbnail(JpegThumbnail* jpeg, const std::string& target, std::string& message) {
  if (!jpeg) return false;
  int width = 0, height = 0;
  jpeg->size(&width, &height);
  const ThumbnailSize size = thumbnailSize(width, height);
  jpeg->setDecodeSize(size.width, size.height);
  jpeg->setQuality(jpegThumbnailQuality);
  jpeg->setComments(true);
  jpeg->setOutputFile(target);
  if (jpeg->encode() != JpegThumbnail::encoded) {
    message = jpeg->failure();
    return false;
  }
  return true;
}

bool writeDecodedThumbnail(const std::string& source, cmsHTRANSFORM transform,
                           const std::string& target, std::string& message) {
  if (!transform) {
    message = _("The colour spaces of the parameter set cannot be used.");
    return false;
  }
  try {
    const ImageImportInfo info(source);
    // The caps of the image loaders, before a source too large is decoded to its end.
    checkClaimedSize(source, std::uint64_t(info.width()), std::uint64_t(info.height()));
    const ThumbnailSize size = thumbnailSize(info.width(), info.height());
    vigra::FRGBImage pixels(size.width, size.height);
    importThumbnailImage(info, pixels);
    const OutputFormat& jpeg = outputFormats.at("JPEG");
    ImageExportInfo output(target);
    output.setFileType(jpeg.fileType);
    output.setPixelType(jpeg.pixelType);
    output.setFullScale(65535.0f);
    ColourTransformInfo colour;
    colour.transform = transform;
    exportFloatImage(pixels.upperLeft(), pixels.lowerRight(), output, colour);
    return true;
  } catch (const std::exception& e) {
    message = e.what();
    return false;
  }
}

// The codecs read files only, so a preview that is no JPEG passes through a private file.
bool writeRawThumbnail(const std::string& source, cmsHTRANSFORM transform,
                       const std::string& target, std::string& message) {
  RawThumbnail preview;
  if (!extractRawThumbnail(source, preview, message)) return false;
  if (std::strcmp(preview.extension, ".jpg") == 0) {
    const auto jpeg =
        JpegThumbnail::open(preview.bytes.data(), preview.bytes.size(), source, message);
    return encodeJpegThumbnail(jpeg.get(), target, message);
  }
  // Recorded like every temporary file, so that a kill inside the job leaves nothing behind.
  const std::string folder = orx::temporaryDirectory();
  std::string error;
  const std::string map = orx::newTemporaryFile(folder + "/orxpreview" + preview.extension, error);
  if (map.empty()) {
    message = formatMessage(_("The preview of \"%s\" could not be unpacked: %s"), source,
                            writeFailureMessage(folder, 0, error));
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(map.c_str(), "wb");
  bool written = file && std::fwrite(preview.bytes.data(), 1, preview.bytes.size(), file) ==
                             preview.bytes.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    const int cause = errno;
    const std::string clause = cause != 0 ? "" : _("the file was left short");
    message = formatMessage(_("The preview of \"%s\" could not be unpacked: %s"), source,
                            writeFailureMessage(folder, cause, clause));
  }
  const bool made = written && writeDecodedThumbnail(map, transform, target, message);
  orx::removeTemporaryFile(map);
  return made;
}

void copyThumbnailRow(const vigra::RGBValue<float>* from, half* to, int width, float* low,
                      float* high) {
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) {
      const float v = std::min(from[x][c], halfLimit);
      to[3 * x + c] = half(v);
      if (std::isfinite(v)) {
        low[c] = std::min(low[c], v);
        high[c] = std::max(high[c], v);
      }
    }
}

}  // namespace

ThumbnailSize thumbnailSize(int width, int height) {
  const auto scaled = [](int side, int longer) {
    return std::max(2, int(std::int64_t(side) * thumbnailSide / std::max(longer, 1)));
  };
  if (height < width) return {thumbnailSide, scaled(height, width)};
  return {scaled(width, height), thumbnailSide};
}

bool isThumbnailSize(int width, int height) {
  return width >= 2 && height >= 2 && width <= thumbnailSide && height <= thumbnailSide;
}

Transform thumbnailTransform(const ThumbnailColour& colour, std::string& message) {
  const Profile input(cmsOpenProfileFromMem(colour.inputProfile.data(),
                                            cmsUInt32Number(colour.inputProfile.size())));
  const Profile display(cmsOpenProfileFromMem(colour.displayProfile.data(),
                                              cmsUInt32Number(colour.displayProfile.size())));
  TransformSpec spec;
  spec.input = input.get();
  spec.output = display.get();
  spec.flags = cmsFLAGS_NOOPTIMIZE;
  spec.linearizeInput = colour.linearInput;
  Transform transform = input && display ? createTransform(spec) : nullptr;
  if (!transform) message = _("The colour spaces of the parameter set cannot be used.");
  return transform;
}

bool writeThumbnail(const std::string& source, const ThumbnailColour& colour,
                    cmsHTRANSFORM transform, const std::string& target, std::string& message) {
  bool made = false;
  if (colour.inputFormat == "JPEG") {
    const auto jpeg = JpegThumbnail::open(source, message);
    made = encodeJpegThumbnail(jpeg.get(), target, message);
  } else if (colour.inputFormat == "DCRAW") {
    made = writeRawThumbnail(source, transform, target, message);
  } else {
    made = writeDecodedThumbnail(source, transform, target, message);
  }
  if (!made) std::remove(target.c_str());
  return made;
}

bool readThumbnail(const std::string& path, Image& picture, std::string& message) {
  try {
    const ImageImportInfo info(path);
    if (info.width() < 2 || info.height() < 2) {
      message = _("The thumbnail is smaller than 2 x 2 pixels.");
      return false;
    }
    vigra::FRGBImage pixels(info.width(), info.height());
    importThumbnailImage(info, pixels);
    Image made;
    ImageData& data = *made.data;
    const vigra::Diff2D size(info.width(), info.height());
    if (!configurePreviewPyramid(data.levels, size, size, vigra::Diff2D(0, 0), size, true)) {
      message = _("The thumbnail is smaller than 2 x 2 pixels.");
      return false;
    }
    const RgbHalfRows rows = data.baseWindow();
    float low[3], high[3];
    std::fill(low, low + 3, std::numeric_limits<float>::infinity());
    std::fill(high, high + 3, -std::numeric_limits<float>::infinity());
    for (int y = 0; y < rows.height; ++y)
      copyThumbnailRow(&pixels(0, y), rows.row(y), rows.width, low, high);
    for (int c = 0; c < 3; ++c) {
      data.minimum[c] = std::isfinite(low[c]) ? low[c] : 0.0f;
      data.maximum[c] = std::isfinite(high[c]) ? high[c] : 0.0f;
    }
    // The entry is nobody else's yet, so its size is set as a load sets it.
    made.shared->width = rows.width;
    made.shared->height = rows.height;
    picture = made;
    return true;
  } catch (const std::exception& e) {
    message = e.what();
    return false;
  }
}

ImageMetadata readImageMetadata(const std::string& path) {
  ImageData parsed(0, 0);
  parseMetadataFile(path, parsed);
  return imageMetadataOf(parsed);
}

void applyImageMetadata(const ImageMetadata& metadata, ImageData& image) {
  image.lightValue = metadata.lightValue;
  image.whiteBalance = metadata.whiteBalance;
  image.redBalance = metadata.redBalance;
  image.blueBalance = metadata.blueBalance;
  image.orientation = metadata.orientation;
  image.xResolution = metadata.xResolution;
  image.yResolution = metadata.yResolution;
  image.exifText = metadata.exifText;
  image.infoText = metadata.infoText;
}

ImageMetadata imageMetadataOf(const ImageData& image) {
  return ImageMetadata{image.lightValue,  image.whiteBalance, image.redBalance,
                       image.blueBalance, image.orientation,  image.xResolution,
                       image.yResolution, image.exifText,     image.infoText};
}

}  // namespace orx

// The jobs and what they post back. Everything a job reads is in its snapshot; it learns
// whether the tab is still the one it was made for from the tab's generation alone.
namespace {

using orx::json::Object;

// A tab as a job saw it. The browser may be used on the GUI thread only, and only while
// current() holds: a folder switch and the project store's end both change the generation.
struct TabSnapshot {
  OrxProjectBrowser* browser = nullptr;
  std::shared_ptr<std::atomic<unsigned>> generation;
  unsigned seen = 0;
  std::string directory;
  bool current() const { return generation->load() == seen; }
};

struct ThumbnailJob {
  TabSnapshot tab;
  std::vector<orx::ThumbnailRowJob> rows;
};

struct MetadataJob {
  TabSnapshot tab;
  std::vector<std::string> paths;
  std::vector<std::string> names;  // each path's metadata file in the tab's folder
};

// One image of a row's run: the private file beside the thumbnail's place and the picture
// read back from it; no file when the thumbnail could not be made, and then `failure` says
// why (empty when the run was cut short and nothing was tried).
struct MadeThumbnail {
  std::string path;
  std::string file;
  orx::Image picture;
  std::string failure;
};

// A row's run begins (done false) or has ended with what it made.
struct RowMessage {
  TabSnapshot tab;
  std::string project;
  bool done = false;
  std::vector<MadeThumbnail> made;
};

// Per image: its path, the metadata file's name and what it holds.
struct ParsedMetadata {
  std::string path;
  std::string name;
  orx::ImageMetadata metadata;
};

struct MetadataMessage {
  TabSnapshot tab;
  std::vector<ParsedMetadata> parsed;
};

void removeFiles(const std::vector<MadeThumbnail>& made) {
  for (const MadeThumbnail& m : made)
    if (!m.file.empty()) orx::removeTemporaryFile(m.file);
}

// Hands a message to the GUI thread; one that cannot be handed over is dropped with its files.
void post(Fl_Awake_Handler handler, RowMessage* message) {
  if (orx::postToGuiThread(handler, message)) return;
  removeFiles(message->made);
  delete message;
}

void post(Fl_Awake_Handler handler, MetadataMessage* message) {
  if (!orx::postToGuiThread(handler, message)) delete message;
}

OrxProject* findRow(OrxProjectBrowser& browser, const std::string& name) {
  for (OrxProject* row : browser.rows())
    if (row->name() == name) return row;
  return nullptr;
}

// Renames the private file to the thumbnail's name, names it in the record (rewritten at
// the table's end) and shows the picture, with the texts the thumbnails had, in every row
// of the path. False when the tab no longer holds the image or has its thumbnail already.
bool takeThumbnail(OrxProjectBrowser& browser, const MadeThumbnail& made) {
  orx::ProjectTab& tab = browser.tab();
  const auto record = tab.findImageRecord(made.path);
  if (record == tab.imagesTable.end()) return false;
  const Object old = record->value.getObj();
  if (!orx::findMember(old, "thumbnail").getStr().empty()) return false;
  const std::string name = orx::cacheFileName(made.path, ".thumbnail");
  std::string error;
  if (!orx::renameTemporaryFileInPlace(made.file, tab.directory() + "/" + name, error))
    return false;
  tab.imagesTable.erase(record);
  tab.imagesTable.push_back(
      {made.path, Object{{"count", orx::findMember(old, "count")},
                         {"prepared", orx::findMember(old, "prepared")},
                         {"thumbnail", name},
                         {"metadata", orx::findMember(old, "metadata")}}});
  bool textsTaken = false;
  for (OrxProject* row : browser.rows()) {
    OrxThumbnail* thumbnail = row->findThumbnail(made.path);
    if (!thumbnail) continue;
    if (!textsTaken) orx::applyImageMetadata(orx::imageMetadataOf(*thumbnail->image.data), *made.picture.data);
    textsTaken = true;
    thumbnail->setImage(made.picture);
  }
  return true;
}

void onRowMessage(void* data) {
  std::unique_ptr<RowMessage> message(static_cast<RowMessage*>(data));
  if (!message->tab.current()) {
    removeFiles(message->made);
    return;
  }
  OrxProjectBrowser& browser = *message->tab.browser;
  OrxProject* row = findRow(browser, message->project);
  if (!message->done) {
    if (row) row->deactivate();
    return;
  }
  bool changed = false;
  for (const MadeThumbnail& made : message->made) {
    browser.tab().thumbnailsQueued.erase(made.path);
    if (made.file.empty()) {
      if (!made.failure.empty())
        for (OrxProject* shown : browser.rows())
          if (OrxThumbnail* thumbnail = shown->findThumbnail(made.path))
            thumbnail->showFailure(made.failure);
      continue;
    }
    if (takeThumbnail(browser, made)) changed = true;
    else orx::removeTemporaryFile(made.file);
  }
  if (row) row->activate();
  if (changed) browser.signal_tables_changed.emit();
}

// The metadata file of an image that the tab released meanwhile is not left behind.
void onMetadataMessage(void* data) {
  std::unique_ptr<MetadataMessage> message(static_cast<MetadataMessage*>(data));
  if (!message->tab.current()) return;
  OrxProjectBrowser& browser = *message->tab.browser;
  const std::vector<OrxProject*> rows = browser.rows();
  for (const auto& [path, name, metadata] : message->parsed) {
    if (browser.tab().findImageRecord(path) == browser.tab().imagesTable.end()) {
      browser.tab().releaseCacheFile(name);
      continue;
    }
    for (OrxProject* row : rows)
      if (OrxThumbnail* thumbnail = row->findThumbnail(path)) {
        orx::applyImageMetadata(metadata, *thumbnail->image.data);
        thumbnail->redraw();
      }
  }
}

// Makes the thumbnails of one image; the message's entry has no file when that failed.
MadeThumbnail makeThumbnail(const std::string& directory, const std::string& path,
                            const orx::ThumbnailColour& colour, cmsHTRANSFORM transform) {
  MadeThumbnail made{path, "", orx::Image(), ""};
  std::string error;
  const std::string file =
      orx::newTemporaryFile(directory + "/" + orx::cacheFileName(path, ".thumbnail"), error);
  if (file.empty()) {
    made.failure = orx::formatMessage(_("The thumbnail could not be stored in \"%s\": %s."),
                                      directory + "/", error);
    return made;
  }
  if (orx::writeThumbnail(path, colour, transform, file, made.failure) &&
      orx::readThumbnail(file, made.picture, made.failure)) {
    made.file = file;
    made.failure.clear();
  } else {
    orx::removeTemporaryFile(file);
  }
  return made;
}

bool worthMaking(const ThumbnailJob& job) {
  return job.tab.current() && !orx::jobQueue.closing();
}

// Job 1: row by row, each row inactive while its thumbnails are made. The files only count
// once the GUI thread has taken them, so the job ends when no GUI loop is left.
void makeThumbnails(const ThumbnailJob& job) {
  for (const orx::ThumbnailRowJob& row : job.rows) {
    if (!worthMaking(job)) return;
    post(onRowMessage, new RowMessage{job.tab, row.project, false, {}});
    std::string message;
    const orx::Transform transform =
        row.colour.inputFormat == "JPEG" ? nullptr : orx::thumbnailTransform(row.colour, message);
    auto done = std::make_unique<RowMessage>(RowMessage{job.tab, row.project, true, {}});
    for (const std::string& path : row.paths)
      done->made.push_back(worthMaking(job) ? makeThumbnail(job.tab.directory, path, row.colour,
                                                            transform.get())
                                            : MadeThumbnail{path, "", orx::Image(), ""});
    if (orx::jobQueue.closing()) {
      removeFiles(done->made);
      return;
    }
    post(onRowMessage, done.release());
  }
}

// Job 2: the full batch, then each file parsed into fresh fields.
void loadThumbnailMetadata(const MetadataJob& job) {
  if (job.paths.empty() || !job.tab.current()) return;
  orx::runFullMetadataBatch(job.tab.directory, job.paths, job.names);
  auto* message = new MetadataMessage{job.tab, {}};
  for (std::size_t i = 0; i < job.paths.size(); ++i)
    message->parsed.push_back(
        {job.paths[i], job.names[i],
         orx::readImageMetadata(job.tab.directory + "/" + job.names[i])});
  post(onMetadataMessage, message);
}

TabSnapshot snapshotOf(OrxProjectBrowser& browser) {
  const orx::ProjectTab& tab = browser.tab();
  return TabSnapshot{&browser, tab.generation(), tab.generation()->load(), tab.directory()};
}

// Each job is a slot owning its snapshot; the queue's arguments are not used.
template <class Job>
void pushJob(void (*run)(const Job&), Job job) {
  auto shared = std::make_shared<const Job>(std::move(job));
  sigc::signal<void, orx::json::Array&> signal;
  signal.connect([run, shared](orx::json::Array&) { run(*shared); });
  orx::jobQueue.push(signal, orx::json::Array());
}

}  // namespace

void orx::queueThumbnailJob(OrxProjectBrowser& browser, std::vector<ThumbnailRowJob> rows) {
  pushJob(makeThumbnails, ThumbnailJob{snapshotOf(browser), std::move(rows)});
}

void orx::queueMetadataJob(OrxProjectBrowser& browser, std::vector<std::string> paths,
                           std::vector<std::string> names) {
  pushJob(loadThumbnailMetadata,
          MetadataJob{snapshotOf(browser), std::move(paths), std::move(names)});
}
