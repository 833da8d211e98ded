// The system's pixel: three halves R, G, B holding log2 of linear light. Readers store each file
// sample as a linear half, log encoding then turns a level into log2 in place, and the
// dynamic-range limit keeps every channel within reach of the image's brightest channel.
#pragma once
#include "base/evRange.h"
#include "pyramid/RgbHalfRows.h"

#include <Imath/half.h>

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orx {

// Smallest and largest value that one channel received while it was read.
struct ChannelStatistics {
  float minimum = FLT_MAX;
  float maximum = -FLT_MAX;
  int count = 0;
  void add(float value);
  // Takes in the values another record received; a record without values changes nothing.
  void merge(const ChannelStatistics& other);
};

// The statistics of R, G and B, as one thread of a row-parallel scan gathers them.
struct RgbStatistics {
  ChannelStatistics channel[3];
};

// Linear value of one file sample, before the 65504 limit of the stored half.
// Integer samples: on the 0..65535 scale and at least 1 (a NaN from a table gives 1). `table`
// is a channel's response (65536 floats, may be null), indexed by the sample's 16-bit table
// index: 8-bit samples times 256, 16-bit samples as their unsigned bits, 32-bit samples' top 16
// bits. Floating-point samples take no table: half samples are held in 2^-24..65504, float and
// double samples (rounded to float) in FLT_MIN..FLT_MAX; a NaN gives the lower bound.
float linearValue(std::uint8_t sample, const float* table);
float linearValue(std::int16_t sample, const float* table);
float linearValue(std::uint16_t sample, const float* table);
float linearValue(std::int32_t sample, const float* table);
float linearValue(std::uint32_t sample, const float* table);
float linearValue(half sample);
float linearValue(float sample);
float linearValue(double sample);

// How a reader stores each sample: the linear half, or that half log-encoded (logEncode) in
// the same step, which spares a later pass over the whole image.
enum class StoredForm { linear, log2 };

// The linear value and the stored half of every 16-bit table index of one channel, so that
// integer scan lines are read by lookup instead of a conversion per sample.
class SampleLookup {
 public:
  // `table` as for linearValue.
  explicit SampleLookup(const float* table, StoredForm form = StoredForm::linear);
  // The byte tables alone, for 8-bit samples, which read nothing else: the whole tables
  // would cost far more than a small image's samples. valuesAscend() then speaks of them.
  struct BytesOnly {};
  SampleLookup(const float* table, StoredForm form, BytesOnly);
  float value(unsigned index) const { return values[index]; }
  unsigned short storedBits(unsigned index) const { return bits[index]; }
  // The same for the index of an 8-bit sample, from a table of its own: the 256 entries lie
  // 256 apart in the whole tables, where they share a few cache sets and evict each other.
  float byteValue(std::uint8_t sample) const { return byteValues[sample]; }
  unsigned short byteStoredBits(std::uint8_t sample) const { return byteBits[sample]; }
  const unsigned short* storedBitsTable() const { return bits.data(); }
  const unsigned short* byteStoredBitsTable() const { return byteBits.data(); }
  // Whether no value is smaller than one at a lower index.
  bool valuesAscend() const { return ascending; }

 private:
  std::vector<float> values;         // at least 1; empty for BytesOnly
  std::vector<unsigned short> bits;  // half(min(value, 65504)), log-encoded for StoredForm::log2
  bool ascending = false;
  std::array<float, 256> byteValues;
  std::array<unsigned short, 256> byteBits;
};

// Stores one band of a decoder's scan line, `width` samples `offset` apart, into channel
// `channel` (0 R, 1 G, 2 B) of the `width` RGB pixels from `pixels`, as half(min(v, 65504)) of
// each linear value v, which also enters `stats` (so a float file may report values above 65504).
// Integer samples (uint8, int16, uint16, int32, uint32) go through the channel's lookup.
template <class T>
void linearizeBand(const T* samples, unsigned offset, int width, const SampleLookup& lookup,
                   half* pixels, int channel, ChannelStatistics& stats);
// The three bands at once when they lie side by side, band c at `samples` + c, each through
// its channel's lookup: the same pixels and statistics as linearizeBand for each band.
template <class T>
void linearizeRow(const T* samples, unsigned offset, int width, const SampleLookup (&lookups)[3],
                  half* pixels, ChannelStatistics (&stats)[3]);
// Floating-point samples take no lookup; `form` decides what is stored.
void linearizeBand(const half* samples, unsigned offset, int width, half* pixels, int channel,
                   ChannelStatistics& stats, StoredForm form = StoredForm::linear);
void linearizeBand(const float* samples, unsigned offset, int width, half* pixels, int channel,
                   ChannelStatistics& stats, StoredForm form = StoredForm::linear);
void linearizeBand(const double* samples, unsigned offset, int width, half* pixels, int channel,
                   ChannelStatistics& stats, StoredForm form = StoredForm::linear);

// half(min(ln(u) / ln2, 65504)) of a stored linear half u, ln in single precision.
half logEncode(half linear);
void logEncodeRow(half* pixels, int width);
// Every row, in parallel over rows with orx::workerThreadCount threads.
void logEncode(const RgbHalfRows& rows);

// The darkest and the brightest pixel by their brightest channel (log2), in the coordinates of
// the rows scanned; a later pixel replaces an earlier one only when strictly darker or brighter.
struct ExtremePixels {
  float darkestValue = evLimit;
  float brightestValue = -evLimit;
  int darkestX = 0;
  int darkestY = 0;
  int brightestX = 0;
  int brightestY = 0;
};

// The range part of the limit: with M the largest maximum, each maximum is raised to at least
// M - 8 and each minimum to max(M - 31.9921875, largest minimum - 8). Returns the pixel floor
// M - 31.9921875.
float limitChannelRanges(float (&minimum)[3], float (&maximum)[3]);
// The pixel part on one row `y`: every channel is raised to max(floor, brightest channel - 8);
// the row's pixels are offered to `extremes` left to right.
void limitDynamicRangeRow(half* pixels, int width, int y, float floor, ExtremePixels& extremes);
// The whole limit on log2 pixels whose channel ranges are `minimum` and `maximum`; parallel over
// rows with orx::workerThreadCount threads, the same result for any thread count.
ExtremePixels limitDynamicRange(const RgbHalfRows& rows, float (&minimum)[3], float (&maximum)[3]);

}  // namespace orx
