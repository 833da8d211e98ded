#include "image/codecs/exrChunks.h"

#include "base/regularFiles.h"
#include "image/codecs/claimedSize.h"

#include <OpenEXR/openexr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace {

struct OpenFile {
  int fd = -1;
  std::uint64_t bytes = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::int64_t readAt(exr_const_context_t, void* userData, void* buffer, std::uint64_t size,
                    std::uint64_t offset, exr_stream_error_func_ptr_t) {
  const int fd = static_cast<const OpenFile*>(userData)->fd;
  std::uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                              off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += std::uint64_t(n);
  }
  return std::int64_t(done);
}

std::int64_t fileLength(exr_const_context_t, void* userData) {
  return std::int64_t(static_cast<const OpenFile*>(userData)->bytes);
}

// The refusal names the file; the core library's own texts are not wanted on standard error.
void ignoreCoreMessage(exr_const_context_t, exr_result_t, const char*) {}

class CoreContext {
 public:
  CoreContext() = default;
  ~CoreContext() {
    if (context) exr_finish(&context);
  }
  CoreContext(const CoreContext&) = delete;
  CoreContext& operator=(const CoreContext&) = delete;
  exr_context_t context = nullptr;
};

// The fewest bytes `compression` packs a chunk of `unpacked` bytes into; a chunk that would not
// shrink is stored as it is, which is more.
std::uint64_t leastPackedBytes(exr_compression_t compression, std::uint64_t unpacked) {
  switch (compression) {
    case EXR_COMPRESSION_NONE:
      return unpacked;
    case EXR_COMPRESSION_RLE:  // a run of at most 128 equal bytes takes two
      return unpacked / 64;
    case EXR_COMPRESSION_ZIPS:  // deflate packs at most 1032 bytes into one
    case EXR_COMPRESSION_ZIP:
      return unpacked / 1032;
    case EXR_COMPRESSION_PXR24:  // samples keep at least 24 of 32 bits, then deflate
      return unpacked / 1376;
    case EXR_COMPRESSION_B44:  // a flat block of 4 x 4 halves takes 3 bytes; others stay
    case EXR_COMPRESSION_B44A:
      return unpacked / 32 * 3;
    case EXR_COMPRESSION_PIZ:  // 28 bytes of fields, then Huffman codes of a bit or more for
      // 2-byte values; a run of at most 256 equal values takes a code per value, or the value's
      // code, the run's and 8 bits of count: at least a byte per 512 bytes
      return std::min(unpacked, 28 + unpacked / 512);
    case EXR_COMPRESSION_DWAA:  // 88 bytes of counts, then packed parts: an 8 x 8 block of
    case EXR_COMPRESSION_DWAB:  // samples (256 bytes at most) leaves 2 values of 2 bytes, alpha
      // goes through run lengths (128 bytes to 2), the rest as it is: at most 64:1; then
      // deflate, or in DWAA Huffman codes for some, which pack less than deflate's 1032:1
      return std::min(unpacked, 88 + unpacked / (64 * 1032));
    default:  // no compression that OpenEXR writes
      return unpacked > 0 ? 1 : 0;
  }
}

}  // namespace

void orx::checkExrChunks(const std::string& fileName) {
  OpenFile file;
  std::string error;
  file.fd = openRegularFile(fileName, error);
  if (file.fd < 0) throw std::runtime_error(error);
  struct stat status;
  if (::fstat(file.fd, &status) != 0) return;
  file.bytes = std::uint64_t(status.st_size);

  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = ignoreCoreMessage;
  init.user_data = &file;
  init.read_fn = readAt;
  init.size_fn = fileLength;
  init.flags = EXR_CONTEXT_FLAG_SILENT_HEADER_PARSE;
  exr_context_t context = nullptr;
  if (exr_start_read(&context, fileName.c_str(), &init) != EXR_ERR_SUCCESS) return;
  CoreContext core;
  core.context = context;

  int parts = 0;
  exr_attr_box2i_t window;
  exr_storage_t storage;
  exr_compression_t compression;
  if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts < 1 ||
      exr_get_data_window(context, 0, &window) != EXR_ERR_SUCCESS ||
      exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS ||
      exr_get_compression(context, 0, &compression) != EXR_ERR_SUCCESS)
    return;
  const std::uint64_t width = std::uint64_t(std::int64_t(window.max.x) - window.min.x + 1);
  const std::uint64_t height = std::uint64_t(std::int64_t(window.max.y) - window.min.y + 1);

  // After the magic number and version: the headers, then one 8-byte offset per chunk of every
  // part, all of which OpenEXR reads, then the chunks, each led by at least its position and
  // length (8 bytes).
  std::uint64_t least = 8;
  const auto need = [&](std::uint64_t bytes) {
    if (least > file.bytes || bytes > file.bytes - least)
      refuseClaimBeyondFile(fileName, width, height, file.bytes);
    least += bytes;
  };
  for (int part = 0; part < parts; ++part) {
    int32_t chunks = 0;
    if (exr_get_chunk_count(context, part, &chunks) != EXR_ERR_SUCCESS || chunks < 0) return;
    need(8 * std::uint64_t(chunks));
  }
  const auto take = [&](exr_result_t found, const exr_chunk_info_t& chunk) {
    if (found != EXR_ERR_SUCCESS ||
        chunk.packed_size < leastPackedBytes(compression, chunk.unpacked_size))
      refuseClaimBeyondFile(fileName, width, height, file.bytes);
    need(8);
    need(chunk.packed_size);
    need(chunk.sample_count_table_size);
  };
  exr_chunk_info_t chunk;
  if (storage == EXR_STORAGE_SCANLINE || storage == EXR_STORAGE_DEEP_SCANLINE) {
    int32_t lines = 0;
    if (exr_get_scanlines_per_chunk(context, 0, &lines) != EXR_ERR_SUCCESS || lines < 1) return;
    for (std::int64_t y = window.min.y; y <= window.max.y; y += lines)
      take(exr_read_scanline_chunk_info(context, 0, int(y), &chunk), chunk);
    return;
  }
  // Tiled: the tiles of the full-resolution level; OpenEXR's reader takes no other.
  uint32_t tileWidth = 0, tileHeight = 0;
  exr_tile_level_mode_t levels;
  exr_tile_round_mode_t rounding;
  int32_t levelWidth = 0, levelHeight = 0;
  if (exr_get_tile_descriptor(context, 0, &tileWidth, &tileHeight, &levels, &rounding) !=
          EXR_ERR_SUCCESS ||
      exr_get_level_sizes(context, 0, 0, 0, &levelWidth, &levelHeight) != EXR_ERR_SUCCESS ||
      tileWidth < 1 || tileHeight < 1)
    return;
  const std::int64_t columns = (std::int64_t(levelWidth) + tileWidth - 1) / tileWidth;
  const std::int64_t rows = (std::int64_t(levelHeight) + tileHeight - 1) / tileHeight;
  for (std::int64_t ty = 0; ty < rows; ++ty)
    for (std::int64_t tx = 0; tx < columns; ++tx)
      take(exr_read_tile_chunk_info(context, 0, int(tx), int(ty), 0, 0, &chunk), chunk);
}
