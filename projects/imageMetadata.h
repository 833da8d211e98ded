// What the project manager learns of an image through exiftool: the batches that write one
// metadata text file per image into a tab's directory, and the reader of those files.
// Every function may run on any thread. The files are cache files (cacheFiles.h): written
// over their names, never through a link, and read only when they are regular files.
#pragma once
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ImageData;

namespace orx {

// The bare name of an image's metadata file: md5Hex(imagePath + ".metadata").
std::string metadataFileName(const std::string& imagePath);

// The batches over `imagePaths` (made absolute), one command per image, writing each image's
// metadata file into `directory`. exiftool prints each image's text, and the program writes
// the file once exiftool has finished that image's command: a file is complete or absent,
// never an older text or one cut short by a write that failed (a file-size limit, a full
// disk). The program's spare exiftool runs a batch when it is free, a new exiftool
// otherwise. The short batch asks for the capture time, light value, red and blue balance
// and orientation; the full one for every tag, grouped, each file named `names[i]` where
// names are given (one per image). Both take the orientation of IFD0 only, never the
// embedded thumbnail's (IFD1).
void runShortMetadataBatch(const std::string& directory, const std::vector<std::string>& imagePaths);
void runFullMetadataBatch(const std::string& directory, const std::vector<std::string>& imagePaths,
                          const std::vector<std::string>& names = {});

// The full batch of `imagePaths` run ahead, while the images open (exiftool needs their paths
// only), on a thread of its own that keeps exiftool's texts; `deliver` then gives a tab's
// directory what runFullMetadataBatch of the images that did open would, and touches no
// other image's file. Without a second thread, `deliver` runs the batch itself.
class FullMetadataAhead {
 public:
  explicit FullMetadataAhead(const std::vector<std::string>& imagePaths);
  // Waits for the batch.
  ~FullMetadataAhead();
  FullMetadataAhead(const FullMetadataAhead&) = delete;
  FullMetadataAhead& operator=(const FullMetadataAhead&) = delete;

  // Waits for the batch, then replaces the metadata file in `directory` of each of
  // `imagePaths`, which must be among those given at the start; once.
  void deliver(const std::string& directory, const std::vector<std::string>& imagePaths);

 private:
  void wait();

  std::vector<std::string> paths_;
  std::vector<std::optional<std::string>> texts_;  // by place in paths_, once joined
  std::thread worker_;
  bool ahead_ = false;
};

// Fills the metadata fields of `image` from the metadata file `path` (a missing file reads
// as an empty one and is not created). Numbers are read in the "C" form whatever the
// locale. A file that cannot be opened, or is no regular file (a link among them), leaves
// every field as it is; otherwise the light value, the balances and both texts are reset
// before reading, and the white balance, orientation and resolutions change only where
// the file gives them.
void parseMetadataFile(const std::string& path, ImageData& image);

// The capture time ("Date/Time Original") of a metadata file, or "0000:00:00 00:00:00".
std::string readCaptureTime(const std::string& path);

// The Exif orientation code of exiftool's orientation text; 1 for any text it does not know.
int orientationOfText(const std::string& text);

}  // namespace orx
