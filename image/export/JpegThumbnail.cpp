#include "image/export/JpegThumbnail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/regularFiles.h"
#include "base/writeFailure.h"
#include "image/codecs/jpegStructure.h"

// libjpeg reports fatal errors through a callback that must not return. Each stage marks a
// return point with setjmp on entry and the callback jumps back there. So that the jump skips
// no destructor, the stages keep no object with one in a local while they call libjpeg.
struct orx::JpegThumbnail::Codec {
  struct ErrorExit {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to this
    std::jmp_buf stage;
    char message[JMSG_LENGTH_MAX] = "";  // libjpeg's text of the error that ended the stage
    int cause = 0;                       // errno at that moment, for a failed read or write
  } error;
  jpeg_decompress_struct decompressor{};
  bool decompressorLive = false;
  jpeg_compress_struct compressor{};
  bool compressorLive = false;
  std::FILE* source = nullptr;
  std::FILE* output = nullptr;
  bool outputIsFile = false;  // a regular file, which a failed encode removes
  J_COLOR_SPACE decodedSpace = JCS_RGB;  // grey, CMYK or RGB, from the source
  std::unique_ptr<JSAMPLE[]> pixels;     // decoded width x height x components, rows adjacent
  std::unique_ptr<JSAMPROW[]> rows;

  Codec() {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = &exitToStage;
  }
  static void exitToStage(j_common_ptr info) {
    ErrorExit* exit = reinterpret_cast<ErrorExit*>(info->err);
    exit->cause = errno;
    (*info->err->format_message)(info, exit->message);
    std::longjmp(exit->stage, 1);
  }
};

namespace {

constexpr int markerBufferSize = 8192;  // longest thumbnail comment written, with its zero

// libjpeg decodes at 1/1, 1/2, 1/4 or 1/8 only; asked for another fraction it would pick an
// N/8 scale of its own, so the denominator is always one of these.
unsigned scaleDenominator(int reduction) {
  if (reduction >= 8) return 8;
  if (reduction >= 4) return 4;
  if (reduction >= 2) return 2;
  return 1;
}

}  // namespace

orx::JpegThumbnail::JpegThumbnail() : codec_(new Codec) {}

orx::JpegThumbnail::~JpegThumbnail() { release(); }

// A new object whose source is called `name`; null when memory is short.
std::unique_ptr<orx::JpegThumbnail> orx::JpegThumbnail::named(const std::string& name,
                                                              std::string& reason) {
  std::unique_ptr<JpegThumbnail> thumbnail;
  try {
    thumbnail.reset(new JpegThumbnail);
    thumbnail->sourcePath_ = name;
  } catch (const std::bad_alloc&) {
    reason = formatMessage(_("\"%s\" could not be read: %s."), name, std::strerror(ENOMEM));
    return nullptr;
  }
  return thumbnail;
}

std::unique_ptr<orx::JpegThumbnail> orx::JpegThumbnail::open(const std::string& path,
                                                             std::string& reason) {
  return openSource(named(path, reason), reason);
}

std::unique_ptr<orx::JpegThumbnail> orx::JpegThumbnail::open(const unsigned char* bytes,
                                                             std::size_t size,
                                                             const std::string& name,
                                                             std::string& reason) {
  if (!bytes || size == 0) {
    reason = formatMessage(_("\"%s\" holds an empty JPEG preview."), name);
    return nullptr;
  }
  std::unique_ptr<JpegThumbnail> thumbnail = named(name, reason);
  if (thumbnail) {
    thumbnail->sourceBytes_ = bytes;
    thumbnail->sourceSize_ = size;
  }
  return openSource(std::move(thumbnail), reason);
}

// Only a regular file: a named pipe would keep the reader waiting and a device feed it for
// ever.
std::FILE* orx::JpegThumbnail::openSourceFile(std::string& reason) const {
  if (sourceBytes_) {
    std::FILE* file = fmemopen(const_cast<unsigned char*>(sourceBytes_), sourceSize_, "rb");
    if (!file)
      reason = formatMessage(_("\"%s\" could not be read: %s."), sourcePath_, std::strerror(errno));
    return file;
  }
  const int fd = openRegularFile(sourcePath_, reason);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    reason = formatMessage(_("\"%s\" could not be read: %s."), sourcePath_, std::strerror(errno));
    ::close(fd);
  }
  return file;
}

// libjpeg's text of the error that ended the last stage, such as "Not a JPEG file: starts
// with 0x6e 0x6f".
std::string orx::JpegThumbnail::libraryCause() const { return codec_->error.message; }

std::unique_ptr<orx::JpegThumbnail> orx::JpegThumbnail::openSource(
    std::unique_ptr<JpegThumbnail> thumbnail, std::string& reason) {
  if (!thumbnail) return nullptr;
  Codec& codec = *thumbnail->codec_;
  codec.source = thumbnail->openSourceFile(reason);
  if (!codec.source) return nullptr;
  struct stat status;
  if (!thumbnail->sourceBytes_ && fstat(fileno(codec.source), &status) == 0)
    thumbnail->modificationTime_ = status.st_mtime;
  if (!thumbnail->readHeader()) {
    reason = formatMessage(_("\"%s\" is not a JPEG image that can be read: %s."),
                           thumbnail->sourcePath_, thumbnail->libraryCause());
    return nullptr;
  }
  if (thumbnail->sourceWidth_ < 1 || thumbnail->sourceHeight_ < 1) {
    reason = formatMessage(_("\"%s\" holds no pixels."), thumbnail->sourcePath_);
    return nullptr;
  }
  thumbnail->readMarkers();
  return thumbnail;
}

bool orx::JpegThumbnail::readHeader() {
  Codec& codec = *codec_;
  codec.decompressor.err = &codec.error.manager;
  if (setjmp(codec.error.stage)) return false;
  jpeg_create_decompress(&codec.decompressor);
  codec.decompressorLive = true;
  jpeg_save_markers(&codec.decompressor, JPEG_APP0 + 7, 1024);
  jpeg_save_markers(&codec.decompressor, JPEG_COM, 0xFFFF);
  jpeg_stdio_src(&codec.decompressor, codec.source);
  jpeg_read_header(&codec.decompressor, TRUE);
  sourceWidth_ = int(codec.decompressor.image_width);
  sourceHeight_ = int(codec.decompressor.image_height);
  outputWidth_ = sourceWidth_;
  outputHeight_ = sourceHeight_;
  const J_COLOR_SPACE space = codec.decompressor.out_color_space;
  codec.decodedSpace = space == JCS_GRAYSCALE || space == JCS_CMYK ? space : JCS_RGB;
  return true;
}

// A COM marker holds the comment; an APP7 marker holds "Thumb::<key>\n<value>".
void orx::JpegThumbnail::readMarkers() {
  for (jpeg_saved_marker_ptr m = codec_->decompressor.marker_list; m; m = m->next) {
    const std::string data(reinterpret_cast<const char*>(m->data), m->data_length);
    if (m->marker == JPEG_COM) {
      sourceComment_ = data.substr(0, data.find('\0'));
      continue;
    }
    if (data.size() <= 7 || data.compare(0, 7, "Thumb::") != 0) continue;
    const std::size_t lineFeed = data.find('\n');
    if (lineFeed == std::string::npos) continue;
    const std::string key = data.substr(0, lineFeed);
    const std::string value = data.substr(lineFeed + 1, data.find('\0', lineFeed + 1) - lineFeed - 1);
    if (key == "Thumb::URI") sourceInfo_.uri = value;
    else if (key == "Thumb::MTime") sourceInfo_.modificationTime = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "Thumb::Image::Width") sourceInfo_.width = int(std::strtol(value.c_str(), nullptr, 10));
    else if (key == "Thumb::Image::Height") sourceInfo_.height = int(std::strtol(value.c_str(), nullptr, 10));
    else if (key == "Thumb::Mimetype") sourceInfo_.mimeType = value;
  }
}

void orx::JpegThumbnail::size(int* width, int* height) const {
  if (width) *width = sourceWidth_;
  if (height) *height = sourceHeight_;
}

void orx::JpegThumbnail::setDecodeSize(int width, int height) {
  if (codec_->pixels) return;
  outputWidth_ = std::clamp(width, 1, sourceWidth_);
  outputHeight_ = std::clamp(height, 1, sourceHeight_);
}

void orx::JpegThumbnail::setQuality(int quality) { quality_ = std::clamp(quality, 0, 100); }

void orx::JpegThumbnail::setComments(bool on) { comments_ = on; }

void orx::JpegThumbnail::setComment(const std::string& text) { comment_ = text; }

void orx::JpegThumbnail::setOutputFile(const std::string& path) { outputPath_ = path; }

const std::optional<std::string>& orx::JpegThumbnail::comment() const { return sourceComment_; }

const orx::ThumbnailInfo& orx::JpegThumbnail::thumbnailInfo() const { return sourceInfo_; }

orx::JpegThumbnail::EncodeResult orx::JpegThumbnail::encode() {
  failure_.clear();
  EncodeResult result = decode();
  if (result == encoded) {
    scale();
    if (!write()) result = writeFailed;
  }
  const bool outputIsFile = codec_->output && codec_->outputIsFile;
  if (!release() && result == encoded) {
    failure_ = writeFailureMessage(outputPath_, errno, "");
    result = writeFailed;
  }
  // A partial file would later pass for a thumbnail. Devices and pipes are left alone.
  if (result == writeFailed && outputIsFile) std::remove(outputPath_.c_str());
  return result;
}

// encoded when the pixels are decoded; decodeFailed when they exist already, memory is short
// or the decoder stalls; decodeError when the data is damaged or cut short.
orx::JpegThumbnail::EncodeResult orx::JpegThumbnail::decode() {
  Codec& codec = *codec_;
  if (codec.pixels || !codec.decompressorLive || outputWidth_ < 1 || outputHeight_ < 1) {
    failure_ = formatMessage(_("\"%s\" was already made into a thumbnail."), sourcePath_);
    return decodeFailed;
  }
  if (!sourceReachesEnd()) {
    if (failure_.empty())
      failure_ = formatMessage(_("\"%s\" is damaged: its data ends before the end of the image."),
                               sourcePath_);
    return decodeError;
  }
  jpeg_decompress_struct& d = codec.decompressor;
  if (setjmp(codec.error.stage)) {
    failure_ = formatMessage(_("\"%s\" is damaged: %s."), sourcePath_, libraryCause());
    return decodeError;
  }
  const int reduction = std::min(sourceWidth_ / outputWidth_, sourceHeight_ / outputHeight_);
  d.scale_num = 1;
  d.scale_denom = scaleDenominator(reduction);
  d.do_fancy_upsampling = FALSE;
  d.do_block_smoothing = FALSE;
  d.dct_method = JDCT_IFAST;
  d.out_color_space = codec.decodedSpace;
  jpeg_calc_output_dimensions(&d);
  const std::size_t rowLength = std::size_t(d.output_width) * d.output_components;
  codec.pixels.reset(new (std::nothrow) JSAMPLE[rowLength * d.output_height]);
  codec.rows.reset(new (std::nothrow) JSAMPROW[d.output_height]);
  if (!codec.pixels || !codec.rows) {
    failure_ =
        formatMessage(_("\"%s\" could not be read: %s."), sourcePath_, std::strerror(ENOMEM));
    return decodeFailed;
  }
  for (JDIMENSION y = 0; y < d.output_height; ++y) codec.rows[y] = &codec.pixels[y * rowLength];
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    if (jpeg_read_scanlines(&d, &codec.rows[d.output_scanline], d.output_height - d.output_scanline) == 0) {
      jpeg_abort_decompress(&d);
      failure_ = formatMessage(_("\"%s\" is damaged: its decoder stopped before the last row."),
                               sourcePath_);
      return decodeFailed;
    }
  }
  jpeg_finish_decompress(&d);
  return encoded;
}

// libjpeg pads a file cut short with grey and only warns; the image loader refuses such a
// file, so it gets no thumbnail either. Read through a second handle: libjpeg owns the first.
bool orx::JpegThumbnail::sourceReachesEnd() {
  std::FILE* file = openSourceFile(failure_);
  if (!file) return false;
  const bool complete = jpegReachesEnd(file);
  std::fclose(file);
  return complete;
}

// Nearest sampling in place: output pixel (x, y) never lies after the decoded pixel it takes,
// so every pixel is read before it can be overwritten. Rows keep the decoded row length.
void orx::JpegThumbnail::scale() {
  if (outputWidth_ == sourceWidth_ && outputHeight_ == sourceHeight_) return;
  const jpeg_decompress_struct& d = codec_->decompressor;
  const std::int64_t decodedWidth = d.output_width, decodedHeight = d.output_height;
  const int components = d.output_components;
  for (int y = 0; y < outputHeight_; ++y) {
    const JSAMPLE* from = codec_->rows[y * decodedHeight / outputHeight_];
    JSAMPLE* to = codec_->rows[y];
    for (int x = 0; x < outputWidth_; ++x)
      std::memmove(to + x * components, from + x * decodedWidth / outputWidth_ * components,
                   components);
  }
}

bool orx::JpegThumbnail::write() {
  Codec& codec = *codec_;
  if (outputWidth_ < 1 || outputHeight_ < 1 || outputPath_.empty() || codec.output) {
    failure_ = formatMessage(_("No file was named for the thumbnail of \"%s\"."), sourcePath_);
    return false;
  }
  codec.output = std::fopen(outputPath_.c_str(), "wb");
  if (!codec.output) {
    failure_ = writeFailureMessage(outputPath_, errno, "");
    return false;
  }
  errno = 0;  // so that a cause found later is the write's own
  struct stat status;
  codec.outputIsFile = fstat(fileno(codec.output), &status) == 0 && S_ISREG(status.st_mode);
  jpeg_compress_struct& c = codec.compressor;
  c.err = &codec.error.manager;
  if (setjmp(codec.error.stage)) {
    // A refused write leaves errno; libjpeg's own text would only guess at a full disk.
    const int cause = codec.error.cause;
    failure_ = cause != 0 ? writeFailureMessage(outputPath_, cause, "")
                          : writeFailureMessage(outputPath_, 0, libraryCause());
    return false;
  }
  jpeg_create_compress(&c);
  codec.compressorLive = true;
  jpeg_stdio_dest(&c, codec.output);
  c.image_width = JDIMENSION(outputWidth_);
  c.image_height = JDIMENSION(outputHeight_);
  c.input_components = codec.decompressor.output_components;
  c.in_color_space = codec.decompressor.out_color_space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality_, TRUE);
  if (quality_ >= 90) {
    for (int i = 0; i < std::min(3, c.num_components); ++i) {
      c.comp_info[i].h_samp_factor = 1;
      c.comp_info[i].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&c, TRUE);
  if (!comment_.empty())
    jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment_.data()),
                      unsigned(std::min<std::size_t>(comment_.size(), 65533)));
  if (comments_) writeComments();
  for (int y = 0; y < outputHeight_; ++y) jpeg_write_scanlines(&c, &codec.rows[y], 1);
  jpeg_finish_compress(&c);
  return true;
}

// Texts longer than the buffer (a very long source path) are cut to it.
void orx::JpegThumbnail::writeComments() {
  char text[markerBufferSize];
  auto put = [&](int length) {
    const unsigned size = unsigned(std::clamp(length, 0, markerBufferSize - 1));
    jpeg_write_marker(&codec_->compressor, JPEG_APP0 + 7, reinterpret_cast<const JOCTET*>(text), size);
  };
  if (!sourcePath_.empty()) {
    put(std::snprintf(text, sizeof text, "Thumb::URI\nfile://%s", sourcePath_.c_str()));
    put(std::snprintf(text, sizeof text, "Thumb::MTime\n%llu",
                      static_cast<unsigned long long>(modificationTime_)));
  }
  put(std::snprintf(text, sizeof text, "Thumb::Image::Width\n%i", sourceWidth_));
  put(std::snprintf(text, sizeof text, "Thumb::Image::Height\n%i", sourceHeight_));
  put(std::snprintf(text, sizeof text, "Thumb::Mimetype\nimage/jpeg"));
}

// Destroys the codec objects and closes both files; false when the output file could not be
// closed, so that its last bytes may be missing.
bool orx::JpegThumbnail::release() {
  Codec& codec = *codec_;
  if (codec.decompressorLive) jpeg_destroy_decompress(&codec.decompressor);
  codec.decompressorLive = false;
  if (codec.compressorLive) jpeg_destroy_compress(&codec.compressor);
  codec.compressorLive = false;
  // Nothing was written to the source, so closing it cannot lose data.
  if (codec.source) std::fclose(codec.source);
  codec.source = nullptr;
  bool closed = true;
  if (codec.output) closed = std::fclose(codec.output) == 0;
  codec.output = nullptr;
  return closed;
}
