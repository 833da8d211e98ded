// The project manager's part of opening images in the editor: opening a list of files as
// images of one size, reading a prepared file in place of its source, attaching each image's
// metadata, and the names and lookups these need.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/i18n.h"
#include "base/paths.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxException.h"
#include "image/model/OrxSharedImage.h"
#include "projects/projectNames.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"

namespace {

// The text after the last '/' or '\', a leading drive letter and its colon skipped.
std::string fileNamePart(const std::string& path) {
  // For example, "/a/b.jpg" gives "b.jpg". The drive letter is skipped only when there is no
  // separator, so "C:photo.tif" gives "photo.tif".
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;
  return path.substr(start);
}

bool isRegularFile(const std::string& path) {
  struct stat info;
  // Unlike the cache check in cacheFiles.cpp, stat follows a link to its target.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string withoutExtension(const std::string& fileName) {
  // When there is no dot, rfind returns npos and the whole name is kept; "a.b.c" gives "a.b".
  return fileName.substr(0, fileName.rfind('.'));
}

// Drops what an open appended to the frames opened ahead when the open ends, however it ends.
class AheadScope {
 public:
  // Records the size at entry. The destructor erases from there to the end, so entries appended
  // during the scope go on any return or exception. A nested scope drops only its own entries.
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

std::string OrxProjectManager::tabDirectory() {
  // The folder is set on first use: the projects default for the projects browser, and the
  // templates default for any other tab.
  if (current_->directory().empty())
    current_->setDirectory(current_ == projectsBrowser ? orx::defaultProjectsDirectory()
                                                       : orx::defaultTemplatesDirectory());
  return current_->directory();
}

std::string OrxProjectManager::projectNameFromImages(std::vector<std::string> paths) {
  if (paths.empty()) return "";
  // Sorting makes the name independent of the order given. {".../IMG_2.tif", ".../IMG_1.tif"}
  // gives "IMG_1---IMG_2" before cleanProjectName.
  std::sort(paths.begin(), paths.end());
  std::string name = withoutExtension(fileNamePart(paths.front()));
  if (paths.size() > 1) name += "---" + withoutExtension(fileNamePart(paths.back()));
  return orx::cleanProjectName(name);
}

std::string OrxProjectManager::makeUniqueName(const std::string& name) {
  const auto taken = [this](const std::string& candidate) {
    return !orx::findMember(projectsTable(), candidate).isNull();
  };
  if (!taken(name)) return name;
  // Tries name_1, name_2 and so on, and returns the first name that the projects table does not
  // hold.
  for (int n = 1;; ++n) {
    const std::string candidate = name + "_" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

bool OrxProjectManager::openImageList(const std::vector<std::string>& paths,
                                      std::vector<orx::Image>& images) {
  if (paths.empty()) return false;
  orx::Progress* progress = orx::Progress::instance();
  // Lets the toolkit process pending events before the blocking loads begin.
  Fl::wait(0);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    try {
      progress->label = std::string(_("Loading")) + " " + fileNamePart(paths[i]);
      // `images` must already have an entry for each path; entries are assigned by index, not
      // appended.
      images[i] = openedImage(paths[i]);
      const OrxSharedImage& first = *images[0].shared;
      if (images[i].shared->width != first.width || images[i].shared->height != first.height)
        throw OrxException(_("Image dimensions differ from previous images."));
      // Every image takes the first image's orientation. At i = 0, the first image is compared
      // with itself.
      images[i].data->orientation = images[0].data->orientation;
    } catch (const std::exception& e) {
      char text[4096];
      std::snprintf(text, sizeof text, "%s\n%s", paths[i].c_str(), e.what());
      orx::alert(text);
      return false;
    }
  }
  progress->finish();
  return true;
}

// Quiet: a developed file that cannot be read is only a cache, and the source stands in.
bool OrxProjectManager::openDevelopedFile(const std::string& path, const std::string& name,
                                          orx::Image& image) {
  // An invalid or empty cache name yields an empty path, so no file outside the tab's folder is
  // tried.
  const std::string file = orx::cacheFilePath(tabDirectory(), name);
  if (file.empty() || !isRegularFile(file)) return false;
  // The developed file is a log OpenEXR cache; the shell's handler comes back after it.
  const ImageFormatHandler shellHandler = OrxSharedImage::firstHandler();
  // Only the log OpenEXR handler is installed while the cache file is read. Afterwards, only the
  // handler that was first before is put back.
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::logExrImageHandler);
  bool ok = true;
  try {
    orx::Progress::instance()->label = std::string(_("Loading")) + " " + fileNamePart(path);
    Fl::wait(0);
    image = orx::Image(file);
    // The image then carries the source path, so lookups by fileName() match the source and not
    // the cache file.
    image.shared->rename(path);
  } catch (const std::exception&) {
    ok = false;
  }
  orx::Progress::instance()->finish();
  OrxSharedImage::clearHandlers();
  if (shellHandler) OrxSharedImage::addHandler(shellHandler);
  return ok;
}

void OrxProjectManager::setDevelopedFile(const std::string& path, const std::string& name) {
  const auto record = findImageRecord(*current_, path);
  if (record == current_->imagesTable.end()) return;
  // The record is edited as a copy, then erased and appended, so it moves to the table's end.
  orx::json::Pair rewritten = *record;
  orx::json::Object& fields = rewritten.value.getObj();
  const auto field = std::find_if(fields.begin(), fields.end(),
                                  [](const orx::json::Pair& f) { return f.name == "prepared"; });
  if (field == fields.end()) {
    fields.push_back({"prepared", name});
  } else {
    // The old file is deleted only when the name changes. Passing "" therefore deletes the old
    // file, and removeCacheFile ignores names that are not cache names.
    if (field->value.type() == orx::json::Type::String && field->value.getStr() != name)
      orx::removeCacheFile(tabDirectory(), field->value.getStr());
    field->value = name;
  }
  current_->imagesTable.erase(record);
  current_->imagesTable.push_back(std::move(rewritten));
}

bool OrxProjectManager::keptImage(const std::string& path, orx::Image& image) {
  const auto found = std::find_if(kept_.begin(), kept_.end(),
                                  [&](const orx::Image& k) { return k.fileName() == path; });
  if (found == kept_.end()) return false;
  image = *found;
  // A kept image is reused, but its metadata fields are reset so the parse below fills them
  // afresh.
  orx::resetImageState(*image.data);
  return true;
}

void OrxProjectManager::forgetKeptOfOtherSet() {
  // Kept images were decoded under the set in force then; another set decodes anew.
  if (!kept_.empty() && (!editor_ || editor_->currentParameterSetIndex() != keptSet_))
    kept_.clear();
}

void OrxProjectManager::openAhead(const std::vector<std::string>& paths) {
  std::vector<std::string> fresh;
  for (const std::string& path : paths) {
    const bool kept = std::any_of(kept_.begin(), kept_.end(),
                                  [&](const orx::Image& k) { return k.fileName() == path; });
    const bool ahead = std::any_of(openedAhead_.begin(), openedAhead_.end(),
                                   [&](const auto& a) { return a.first == path; });
    const bool developed = !orx::findMember(orx::findMember(imagesTable(), path).getObj(),
                                            "prepared").getStr().empty();
    // Images that are kept, already opened ahead, or have a prepared file are read another way.
    // Duplicates are collapsed.
    if (!kept && !ahead && !developed && std::find(fresh.begin(), fresh.end(), path) == fresh.end())
      fresh.push_back(path);
  }
  // With fewer than two fresh paths, nothing is opened ahead, and openedImage opens the single
  // file directly.
  if (fresh.size() < 2) return;
  orx::Progress::instance()->label = std::string(_("Loading")) + " " + fileNamePart(fresh[0]);
  Fl::wait(0);
  std::vector<orx::OpenedImage> opened = orx::openImages(fresh);
  for (std::size_t i = 0; i < fresh.size(); ++i)
    openedAhead_.emplace_back(fresh[i], std::move(opened[i]));
}

orx::Image OrxProjectManager::openedImage(const std::string& path) const {
  const auto ahead = std::find_if(openedAhead_.begin(), openedAhead_.end(),
                                  [&](const auto& a) { return a.first == path; });
  if (ahead == openedAhead_.end()) return orx::Image(path);
  // A failure recorded during the batch open is rethrown, so openImageList reports it as it would
  // a direct open.
  if (!ahead->second.failure.empty()) throw OrxException(ahead->second.failure);
  return ahead->second.image;
}

bool OrxProjectManager::loadEditorImages(const std::vector<std::string>& paths,
                                         std::vector<orx::Image>& images) {
  forgetKeptOfOtherSet();
  // Frames opened ahead for this call are dropped when it returns.
  const AheadScope aheadScope(openedAhead_);
  openAhead(paths);
  for (const std::string& path : paths) {
    const std::string prepared = orx::findMember(
        orx::findMember(imagesTable(), path).getObj(), "prepared").getStr();
    std::vector<orx::Image> opened(1);
    // The order of preference is the kept image, then the prepared file, then the source.
    if (!keptImage(path, opened[0]) &&
        (prepared.empty() || !openDevelopedFile(path, prepared, opened[0]))) {
      // Forgotten, so that the next Prepare makes it anew.
      if (!prepared.empty()) setDevelopedFile(path, "");
      if (!openImageList({path}, opened)) return false;
    }
    // An invalid or empty "metadata" name yields an empty path, and then no file is parsed.
    const std::string metadata = orx::cacheFilePath(
        tabDirectory(),
        orx::findMember(orx::findMember(imagesTable(), path).getObj(), "metadata").getStr());
    if (!metadata.empty()) orx::parseMetadataFile(metadata, *opened[0].data);
    // On a failure, the function returns false at once. Images already pushed stay in `images`.
    images.push_back(opened[0]);
  }
  return true;
}

bool OrxProjectManager::loadImagesWithMetadata(const std::vector<std::string>& paths,
                                               std::vector<orx::Image>& editorImages) {
  std::vector<orx::Image> loaded;
  std::vector<std::string> opened;
  forgetKeptOfOtherSet();
  {
    // The inner block ends both the metadata batch and the frames opened ahead before the results
    // below are used.
    orx::FullMetadataAhead metadata(paths);
    const AheadScope aheadScope(openedAhead_);
    openAhead(paths);
    for (const std::string& path : paths)
      if (loadEditorImages({path}, loaded)) opened.push_back(path);
    metadata.deliver(tabDirectory(), opened);
  }
  if (opened.empty()) return false;
  for (std::size_t i = 0; i < opened.size(); ++i) {
    // This reads the metadata file that deliver has just written for each opened image.
    orx::parseMetadataFile(tabDirectory() + "/" + orx::metadataFileName(opened[i]),
                           *loaded[i].data);
    const bool held = std::any_of(editorImages.begin(), editorImages.end(),
                                  [&](const orx::Image& e) { return e.shared == loaded[i].shared; });
    if (!held) editorImages.push_back(loaded[i]);
  }
  orx::checkImageDimensions(editorImages);
  return true;
}

void OrxProjectManager::removeMetadataFile(const std::string& path) {
  // The file is removed only once the images table no longer names the path.
  if (!orx::findMember(imagesTable(), path).isNull()) return;
  std::string file = tabDirectory() + "/" + orx::metadataFileName(path);
  orx::toNativePath(file);
  std::remove(file.c_str());
}

namespace orx {

// Returns the fields that a metadata parse fills to their starting values, which keptImage relies
// on before a reuse.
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

void checkImageDimensions(std::vector<Image>& images) {
  if (images.empty()) return;
  const int width = images.front().shared->width;
  const int height = images.front().shared->height;
  std::vector<Image> kept;
  // The first image always passes and sets the size. The others keep their order, and each
  // mismatch gets its own alert.
  for (const Image& image : images) {
    if (image.shared->width == width && image.shared->height == height) {
      kept.push_back(image);
      continue;
    }
    char text[4096];
    std::snprintf(text, sizeof text, _("%s\nImage dimensions differ from previous images: "
                                       "this image is %d x %d pixels, the others are %d x %d. "
                                       "It is not opened."),
                  image.fileName().c_str(), image.shared->width, image.shared->height, width,
                  height);
    alert(text);
  }
  images = std::move(kept);
}

}  // namespace orx
