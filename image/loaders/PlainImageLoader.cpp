/*
 * Keeps the single level that ImageData(0, 0) left and configures it at full size with no offset.
 * A default ResponseTablePointers leaves every channel without a table. The load sets the channel
 * ranges but never reduces, limits or reports progress.
 */
#include "image/loaders/PlainImageLoader.h"

#include "image/codecs/ImageImportInfo.h"
#include "image/loaders/imageLoading.h"
#include "image/codecs/imageReaders.h"
#include "pyramid/previewPyramid.h"

orx::PlainImageLoader::PlainImageLoader(const ImageImportInfo& info) : ImageData(0, 0), info(info) {
  runLoadJob(info.getFileName(), sigc::mem_fun(*this, &PlainImageLoader::load));
}

void orx::PlainImageLoader::load() {
  checkRgbBands(info);
  const vigra::Diff2D size(info.width(), info.height());
  configurePreviewPyramid(levels, size, size, vigra::Diff2D(0, 0), size, true);
  ChannelStatistics stats[3];
  const RgbHalfRows rows = baseWindow();
  importRgbFile(info, rows, stats, ResponseTablePointers(), StoredForm::log2);
  logChannelRanges(stats, minimum, maximum);
}
