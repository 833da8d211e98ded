/*
 * Writes three half-float channels to an OpenEXR file one scan line at a time through vigra's
 * encoder interface. init stores the file name; the size, band count, pixel type and compression
 * are then set through settings(), which refuses once finalizeSettings has run. finalizeSettings
 * opens the stream and the output file and binds three half rows with a y stride of 0. Each
 * nextScanline then writes the rows' current contents as the next line. close destroys the output
 * file and closes the stream, and reports a failed final write.
 */
#include "image/codecs/EXREncoder.h"

#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "image/codecs/pixelTypes.h"

#include <Imath/half.h>
#include <OpenEXR/IexBaseExc.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStdIO.h>
#include <OpenEXR/ImfThreading.h>
#include <vigra/error.hxx>

#include <cerrno>
#include <climits>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

struct CompressionName {
  const char* name;
  Imf::Compression compression;
};
// "ZIP" selects ZIPS_COMPRESSION. A name not in this table, "NONE" included, leaves the
// compression unchanged; it starts as none.
const CompressionName compressionNames[] = {{"RLE", Imf::RLE_COMPRESSION},
                                            {"ZIP", Imf::ZIPS_COMPRESSION},
                                            {"PIZ", Imf::PIZ_COMPRESSION},
                                            {"PXR24", Imf::PXR24_COMPRESSION}};

const char* const channelNames[3] = {"R", "G", "B"};

}  // namespace

struct orx::EXREncoder::Impl {
  std::string fileName;
  unsigned width = 0;
  unsigned height = 0;
  Imf::Compression compression = Imf::NO_COMPRESSION;
  bool finalized = false;
  std::vector<half> rows[3];
  // The stream outlives the file object, so that a failed final write can still be seen.
  std::ofstream out;
  std::unique_ptr<Imf::StdOFStream> stream;
  std::unique_ptr<Imf::OutputFile> file;

  void openFile();
  void writeRow();
  [[noreturn]] void refuse(const Iex::BaseExc& failure);
  void completeFile();
};

void orx::EXREncoder::Impl::openFile() {
  // The limits are checked before the header is built, since the header takes int sizes.
  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
    throwFileError(N_("\"%s\" cannot be written: an OpenEXR image needs a width and height "
                      "between 1 and 2147483647."),
                   fileName);
  Imf::Header header(int(width), int(height), 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y,
                     compression);
  for (const char* name : channelNames) header.channels().insert(name, Imf::Channel(Imf::HALF));
  // errno is cleared so that after a failed open it holds that open's cause.
  errno = 0;
  out.open(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throwWriteFailure(fileName, errno);  // errno says why (a missing folder, no permission)
  // errno is cleared again so that refuse reads only what OpenEXR's own calls set.
  errno = 0;
  try {
    stream = std::make_unique<Imf::StdOFStream>(out, fileName.c_str());
    file = std::make_unique<Imf::OutputFile>(*stream, header, Imf::globalThreadCount());
    Imf::FrameBuffer frame;
    for (int b = 0; b < 3; ++b) {
      rows[b].assign(width, half(0.0f));
      // A y stride of 0 sends every row through the same buffer.
      frame.insert(channelNames[b], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(rows[b].data()),
                                               sizeof(half), 0, 1, 1, 0.0));
    }
    file->setFrameBuffer(frame);
  } catch (const Iex::BaseExc& e) {
    refuse(e);
  }
}

void orx::EXREncoder::Impl::writeRow() {
  errno = 0;
  try {
    // This writes one line from the bound rows, which the caller filled through
    // currentScanlineOfBand.
    file->writePixels(1);
  } catch (const Iex::BaseExc& e) {
    refuse(e);
  }
}

// OpenEXR's text for a failed write names its own call ("Cannot open image file") and the
// system's message; the user is told the cause.
void orx::EXREncoder::Impl::refuse(const Iex::BaseExc& failure) {
  // For a system error, errno gives the cause. Every other failure is reported with OpenEXR's
  // text.
  if (dynamic_cast<const Iex::ErrnoExc*>(&failure)) throwWriteFailure(fileName, errno);
  throwFileError(N_("\"%s\" cannot be written as OpenEXR."), fileName, failure.what());
}

void orx::EXREncoder::Impl::completeFile() {
  errno = 0;
  file.reset();  // writes the line offsets; OpenEXR keeps its own errors here to itself
  // The stream is dropped before the file stream is closed. The fail check then catches a write
  // that only failed on flushing.
  stream.reset();
  out.close();
  if (out.fail()) throwWriteFailure(fileName, errno);
}

orx::EXREncoder::EXREncoder() = default;

orx::EXREncoder::~EXREncoder() = default;

orx::EXREncoder::Impl& orx::EXREncoder::settings() {
  // Every setting needs init first and is refused once the settings are finalized.
  vigra_precondition(impl != nullptr, "EXREncoder: init() must come first");
  vigra_precondition(!impl->finalized, "encoder settings were already finalized");
  return *impl;
}

void orx::EXREncoder::init(const std::string& fileName) {
  impl = std::make_unique<Impl>();
  impl->fileName = fileName;
}

void orx::EXREncoder::close() {
  // Without a successful finalizeSettings there is no file and nothing is written.
  if (impl && impl->file) impl->completeFile();
}

// Nothing is removed or closed here; a partly written file stays until the encoder is destroyed.
void orx::EXREncoder::abort() {}

std::string orx::EXREncoder::getFileType() const { return "EXR"; }

unsigned int orx::EXREncoder::getOffset() const { return 1; }

void orx::EXREncoder::setWidth(unsigned int width) { settings().width = width; }

void orx::EXREncoder::setHeight(unsigned int height) { settings().height = height; }

void orx::EXREncoder::setNumBands(unsigned int bands) {
  settings();
  // settings() is called first only for its preconditions.
  if (bands != 3) throw std::runtime_error(_("EXREncoder: can only save 3 channel images"));
}

// The int argument is ignored; only the compression name matters.
void orx::EXREncoder::setCompressionType(const std::string& name, int) {
  Impl& s = settings();
  for (const CompressionName& c : compressionNames)
    if (name == c.name) s.compression = c.compression;
}

void orx::EXREncoder::setPixelType(const std::string& pixelType) {
  settings();
  if (pixelType != halfPixelType())
    throw std::runtime_error(_("internal error: pixeltype not supported."));
}

void orx::EXREncoder::finalizeSettings() {
  // finalized is set only after openFile returns, so a refused setup leaves the settings
  // changeable.
  settings().openFile();
  impl->finalized = true;
}

void* orx::EXREncoder::currentScanlineOfBand(unsigned int band) {
  // The rows exist only after openFile has sized them during finalizeSettings.
  vigra_precondition(impl && impl->finalized && band < 3,
                     "EXREncoder: scan lines exist for bands 0 to 2 after finalizeSettings()");
  return impl->rows[band].data();
}

void orx::EXREncoder::nextScanline() {
  // file is set only by a successful openFile.
  vigra_precondition(impl && impl->file, "EXREncoder: nextScanline() before finalizeSettings()");
  impl->writeRow();
}
