#include "image/loaders/imageLoading.h"

#include "toolkit/ProgressScope.h"
#include "toolkit/backgroundTask.h"
#include "image/codecs/codecErrors.h"
#include "image/model/ImageData.h"
#include "base/i18n.h"
#include "base/memoryBudget.h"
#include "pyramid/previewPyramid.h"
#include "pyramid/pyramidReduction.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

bool orx::isOpenableSize(int width, int height) {
  return width <= maxImageSide && height <= maxImageSide &&
         std::int64_t(width) * std::int64_t(height) < (std::int64_t(1) << 31);
}

void orx::checkOpenableSize(const std::string& fileName, int width, int height) {
  if (!isOpenableSize(width, height)) throw std::runtime_error(_("Error: Image is too big to open."));
  const std::uint64_t needed = fullPyramidBytes(vigra::Diff2D(width, height), sizeof(HalfRgb));
  if (needed <= memoryBudget()) return;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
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
  reducePyramid(image.levels);
  progress.step();
}

void orx::runLoadJob(const std::string& fileName, const sigc::slot<void>& job) {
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
