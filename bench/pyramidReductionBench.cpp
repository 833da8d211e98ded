// Times orx::reducePyramid on a 6000 x 4000 RGB half image and prints it as a ratio to the
// memory-bandwidth floor: one streaming read+write pass over the finest level's buffer with
// the same number of threads. Each figure is the best of several runs, taken in turns and
// each from memory, not from the caches.
#include "base/paths.h"
#include "base/parallel.h"
#include "pyramid/previewPyramid.h"
#include "pyramid/pyramidReduction.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int repetitions = 11;

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fillImage(orx::HalfLevel& level) {
  for (int y = 0; y < level.height(); ++y) {
    orx::HalfRgb* row = level.rowBegin(y);
    for (int x = 0; x < level.width(); ++x)
      row[x] = orx::HalfRgb(float((x * 7 + y * 3) % 61) * 0.25f - 6.0f,
                            float((x + y * 11) % 37) * 0.5f - 9.0f, float((x ^ y) % 23) - 11.0f);
  }
}

// Reads a buffer larger than the caches, so that each timed run starts from memory, with no
// dirty lines of the other run left to write back on its time.
void evictCaches(const std::vector<unsigned char>& large, int threads) {
  long sum = 0;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : sum)
  for (std::size_t i = 0; i < large.size(); i += 64) sum += large[i];
  if (sum == -1) std::printf("%ld\n", sum);  // keeps the reads
}

// Reads every pixel of the buffer and writes it to another buffer of the same size.
void streamingPass(const orx::HalfLevel& level, std::vector<orx::HalfRgb>& copy, int threads) {
  const int width = level.width();
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int y = 0; y < level.height(); ++y)
    orx::copyPixels(level.rowBegin(y), width, copy.data() + std::size_t(y) * width);
}

}  // namespace

int main() {
  const vigra::Diff2D size(6000, 4000);
  orx::HalfPyramid pyramid(1 + orx::pyramidLevelCount(size));
  orx::configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, true);
  orx::HalfLevel& finest = pyramid.back();
  fillImage(finest);
  std::vector<orx::HalfRgb> copy(std::size_t(finest.width()) * finest.height());
  const std::vector<unsigned char> large(std::size_t(512) << 20, 1);
  std::printf("reducePyramid, %d x %d RGB half, %zu levels, finest buffer %d x %d (%.0f MB)\n",
              size.x, size.y, pyramid.size(), finest.width(), finest.height(),
              double(copy.size() * sizeof(orx::HalfRgb)) / 1e6);
  for (int threads : {1, omp_get_num_procs()}) {
    orx::setWorkerThreadCount(threads);
    // The two alternate, so that both see the same state of a shared machine.
    double floor = 1e30, reduce = 1e30;
    for (int i = 0; i < repetitions; ++i) {
      evictCaches(large, threads);
      floor = std::min(floor, seconds([&] { streamingPass(finest, copy, threads); }));
      evictCaches(large, threads);
      reduce = std::min(reduce, seconds([&] { orx::reducePyramid(pyramid, false); }));
    }
    std::printf("threads %2d: floor %7.2f ms, reduction %7.2f ms, ratio %.2f\n", threads,
                floor * 1e3, reduce * 1e3, reduce / floor);
  }
  return 0;
}
