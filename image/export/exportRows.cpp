#include "image/export/exportRows.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/imageCodecs.h"
#include "image/codecs/pixelTypes.h"
#include "image/codecs/sampleTypes.h"
#include "base/evRange.h"

#include <vigra/error.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

void orx::requireThreeBands(vigra::Encoder& encoder) {
  vigra_precondition(isBandNumberSupported(encoder.getFileType(), 3),
                     "exportImage(): file format does not support requested number of bands");
}

bool orx::settleExportPixelType(vigra::Encoder& encoder, const char* sourceType,
                                std::string& pixelType) {
  requireThreeBands(encoder);
  const std::string fileType = encoder.getFileType();
  const bool narrowing = negotiatePixelType(fileType, sourceType, pixelType);
  vigra_precondition(
      dispatchSampleType(pixelType, [](auto) {}),
      "exportImage(): file type " + fileType + " has no writer for pixel type " + pixelType + ".");
  encoder.setPixelType(pixelType);
  return narrowing;
}

void orx::beginRows(vigra::Encoder& encoder, int width, int height) {
  vigra_precondition(width > 0 && height > 0, "exportImage(): the image to write is empty.");
  encoder.setWidth(unsigned(width));
  encoder.setHeight(unsigned(height));
  encoder.setNumBands(3);
  encoder.finalizeSettings();
}

float orx::exportFactor(float fullScale, bool narrowing, double maximum) {
  const float factor = 1.0f / fullScale;
  return narrowing ? float(double(factor) * maximum) : factor;
}

namespace {

// Each half has one power of 2, so the powers of all 65536 bit patterns are computed once.
const std::vector<float>& exp2Table() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (unsigned bits = 0; bits < 65536; ++bits) {
      half h;
      h.setBits(static_cast<unsigned short>(bits));
      t[bits] = std::exp2(float(h));
    }
    return t;
  }();
  return table;
}

// The stored walk of an axis iterator, forward or backward; null for another kind.
const orx::detail::strided_iterator* storedWalk(const orx::OrientedIterator& axis) {
  if (const auto* forward = dynamic_cast<const orx::StridedIterator*>(&axis)) return forward;
  if (const auto* backward = dynamic_cast<const orx::ReverseIterator*>(&axis))
    return &backward->base();
  return nullptr;
}

// The step in stored pixels from the walk's first pixel to displayed pixel (dx, dy), where
// `axis`, the one that (dx, dy) moves along, walks by whole pixels; 0 otherwise.
std::ptrdiff_t wholeStep(const orx::OrientedImageIterator<vigra::RGBValue<half>>& begin,
                         const orx::OrientedIterator& axis, int dx, int dy) {
  const orx::detail::strided_iterator* walk = storedWalk(axis);
  if (!begin.pixels || !walk || walk->fraction != 0) return 0;
  return begin.pixel(dx, dy) - begin.pixel(0, 0);
}

// Calls visit(x, pixel) for the pixels of displayed row y from left to right. Where x walks
// whole pixels (every save, in any orientation), the row is read through a pointer that
// moves by a fixed number of stored pixels: a virtual step and look-up per pixel would cost
// more than its samples.
template <class Visit>
void visitRow(const orx::OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
              Visit&& visit) {
  if (width <= 0) return;
  const std::ptrdiff_t step = width > 1 ? wholeStep(begin, *begin.x, 1, 0) : 1;
  if (step != 0 && begin.pixels) {
    const vigra::RGBValue<half>* stored = begin.pixel(0, y);
    if (step == 1) {
      for (int x = 0; x < width; ++x) visit(x, stored[x]);
    } else {
      for (int x = 0; x < width; ++x) visit(x, stored[std::ptrdiff_t(x) * step]);
    }
    return;
  }
  orx::OrientedImageIterator<vigra::RGBValue<half>> it = begin.offset(0, y);
  for (int x = 0; x < width; ++x, it.x->increment()) visit(x, *it);
}

// Displayed row y of the walk, copied.
void copyRow(const orx::OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
             vigra::RGBValue<half>* row) {
  visitRow(begin, y, width, [row](int x, const vigra::RGBValue<half>& p) { row[x] = p; });
}

template <class Widen>
void walkRow(const orx::OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
             vigra::RGBValue<float>* row, Widen widen) {
  visitRow(begin, y, width, [&](int x, const vigra::RGBValue<half>& p) {
    row[x] = vigra::RGBValue<float>(widen(p.red()), widen(p.green()), widen(p.blue()));
  });
}

}  // namespace

float orx::exp2OfHalf(half value) { return exp2Table()[value.bits()]; }

void orx::turnRows(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int count,
                   int width, vigra::RGBValue<half>* rows) {
  if (count <= 0 || width <= 0) return;
  const std::ptrdiff_t stepX = width > 1 ? wholeStep(begin, *begin.x, 1, 0) : 1;
  const std::ptrdiff_t stepY = count > 1 ? wholeStep(begin, *begin.y, 0, 1) : 1;
  if (stepX == 0 || stepY == 0) {
    for (int r = 0; r < count; ++r) copyRow(begin, y + r, width, rows + std::size_t(r) * width);
    return;
  }
  const vigra::RGBValue<half>* first = begin.pixel(0, y);
  for (int x = 0; x < width; ++x) {
    const vigra::RGBValue<half>* stored = first + std::ptrdiff_t(x) * stepX;
    for (int r = 0; r < count; ++r) rows[std::size_t(r) * width + x] = stored[r * stepY];
  }
}

void orx::readOrientedRow(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y,
                          int width, vigra::RGBValue<float>* row) {
  walkRow(begin, y, width, row, [](half h) { return float(h); });
}

void orx::readLinearRow(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y,
                        int width, vigra::RGBValue<float>* row) {
  const float* table = exp2Table().data();
  walkRow(begin, y, width, row, [table](half h) { return table[h.bits()]; });
}

void orx::transformRow(vigra::RGBValue<float>* row, int width, const ColourTransformInfo& colour,
                       float factor) {
  colour.applyRow(row, width);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) row[x][c] = scaledOutput(row[x][c], factor);
}

void orx::exposeRow(vigra::RGBValue<float>* row, int width, const ColourTransformInfo& colour,
                    float factor) {
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) row[x][c] = std::exp2(row[x][c]);
  transformRow(row, width, colour, factor);
}

template <class T>
T orx::exportSample(float value) {
  if constexpr (std::is_integral_v<T>) {
    const double v = value;
    const double lowest = std::numeric_limits<T>::min();
    const double highest = std::numeric_limits<T>::max();
    if (v >= 0.0) return v > highest ? T(highest) : T(v + 0.5);
    if (v < 0.0) return v < lowest ? T(lowest) : T(v - 0.5);
    return T(0);
  } else if constexpr (std::is_same_v<T, half>) {
    return half(value < halfMaximum ? value : halfMaximum);
  } else {
    return T(value);
  }
}

template <class T>
void orx::writeRowBands(vigra::Encoder& encoder, const vigra::RGBValue<float>* row, int width) {
  const unsigned offset = encoder.getOffset();
  for (unsigned band = 0; band < 3; ++band) {
    T* sample = static_cast<T*>(encoder.currentScanlineOfBand(band));
    for (int x = 0; x < width; ++x, sample += offset) *sample = exportSample<T>(row[x][band]);
  }
  encoder.nextScanline();
}

template <class T>
void orx::writeRowSamples(vigra::Encoder& encoder, const T* samples, int width) {
  const unsigned offset = encoder.getOffset();
  T* const first = static_cast<T*>(encoder.currentScanlineOfBand(0));
  if (offset == 3 && static_cast<T*>(encoder.currentScanlineOfBand(1)) == first + 1 &&
      static_cast<T*>(encoder.currentScanlineOfBand(2)) == first + 2) {
    // Interleaved like the row: one copy, on the thread that every other one waits for.
    std::memcpy(first, samples, 3 * std::size_t(width) * sizeof(T));
    encoder.nextScanline();
    return;
  }
  for (unsigned band = 0; band < 3; ++band) {
    T* sample = static_cast<T*>(encoder.currentScanlineOfBand(band));
    const T* from = samples + band;
    for (int x = 0; x < width; ++x, sample += offset, from += 3) *sample = *from;
  }
  encoder.nextScanline();
}

namespace {

// Each channel's transform of every 16-bit input, channel c at c * 65536 + input, from one
// pass over the grey pixels; empty when the transform gives another result for a probe pixel
// whose channels differ, which a transform working on each channel alone never does.
std::vector<cmsUInt16Number> channelTables(cmsHTRANSFORM transform) {
  std::vector<cmsUInt16Number> in(3 * 65536), out(3 * 65536);
  for (std::size_t v = 0; v < 65536; ++v)
    in[3 * v] = in[3 * v + 1] = in[3 * v + 2] = cmsUInt16Number(v);
  cmsDoTransform(transform, in.data(), out.data(), 65536);
  std::vector<cmsUInt16Number> tables(3 * 65536);
  for (std::size_t v = 0; v < 65536; ++v)
    for (int c = 0; c < 3; ++c) tables[std::size_t(c) * 65536 + v] = out[3 * v + std::size_t(c)];
  // Probes spread over the cube, the channels far apart (a fixed sequence, so that a save
  // takes the same road every time).
  constexpr int probes = 4096;
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return cmsUInt16Number(state >> 16);
  };
  for (int k = 0; k < probes; ++k)
    for (int c = 0; c < 3; ++c) in[3 * std::size_t(k) + std::size_t(c)] = next();
  cmsDoTransform(transform, in.data(), out.data(), probes);
  for (std::size_t k = 0; k < std::size_t(probes); ++k)
    for (std::size_t c = 0; c < 3; ++c)
      if (out[3 * k + c] != tables[c * 65536 + in[3 * k + c]]) return {};
  return tables;
}

}  // namespace

template <class T>
orx::SampleTables<T> orx::sampleTables(const ColourTransformInfo& colour, float factor) {
  static std::atomic<std::uint64_t> made{0};
  SampleTables<T> tables;
  tables.input.resize(65536);
  tables.output.resize(65536);
  const float* powers = exp2Table().data();
  for (unsigned bits = 0; bits < 65536; ++bits) {
    tables.input[bits] = colour.integerInput(powers[bits]);
    tables.output[bits] = exportSample<T>(scaledOutput(float(bits), factor));
  }
  tables.generation = ++made;
  if (colour.channelsIndependent && !colour.floatingPoint) {
    const std::vector<cmsUInt16Number> channels = channelTables(colour.transform);
    if (!channels.empty()) {
      tables.direct.resize(3 * 65536);
      for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t bits = 0; bits < 65536; ++bits)
          tables.direct[c * 65536 + bits] =
              tables.output[channels[c * 65536 + tables.input[bits]]];
    }
  }
  return tables;
}

namespace {

// The transformed pixels a thread met lately, by their 16-bit input: a photograph repeats many
// colours within a row and within a few rows, not only side by side (the one pixel Little CMS
// remembers), and each repeat found here saves an evaluation of the transform. A colour first
// met in the row being made is kept as pending (its place in the row's batch for the
// transform), so that its repeats in the same row take the batch's result. Direct-mapped,
// 2^16 entries (1 MiB).
class TransformedPixels {
 public:
  // Forgets everything unless the pixels came from the tables of `generation`.
  void use(std::uint64_t generation) {
    if (generation == current) return;
    std::fill(entries.begin(), entries.end(), Entry());
    current = generation;
  }
  // The key of an input pixel; never 0, which marks an empty entry, and never pending.
  static std::uint64_t key(const cmsUInt16Number* in) {
    return std::uint64_t(1) << 63 | std::uint64_t(in[0]) | std::uint64_t(in[1]) << 16 |
           std::uint64_t(in[2]) << 32;
  }
  struct Entry {
    std::uint64_t key = 0;
    // The transformed pixel; while pending, out[0] and out[1] hold the batch index.
    cmsUInt16Number out[3] = {0, 0, 0};
  };
  static constexpr std::uint64_t pending = std::uint64_t(1) << 62;
  Entry& entry(std::uint64_t key) { return entries[slot(key)]; }
  static std::uint32_t batchIndex(const Entry& e) {
    return e.out[0] | std::uint32_t(e.out[1]) << 16;
  }
  static void markPending(Entry& e, std::uint64_t key, std::uint32_t index) {
    e.key = key | pending;
    e.out[0] = cmsUInt16Number(index);
    e.out[1] = cmsUInt16Number(index >> 16);
  }
  void keep(std::uint64_t key, const cmsUInt16Number* out) {
    Entry& e = entry(key);
    e.key = key;
    std::copy(out, out + 3, e.out);
  }

 private:
  static constexpr int bits = 16;
  static std::size_t slot(std::uint64_t key) {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }
  std::vector<Entry> entries = std::vector<Entry>(std::size_t(1) << bits);
  std::uint64_t current = 0;
};

}  // namespace

template <class T>
void orx::tableRow(const OrientedImageIterator<vigra::RGBValue<half>>& begin, int y, int width,
                   const ColourTransformInfo& colour, const SampleTables<T>& tables, T* samples) {
  if (!tables.direct.empty()) {
    const T* red = tables.direct.data();
    const T* green = red + 65536;
    const T* blue = green + 65536;
    visitRow(begin, y, width, [&](int x, const vigra::RGBValue<half>& p) {
      T* sample = samples + 3 * std::size_t(x);
      sample[0] = red[p.red().bits()];
      sample[1] = green[p.green().bits()];
      sample[2] = blue[p.blue().bits()];
    });
    return;
  }
  thread_local TransformedPixels known;
  thread_local std::vector<cmsUInt16Number> in, out;
  thread_local std::vector<int> missing;  // the column of each pixel in `in`
  // Columns whose colour is pending in this row's batch, with its index there.
  thread_local std::vector<std::pair<int, std::uint32_t>> repeats;
  const std::size_t n = std::size_t(width);
  if (missing.size() < n) {
    in.resize(3 * n);
    out.resize(3 * n);
    missing.resize(n);
  }
  repeats.clear();
  known.use(tables.generation);
  const cmsUInt16Number* input = tables.input.data();
  const T* output = tables.output.data();
  std::uint32_t misses = 0;
  visitRow(begin, y, width, [&](int x, const vigra::RGBValue<half>& p) {
    cmsUInt16Number* pixel = &in[3 * std::size_t(misses)];
    pixel[0] = input[p.red().bits()];
    pixel[1] = input[p.green().bits()];
    pixel[2] = input[p.blue().bits()];
    const std::uint64_t key = TransformedPixels::key(pixel);
    TransformedPixels::Entry& e = known.entry(key);
    if (e.key == key) {
      for (int c = 0; c < 3; ++c) samples[3 * x + c] = output[e.out[c]];
    } else if (e.key == (key | TransformedPixels::pending)) {
      repeats.emplace_back(x, TransformedPixels::batchIndex(e));
    } else {
      TransformedPixels::markPending(e, key, misses);
      missing[misses++] = x;
    }
  });
  if (misses == 0) return;
  cmsDoTransform(colour.transform, in.data(), out.data(), misses);
  for (std::size_t i = 0; i < misses; ++i) {
    const cmsUInt16Number* o = &out[3 * i];
    known.keep(TransformedPixels::key(&in[3 * i]), o);
    T* sample = samples + 3 * std::size_t(missing[i]);
    for (int c = 0; c < 3; ++c) sample[c] = output[o[c]];
  }
  for (const auto& [x, i] : repeats) {
    const cmsUInt16Number* o = &out[3 * std::size_t(i)];
    for (int c = 0; c < 3; ++c) samples[3 * std::size_t(x) + c] = output[o[c]];
  }
}

#define ORX_EXPORT_SAMPLE_TYPE(T)                                                               \
  template T orx::exportSample<T>(float);                                                      \
  template void orx::writeRowBands<T>(vigra::Encoder&, const vigra::RGBValue<float>*, int);    \
  template void orx::writeRowSamples<T>(vigra::Encoder&, const T*, int);                      \
  template orx::SampleTables<T> orx::sampleTables<T>(const ColourTransformInfo&, float);      \
  template void orx::tableRow<T>(const OrientedImageIterator<vigra::RGBValue<half>>&, int, int, \
                                 const ColourTransformInfo&, const SampleTables<T>&, T*);

ORX_EXPORT_SAMPLE_TYPE(std::uint8_t)
ORX_EXPORT_SAMPLE_TYPE(std::int16_t)
ORX_EXPORT_SAMPLE_TYPE(std::uint16_t)
ORX_EXPORT_SAMPLE_TYPE(std::int32_t)
ORX_EXPORT_SAMPLE_TYPE(std::uint32_t)
ORX_EXPORT_SAMPLE_TYPE(half)
ORX_EXPORT_SAMPLE_TYPE(float)
ORX_EXPORT_SAMPLE_TYPE(double)
#undef ORX_EXPORT_SAMPLE_TYPE
