// What every format handler and its loader share: the load job runs as a background task whose
// failure is carried back to the handler, and the handler turns any failure into a refusal with
// a reason for the user, never an exception.
#pragma once
#include "image/model/OrxSharedImage.h"

#include <sigc++/functors/slot.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace orx {

class ProgressScope;

// "<file>" cannot be read: the image library failed without giving a reason.
std::string unexplainedFailure(const std::string& fileName);

// Whether an image of width x height pixels may be opened: fewer than 2^31 pixels and no side
// longer than orx::maxImageSide.
bool isOpenableSize(int width, int height);
// Raises std::runtime_error "Error: Image is too big to open." (translated) unless it may, and
// one naming `fileName` and its size when the header claims more than checkClaimedSize
// allows (claimedSize.h), whatever the memory, when the file
// (of vigra's type name `fileType`: "JPEG", "PNG" and "HDR" have a bound) is too short to
// hold so many pixels at its format's best compression, or when its full pyramid needs more
// memory than orx::memoryBudget. Called before anything of the image is allocated.
void checkOpenableSize(const std::string& fileName, int width, int height,
                       const std::string& fileType = "");

// The end of every full load, once the base window holds log2 pixels and the channel ranges
// are set: a progress step, the dynamic-range limit, a step, the pyramid reduction
// (with the image's wrap), a step.
void finishFullLoad(ImageData& image, ProgressScope& progress);

// Runs `job` (a loader's load, bound to the loader) with orx::runInBackground and returns when
// the task has ended. Rethrows, on the calling thread, the exception that ended the job; raises
// std::runtime_error naming `fileName` when the job did not run because another task was
// running, so that no empty image is ever taken for a loaded one. While a LoadsInPlace lives
// on the calling thread the job runs on that thread instead.
void runLoadJob(const std::string& fileName, const sigc::slot<void>& job);

// Marks the calling thread, while it lives, as one that already runs inside a background task
// (a thread of a set opened side by side): its loaders run their jobs in place.
class LoadsInPlace {
 public:
  LoadsInPlace();
  ~LoadsInPlace();
  LoadsInPlace(const LoadsInPlace&) = delete;
  LoadsInPlace& operator=(const LoadsInPlace&) = delete;

 private:
  bool outer;
};

// Held while a loader emits a signal to the shell (the response tables, the raw settings): the
// frames of a set opened side by side ask from several threads, and a signal keeps the count
// of its running emissions unguarded.
std::unique_lock<std::mutex> lockShellQuestions();

// Refuses a file: `reason` and a line end go to standard output, and it becomes the
// handler's `refusal`. Returns null, the handler's refusal.
ImageData* refuseFile(const std::string& reason, std::string& refusal);

// The body of a handler for `fileName`: calls `makeLoader` (which builds the import information
// and the loader, load job included) and returns its image. Any exception refuses the file
// (refuseFile with its text); whatever was built is freed.
template <class MakeLoader>
ImageData* refuseOnFailure(const std::string& fileName, std::string& refusal,
                           MakeLoader&& makeLoader) {
  try {
    return makeLoader();
  } catch (const std::exception& e) {
    return refuseFile(e.what(), refusal);
  } catch (...) {
    return refuseFile(unexplainedFailure(fileName), refusal);
  }
}

}  // namespace orx
