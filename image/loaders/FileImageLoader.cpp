#include "image/loaders/FileImageLoader.h"

#include "image/codecs/ImageImportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/loaders/imageLoading.h"
#include "image/codecs/imageReaders.h"
#include "pyramid/zeroedPages.h"

#include <vector>

namespace {

// The new pyramid's levels, finest first: a thread of their own takes their page faults while
// the reader decodes, since the decoder runs on one thread and first touching a level's pages
// costs about as much as writing it.
std::vector<orx::PagesInBackground::Part> levelPages(ImageData& image) {
  std::vector<orx::PagesInBackground::Part> parts;
  for (auto level = image.levels.rbegin(); level != image.levels.rend(); ++level)
    if (level->data())
      parts.push_back({level->data(),
                       std::size_t(level->width()) * level->height() * sizeof(orx::HalfRgb)});
  return parts;
}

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
    const PagesInBackground pages(levelPages(*this));
    importRgbFile(info, rows, stats, tables, StoredForm::log2);
  }
  logChannelRanges(stats, minimum, maximum);
  progress.step();
  finishFullLoad(*this, progress);
}
