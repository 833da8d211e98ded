#include "image/codecs/exrChunks.h"

#include "base/parallel.h"
#include "base/regularFiles.h"
#include "image/codecs/claimedSize.h"

#include <OpenEXR/openexr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The chunks of the first part that OpenEXR's reader takes, by their index from 0: scan line
// chunks from the top, or the tiles of the full-resolution level, row by row.
struct FirstPartChunks {
  bool tiled = false;
  std::int64_t count = 0;
  std::int64_t top = 0;      // scan lines: the first line and the lines of a chunk
  std::int32_t lines = 1;
  std::int64_t columns = 1;  // tiles: the tiles of a row

  exr_result_t read(exr_const_context_t context, std::int64_t k, exr_chunk_info_t& chunk) const {
    if (!tiled) return exr_read_scanline_chunk_info(context, 0, int(top + k * lines), &chunk);
    return exr_read_tile_chunk_info(context, 0, int(k % columns), int(k / columns), 0, 0, &chunk);
  }
};

// false when the core library cannot say which chunks the first part has; OpenEXR's reader
// then names the fault.
bool firstPartChunks(exr_const_context_t context, const exr_attr_box2i_t& window,
                     exr_storage_t storage, FirstPartChunks& chunks) {
  if (storage == EXR_STORAGE_SCANLINE || storage == EXR_STORAGE_DEEP_SCANLINE) {
    if (exr_get_scanlines_per_chunk(context, 0, &chunks.lines) != EXR_ERR_SUCCESS ||
        chunks.lines < 1)
      return false;
    chunks.top = window.min.y;
    chunks.count = (std::int64_t(window.max.y) - window.min.y + chunks.lines) / chunks.lines;
    return true;
  }
  uint32_t tileWidth = 0, tileHeight = 0;
  exr_tile_level_mode_t levels;
  exr_tile_round_mode_t rounding;
  int32_t levelWidth = 0, levelHeight = 0;
  if (exr_get_tile_descriptor(context, 0, &tileWidth, &tileHeight, &levels, &rounding) !=
          EXR_ERR_SUCCESS ||
      exr_get_level_sizes(context, 0, 0, 0, &levelWidth, &levelHeight) != EXR_ERR_SUCCESS ||
      tileWidth < 1 || tileHeight < 1)
    return false;
  chunks.tiled = true;
  chunks.columns = (std::int64_t(levelWidth) + tileWidth - 1) / tileWidth;
  chunks.count = chunks.columns * ((std::int64_t(levelHeight) + tileHeight - 1) / tileHeight);
  return true;
}

// A thread's share of the decoding: one pipeline of the core library, kept from chunk to chunk.
// Decoding fails with a chunk that decodes to fewer bytes than its pixels need, among other
// damage; the first failure, on any thread, ends every thread's share.
class ChunkDecoder {
 public:
  ChunkDecoder(exr_const_context_t context, const FirstPartChunks& chunks,
               std::atomic<bool>& failed)
      : context(context), chunks(chunks), failed(failed) {}
  ~ChunkDecoder() {
    if (started) exr_decoding_destroy(context, &pipeline);
  }
  ChunkDecoder(const ChunkDecoder&) = delete;
  ChunkDecoder& operator=(const ChunkDecoder&) = delete;

  void operator()(int k) {
    if (failed.load(std::memory_order_relaxed)) return;
    const exr_result_t result = decode(k);
    // Memory the system cannot give says nothing of the file; the reader meets it again.
    if (result != EXR_ERR_SUCCESS && result != EXR_ERR_OUT_OF_MEMORY)
      failed.store(true, std::memory_order_relaxed);
  }

 private:
  exr_result_t decode(int k) {
    exr_chunk_info_t chunk;
    exr_result_t result = chunks.read(context, k, chunk);
    // OpenEXR's reader takes a chunk no smaller than its pixels as it stands.
    if (result != EXR_ERR_SUCCESS || chunk.packed_size >= chunk.unpacked_size) return result;
    result = started ? exr_decoding_update(context, 0, &chunk, &pipeline)
                     : exr_decoding_initialize(context, 0, &chunk, &pipeline);
    started = true;
    if (result == EXR_ERR_SUCCESS)
      result = exr_decoding_choose_default_routines(context, 0, &pipeline);
    // Decompressing is the check; the samples go nowhere.
    pipeline.unpack_and_convert_fn = nullptr;
    if (result == EXR_ERR_SUCCESS) result = exr_decoding_run(context, 0, &pipeline);
    return result;
  }

  exr_const_context_t context;
  const FirstPartChunks& chunks;
  std::atomic<bool>& failed;
  exr_decode_pipeline_t pipeline{};
  bool started = false;
};

// Whether decoding tells a chunk of `compression` that decodes short. An uncompressed chunk's
// length has told already. The core library here cannot decode DWA, and OpenEXR's reader
// refuses a DWA chunk that decodes short itself (PXR24 and B44 ones too, but only once the
// image is allocated).
bool decodingTells(exr_compression_t compression) {
  return compression != EXR_COMPRESSION_NONE && compression != EXR_COMPRESSION_DWAA &&
         compression != EXR_COMPRESSION_DWAB;
}

bool everyChunkDecodes(exr_const_context_t context, const FirstPartChunks& chunks) {
  std::atomic<bool> failed{false};
  orx::forEachTile(int(chunks.count), orx::workerThreadCount(),
                   [&] { return ChunkDecoder(context, chunks, failed); });
  return !failed.load();
}

// What a refusal says of part `part` of a file of `parts`: nothing for a file of one part, its
// number from 1 and its name otherwise.
std::string partLabel(exr_const_context_t context, int part, int parts) {
  if (parts < 2) return "";
  const char* name = nullptr;
  std::string label = std::to_string(part + 1);
  if (exr_get_name(context, part, &name) == EXR_ERR_SUCCESS && name)
    label += " \"" + std::string(name) + "\"";
  return label;
}

}  // namespace

void orx::checkExrChunks(const std::string& fileName, ExrChunkCheck check) {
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
  FirstPartChunks chunks;
  if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts < 1 ||
      exr_get_data_window(context, 0, &window) != EXR_ERR_SUCCESS ||
      exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS ||
      exr_get_compression(context, 0, &compression) != EXR_ERR_SUCCESS ||
      !firstPartChunks(context, window, storage, chunks))
    return;
  const auto sideOf = [](std::int32_t low, std::int32_t high) {
    return std::uint64_t(std::int64_t(high) - low + 1);
  };
  const std::uint64_t width = sideOf(window.min.x, window.max.x);
  const std::uint64_t height = sideOf(window.min.y, window.max.y);
  // The part whose claim the file cannot hold, with that claim.
  const auto refuse = [&](int part) {
    exr_attr_box2i_t claim = window;
    if (part > 0 && exr_get_data_window(context, part, &claim) != EXR_ERR_SUCCESS) claim = window;
    refuseClaimBeyondFile(fileName, partLabel(context, part, parts),
                          sideOf(claim.min.x, claim.max.x), sideOf(claim.min.y, claim.max.y),
                          file.bytes);
  };

  // After the magic number and version: the headers, then one 8-byte offset per chunk of every
  // part, all of which OpenEXR reads, then the chunks, each led by at least its position and
  // length (8 bytes).
  std::uint64_t least = 8;
  const auto need = [&](std::uint64_t bytes, int part) {
    if (least > file.bytes || bytes > file.bytes - least) refuse(part);
    least += bytes;
  };
  for (int part = 0; part < parts; ++part) {
    int32_t count = 0;
    if (exr_get_chunk_count(context, part, &count) != EXR_ERR_SUCCESS || count < 0) return;
    need(8 * std::uint64_t(count), part);
  }
  exr_chunk_info_t chunk;
  for (std::int64_t k = 0; k < chunks.count; ++k) {
    if (chunks.read(context, k, chunk) != EXR_ERR_SUCCESS ||
        chunk.packed_size < leastPackedBytes(compression, chunk.unpacked_size))
      refuse(0);
    need(8, 0);
    need(chunk.packed_size, 0);
    need(chunk.sample_count_table_size, 0);
  }
  // A claim that the readers refuse by its size alone is not worth decoding.
  if (check != ExrChunkCheck::decoded || !isClaimOpenable(width, height)) return;
  if (decodingTells(compression) && !everyChunkDecodes(context, chunks))
    refuse(0);
}
