#include "image/loaders/FileImageLoader.h"

#include "image/codecs/ImageImportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/loaders/imageLoading.h"
#include "image/codecs/imageReaders.h"

orx::FileImageLoader::FileImageLoader(const ImageImportInfo& info) : ImageData(0, 0), info(info) {
  runLoadJob(info.getFileName(), sigc::mem_fun(*this, &FileImageLoader::load));
}

void orx::FileImageLoader::load() {
  checkRgbBands(info);
  placeFullPyramid(info.width(), info.height());
  clear();  // first touch of the new pages by all workers, not by the one-thread reader
  ProgressScope progress(4);
  ChannelStatistics stats[3];
  ResponseTablePointers tables;
  signal_response_tables.emit(tables);
  const RgbHalfRows rows = baseWindow();
  importRgbFile(info, rows, stats, tables);
  logChannelRanges(stats, minimum, maximum);
  progress.step();
  logEncode(rows);
  finishFullLoad(*this, progress);
}
