#include "image/loaders/imageSets.h"

#include "base/parallel.h"
#include "image/codecs/imageCodecs.h"
#include "image/loaders/imageLoading.h"
#include "image/model/OrxSharedImage.h"
#include "toolkit/ProgressScope.h"
#include "toolkit/backgroundTask.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace {

constexpr int loadSteps = 4;  // the progress steps of one full load
// Frames go side by side with one worker each: one frame does not keep two workers busy (its
// decoder is a single thread), so a second or third worker would sit idle beside it (three
// 24-megapixel frames on two workers: 0.56 s one by one, 0.43 s side by side).
constexpr int frameShare = 1;

orx::OpenedImage openOne(const std::string& path, ImageFormatHandler handler) {
  orx::OpenedImage opened;
  try {
    opened.image = orx::Image(path, handler);
  } catch (const std::exception& e) {
    opened.failure = e.what();
  }
  return opened;
}

// While it is installed the frames' own progress runs become steps of one run of the whole
// set, so that loads reporting side by side fill one bar instead of restarting it.
class SetProgress : public orx::ProgressReport {
 public:
  explicit SetProgress(int frames) : whole(frames * loadSteps) {
    previous = orx::setProgressReport(this);
  }
  ~SetProgress() override { orx::setProgressReport(previous); }
  SetProgress(const SetProgress&) = delete;
  SetProgress& operator=(const SetProgress&) = delete;

  void start(int) override {}
  void step() override {
    const std::lock_guard<std::mutex> lock(stepLock);
    whole.step();
  }
  void finish() override {}

 private:
  orx::ProgressScope whole;  // reported where scopes went before this one was installed
  orx::ProgressReport* previous = nullptr;
  std::mutex stepLock;
};

// Opens the files, none of them open yet, side by side inside one background task; leaves
// every entry blank when the task did not run.
void openSideBySide(const std::vector<std::string>& paths, ImageFormatHandler handler,
                    std::vector<orx::OpenedImage>& opened) {
  // OpenEXR's pool is sized once, for every worker, not for a frame's share.
  orx::startExrThreads();
  orx::runInBackground([&] {
    const SetProgress progress(int(paths.size()));
    orx::sideBySide(
        int(paths.size()),
        [&](int i) {
          const orx::LoadsInPlace inPlace;
          opened[std::size_t(i)] = openOne(paths[std::size_t(i)], handler);
        },
        frameShare);
  });
}

}  // namespace

bool orx::opensSideBySide(std::size_t count) {
  return count > 1 && orx::jobsPerRound(frameShare) > 1;
}

std::vector<orx::OpenedImage> orx::openImages(const std::vector<std::string>& paths,
                                              ImageFormatHandler handler) {
  std::vector<std::string> fresh;
  for (const std::string& path : paths)
    if (!OrxSharedImage::find(path) && std::find(fresh.begin(), fresh.end(), path) == fresh.end())
      fresh.push_back(path);
  std::vector<OpenedImage> ahead(fresh.size());
  // Frames that would only open one after the other take the plain road below.
  if (opensSideBySide(fresh.size())) openSideBySide(fresh, handler, ahead);
  // The frames opened ahead are registered, so opening them again finds them; a frame that
  // failed keeps its text rather than being read a second time.
  std::vector<OpenedImage> opened;
  opened.reserve(paths.size());
  for (const std::string& path : paths) {
    const auto at = std::find(fresh.begin(), fresh.end(), path);
    const OpenedImage* early = at != fresh.end() ? &ahead[std::size_t(at - fresh.begin())] : nullptr;
    if (early && !early->failure.empty()) opened.push_back({Image(), early->failure});
    else opened.push_back(openOne(path, handler));
  }
  return opened;
}
