#include "modules/refreshHistograms.h"

#include <algorithm>

#include <omp.h>

#include "base/i18n.h"
#include "base/parallel.h"
#include "image/model/ImageData.h"
#include "toolkit/Progress.h"

namespace orx {

void halfCellTable(const Orx_Histogram& histogram, std::vector<std::uint16_t>& table) {
  table.resize(65536);
  for (unsigned bits = 0; bits < 65536; ++bits) {
    half h;
    h.setBits(std::uint16_t(bits));
    table[bits] = std::uint16_t(histogram.FindBin(float(h)));
  }
}

void countHalfCells(const RgbHalfRows& region, int channel, int y0, int y1,
                    const std::vector<std::uint16_t>& table, std::vector<std::uint32_t>& counts) {
  for (int y = y0; y < y1; ++y) {
    const half* pixel = region.row(y) + channel;
    for (int x = 0; x < region.width; ++x) ++counts[table[pixel[3 * x].bits()]];
  }
}

IntRect shiftOverlap(const std::vector<Image>& images) {
  IntRect overlap;
  if (images.empty()) return overlap;
  const RgbHalfRows first = images.front().data->baseWindow();
  long long x0 = 0, y0 = 0, x1 = first.width, y1 = first.height;
  for (const Image& image : images) {
    const ImageData& data = *image.data;
    const RgbHalfRows base = image.data->baseWindow();
    x0 = std::max(x0, (long long)data.tripodShiftX);
    y0 = std::max(y0, (long long)data.tripodShiftY);
    x1 = std::min(x1, (long long)data.tripodShiftX + base.width);
    y1 = std::min(y1, (long long)data.tripodShiftY + base.height);
  }
  // Within the first image's frame, so every corner fits an int.
  if (x0 >= x1 || y0 >= y1) return overlap;
  overlap.x0 = int(x0);
  overlap.y0 = int(y0);
  overlap.x1 = int(x1);
  overlap.y1 = int(y1);
  return overlap;
}

void accumulateHistograms(std::vector<Orx_Histogram>& red, std::vector<Orx_Histogram>& green,
                          std::vector<Orx_Histogram>& blue, ImageData& image,
                          const IntRect& overlap) {
  const std::size_t t = std::size_t(omp_get_thread_num());
  Orx_Histogram* mine[3] = {&red[t], &green[t], &blue[t]};
  std::vector<std::uint16_t> tables[3];
  std::vector<std::uint32_t> counts[3];
  for (int c = 0; c < 3; ++c) {
    mine[c]->Reset();
    mine[c]->shiftRange(image.maximum[c]);
    halfCellTable(*mine[c], tables[c]);
    counts[c].assign(std::size_t(mine[c]->GetNcells()), 0);
  }
  const RgbHalfRows base = image.baseWindow();
  const int width = overlap.x1 - overlap.x0, height = overlap.y1 - overlap.y0;
  const half* origin = base.origin;
  if (height > 0 && width > 0)
    origin = base.row(overlap.y0 - image.tripodShiftY) + 3 * (overlap.x0 - image.tripodShiftX);
#pragma omp for schedule(static)
  for (int i = 0; i < height; ++i) {
    const half* pixel = origin + i * base.rowStride;
    for (int j = 0; j < width; ++j, pixel += 3) {
      ++counts[0][tables[0][pixel[0].bits()]];
      ++counts[1][tables[1][pixel[1].bits()]];
      ++counts[2][tables[2][pixel[2].bits()]];
    }
  }
  for (int c = 0; c < 3; ++c) {
    double* cells = mine[c]->GetArray();
    for (std::size_t k = 0; k < counts[c].size(); ++k) cells[k] = counts[c][k];
  }
  // Whole counts add exactly in any order, so the merge order does not change the result.
#pragma omp critical(histogramMergeLock)
  for (int c = 0; c < 3; ++c) image.histograms[c].Add(*mine[c]);
}

void refreshHistograms(std::vector<Image>& images) {
  if (images.empty()) return;
  Progress* progress = Progress::instance();
  progress->label = _("Refreshing Histograms...");
  progress->total = double(images.size());
  progress->ticks = double(images.size());
  progress->step_size = 1;
  progress->start();
  const IntRect overlap = shiftOverlap(images);
  const int threads = workerThreadCount();
  for (Image image : images) {
    progress->step();
    ImageData& data = *image.data;
    for (int c = 0; c < 3; ++c) {
      data.histograms[c].Reset();
      data.histograms[c].shiftRange(data.maximum[c]);
    }
    std::vector<Orx_Histogram> red(std::size_t(threads), Orx_Histogram::evHistogram());
    std::vector<Orx_Histogram> green = red, blue = red;
#pragma omp parallel num_threads(threads)
    accumulateHistograms(red, green, blue, data, overlap);
  }
  progress->finish();
}

}  // namespace orx
