// Turns a JPEG file into a small JPEG file without decoding it at full size, for the project
// manager's thumbnails: libjpeg decodes at 1/2, 1/4 or 1/8 and nearest sampling finishes the
// reduction. Optional thumbnail comments name the source, its modification time and full size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace orx {

// The thumbnail information of a file's APP7 "Thumb::" markers; empty or 0 where absent.
struct ThumbnailInfo {
  std::string uri;                      // "Thumb::URI", "file://" and the source path
  std::uint64_t modificationTime = 0;   // "Thumb::MTime", seconds since 1970
  int width = 0;                        // "Thumb::Image::Width", of the full-size source
  int height = 0;                       // "Thumb::Image::Height"
  std::string mimeType;                 // "Thumb::Mimetype"
};

// One source file, opened, encoded once into a thumbnail, then destroyed. An object belongs
// to one thread at a time. libjpeg's fatal errors never end the program and print nothing:
// they come back as a missing object or a failed encode, each with a sentence for the user
// that names the file and gives libjpeg's or the system's cause. Destruction releases the
// codec objects, the pixels and any open file.
class JpegThumbnail {
 public:
  // Result of encode(); the values are those the callers store and compare.
  enum EncodeResult {
    encoded = 0,       // the thumbnail file is complete
    writeFailed = 2,   // no output path, the file could not be created or written; no file is left
    decodeFailed = 3,  // already encoded once, or memory short, or the decoder made no progress
    decodeError = 4,   // the source is damaged: libjpeg stopped decoding it, or its data
                       // ends before the end-of-image marker
  };

  // Reads the source's header (and its COM and APP7 thumbnail comments). Null with `reason`
  // set when the file cannot be opened, is not a JPEG file, is damaged in its header or has
  // no pixel.
  static std::unique_ptr<JpegThumbnail> open(const std::string& path, std::string& reason);
  // The same for a JPEG file held in memory (a camera's embedded preview), which the caller
  // keeps until the object goes; `name` stands for the source in the comments and messages.
  static std::unique_ptr<JpegThumbnail> open(const unsigned char* bytes, std::size_t size,
                                             const std::string& name, std::string& reason);
  ~JpegThumbnail();
  JpegThumbnail(const JpegThumbnail&) = delete;
  JpegThumbnail& operator=(const JpegThumbnail&) = delete;

  // The source's size; either place may be null.
  void size(int* width, int* height) const;
  // The thumbnail's size, limited to 1 .. the source's size on each axis: a thumbnail is
  // never larger than its source. Ignored once encode() has decoded the pixels.
  void setDecodeSize(int width, int height);
  // JPEG quality 0 .. 100, default 75; from 90 on no component is subsampled.
  void setQuality(int quality);
  // Writes the five APP7 thumbnail comments with the source's path, time and full size.
  void setComments(bool on);
  // A COM comment to write first; empty writes none.
  void setComment(const std::string& text);
  // Where encode() writes; empty removes the path.
  void setOutputFile(const std::string& path);

  // Decodes, reduces and writes the thumbnail, once per object. The caller must check the
  // result: on any failure no thumbnail file exists at the output path.
  [[nodiscard]] EncodeResult encode();
  // Why the last encode() failed, naming the source or the output file; empty after success.
  const std::string& failure() const { return failure_; }

  // The source's last COM comment, if it has one.
  const std::optional<std::string>& comment() const;
  const ThumbnailInfo& thumbnailInfo() const;

 private:
  struct Codec;
  JpegThumbnail();
  static std::unique_ptr<JpegThumbnail> named(const std::string& name, std::string& reason);
  static std::unique_ptr<JpegThumbnail> openSource(std::unique_ptr<JpegThumbnail> thumbnail,
                                                   std::string& reason);
  std::FILE* openSourceFile(std::string& reason) const;
  std::string libraryCause() const;
  bool readHeader();
  void readMarkers();
  EncodeResult decode();
  bool sourceReachesEnd();
  void scale();
  bool write();
  void writeComments();
  bool release();

  std::unique_ptr<Codec> codec_;
  std::string sourcePath_;
  const unsigned char* sourceBytes_ = nullptr;  // a source in memory, else null
  std::size_t sourceSize_ = 0;
  std::int64_t modificationTime_ = 0;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  std::optional<std::string> sourceComment_;
  ThumbnailInfo sourceInfo_;
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  std::string outputPath_;
  int quality_ = 75;
  std::string comment_;
  bool comments_ = false;
  std::string failure_;
};

}  // namespace orx
