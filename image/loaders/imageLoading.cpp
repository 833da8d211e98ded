#include "image/loaders/imageLoading.h"

#include "toolkit/ProgressScope.h"
#include "toolkit/backgroundTask.h"
#include "image/codecs/claimedSize.h"
#include "image/codecs/codecErrors.h"
#include "image/model/ImageData.h"
#include "base/i18n.h"
#include "base/memoryBudget.h"
#include "pyramid/previewPyramid.h"
#include "pyramid/pyramidReduction.h"
#include "pyramid/zeroedPages.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

bool orx::isOpenableSize(int width, int height) {
  return width <= maxImageSide && height <= maxImageSide &&
         std::int64_t(width) * std::int64_t(height) < (std::int64_t(1) << 31);
}

namespace {

// Pixels a byte of the file can stand for at the format's best compression: a baseline or
// progressive JPEG spends at least one bit on each 8 x 8 block; deflate packs at most 1032
// bytes into one, of 1-bit PNG pixels; a run of RGBE's older form takes 12 bytes for at
// most 255 + 255 * 2^8 + 255 * 2^16 pixels. Formats whose compression has no such bound
// (TIFF, camera raw) answer 0, and so does OpenEXR, whose codec measures its chunks before
// it hands the file to OpenEXR (exrChunks.h).
std::uint64_t pixelsPerByteBound(const std::string& fileType) {
  if (fileType == "JPEG") return 8 * 64;
  if (fileType == "PNG") return 1032 * 8;
  if (fileType == "HDR") return (255 + (255 << 8) + (255 << 16)) / 12 + 1;
  return 0;
}

thread_local bool loadsInPlace = false;

std::string sizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

void orx::checkOpenableSize(const std::string& fileName, int width, int height,
                            const std::string& fileType) {
  if (!isOpenableSize(width, height)) throw std::runtime_error(_("Error: Image is too big to open."));
  checkClaimedSize(fileName, std::uint64_t(width), std::uint64_t(height));
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  const std::uint64_t bound = pixelsPerByteBound(fileType);
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(fileName, error);
  if (bound > 0 && !error && pixels / bound > bytes)
    refuseClaimBeyondFile(fileName, std::uint64_t(width), std::uint64_t(height), bytes);
  const std::uint64_t needed = fullPyramidBytes(vigra::Diff2D(width, height), sizeof(HalfRgb));
  if (needed <= memoryBudget()) return;
  // Blocks kept from images gone count as taken until they are given back.
  releaseKeptPages();
  if (needed <= memoryBudget()) return;
  const std::string size = sizeText(width, height);
  const std::string mebibytes = std::to_string((needed + (1u << 20) - 1) >> 20);
  throw std::runtime_error(
      fileMessage(N_("\"%s\" cannot be opened: an image of its size needs more memory than this "
                     "system can give."),
                  fileName) +
      " (" + size + _(" pixels, ") + mebibytes + _(" MiB") + ")");
}

void orx::finishFullLoad(ImageData& image, ProgressScope& progress) {
  progress.step();
  image.limitDynamicRange();
  progress.step();
  reducePyramid(image.levels, image.wrap);
  progress.step();
}

std::unique_lock<std::mutex> orx::lockShellQuestions() {
  static std::mutex questions;
  return std::unique_lock<std::mutex>(questions);
}

orx::LoadsInPlace::LoadsInPlace() : outer(loadsInPlace) { loadsInPlace = true; }

orx::LoadsInPlace::~LoadsInPlace() { loadsInPlace = outer; }

void orx::runLoadJob(const std::string& fileName, const sigc::slot<void>& job) {
  if (loadsInPlace) {
    job();
    return;
  }
  bool ran = false;
  std::exception_ptr failure;
  runInBackground([&] {
    ran = true;
    failure = nullptr;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (!ran)
    throwFileError(N_("\"%s\" cannot be opened while another task is running; open it again "
                      "when that task has finished."),
                   fileName);
  if (failure) std::rethrow_exception(failure);
}

std::string orx::unexplainedFailure(const std::string& fileName) {
  return fileMessage(N_("\"%s\" cannot be read: the image library failed without giving a "
                        "reason."),
                     fileName);
}

ImageData* orx::refuseFile(const std::string& reason, std::string& refusal) {
  std::printf("%s\n", reason.c_str());
  std::fflush(stdout);
  refusal = reason;
  return nullptr;
}
