/*
 * Writes OpenEXR test files through the OpenEXR library, then edits their raw bytes so they claim
 * more than they hold. Pixels come from variedPixels or from one uniform row per channel. They
 * reach OpenEXR through FrameBuffer slices that point into memory the caller keeps alive until
 * writeScanLines or writeTiles returns. The byte helpers find a one-part file's offset table after
 * its header, split the file into chunks and lay it out again. exrWithShortChunk uses them to swap
 * one chunk's data, claimExrSize patches window attributes in place, and writeExrOfShortChunks
 * appends hand-built chunks after the table of a file written with no pixels.
 */
#include "tests/image/exrFixture.h"

#include "tests/image/imageTestFixture.h"

#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfTiledOutputFile.h>
#include <half.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The order R, G, B is also each channel's position within a pixel, which rgbFrame uses as its
// offset in halves.
const char* const rgbNames[3] = {"R", "G", "B"};

// The display window equals the data window, and every channel is HALF with no subsampling.
Imf::Header rgbHeader(const Imath::Box2i& window, Imf::Compression compression) {
  Imf::Header header(window, window);
  header.compression() = compression;
  for (const char* name : rgbNames) header.channels().insert(name, Imf::Channel(Imf::HALF));
  return header;
}

// A frame buffer over `pixels`, R, G, B halves side by side, of an image `width` wide from
// (0, 0).
Imf::FrameBuffer rgbFrame(std::vector<half>& pixels, int width) {
  Imf::FrameBuffer frame;
  // Each pixel is three 2-byte halves, so the x stride is 6 and a row is width * 6 bytes; channel
  // c starts c halves in. For width 4, the G of pixel (1, 0) is at byte 2 + 6 = 8, and row 1
  // starts at byte 24.
  for (int c = 0; c < 3; ++c)
    frame.insert(rgbNames[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(pixels.data() + c),
                                         6, std::size_t(width) * 6));
  return frame;
}

// R, G, B halves of width x height pixels, side by side, of values that vary within a row.
std::vector<half> variedPixels(int width, int height) {
  std::vector<half> pixels(std::size_t(width) * height * 3);
  // Values run 0, 0.125, ... 12 and then repeat; each is a multiple of 1/8 no larger than 12, so a
  // half holds it exactly.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = half(float(i % 97) / 8.0f);
  return pixels;
}

void writeScanLines(const std::string& fileName, const Imf::Header& header,
                    const Imf::FrameBuffer& frame) {
  Imf::OutputFile file(fileName.c_str(), header);
  file.setFrameBuffer(frame);
  // Writes every line of the data window in one call: a window from y 0 to 9 gives 10 lines.
  file.writePixels(header.dataWindow().max.y - header.dataWindow().min.y + 1);
}

// Every tile of every level, each level from the same frame buffer.
void writeTiles(const std::string& fileName, const Imf::Header& header,
                const Imf::FrameBuffer& frame) {
  Imf::TiledOutputFile file(fileName.c_str(), header);
  file.setFrameBuffer(frame);
  // Ripmaps number their X and Y levels separately, so every pair (lx, ly) is written. Lower
  // levels are smaller than level 0, so their pixels fall inside the level-0 buffer.
  if (file.levelMode() == Imf::RIPMAP_LEVELS) {
    for (int ly = 0; ly < file.numYLevels(); ++ly)
      for (int lx = 0; lx < file.numXLevels(); ++lx)
        file.writeTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
    return;
  }
  for (int level = 0; level < file.numLevels(); ++level)
    file.writeTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level);
}

// Lowest byte first. This uses operator[], so the caller must have already sized `bytes` past at +
// size. The value 0x0102 with size 4 becomes 02 01 00 00.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int k = 0; k < size; ++k) bytes[at + k] = char((value >> (8 * k)) & 255);
}

std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  // Reading from the last byte back leaves the first byte least significant; bytes.at throws
  // std::out_of_range past the end.
  for (int k = size - 1; k >= 0; --k) value = (value << 8) | std::uint8_t(bytes.at(at + k));
  return value;
}

// Where the offset table of a file of one part starts: after the magic number, the version
// and the header's attributes (a name, a type, a 4-byte length and the value each), closed by
// an empty name.
std::size_t offsetTable(const std::string& bytes) {
  // Skips the 4-byte magic number and the 4-byte version.
  std::size_t at = 8;
  while (bytes.at(at) != '\0') {
    at = bytes.find('\0', at) + 1;
    at = bytes.find('\0', at) + 1;
    // Past the type's terminator lies the value's 4-byte length; both the length and the value are
    // skipped.
    at += 4 + littleEndian(bytes, at, 4);
  }
  // The + 1 skips the terminator of the empty name. Only a single header is walked, so a file of
  // several parts is not handled here.
  return at + 1;
}

// A chunk of a file of one part, in the order OpenEXR wrote them: its leader up to its length
// (tile coordinates and levels, or its first line) and its data.
struct Chunk {
  // The leader is 16 bytes for a tile (x, y, level x, level y, 4 bytes each) or 4 bytes for a
  // scan-line chunk (its first line).
  std::string leader, data;
};

std::vector<Chunk> chunksOf(const std::string& bytes, bool tiled) {
  const std::size_t table = offsetTable(bytes);
  const std::size_t leader = tiled ? 16 : 4;
  // Relies on the first entry's chunk starting right after the table: with the table at 300 and
  // the first chunk at 340, there are 5 chunks.
  const std::size_t count = (littleEndian(bytes, table, 8) - table) / 8;
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = littleEndian(bytes, table + 8 * i, 8);
    // The 4-byte data length sits between the leader and the data.
    chunks.push_back({bytes.substr(at, leader),
                      bytes.substr(at + leader + 4, littleEndian(bytes, at + leader, 4))});
  }
  return chunks;
}

// `bytes` of a file of one part laid out again around `chunks`: the header, their table, then
// each chunk.
std::string withChunks(const std::string& bytes, const std::vector<Chunk>& chunks) {
  const std::size_t table = offsetTable(bytes);
  // The header is copied unchanged, and a zeroed table is reserved for the new offsets.
  std::string laid = bytes.substr(0, table) + std::string(8 * chunks.size(), '\0');
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // The chunks are packed back to back, so chunk i's offset is the length laid so far. A longer
    // or shorter chunk therefore shifts every later offset.
    putLittleEndian(laid, table + 8 * i, laid.size(), 8);
    laid += chunks[i].leader + std::string(4, '\0') + chunks[i].data;
    // The length is patched after appending; it sits 4 bytes before the data just added.
    putLittleEndian(laid, laid.size() - chunks[i].data.size() - 4, chunks[i].data.size(), 4);
  }
  return laid;
}

// Scan lines in one chunk of each compression.
int linesPerChunk(Imf::Compression compression) {
  // These counts must match the lines per chunk that OpenEXR uses, or chunk counts and first lines
  // would disagree with its offset table. The default covers the remaining compressions, such as
  // PIZ.
  switch (compression) {
    case Imf::NO_COMPRESSION:
    case Imf::RLE_COMPRESSION:
    case Imf::ZIPS_COMPRESSION:
      return 1;
    case Imf::ZIP_COMPRESSION:
    case Imf::PXR24_COMPRESSION:
      return 16;
    case Imf::DWAB_COMPRESSION:
      return 256;
    default:
      return 32;
  }
}

}  // namespace

void orxtest::writeExrFile(const std::string& fileName, int width, int height, ExrLayout layout,
                           Imf::Compression compression) {
  // Every branch's frame buffer points into `pixels`, which outlives all the writes.
  std::vector<half> pixels = variedPixels(width, height);
  Imf::Header header = rgbHeader(Imath::Box2i({0, 0}, {width - 1, height - 1}), compression);
  switch (layout) {
    case ExrLayout::scanLines:
      return writeScanLines(fileName, header, rgbFrame(pixels, width));
    case ExrLayout::tiles:
    case ExrLayout::mipmappedTiles:
      // Both tiled layouts use 16 x 16 tiles; mipmappedTiles adds the lower levels, which
      // writeTiles writes too.
      header.setTileDescription(Imf::TileDescription(
          16, 16, layout == ExrLayout::tiles ? Imf::ONE_LEVEL : Imf::MIPMAP_LEVELS));
      return writeTiles(fileName, header, rgbFrame(pixels, width));
    case ExrLayout::twoParts: {
      // The two parts share the same windows, channels and compression; only their names differ,
      // and both are typed as scan lines.
      Imf::Header headers[2] = {header, header};
      for (int p = 0; p < 2; ++p) {
        headers[p].setName(p == 0 ? "first" : "second");
        headers[p].setType(Imf::SCANLINEIMAGE);
      }
      Imf::MultiPartOutputFile file(fileName.c_str(), headers, 2);
      for (int p = 0; p < 2; ++p) {
        Imf::OutputPart part(file, p);
        part.setFrameBuffer(rgbFrame(pixels, width));
        // Both parts receive the same pixels.
        part.writePixels(height);
      }
      return;
    }
    case ExrLayout::deepScanLines: {
      header.setType(Imf::DEEPSCANLINE);
      header.channels().insert("A", Imf::Channel(Imf::HALF));
      header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
      Imf::DeepScanLineOutputFile file(fileName.c_str(), header);
      const std::size_t count = std::size_t(width) * height;
      // One sample per pixel; the count slice is a plain UINT buffer, 4 bytes a pixel.
      std::vector<unsigned> samples(count, 1);
      std::vector<float> depth(count, 1.0f);
      std::vector<half> alpha(count, half(1.0f));
      std::vector<half*> channel[4];
      // A deep slice holds one pointer per pixel to that pixel's samples, so each pointer here
      // addresses a single value.
      std::vector<float*> depthAt(count);
      for (std::size_t i = 0; i < count; ++i) depthAt[i] = &depth[i];
      Imf::DeepFrameBuffer frame;
      frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(samples.data()),
                                              4, std::size_t(width) * 4));
      for (int c = 0; c < 4; ++c) {
        channel[c].resize(count);
        for (std::size_t i = 0; i < count; ++i)
          channel[c][i] = c < 3 ? &pixels[3 * i + c] : &alpha[i];
        frame.insert(c < 3 ? rgbNames[c] : "A", Imf::DeepSlice(Imf::HALF,
                                                 reinterpret_cast<char*>(channel[c].data()),
                                                 sizeof(half*), sizeof(half*) * width, 2));
      }
      frame.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(depthAt.data()),
                                       sizeof(float*), sizeof(float*) * width, 4));
      file.setFrameBuffer(frame);
      file.writePixels(height);
      return;
    }
  }
}

void orxtest::writeUniformExr(const std::string& fileName, const UniformExr& image) {
  struct Channel {
    const char* name;
    int sampling;
  };
  // In the order of ExrChannels.
  static const std::vector<Channel> channelSets[] = {{{"R", 1}, {"G", 1}, {"B", 1}},
                                                     {{"R", 1}, {"G", 1}, {"B", 1}, {"A", 1}},
                                                     {{"Y", 1}, {"RY", 2}, {"BY", 2}}};
  const std::vector<Channel>& channels = channelSets[int(image.channels)];
  // Throws before any file is created.
  if (image.type != Imf::HALF && image.type != Imf::FLOAT)
    throw std::invalid_argument("writeUniformExr: samples are HALF or FLOAT");
  const Imath::Box2i window({0, 0}, {image.width - 1, image.height - 1});
  Imf::Header header(window, window);
  header.compression() = image.compression;
  if (image.tileWidth > 0)
    header.setTileDescription(
        Imf::TileDescription(image.tileWidth, image.tileHeight, image.levels));
  char sample[4];
  const std::size_t sampleBytes = image.type == Imf::HALF ? 2 : 4;
  if (image.type == Imf::HALF) {
    // The half's bit pattern is copied in native byte order, the in-memory form a HALF slice is
    // read in.
    const unsigned short bits = half(image.value).bits();
    std::memcpy(sample, &bits, sampleBytes);
  } else {
    std::memcpy(sample, &image.value, sampleBytes);
  }
  // One row per channel, of its own samples alone, stands for every row; OpenEXR takes the
  // slices' addresses.
  std::vector<std::vector<char>> rows;
  rows.reserve(channels.size());
  Imf::FrameBuffer frame;
  for (const Channel& c : channels) {
    header.channels().insert(c.name, Imf::Channel(image.type, c.sampling, c.sampling));
    // One row holds width / sampling samples: width 8 gives RY 4 samples of 2 bytes each.
    rows.emplace_back(std::size_t(image.width / c.sampling) * sampleBytes);
    for (std::size_t at = 0; at < rows.back().size(); at += sampleBytes)
      std::memcpy(rows.back().data() + at, sample, sampleBytes);
    // A y stride of 0 makes every row read the same samples. The sampling factors are passed
    // through for RY and BY.
    frame.insert(c.name, Imf::Slice(image.type, rows.back().data(), sampleBytes, 0, c.sampling,
                                    c.sampling));
  }
  if (image.tileWidth > 0) return writeTiles(fileName, header, frame);
  writeScanLines(fileName, header, frame);
}

void orxtest::writeFlatExr(const std::string& fileName, int width, int height,
                           Imf::Compression compression) {
  // Fields in order: width, height, compression, RGB channels, HALF, value 0.5, then tile width 0,
  // which gives scan lines.
  writeUniformExr(fileName,
                  {width, height, compression, ExrChannels::rgb, Imf::HALF, 0.5f, 0, 0});
}

std::string orxtest::claimExrSize(std::string bytes, std::int32_t width, std::int32_t height,
                                  int part) {
  for (const char* name : {"dataWindow", "displayWindow"}) {
    // The key is the attribute name, a NUL, the type box2i and a NUL. The explicit length 7 keeps
    // the embedded NULs.
    const std::string key = std::string(name) + std::string("\0box2i\0", 7);
    std::size_t at = bytes.find(key);
    if (at == std::string::npos) throw std::runtime_error("no " + std::string(name));
    // The parts' headers in their order: after the attribute's size, xMin, yMin, xMax, yMax.
    for (int p = 0; at != std::string::npos; at = bytes.find(key, at + 1), ++p) {
      if (part >= 0 && p != part) continue;
      // Skips the 4-byte attribute size to reach xMin.
      const std::size_t box = at + key.size() + 4;
      putLittleEndian(bytes, box, 0, 4);
      putLittleEndian(bytes, box + 4, 0, 4);
      // Written as unsigned 32 bits: a width of 0 makes xMax -1, stored as 0xFFFFFFFF.
      putLittleEndian(bytes, box + 8, std::uint32_t(width - 1), 4);
      putLittleEndian(bytes, box + 12, std::uint32_t(height - 1), 4);
    }
  }
  return bytes;
}

std::string orxtest::exrWithShortChunk(const std::string& fileName, int shortChunk) {
  Imf::Header header;
  {
    // The scope closes the file before its bytes are read back.
    const Imf::InputFile file(fileName.c_str());
    header = file.header();
  }
  const bool tiled = header.hasTileDescription();
  const Imath::Box2i& window = header.dataWindow();
  const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
  // The short chunk's pixels: a tile, or the lines of a chunk.
  const int tileWidth = tiled ? int(header.tileDescription().xSize) : width;
  const int lines =
      tiled ? int(header.tileDescription().ySize) : linesPerChunk(header.compression());
  const int columns = (width + tileWidth - 1) / tileWidth;
  // For width 40 and 16-wide tiles, columns is 3 and chunk 4 has left 16 and top 16. For scan
  // lines, columns is 1 and top is shortChunk * lines.
  const int left = shortChunk % columns * tileWidth, top = shortChunk / columns * lines;
  // Edge chunks are clipped: at left 32 of width 40, the chunk is 8 wide.
  const int chunkWidth = std::min(tileWidth, width - left);
  const int chunkHeight = std::min(lines, height - top);
  // As many lines half as wide, of varied values, in one chunk of the same compression.
  const std::string narrow = fileName + ".narrow";
  // At least one column, so a chunk 1 pixel wide still gives an image.
  const int narrowWidth = std::max(chunkWidth / 2, 1);
  std::vector<half> varied = variedPixels(narrowWidth, chunkHeight);
  Imf::Header narrowHeader =
      rgbHeader(Imath::Box2i({0, 0}, {narrowWidth - 1, chunkHeight - 1}), header.compression());
  if (tiled) {
    // The single tile covers the whole narrow image, so it packs into one chunk. A scan-line image
    // of at most `lines` lines is also one chunk.
    narrowHeader.setTileDescription(
        Imf::TileDescription(narrowWidth, chunkHeight, Imf::ONE_LEVEL));
    writeTiles(narrow, narrowHeader, rgbFrame(varied, narrowWidth));
  } else {
    writeScanLines(narrow, narrowHeader, rgbFrame(varied, narrowWidth));
  }
  const std::string bytes = readBytes(fileName);
  std::vector<Chunk> chunks = chunksOf(bytes, tiled);
  // Only the data is replaced; the original leader keeps the chunk's coordinates or first line.
  chunks.at(std::size_t(shortChunk)).data = chunksOf(readBytes(narrow), tiled).at(0).data;
  std::remove(narrow.c_str());
  // Relaid so that every offset after the swapped chunk follows its new length.
  return withChunks(bytes, chunks);
}

void orxtest::writeExrHeaderOnly(const std::string& fileName, const Imath::Box2i& window,
                                 Imf::Compression compression) {
  // The file is closed at scope end without writing any line.
  Imf::OutputFile file(fileName.c_str(), rgbHeader(window, compression));
}

void orxtest::writeExrOfShortChunks(const std::string& fileName, const Imath::Box2i& window,
                                    Imf::Compression compression, std::uint32_t chunkBytes,
                                    int tileSide) {
  // 64-bit arithmetic keeps a window spanning the whole int range from overflowing.
  const std::int64_t width = std::int64_t(window.max.x) - window.min.x + 1;
  const std::int64_t height = std::int64_t(window.max.y) - window.min.y + 1;
  if (tileSide > 0) {
    Imf::Header header = rgbHeader(window, compression);
    header.setTileDescription(Imf::TileDescription(tileSide, tileSide, Imf::ONE_LEVEL));
    // Constructed and destroyed without writing a tile, like writeExrHeaderOnly.
    Imf::TiledOutputFile file(fileName.c_str(), header);
  } else {
    writeExrHeaderOnly(fileName, window, compression);
  }
  std::string bytes = readBytes(fileName);
  // Tiles row by row, or chunks of lines.
  const int lines = tileSide > 0 ? tileSide : linesPerChunk(compression);
  const std::int64_t columns = tileSide > 0 ? (width + tileSide - 1) / tileSide : 1;
  const std::int64_t chunks = columns * ((height + lines - 1) / lines);
  // Its leader: the tile's column, row and levels, or its first line; then the data's length.
  const std::size_t leader = tileSide > 0 ? 16 : 4;
  // The table is taken to be the file's last 8 * chunks bytes. With 100 lines in ZIP, 16 lines a
  // chunk gives 7 chunks, and the table starts 56 bytes before the end.
  const std::size_t table = bytes.size() - std::size_t(chunks) * 8;
  bytes.reserve(bytes.size() + std::size_t(chunks) * (leader + 4 + chunkBytes));
  for (std::int64_t i = 0; i < chunks; ++i) {
    // Chunk i starts at the current end of the bytes.
    putLittleEndian(bytes, table + std::size_t(i) * 8, bytes.size(), 8);
    const std::size_t at = bytes.size();
    // The appended bytes are zeros, so a tile's level fields stay 0 and its data is zeros.
    bytes.append(leader + 4 + std::size_t(chunkBytes), '\0');
    if (tileSide > 0) {
      putLittleEndian(bytes, at, std::uint32_t(i % columns), 4);
      putLittleEndian(bytes, at + 4, std::uint32_t(i / columns), 4);
    } else {
      // The first line of chunk i: window.min.y + i * lines.
      putLittleEndian(bytes, at, std::uint32_t(window.min.y + i * lines), 4);
    }
    // Every chunk claims exactly chunkBytes of data.
    putLittleEndian(bytes, at + leader, chunkBytes, 4);
  }
  writeBytes(fileName, bytes);
}
