/*
 * Reads an OpenEXR image one scan line at a time through vigra's decoder interface. init checks
 * the file's chunks, then open picks one of two readers. The plain input file is used when any R,
 * G or B channel exists, and the RGBA interface when there is only a Y channel. open also records
 * the data window. The first nextScanline allocates three float rows and binds OpenEXR's frame
 * buffer to them with a y stride of 0, so each read overwrites the same rows.
 * currentScanlineOfBand hands those rows out.
 */
#include "image/codecs/EXRDecoder.h"

#include "image/codecs/codecErrors.h"
#include "image/codecs/exrChunks.h"
#include "base/i18n.h"
#include "image/codecs/pixelTypes.h"

#include <OpenEXR/IexBaseExc.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <vigra/error.hxx>

#include <climits>
#include <cstdint>
#include <vector>

namespace {
const char* const channelNames[3] = {"R", "G", "B"};
}  // namespace

struct orx::EXRDecoder::Impl {
  std::string fileName;
  std::unique_ptr<Imf::InputFile> file;      // RGB files, read as float
  std::unique_ptr<Imf::RgbaInputFile> rgba;  // luminance and luminance/chroma files
  Imath::Box2i window;
  int width = 0;
  int height = 0;
  int line = 0;                    // next row to read, in data window coordinates
  std::vector<float> bands[3];     // made on the first read, once the size has been checked
  std::vector<Imf::Rgba> rgbaRow;

  void open();
  char* rowBase(void* row, std::size_t pixelSize) const;
  void prepareRows();
  void readRow();
};

void orx::EXRDecoder::Impl::open() {
  file = std::make_unique<Imf::InputFile>(fileName.c_str(), Imf::globalThreadCount());
  const Imf::ChannelList& channels = file->header().channels();
  bool hasRgb = false;
  // A single R, G or B channel is enough. The missing ones read as the slices' fill value, 0.
  for (const char* name : channelNames) hasRgb = hasRgb || channels.findChannel(name);
  if (!hasRgb) {
    if (!channels.findChannel("Y"))
      throwFileError(N_("\"%s\" has no R, G, B or Y channel; only RGB and luminance OpenEXR "
                        "images can be opened."),
                     fileName);
    // The plain input file is dropped before the RGBA reader reopens the same file, and the window
    // is then taken from that reader.
    file.reset();
    rgba = std::make_unique<Imf::RgbaInputFile>(fileName.c_str(), Imf::globalThreadCount());
  }
  window = rgba ? rgba->dataWindow() : file->header().dataWindow();
  // The width and height are computed in 64 bits so that max - min + 1 cannot overflow int. For
  // example, a window from -10 to 9 gives 20.
  const std::int64_t w = std::int64_t(window.max.x) - window.min.x + 1;
  const std::int64_t h = std::int64_t(window.max.y) - window.min.y + 1;
  if (w < 1 || h < 1 || w > INT_MAX || h > INT_MAX)
    throwFileError(N_("\"%s\" has an invalid data window."), fileName);
  width = int(w);
  height = int(h);
  // Rows are counted in data window coordinates, so reading starts at min.y rather than 0.
  line = window.min.y;
}

// OpenEXR addresses a pixel as base + x * x stride + y * y stride. With a y stride of 0 every row
// lands in the same buffer, and this base puts the data window's left column at its start. It is
// computed as an integer, as OpenEXR does itself, since it may lie before the buffer.
char* orx::EXRDecoder::Impl::rowBase(void* row, std::size_t pixelSize) const {
  // For example, with min.x = 5 and 4-byte floats the base is row - 20, so the pixel at x = 5
  // lands on row[0].
  return reinterpret_cast<char*>(reinterpret_cast<std::intptr_t>(row) -
                                 std::intptr_t(window.min.x) * std::intptr_t(pixelSize));
}

void orx::EXRDecoder::Impl::prepareRows() {
  // The rows are sized before their addresses go to OpenEXR, and they are not resized afterwards.
  // Resizing could move the buffers the frame buffer points into.
  for (std::vector<float>& band : bands) band.assign(width, 0.0f);
  if (rgba) {
    rgbaRow.resize(width);
    // This passes an x stride of 1 Rgba and a y stride of 0, so every RGBA row lands in rgbaRow.
    rgba->setFrameBuffer(reinterpret_cast<Imf::Rgba*>(rowBase(rgbaRow.data(), sizeof(Imf::Rgba))),
                         1, 0);
    return;
  }
  Imf::FrameBuffer frame;
  for (int b = 0; b < 3; ++b)
    frame.insert(channelNames[b],
                 Imf::Slice(Imf::FLOAT, rowBase(bands[b].data(), sizeof(float)), sizeof(float), 0,
                            1, 1, 0.0));
  file->setFrameBuffer(frame);
}

// Only the RGBA path copies samples out; the plain file already wrote into the bands through the
// slices.
void orx::EXRDecoder::Impl::readRow() {
  if (rgba) {
    rgba->readPixels(line);
    for (int x = 0; x < width; ++x) {
      bands[0][x] = rgbaRow[x].r;
      bands[1][x] = rgbaRow[x].g;
      bands[2][x] = rgbaRow[x].b;
    }
  } else {
    file->readPixels(line);
  }
  ++line;
}

orx::EXRDecoder::EXRDecoder() = default;

orx::EXRDecoder::~EXRDecoder() = default;

void orx::EXRDecoder::init(const std::string& fileName) {
  impl = std::make_unique<Impl>();
  impl->fileName = fileName;
  // This check runs outside the try, so its own errors are thrown as they are.
  checkExrChunks(fileName);
  try {
    impl->open();
  } catch (const Iex::BaseExc& e) {
    // Any OpenEXR failure while opening becomes a file error that names the file.
    throwFileError(N_("\"%s\" cannot be read as OpenEXR."), fileName, e.what());
  }
}

// Nothing is released here; the reader lives until the next init or the decoder's destruction.
void orx::EXRDecoder::close() {}

void orx::EXRDecoder::abort() {}

std::string orx::EXRDecoder::getFileType() const { return "EXR"; }

std::string orx::EXRDecoder::getPixelType() const { return floatPixelType(); }

// The width and height are 0 before init.
unsigned int orx::EXRDecoder::getWidth() const { return impl ? impl->width : 0; }

unsigned int orx::EXRDecoder::getHeight() const { return impl ? impl->height : 0; }

unsigned int orx::EXRDecoder::getNumBands() const { return 3; }

// Each band is its own array, so consecutive samples are one float apart.
unsigned int orx::EXRDecoder::getOffset() const { return 1; }

const void* orx::EXRDecoder::currentScanlineOfBand(unsigned int band) const {
  // The rows exist only after the first nextScanline has prepared them.
  vigra_precondition(impl && band < 3 && !impl->bands[band].empty(),
                     "EXRDecoder: scan lines exist for bands 0 to 2 after nextScanline()");
  return impl->bands[band].data();
}

void orx::EXRDecoder::nextScanline() {
  // Rows are read from min.y up to max.y inclusive; one more call fails this check.
  vigra_precondition(impl && impl->line <= impl->window.max.y,
                     "EXRDecoder: nextScanline() past the last row");
  try {
    // An empty first band means the rows have not been prepared yet, so the first call prepares
    // them before reading.
    if (impl->bands[0].empty()) impl->prepareRows();
    impl->readRow();
  } catch (const Iex::BaseExc& e) {
    throwFileError(N_("\"%s\" cannot be read as OpenEXR."), impl->fileName, e.what());
  }
}
