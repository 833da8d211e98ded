/*
 * Takes the response tables and the raw settings from the shell under one lock. dcraw then
 * develops the file, the decoded size is checked, and the samples are converted into the base
 * window before the pyramid is finished.
 */
#include "image/loaders/RawImageLoader.h"

#include "toolkit/ProgressScope.h"
#include "image/raw/RawSettings.h"
#include "image/loaders/ResponseTablePointers.h"
#include "image/loaders/imageLoading.h"
#include "image/raw/rawConversion.h"

orx::RawImageLoader::RawImageLoader(const std::string& path) : ImageData(0, 0), path(path) {
  runLoadJob(path, sigc::mem_fun(*this, &RawImageLoader::load));
}

void orx::RawImageLoader::load() {
  ResponseTablePointers tables;
  RawSettings settings;
  {
    const auto asking = lockShellQuestions();
    signal_response_tables.emit(tables);
    signal_raw_settings.emit(settings);
  }
  ProgressScope progress(4);
  RawImage raw;
  // A file dcraw rejects ends the job without an exception, with no pyramid placed and only
  // decodeFailure set.
  if (!developRawFile(path, settings, raw, decodeFailure)) return;
  // The size is known only after decoding, and with no file type no compression bound applies.
  checkOpenableSize(path, raw.width, raw.height);
  progress.step();
  placeFullPyramid(raw.width, raw.height);
  ChannelStatistics stats[3];
  convertRawPixels(raw, {tables.red, tables.green, tables.blue}, baseWindow(), stats);
  raw = RawImage();  // the 16-bit samples are not needed while the pyramid is reduced
  for (int c = 0; c < 3; ++c) {
    minimum[c] = stats[c].minimum;
    maximum[c] = stats[c].maximum;
  }
  finishFullLoad(*this, progress);
}
