/*
 * Opens images for the editor and keeps the image-related cache state of a project tab. An open
 * takes each path from the images kept from the last project, then from files decoded side by side
 * ahead of it, then from the developed file its record names, and otherwise from the source.
 * openedAhead_ lives only as long as the AheadScope of the open, and kept_ only while the editor's
 * parameter set matches keptSet_. Prepare's developed files are written through a temporary file,
 * and the thumbnail and metadata jobs are queued from the records of the tab's images table, which
 * several methods rewrite.
 */
#include "projects/OrxImageRegistry.h"

#include <FL/Fl.H>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <exception>

#include "base/formatMessage.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/shownText.h"
#include "base/temporaryFiles.h"
#include "base/writeFailure.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/codecErrors.h"
#include "image/export/floatExport.h"
#include "image/loaders/imageHandlers.h"
#include "image/loaders/imageSets.h"
#include "image/model/ImageData.h"
#include "image/model/OrxException.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/ProjectTab.h"
#include "projects/cacheFiles.h"
#include "projects/imageJobs.h"
#include "projects/imageMetadata.h"
#include "projects/projectNames.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"

namespace {

// The record's cache file name of `key` ("prepared", "metadata"); empty when it has none.
const std::string& recordName(const orx::ProjectTab& tab, const std::string& path, const char* key) {
  return orx::findMember(orx::findMember(tab.imagesTable, path).getObj(), key).getStr();
}

// The cache file name of `key` in an images table record, as recordName.
const std::string& fieldName(const orx::json::Pair* record, const char* key) {
  // A path with no record is read through the null value, so it counts like a record naming no
  // file.
  return orx::findMember((record ? record->value : orx::json::Value::null).getObj(), key).getStr();
}

// An empty file holds no text. A link under the name is no cache file of the image.
bool hasMetadataFile(const orx::ProjectTab& tab, const std::string& name) {
  // Needs a nonempty name, a regular file and at least one byte; a missing file fails the lstat.
  struct stat info;
  return !name.empty() && ::lstat((tab.directory() + "/" + name).c_str(), &info) == 0 &&
         S_ISREG(info.st_mode) && info.st_size > 0;
}

// The name an image's metadata file is written under: its record's, unless that names no
// cache file.
std::string metadataTarget(const orx::json::Pair* record, const std::string& path) {
  const std::string& name = fieldName(record, "metadata");
  // A record name that isCacheFileName rejects gives way to the name derived from the image path.
  return orx::isCacheFileName(name) ? name : orx::metadataFileName(path);
}

// Drops what an open appended to the frames opened ahead when the open ends, however it ends.
class AheadScope {
 public:
  // kept is the length before the open, and the destructor trims back to it: with 3 entries there
  // and 4 appended by the open, the 4 go. A nested scope trims only what its own open appended.
  explicit AheadScope(std::vector<std::pair<std::string, orx::OpenedImage>>& ahead)
      : ahead(ahead), kept(ahead.size()) {}
  ~AheadScope() { ahead.erase(ahead.begin() + std::ptrdiff_t(kept), ahead.end()); }
  AheadScope(const AheadScope&) = delete;
  AheadScope& operator=(const AheadScope&) = delete;

 private:
  std::vector<std::pair<std::string, orx::OpenedImage>>& ahead;
  std::size_t kept;
};

}  // namespace

bool OrxImageRegistry::openImageList(const std::vector<std::string>& paths,
                                     std::vector<orx::Image>& images, const std::string& note,
                                     ImageFormatHandler handler) {
  // Nothing to open reports failure without touching the progress.
  if (paths.empty()) return false;
  orx::Progress* progress = orx::Progress::instance();
  Fl::wait(0);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    try {
      progress->label =
          std::string(_("Loading")) + " " + orx::shownText(orx::fileNamePart(paths[i]));
      // images must already hold paths.size() entries; files opened ahead come from openedAhead_,
      // and others are decoded here.
      images[i] = openedImage(paths[i], handler);
      // For i 0 the image is compared with itself, so the first always passes and sets the size
      // the rest must match.
      const OrxSharedImage& first = *images[0].shared;
      if (images[i].shared->width != first.width || images[i].shared->height != first.height)
        throw OrxException(_("Image dimensions differ from previous images."));
      images[i].data->orientation = images[0].data->orientation;
    } catch (const std::exception& e) {
      orx::alert(orx::shownText(paths[i]) + "\n" + e.what() + (note.empty() ? "" : "\n" + note));
      // The images opened before the failure stay in place, and the loop stops at the first bad
      // file.
      return false;
    }
  }
  progress->finish();
  return true;
}

bool OrxImageRegistry::openDevelopedFile(const std::string& directory, const std::string& path,
                                         const std::string& name, orx::Image& image,
                                         std::string& why) {
  const std::string file = orx::cacheFilePath(directory, name);
  // With no usable file, `why` stays untouched, so the caller falls back to the source without an
  // extra note.
  if (file.empty() || !orx::isRegularCacheFile(file)) return false;
  bool ok = true;
  try {
    orx::Progress::instance()->label =
        std::string(_("Loading")) + " " + orx::shownText(orx::fileNamePart(path));
    Fl::wait(0);
    // The developed file is a log OpenEXR cache, whatever the shell reads.
    image = orx::Image(file, orx::logExrImageHandler);
    // Renamed after the source, so the image carries its path rather than the cache file's.
    image.shared->rename(path);
  } catch (const std::exception& e) {
    why = orx::formatMessage(_("Its developed file \"%s\" could not be read either: %s"), file,
                             e.what());
    ok = false;
  }
  // The progress is finished whether or not the read succeeded.
  orx::Progress::instance()->finish();
  return ok;
}

void OrxImageRegistry::setDevelopedFile(orx::ProjectTab& tab, const std::string& path,
                                        const std::string& name) {
  const auto record = tab.findImageRecord(path);
  if (record == tab.imagesTable.end()) return;
  // The record is rewritten as a copy, then the old one is erased and the copy appended, so the
  // record moves to the table's end.
  orx::json::Pair rewritten = *record;
  orx::json::Object& fields = rewritten.value.getObj();
  const auto field = std::find_if(fields.begin(), fields.end(),
                                  [](const orx::json::Pair& f) { return f.name == "prepared"; });
  if (field == fields.end()) {
    fields.push_back({"prepared", name});
  } else {
    // The old file is removed only when the field held a different string name, so setting ""
    // deletes the old file and forgets it.
    if (field->value.type() == orx::json::Type::String && field->value.getStr() != name)
      orx::removeCacheFile(tab.directoryOrDefault(), field->value.getStr());
    field->value = name;
  }
  tab.imagesTable.erase(record);
  tab.imagesTable.push_back(std::move(rewritten));
}

void OrxImageRegistry::keep(const std::vector<orx::Image>& images, int parameterSet) {
  kept_ = images;
  keptSet_ = parameterSet;
}

void OrxImageRegistry::forgetKept() {
  kept_.clear();
  keptSet_ = -1;
}

bool OrxImageRegistry::keptImage(const std::string& path, orx::Image& image) {
  const auto found = std::find_if(kept_.begin(), kept_.end(),
                                  [&](const orx::Image& k) { return k.fileName() == path; });
  if (found == kept_.end()) return false;
  image = *found;
  // The shell and the metadata changed this image's state when it was last shown; it is reset
  // here, and loadEditorImages parses the metadata file again afterwards.
  orx::resetImageState(*image.data);
  return true;
}

void OrxImageRegistry::forgetKeptOfOtherSet() {
  // Kept images were decoded under the set in force then; another set decodes anew.
  if (!kept_.empty() && (!editor_ || editor_->currentParameterSetIndex() != keptSet_))
    kept_.clear();
}

void OrxImageRegistry::openAhead(const orx::ProjectTab& tab, const std::vector<std::string>& paths,
                                 ImageFormatHandler handler) {
  std::vector<std::string> fresh;
  for (const std::string& path : paths) {
    const bool kept = std::any_of(kept_.begin(), kept_.end(),
                                  [&](const orx::Image& k) { return k.fileName() == path; });
    const bool ahead = std::any_of(openedAhead_.begin(), openedAhead_.end(),
                                   [&](const auto& a) { return a.first == path; });
    const bool developed = !recordName(tab, path, "prepared").empty();
    // A path is opened ahead only when it is neither kept, nor already ahead, nor named a
    // developed file, and only once: {a, a, b} with b kept gives just {a}.
    if (!kept && !ahead && !developed && std::find(fresh.begin(), fresh.end(), path) == fresh.end())
      fresh.push_back(path);
  }
  // Fewer than two fresh files gain nothing from a side-by-side open; a single one is decoded
  // later by openedImage.
  if (fresh.size() < 2) return;
  orx::Progress::instance()->label =
      std::string(_("Loading")) + " " + orx::shownText(orx::fileNamePart(fresh[0]));
  // A load side by side shows the label (and the editor just shown) from its task's event
  // loop while the files decode; one on this thread shows them first.
  if (!orx::opensSideBySide(fresh.size())) Fl::wait(0);
  // opened is indexed like fresh, pairing each path with its result.
  std::vector<orx::OpenedImage> opened = orx::openImages(fresh, handler);
  for (std::size_t i = 0; i < fresh.size(); ++i)
    openedAhead_.emplace_back(fresh[i], std::move(opened[i]));
}

orx::Image OrxImageRegistry::openedImage(const std::string& path,
                                         ImageFormatHandler handler) const {
  const auto ahead = std::find_if(openedAhead_.begin(), openedAhead_.end(),
                                  [&](const auto& a) { return a.first == path; });
  if (ahead == openedAhead_.end()) return orx::Image(path, handler);
  // A stored failure is thrown again, so openImageList reports it like the failure of a direct
  // open.
  if (!ahead->second.failure.empty()) throw OrxException(ahead->second.failure);
  return ahead->second.image;
}

bool OrxImageRegistry::loadEditorImages(orx::ProjectTab& tab, const std::vector<std::string>& paths,
                                        std::vector<orx::Image>& images,
                                        ImageFormatHandler handler) {
  // Runs before openAhead, which skips kept paths: images kept under another set must be dropped
  // first, or they would be neither opened ahead nor reused.
  forgetKeptOfOtherSet();
  const AheadScope aheadScope(openedAhead_);
  openAhead(tab, paths, handler);
  const std::string& directory = tab.directoryOrDefault();
  for (const std::string& path : paths) {
    const std::string prepared = recordName(tab, path, "prepared");
    // A one-element vector, because openImageList fills images by index.
    std::vector<orx::Image> opened(1);
    std::string developedFailure;
    // The sources are tried in order: the kept image, then the developed file, then the source.
    // The developed file's failure becomes the note of the source's alert.
    if (!keptImage(path, opened[0]) &&
        (prepared.empty() ||
         !openDevelopedFile(directory, path, prepared, opened[0], developedFailure))) {
      // Forgotten, so that the next Prepare makes it anew.
      if (!prepared.empty()) setDevelopedFile(tab, path, "");
      // Returning here keeps the images already appended to `images`.
      if (!openImageList({path}, opened, developedFailure, handler)) return false;
    }
    const std::string metadata = orx::cacheFilePath(directory, recordName(tab, path, "metadata"));
    if (!metadata.empty()) orx::parseMetadataFile(metadata, *opened[0].data);
    images.push_back(opened[0]);
  }
  return true;
}

bool OrxImageRegistry::loadImagesWithMetadata(orx::ProjectTab& tab,
                                              const std::vector<std::string>& paths,
                                              std::vector<orx::Image>& editorImages,
                                              ImageFormatHandler handler) {
  // The metadata batch starts here, before any image loads, so it runs while they decode.
  orx::FullMetadataAhead metadata(paths);
  return loadImagesWithMetadata(tab, paths, editorImages, metadata, handler);
}

bool OrxImageRegistry::loadImagesWithMetadata(orx::ProjectTab& tab,
                                              const std::vector<std::string>& paths,
                                              std::vector<orx::Image>& editorImages,
                                              orx::FullMetadataAhead& metadata,
                                              ImageFormatHandler handler,
                                              const std::function<bool()>& decodedRightly) {
  std::vector<orx::Image> loaded;
  std::vector<std::string> opened;
  forgetKeptOfOtherSet();
  const std::string& directory = tab.directoryOrDefault();
  {
    // The outer scope keeps every file opened ahead until delivery, and each inner
    // loadEditorImages then finds its path already ahead and opens nothing more.
    const AheadScope aheadScope(openedAhead_);
    openAhead(tab, paths, handler);
    // Returning here drops the opened-ahead files through the scope and delivers no metadata.
    if (decodedRightly && !decodedRightly()) return false;
    for (const std::string& path : paths)
      if (loadEditorImages(tab, {path}, loaded, handler)) opened.push_back(path);
    metadata.deliver(directory, opened);
  }
  if (opened.empty()) return false;
  for (std::size_t i = 0; i < opened.size(); ++i) {
    // Parsed after deliver has moved the files into the tab's folder, under the name derived from
    // the path.
    orx::parseMetadataFile(directory + "/" + orx::metadataFileName(opened[i]), *loaded[i].data);
    // Compared by shared data, so an image the editor already holds is not added twice.
    const bool held = std::any_of(editorImages.begin(), editorImages.end(),
                                  [&](const orx::Image& e) { return e.shared == loaded[i].shared; });
    if (!held) editorImages.push_back(loaded[i]);
  }
  // The size check runs on the whole list, so new images that differ from the editor's first are
  // dropped with an alert.
  orx::checkImageDimensions(editorImages);
  return true;
}

void OrxImageRegistry::removeMetadataFile(orx::ProjectTab& tab, const std::string& path) {
  // Only a path with no record loses its file; one still listed keeps it.
  if (!orx::findMember(tab.imagesTable, path).isNull()) return;
  orx::removeCacheFile(tab.directoryOrDefault(), orx::metadataFileName(path));
}

// The decoder's pixels in stored order: the orientation is the source's Exif tag, which the
// metadata file gives the developed image as it gives the source, and tripod shifts are
// stored in that order too. Writing display order would turn the image a second time.
bool OrxImageRegistry::savePreparedImage(orx::Image& image, const std::string& path,
                                         std::string& error) {
  const orx::RgbHalfRows rows = image.data->baseWindow();
  // An empty base window is refused before any temporary file is made.
  if (rows.width <= 0 || rows.height <= 0) {
    error = orx::formatMessage(_("\"%s\" was not written: the image holds no pixels."), path);
    return false;
  }
  std::string reason;
  // The temporary file lies beside path, so the final rename stays in one folder; errno still
  // holds the cause when it fails.
  const std::string temporary = orx::newTemporaryFile(path, reason);
  if (temporary.empty()) {
    error = orx::writeFailureMessage(path, errno, reason);
    return false;
  }
  orx::OrientedImageView<orx::HalfRgb> view;
  view.pixels = reinterpret_cast<orx::HalfRgb*>(rows.origin);
  // rowStride counts half values, three to a HalfRgb, so a stride of 3000 gives a pitch of 1000
  // pixels.
  view.pitch = int(rows.rowStride / 3);
  view.width = rows.width;
  view.height = rows.height;
  try {
    orx::ImageExportInfo info(temporary);
    // A missing OpenEXR entry makes at() throw std::out_of_range, which the second handler
    // catches.
    info.setFileType(orx::outputFormats.at("OpenEXR").fileType);
    info.setPixelType(orx::outputFormats.at("OpenEXR").pixelType);
    info.setCompression("ZIP");
    orx::exportLogImage(view.range(), info);
  } catch (const orx::FileWriteError& e) {
    // The codec names the file it writes, the hidden temporary one; the user knows `path`.
    orx::removeTemporaryFile(temporary);
    // A nonzero cause gets the system error message for path; otherwise the codec's text has the
    // temporary name swapped for path.
    error = e.cause() != 0 ? orx::writeFailureMessage(path, e.cause(), "")
                           : orx::namingTarget(e.what(), temporary, path);
    return false;
  } catch (const std::exception& e) {
    orx::removeTemporaryFile(temporary);
    error = orx::formatMessage(_("\"%s\" could not be written:\n%s"), path,
                               orx::namingTarget(e.what(), temporary, path));
    return false;
  }
  // A cache file: a link put under its name is replaced, never written through.
  if (!orx::renameTemporaryFileInPlace(temporary, path, reason)) {
    error = orx::writeFailureMessage(path, errno, reason);
    return false;
  }
  return true;
}

void OrxImageRegistry::queueImageJobs(OrxProjectBrowser& browser,
                                      const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  orx::ProjectTab& tab = browser.tab();
  // The indexes are built once and give lookups by path for each image and each row.
  const orx::TableIndex records(tab.imagesTable);
  const orx::TableIndex projects(tab.projectsTable);
  std::vector<std::string> withoutThumbnail, metadataNames;
  for (const std::string& path : paths) {
    const orx::json::Pair* record = records.find(path);
    // An image lacking either file joins the metadata job. withoutThumbnail and metadataNames grow
    // together, one name per path.
    if (fieldName(record, "thumbnail").empty() ||
        !hasMetadataFile(tab, fieldName(record, "metadata"))) {
      withoutThumbnail.push_back(path);
      metadataNames.push_back(metadataTarget(record, path));
    }
  }
  std::vector<orx::ThumbnailRowJob> rows;
  for (OrxProject* row : browser.rows()) {
    const orx::json::Pair* project = projects.find(row->name());
    const std::vector<std::string> shown = row->thumbnailPaths();
    // Rows without a project record, without an editor, or showing no images queue nothing.
    if (!project || !editor_ || shown.empty()) continue;
    orx::ThumbnailRowJob job{row->name(), {}, {}};
    // Only a project made outside the program names no set; a set it names that is gone
    // gives no thumbnails.
    const orx::json::Value& set = orx::findMember(project->value.getObj(), "ParameterSet");
    const std::string setName =
        set.type() == orx::json::Type::String ? set.getStr() : editor_->parameterSetFor(shown.front());
    if (!editor_->thumbnailColour(setName, job.colour)) continue;
    for (const std::string& path : shown)
      if (fieldName(records.find(path), "thumbnail").empty() &&
          tab.thumbnailsQueued.insert(path).second)
        job.paths.push_back(path);
    if (!job.paths.empty()) rows.push_back(std::move(job));
  }
  orx::queueThumbnailJob(browser, std::move(rows));
  orx::queueMetadataJob(browser, std::move(withoutThumbnail), std::move(metadataNames));
}

void OrxImageRegistry::queueMissingImageFiles(OrxProjectBrowser& browser) {
  orx::ProjectTab& tab = browser.tab();
  std::vector<std::string> paths;
  const orx::TableIndex records(tab.imagesTable);
  for (orx::json::Pair& record : tab.imagesTable) {
    // Records that are not objects hold no fields to read or rewrite.
    if (record.value.type() != orx::json::Type::Object) continue;
    // A path recorded twice is looked up in its first record.
    const orx::json::Pair* first = records.find(record.name);
    const bool metadataMissing = !hasMetadataFile(tab, fieldName(first, "metadata"));
    // The full batch writes the file under the record's name, or names it one.
    if (metadataMissing)
      for (orx::json::Pair& field : record.value.getObj())
        if (field.name == "metadata") field.value = metadataTarget(first, record.name);
    if (metadataMissing || fieldName(first, "thumbnail").empty()) paths.push_back(record.name);
  }
  queueImageJobs(browser, paths);
}

void OrxImageRegistry::remakeThumbnail(OrxProjectBrowser& browser, const std::string& path) {
  orx::ProjectTab& tab = browser.tab();
  const auto record = tab.findImageRecord(path);
  if (record == tab.imagesTable.end() || record->value.type() != orx::json::Type::Object) return;
  // In place: the rows made at a start hold an index of the table.
  for (orx::json::Pair& field : record->value.getObj())
    if (field.name == "thumbnail") field.value = std::string();
  queueImageJobs(browser, {path});
}

namespace orx {

void resetImageState(ImageData& data) {
  data.tripodShiftX = data.tripodShiftY = 0;
  data.orientation = 1;
  data.lightValue = FLT_MAX;
  data.whiteBalance.clear();
  data.redBalance = data.blueBalance = 1.0f;
  data.xResolution = data.yResolution = 0.0f;
  data.exifText.clear();
  data.infoText.clear();
}

std::string differentSizeMessage(const Image& image, int width, int height) {
  // Text longer than the buffer is cut by snprintf.
  char text[4096];
  std::snprintf(text, sizeof text, _("%s\nImage dimensions differ from previous images: "
                                     "this image is %d x %d pixels, the others are %d x %d. "
                                     "It is not opened."),
                shownText(image.fileName()).c_str(), image.shared->width, image.shared->height, width,
                height);
  return text;
}

void checkImageDimensions(std::vector<Image>& images) {
  if (images.empty()) return;
  const int width = images.front().shared->width;
  const int height = images.front().shared->height;
  std::vector<Image> kept;
  for (const Image& image : images) {
    // Every image is compared with the first's size, so the first is always kept and the rest keep
    // their order.
    if (image.shared->width == width && image.shared->height == height) {
      kept.push_back(image);
      continue;
    }
    alert(differentSizeMessage(image, width, height));
  }
  images = std::move(kept);
}

}  // namespace orx
