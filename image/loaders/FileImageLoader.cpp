#include "image/loaders/FileImageLoader.h"

#include "image/codecs/ImageImportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/loaders/imageLoading.h"
#include "image/codecs/imageReaders.h"
#include "pyramid/zeroedPages.h"

#include <system_error>
#include <thread>

namespace {

// Takes the page faults of a new pyramid's levels, finest first, on a thread of its own while
// the reader decodes: the decoder runs on one thread, and first touching a level's pages costs
// about as much as writing it. Joined when the object goes.
class LevelPagesInBackground {
 public:
  explicit LevelPagesInBackground(ImageData& image) {
    try {
      worker = std::thread([&image] {
        for (auto level = image.levels.rbegin(); level != image.levels.rend(); ++level)
          if (level->data())
            orx::populatePages(level->data(), std::size_t(level->width()) * level->height() *
                                                  sizeof(orx::HalfRgb));
      });
    } catch (const std::system_error&) {
      // Without a second thread the reader and the reduction take the faults themselves.
    }
  }
  ~LevelPagesInBackground() {
    if (worker.joinable()) worker.join();
  }
  LevelPagesInBackground(const LevelPagesInBackground&) = delete;
  LevelPagesInBackground& operator=(const LevelPagesInBackground&) = delete;

 private:
  std::thread worker;
};

}  // namespace

orx::FileImageLoader::FileImageLoader(const ImageImportInfo& info) : ImageData(0, 0), info(info) {
  runLoadJob(info.getFileName(), sigc::mem_fun(*this, &FileImageLoader::load));
}

void orx::FileImageLoader::load() {
  checkRgbBands(info);
  // The new levels are zero already; the reader and the reduction write each pixel once.
  placeFullPyramid(info.width(), info.height());
  ProgressScope progress(4);
  ChannelStatistics stats[3];
  ResponseTablePointers tables;
  {
    const auto asking = lockShellQuestions();
    signal_response_tables.emit(tables);
  }
  const RgbHalfRows rows = baseWindow();
  {
    const LevelPagesInBackground pages(*this);
    importRgbFile(info, rows, stats, tables, StoredForm::log2);
  }
  logChannelRanges(stats, minimum, maximum);
  progress.step();
  finishFullLoad(*this, progress);
}
