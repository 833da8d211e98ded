#include "image/codecs/imageCodecs.h"

#include "image/codecs/EXRCodecFactory.h"
#include "image/codecs/HDRDecoder.h"
#include "image/codecs/claimedSize.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "image/codecs/jpegStructure.h"
#include "base/parallel.h"
#include "base/regularFiles.h"
#include "image/codecs/writtenFiles.h"

#include <ImfThreading.h>
#include <unistd.h>
#include <tiffio.h>
#include <vigra/error.hxx>
#include <vigra/imageinfo.hxx>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

// libtiff reports damage through its error handler and vigra's TIFF codec does not look, so the
// facade counts the errors of each thread and compares the count around every codec call.
thread_local int tiffErrorCount = 0;
TIFFErrorHandlerExt previousTiffHandler = nullptr;

void countTiffError(thandle_t handle, const char* module, const char* format, va_list args) {
  ++tiffErrorCount;
  if (previousTiffHandler) previousTiffHandler(handle, module, format, args);
}

// The extended handler is called beside the plain one that the program may switch off.
void watchTiffErrors() {
  static std::once_flag once;
  std::call_once(once, [] { previousTiffHandler = TIFFSetErrorHandlerExt(countTiffError); });
}

std::string lowerExtension(const std::string& fileName) {
  const std::string::size_type dot = fileName.find_last_of("./");
  if (dot == std::string::npos || fileName[dot] != '.') return "";
  std::string ext = fileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

// A file that fopen refused, by the system's reason.
[[noreturn]] void refuseUnopenable(const std::string& fileName, int error) {
  if (error == EACCES || error == EPERM)
    orx::throwFileError(N_("\"%s\" cannot be opened: you have no permission to read it."),
                        fileName);
  orx::throwFileError(N_("\"%s\" cannot be opened."), fileName, std::strerror(error));
}

// A named pipe would keep the decoder waiting and a device feed it for ever: only regular
// files are opened.
std::FILE* openForReading(const std::string& fileName) {
  std::string error;
  orx::FileRefusal refusal;
  const int fd = orx::openRegularFile(fileName, refusal, error);
  if (fd < 0 && refusal == orx::FileRefusal::notAFile) throw std::runtime_error(error);
  if (fd < 0) refuseUnopenable(fileName, errno);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int cause = errno;
    ::close(fd);
    refuseUnopenable(fileName, cause);
  }
  return f;
}

// "EXR" and "HDR" by their first bytes or extension, since vigra would take both to its own
// readers, "TIFF" by its first bytes, whose size is looked at first; "undefined" leaves the
// choice to vigra.
std::string decoderType(const std::string& fileName) {
  std::FILE* f = openForReading(fileName);
  unsigned char head[4] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  const bool unreadable = std::ferror(f) != 0;
  std::fclose(f);
  if (unreadable)
    orx::throwFileError(N_("\"%s\" is not an image file: it cannot be read as a file."), fileName);
  if (n == 0) orx::throwFileError(N_("\"%s\" is empty: it holds no image."), fileName);
  const unsigned char exrMagic[4] = {0x76, 0x2f, 0x31, 0x01};
  const unsigned char tiffMagic[2][4] = {{'I', 'I', 42, 0}, {'M', 'M', 0, 42}};
  const std::string ext = lowerExtension(fileName);
  if ((n == 4 && std::memcmp(head, exrMagic, 4) == 0) || ext == "exr") return "EXR";
  if ((n >= 2 && head[0] == '#' && head[1] == '?') || ext == "hdr") return "HDR";
  for (const unsigned char* magic : tiffMagic)
    if (n == 4 && std::memcmp(head, magic, 4) == 0) return "TIFF";
  // vigra's codecs would refuse it with their own internals.
  if (!vigra::isImage(fileName.c_str()))
    orx::throwFileError(N_("\"%s\" is not an image file: its contents are of no image format "
                           "that can be opened."),
                        fileName);
  return "undefined";
}

// Runs a call into vigra's codecs; only standard exceptions come out, each naming the file
// (vigra's own texts, such as an unknown file type, do not).
template <class F>
auto guarded(const std::string& fileName, F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::exception& e) {
    if (std::string(e.what()).find(orx::quoted(fileName)) != std::string::npos) throw;
    orx::throwFileError(N_("\"%s\" cannot be handled by the image library."), fileName,
                        e.what());
  } catch (const vigra::Encoder::TIFFCompressionException&) {
    orx::throwFileError(N_("\"%s\" cannot be written: libtiff does not offer the compression "
                           "asked for."),
                        fileName);
  } catch (...) {
    orx::throwFileError(N_("\"%s\": the image library failed without giving a reason."),
                        fileName);
  }
}

// A JPEG (it starts with the start-of-image marker) that ends before its end-of-image marker is
// refused with that reason: libjpeg's own texts name its internals, not the file's fault.
void refuseIncompleteJpeg(const std::string& fileName) {
  std::FILE* f = openForReading(fileName);
  const bool jpeg = std::fgetc(f) == 0xFF && std::fgetc(f) == 0xD8;
  std::rewind(f);
  const bool complete = !jpeg || orx::jpegReachesEnd(f);
  std::fclose(f);
  if (!complete)
    orx::throwFileError(N_("\"%s\" is truncated or damaged: its JPEG data stops before the "
                           "end-of-image marker."),
                        fileName);
}

// One of vigra's decoders. A JPEG is walked to its end-of-image marker before its first row is
// read; libtiff errors, which vigra lets pass, refuse the file.
class GuardedDecoder : public vigra::Decoder {
 public:
  GuardedDecoder(std::unique_ptr<vigra::Decoder> decoder, const std::string& fileName,
                 int tiffErrorsBefore)
      : inner(std::move(decoder)), fileName(fileName), tiffErrors(tiffErrorsBefore) {
    checkTiff();
    iccProfile_ = inner->getICCProfile();
  }

  void init(const std::string& name) override {
    guarded(fileName, [&] { inner->init(name); });
  }
  void close() override { guarded(fileName, [&] { inner->close(); }); }
  void abort() override { guarded(fileName, [&] { inner->abort(); }); }

  std::string getFileType() const override { return inner->getFileType(); }
  std::string getPixelType() const override { return inner->getPixelType(); }
  unsigned int getWidth() const override { return inner->getWidth(); }
  unsigned int getHeight() const override { return inner->getHeight(); }
  unsigned int getNumBands() const override { return inner->getNumBands(); }
  unsigned int getNumExtraBands() const override { return inner->getNumExtraBands(); }
  vigra::Diff2D getPosition() const override { return inner->getPosition(); }
  float getXResolution() const override { return inner->getXResolution(); }
  float getYResolution() const override { return inner->getYResolution(); }
  vigra::Size2D getCanvasSize() const override { return inner->getCanvasSize(); }
  unsigned int getOffset() const override { return inner->getOffset(); }

  const void* currentScanlineOfBand(unsigned int band) const override {
    return guarded(fileName, [&] { return inner->currentScanlineOfBand(band); });
  }
  void nextScanline() override {
    if (!started && inner->getFileType() == "JPEG") refuseIncompleteJpeg(fileName);
    started = true;
    guarded(fileName, [&] { inner->nextScanline(); });
    checkTiff();
  }

 private:
  void checkTiff() {
    if (tiffErrorCount != tiffErrors)
      orx::throwFileError(N_("\"%s\" is damaged: libtiff cannot read all of its data."), fileName);
  }

  std::unique_ptr<vigra::Decoder> inner;
  std::string fileName;
  int tiffErrors;
  bool started = false;
};

// One of vigra's encoders; libtiff errors while writing refuse the file. Some of vigra's codecs
// complete their file only when destroyed, so close destroys the codec and checks that too,
// and then looks at the file again where the codec did not check its final write.
class GuardedEncoder : public vigra::Encoder {
 public:
  GuardedEncoder(std::unique_ptr<vigra::Encoder> encoder, const std::string& fileName,
                 int tiffErrorsBefore)
      : inner(std::move(encoder)), fileName(fileName), tiffErrors(tiffErrorsBefore) {}

  void init(const std::string& name) override {
    guarded(fileName, [&] { codec().init(name); });
  }
  void close() override {
    if (!inner) return;
    const std::string type = inner->getFileType();
    writing([&] {
      inner->close();
      inner.reset();
    });
    if (!orx::isWrittenFileComplete(fileName, type) ||
        (type == "BMP" && !orx::correctBmpFileSize(fileName)))
      orx::throwWriteFailure(fileName, 0);
  }
  void abort() override {
    if (inner) guarded(fileName, [&] { inner->abort(); });
  }

  std::string getFileType() const override { return codec().getFileType(); }
  unsigned int getOffset() const override { return codec().getOffset(); }

  void setWidth(unsigned int w) override { guarded(fileName, [&] { codec().setWidth(w); }); }
  void setHeight(unsigned int h) override { guarded(fileName, [&] { codec().setHeight(h); }); }
  void setNumBands(unsigned int n) override {
    guarded(fileName, [&] { codec().setNumBands(n); });
  }
  void setCompressionType(const std::string& name, int quality = -1) override {
    guarded(fileName, [&] { codec().setCompressionType(name, quality); });
  }
  void setPixelType(const std::string& type) override {
    guarded(fileName, [&] { codec().setPixelType(type); });
  }
  void finalizeSettings() override { checked([&] { codec().finalizeSettings(); }); }
  void setPosition(const vigra::Diff2D& pos) override {
    guarded(fileName, [&] { codec().setPosition(pos); });
  }
  void setCanvasSize(const vigra::Size2D& size) override {
    guarded(fileName, [&] { codec().setCanvasSize(size); });
  }
  void setXResolution(float r) override { guarded(fileName, [&] { codec().setXResolution(r); }); }
  void setYResolution(float r) override { guarded(fileName, [&] { codec().setYResolution(r); }); }
  void setICCProfile(const ICCProfile& data) override {
    guarded(fileName, [&] { codec().setICCProfile(data); });
  }

  void* currentScanlineOfBand(unsigned int band) override {
    return guarded(fileName, [&] { return codec().currentScanlineOfBand(band); });
  }
  void nextScanline() override { writing([&] { codec().nextScanline(); }); }

 private:
  vigra::Encoder& codec() const {
    vigra_precondition(inner != nullptr, "the encoder was used after close()");
    return *inner;
  }
  template <class F>
  void checked(F&& call) {
    guarded(fileName, call);
    if (tiffErrorCount != tiffErrors)
      orx::throwFileError(N_("\"%s\" could not be written: libtiff reported an error."),
                          fileName);
  }

  // A call that writes to the file: any failure of it is a failed write.
  template <class F>
  void writing(F&& call) {
    errno = 0;
    try {
      checked(call);
    } catch (const std::exception&) {
      orx::throwWriteFailure(fileName, errno);
    }
  }

  std::unique_ptr<vigra::Encoder> inner;
  std::string fileName;
  int tiffErrors;
};

// vigra's TIFF decoder allocates its rows from the header's size before anything can be
// checked, so the size is read with libtiff first. It also hands out libtiff's rows as they
// are, and rows packed tighter than a whole sample per pixel and band (subsampled YCbCr, as
// in the first directory of some camera raw files) would be read past their end: such a file
// is refused. A file libtiff cannot open is left to vigra, which names the damage.
void refuseUnreadableTiff(const std::string& fileName) {
  std::string error;
  const int fd = orx::openRegularFile(fileName, error);
  if (fd < 0) throw std::runtime_error(error);
  TIFF* tiff = TIFFFdOpen(fd, fileName.c_str(), "r");
  if (!tiff) {
    ::close(fd);
    return;
  }
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  const std::uint64_t row = TIFFScanlineSize64(tiff);
  TIFFClose(tiff);
  orx::checkClaimedSize(fileName, width, height);
  const std::uint64_t bands = planar == PLANARCONFIG_CONTIG ? samples : 1;
  if (bits >= 8 && row < std::uint64_t(width) * bands * (bits / 8u))
    orx::throwFileError(N_("\"%s\" cannot be read: its rows are packed in a form this program "
                           "does not read (subsampled colour)."),
                        fileName);
}

std::unique_ptr<vigra::Decoder> openDecoder(const std::string& fileName, const std::string& type) {
  if (type == "EXR" || type == "HDR") {
    std::unique_ptr<vigra::Decoder> own;
    if (type == "EXR")
      own = orx::EXRCodecFactory().getDecoder();
    else
      own = std::make_unique<orx::HDRDecoder>();
    own->init(fileName);
    return own;
  }
  if (type == "TIFF") refuseUnreadableTiff(fileName);
  watchTiffErrors();
  const int before = tiffErrorCount;
  std::unique_ptr<vigra::Decoder> inner;
  try {
    inner = guarded(fileName, [&] { return vigra::getDecoder(fileName, type); });
  } catch (const std::runtime_error&) {
    refuseIncompleteJpeg(fileName);  // a header cut short is the more useful reason
    throw;
  }
  return std::make_unique<GuardedDecoder>(std::move(inner), fileName, before);
}

}  // namespace

void orx::startExrThreads() {
  static std::once_flag once;
  std::call_once(once, [] { Imf::setGlobalThreadCount(workerThreadCount()); });
}

std::unique_ptr<vigra::Decoder> orx::decoder(const std::string& fileName) {
  startExrThreads();
  return openDecoder(fileName, decoderType(fileName));
}

std::unique_ptr<vigra::Decoder> orx::decoder(const ImageImportInfo& info) {
  startExrThreads();
  return openDecoder(info.getFileName(), info.getFileType());
}

std::unique_ptr<vigra::Encoder> orx::encoder(const vigra::ImageExportInfo& info) {
  startExrThreads();
  const std::string fileName = info.getFileName();
  std::string type = info.getFileType();
  if ((type.empty() || type == "undefined") && lowerExtension(fileName) == "exr") type = "EXR";
  if (type == "EXR") {
    std::unique_ptr<vigra::Encoder> own = EXRCodecFactory().getEncoder();
    own->init(fileName);
    own->setCompressionType(info.getCompression());
    return own;
  }
  watchTiffErrors();
  const int before = tiffErrorCount;
  std::unique_ptr<vigra::Encoder> inner = guarded(fileName, [&] { return vigra::encoder(info); });
  return std::make_unique<GuardedEncoder>(std::move(inner), fileName, before);
}

bool orx::isBandNumberSupported(const std::string& fileType, int bands) {
  if (fileType == "EXR") {
    const std::vector<int> numbers = EXRCodecFactory().getCodecDesc().bandNumbers;
    return std::find(numbers.begin(), numbers.end(), bands) != numbers.end();
  }
  return guarded(fileType, [&] { return vigra::isBandNumberSupported(fileType, bands); });
}
