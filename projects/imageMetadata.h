// What the project manager learns of an image through exiftool: the batches that write one
// metadata text file per image into a tab's directory, and the reader of those files.
// Every function may run on any thread; each batch uses an argument file of its own.
#pragma once
#include <string>
#include <thread>
#include <vector>

class ImageData;

namespace orx {

// The bare name of an image's metadata file: md5Hex(imagePath + ".metadata").
std::string metadataFileName(const std::string& imagePath);

// One line of an exiftool argument file that stands for `argument` exactly. Line breaks,
// surrounding blanks and a leading '#' would change what exiftool reads, so such an
// argument is written in exiftool's C-string form ("#[CSTR]" and escapes).
std::string argumentFileLine(const std::string& argument);

// Writes `arguments` one per line into a new private argument file, runs exiftool once over
// it ("-@"), waits for it and deletes the file; what exiftool prints is discarded. An empty
// list runs nothing. False when the argument file cannot be written.
bool runExiftoolBatch(const std::vector<std::string>& arguments);

// The batches over `imagePaths` (made absolute), one block per image, writing each image's
// metadata file into `directory`. Any metadata file of those images is deleted first, so a
// file that exiftool cannot write anew is never an older one. The program's spare exiftool
// runs a batch when it is free, a new exiftool otherwise. The short batch asks for the
// capture time, light value, red and blue balance and orientation; the full one for every
// tag, grouped, each file named `names[i]` where names are given (one per image). Both take
// the orientation of IFD0 only, never the embedded thumbnail's (IFD1).
void runShortMetadataBatch(const std::string& directory, const std::vector<std::string>& imagePaths);
void runFullMetadataBatch(const std::string& directory, const std::vector<std::string>& imagePaths,
                          const std::vector<std::string>& names = {});

// The full batch of `imagePaths` run ahead, while the images open (exiftool needs their paths
// only), on a thread of its own into a private folder; `deliver` then gives a tab's directory
// what runFullMetadataBatch of the images that did open would, and touches no other image's
// file. Without a private folder or a second thread, `deliver` runs the batch itself.
class FullMetadataAhead {
 public:
  explicit FullMetadataAhead(const std::vector<std::string>& imagePaths);
  // Waits for the batch and removes the private folder.
  ~FullMetadataAhead();
  FullMetadataAhead(const FullMetadataAhead&) = delete;
  FullMetadataAhead& operator=(const FullMetadataAhead&) = delete;

  // Waits for the batch, then replaces the metadata file in `directory` of each of
  // `imagePaths`, which must be among those given at the start; once.
  void deliver(const std::string& directory, const std::vector<std::string>& imagePaths);

 private:
  void wait();

  std::string staging_;
  std::thread worker_;
};

// Fills the metadata fields of `image` from the metadata file `path` (a missing file is
// created empty first). Numbers are read in the "C" form whatever the locale. A file that
// cannot be opened leaves every field as it is; otherwise the light value, the balances and
// both texts are reset before reading, and the white balance, orientation and resolutions
// change only where the file gives them.
void parseMetadataFile(const std::string& path, ImageData& image);

// The capture time ("Date/Time Original") of a metadata file, or "0000:00:00 00:00:00".
std::string readCaptureTime(const std::string& path);

// The Exif orientation code of exiftool's orientation text; 1 for any text it does not know.
int orientationOfText(const std::string& text);

}  // namespace orx
