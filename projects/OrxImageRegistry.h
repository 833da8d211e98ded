// The images of the project manager's tabs beyond their counts: opening them for the editor
// (from the developed file where the images table names one, with their metadata files),
// the developed files that Prepare writes, and the background jobs that make the thumbnails
// and read the full metadata (imageJobs.h). It reads and rewrites the records of a tab's
// images table (ProjectTab) and the cache files in the tab's folder, never the tab's files.
// GUI thread only, except savePreparedImage.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/loaders/imageSets.h"
#include "image/model/Image.h"

class ImageData;
class OrxProjectBrowser;
class OrxProjectEditor;

namespace orx {
class FullMetadataAhead;
class ProjectTab;
}

class OrxImageRegistry {
 public:
  // The editor gives the parameter set that images are decoded under and the thumbnails'
  // colours; without one nothing is kept between opens and no thumbnail is queued.
  void setEditor(OrxProjectEditor* editor) { editor_ = editor; }

  // Opens paths[i] into images[i] (the caller sizes `images`), showing the progress; every
  // image takes the orientation of the first. An image that cannot be opened or differs in
  // size from the first is reported in an alert, which `note` ends when given, and ends the
  // loop with false. Files not yet open are read by `handler`, by the installed handlers
  // when it is null.
  bool openImageList(const std::vector<std::string>& paths, std::vector<orx::Image>& images,
                     const std::string& note = "", ImageFormatHandler handler = nullptr);
  // Opens each path, from its developed file where the tab's images table names one,
  // appending to `images`; a developed file that cannot be read is forgotten and the source
  // stands in. Sources not open yet are read by `handler`, the loader of the parameter set
  // they open under (the installed handlers when null). False at the first file that
  // cannot be opened (already reported).
  bool loadEditorImages(orx::ProjectTab& tab, const std::vector<std::string>& paths,
                        std::vector<orx::Image>& images, ImageFormatHandler handler = nullptr);
  // loadEditorImages for each path while the full metadata batch runs, the metadata files
  // then moved into the tab's folder and parsed into each image, which joins `editorImages`
  // (once); images of another size than the list's first are dropped afterwards
  // (orx::checkImageDimensions). A file that cannot be opened is reported and left out, so
  // one bad frame does not lose the others; false, adding nothing, when none could be opened.
  bool loadImagesWithMetadata(orx::ProjectTab& tab, const std::vector<std::string>& paths,
                              std::vector<orx::Image>& editorImages,
                              ImageFormatHandler handler = nullptr);
  // The same with the metadata batch of `paths` started by the caller, so that exiftool
  // works while the caller prepares the open. `decodedRightly`, when given, is asked once the
  // files opened ahead have decoded, before any is kept or reported: false drops them, and
  // the call returns false having added and said nothing.
  bool loadImagesWithMetadata(orx::ProjectTab& tab, const std::vector<std::string>& paths,
                              std::vector<orx::Image>& editorImages,
                              orx::FullMetadataAhead& metadata,
                              ImageFormatHandler handler = nullptr,
                              const std::function<bool()>& decodedRightly = {});
  // Deletes the metadata file of an image that the tab's images table does not hold.
  static void removeMetadataFile(orx::ProjectTab& tab, const std::string& path);

  // Rewrites the image's record with "prepared" = `name`; a file named before is removed.
  static void setDevelopedFile(orx::ProjectTab& tab, const std::string& path,
                               const std::string& name);
  // Writes the image's base level in stored order (its orientation stays a tag of the
  // metadata, as for the source) as a ZIP OpenEXR file of log2 halves at `path`, through a
  // file beside it that is renamed over `path` itself once complete (a cache file: a link
  // there is replaced, never written through). Runs on a task's thread and throws nothing;
  // false with `error` naming the file when nothing was written.
  static bool savePreparedImage(orx::Image& image, const std::string& path, std::string& error);

  // Images of a batch's last project, held until the next one's are open, so that images two
  // projects share are decoded once; used again only under `parameterSet`.
  void keep(const std::vector<orx::Image>& images, int parameterSet);
  void forgetKept();

  // Queues the two background jobs of the tab (imageJobs.h): the missing thumbnails of
  // every row whose parameter set exists (a project that names none takes the editor's
  // parameterSetFor its first image), then the full metadata of those of `paths` that have
  // no thumbnail or no metadata text yet (a missing or empty file), written under the
  // name their record gives. Nothing for an empty list.
  void queueImageJobs(OrxProjectBrowser& browser, const std::vector<std::string>& paths);
  // At a start, once the rows are shown: the records whose thumbnail or metadata file is
  // missing or empty (never made, lost to a crash or a cleaner), whichever road made them,
  // have them made again.
  void queueMissingImageFiles(OrxProjectBrowser& browser);
  // The thumbnail file of `path` was found unusable as it was shown: the record forgets it
  // and the jobs make it again.
  void remakeThumbnail(OrxProjectBrowser& browser, const std::string& path);

 private:
  // A developed file that cannot be read is a cache to make anew: false, with `why` naming
  // the file and the reason.
  bool openDevelopedFile(const std::string& directory, const std::string& path,
                         const std::string& name, orx::Image& image, std::string& why);
  bool keptImage(const std::string& path, orx::Image& image);
  // Kept images are forgotten when the editor's parameter set is not the one they were
  // decoded under.
  void forgetKeptOfOtherSet();
  // Opens side by side the files of `paths` that are neither kept nor developed nor opened
  // ahead already, through `handler`, and appends them to openedAhead_.
  void openAhead(const orx::ProjectTab& tab, const std::vector<std::string>& paths,
                 ImageFormatHandler handler);
  // The image of a file opened ahead, raising the OrxException its open raised; any other
  // file is opened now, through `handler` (the installed handlers when null).
  orx::Image openedImage(const std::string& path, ImageFormatHandler handler) const;

  OrxProjectEditor* editor_ = nullptr;
  std::vector<orx::Image> kept_;
  int keptSet_ = -1;
  // Files opened side by side for the open in progress, which takes them in its own order.
  std::vector<std::pair<std::string, orx::OpenedImage>> openedAhead_;
};

namespace orx {
// What the shell and the metadata set on a loaded image (tripod shift, orientation, the
// metadata fields) back to a fresh load's values; the pixels stay.
void resetImageState(ImageData& data);
// The alert for an image of another size than the first: its file and both sizes.
std::string differentSizeMessage(const Image& image, int width, int height);
// Keeps the images of the first image's size and drops every other one, with one alert per
// dropped image that names its file and both sizes: the images held already are kept when a
// new one does not fit them.
void checkImageDimensions(std::vector<Image>& images);
}  // namespace orx
