/*
 * Turns decoded file samples into the stored RGB half pixels and then limits their dynamic range.
 * Integer samples go through a SampleLookup built once per channel, which holds each 16-bit table
 * index's linear value and stored half bits, either linear or already log2-encoded. Float samples
 * are converted one by one. Every band or row writer folds the row's smallest and largest linear
 * value into that channel's ChannelStatistics. Log encoding reads one process-wide table of all
 * 65536 half bit patterns, built on first use. limitDynamicRange first narrows the channel ranges,
 * then raises each pixel's channels row by row in parallel and reports the darkest and brightest
 * pixel.
 */
#include "image/model/pixelEncoding.h"

#include "base/paths.h"
#include "base/parallel.h"
#include "base/pixelVectors.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

// Values below 1, including 0 and negatives, become 1, so a later log2 never meets zero or a
// negative; a table value of 0.25 gives 1, whose log2 is 0.
float atLeastOne(float v) { return v >= 1.0f ? v : 1.0f; }  // a NaN fails the test and becomes 1

// Without a table the 16-bit index itself is the linear value, so index 512 gives 512.0 and index
// 0 gives 1.
float integerLinear(unsigned index16, const float* table) {
  return atLeastOne(table ? table[index16] : float(index16));
}

// Every half has one log encoding, so the encoding of all 65536 bit patterns is computed once.
const std::vector<unsigned short>& logEncodingTable() {
  // The lambda runs once, under C++'s thread-safe static initialization, so concurrent first
  // callers all see a complete table.
  static const std::vector<unsigned short> table = [] {
    std::vector<unsigned short> t(65536);
    for (unsigned bits = 0; bits < 65536; ++bits) {
      half u;
      u.setBits(static_cast<unsigned short>(bits));
      // Each bit pattern is read as a half; its natural log divided by ln2 gives log2, which is
      // capped at halfMaximum before going back to half bits. The bits of 1.0 give 0, and those of
      // 1024 give 10.
      t[bits] = half(std::min(std::log(float(u)) / orx::ln2, orx::halfMaximum)).bits();
    }
    return t;
  }();
  return table;
}

// Caps before converting, so a large value is stored as 65504 instead of half's infinity; 1e6
// stores 65504.
half storedHalf(float v) { return half(std::min(v, orx::halfMaximum)); }

}  // namespace

// The first value sets both ends. After that a value moves at most one end, since one below the
// minimum cannot also lie above the maximum.
void orx::ChannelStatistics::add(float value) {
  if (count == 0) {
    minimum = maximum = value;
  } else if (value < minimum) {
    minimum = value;
  } else if (value > maximum) {
    maximum = value;
  }
  ++count;
}

void orx::ChannelStatistics::merge(const ChannelStatistics& other) {
  if (other.count == 0) return;
  // When this record is still empty, the other's ends are copied whatever the comparison says.
  if (count == 0 || other.minimum < minimum) minimum = other.minimum;
  if (count == 0 || other.maximum > maximum) maximum = other.maximum;
  count += other.count;
}

// 8-bit samples index by sample times 256, so 255 reaches index 65280 rather than 65535; without a
// table 255 gives 65280.0.
float orx::linearValue(std::uint8_t sample, const float* table) {
  return integerLinear(unsigned(sample) * 256u, table);
}
// The signed sample is read as its unsigned bits, so -1 indexes 65535 and 32767 indexes 32767.
float orx::linearValue(std::int16_t sample, const float* table) {
  return integerLinear(std::uint16_t(sample), table);
}
float orx::linearValue(std::uint16_t sample, const float* table) {
  return integerLinear(sample, table);
}
// Only the top 16 bits count: 0x00010000 indexes 1, and a negative int32 lands in the upper half
// of the table.
float orx::linearValue(std::int32_t sample, const float* table) {
  return integerLinear(std::uint32_t(sample) >> 16, table);
}
float orx::linearValue(std::uint32_t sample, const float* table) {
  return integerLinear(sample >> 16, table);
}

float orx::linearValue(half sample) {
  const float v = float(sample);
  // The >= test sends NaN and anything below halfSmallest up to halfSmallest, and min brings a
  // half infinity down to halfMaximum.
  return std::min(v >= halfSmallest ? v : halfSmallest, halfMaximum);
}
float orx::linearValue(float sample) {
  // Zero, negatives, denormals and NaN become FLT_MIN; an infinity becomes FLT_MAX.
  return std::min(sample >= FLT_MIN ? sample : FLT_MIN, FLT_MAX);
}
// Rounding to float first turns a double above FLT_MAX into infinity, which then lands on FLT_MAX.
float orx::linearValue(double sample) { return linearValue(float(sample)); }

// Fills both whole tables for every index, then takes the byte tables from every 256th entry, so
// byteValue(s) equals value(s * 256). In log2 form the log is taken of the capped half, not of the
// exact value.
orx::SampleLookup::SampleLookup(const float* table, StoredForm form)
    : values(65536), bits(65536) {
  const unsigned short* log2 = form == StoredForm::log2 ? logEncodingTable().data() : nullptr;
  for (unsigned i = 0; i < 65536; ++i) {
    values[i] = integerLinear(i, table);
    bits[i] = storedHalf(values[i]).bits();
    if (log2) bits[i] = log2[bits[i]];
  }
  // is_sorted uses <, so equal neighbours still count as ascending. Any drop, such as 5.0 followed
  // by 4.0, turns off the key-based shortcuts in linearizeBand and linearizeRow.
  ascending = std::is_sorted(values.begin(), values.end());
  for (unsigned sample = 0; sample < 256; ++sample) {
    byteValues[sample] = values[sample * 256];
    byteBits[sample] = bits[sample * 256];
  }
}

// Builds only the byte tables and leaves values and bits empty, so value() and storedBits() must
// not be called on such a lookup.
orx::SampleLookup::SampleLookup(const float* table, StoredForm form, BytesOnly) {
  const unsigned short* log2 = form == StoredForm::log2 ? logEncodingTable().data() : nullptr;
  for (unsigned sample = 0; sample < 256; ++sample) {
    byteValues[sample] = integerLinear(sample * 256, table);
    byteBits[sample] = storedHalf(byteValues[sample]).bits();
    if (log2) byteBits[sample] = log2[byteBits[sample]];
  }
  ascending = std::is_sorted(byteValues.begin(), byteValues.end());
}

namespace {

// The same index mapping as linearValue, so a lookup's entry for a key matches linearValue of
// every sample with that key.
unsigned tableIndex(std::int16_t s) { return std::uint16_t(s); }
unsigned tableIndex(std::uint16_t s) { return s; }
unsigned tableIndex(std::int32_t s) { return std::uint32_t(s) >> 16; }
unsigned tableIndex(std::uint32_t s) { return s >> 16; }

// The row's range enters the statistics once, as if each value had been added in turn.
void addRange(orx::ChannelStatistics& stats, float lo, float hi, int width) {
  // A zero or negative width adds nothing, so an empty row's starting values FLT_MAX and -FLT_MAX
  // never reach the statistics.
  if (width <= 0) return;
  orx::ChannelStatistics row;
  row.minimum = lo;
  row.maximum = hi;
  row.count = width;
  stats.merge(row);
}

template <class T>
void linearizeFloatBand(const T* samples, unsigned offset, int width, half* pixels, int channel,
                        orx::ChannelStatistics& stats, orx::StoredForm form) {
  // Pixels are interleaved RGB, so one channel's halves lie 3 apart, starting at `channel`.
  half* out = pixels + channel;
  const unsigned short* log2 =
      form == orx::StoredForm::log2 ? logEncodingTable().data() : nullptr;
  float lo = FLT_MAX, hi = -FLT_MAX;
  for (int x = 0; x < width; ++x, samples += offset, out += 3) {
    const float v = orx::linearValue(*samples);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    *out = storedHalf(v);
    // In log2 form the capped half's bits are swapped for their log-encoded bits, which gives the
    // same result as a later logEncode pass.
    if (log2) out->setBits(log2[out->bits()]);
  }
  addRange(stats, lo, hi, width);
}

// A sample's key into its lookup, and the value and stored bits of that key: 8-bit samples
// key the lookup's byte tables, the others its whole tables.
template <class T>
unsigned lookupKey(T sample) {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return sample;
  else
    return tableIndex(sample);
}
template <class T>
float keyValue(const orx::SampleLookup& lookup, unsigned key) {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return lookup.byteValue(std::uint8_t(key));
  else
    return lookup.value(key);
}
template <class T>
unsigned short keyBits(const orx::SampleLookup& lookup, unsigned key) {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return lookup.byteStoredBits(std::uint8_t(key));
  else
    return lookup.storedBits(key);
}

}  // namespace

template <class T>
void orx::linearizeBand(const T* samples, unsigned offset, int width, const SampleLookup& lookup,
                        half* pixels, int channel, ChannelStatistics& stats) {
  half* out = pixels + channel;
  // Valid only when the values never drop as the key rises; otherwise the float loop below
  // compares every value.
  if (lookup.valuesAscend()) {
    // The row's smallest and largest value are those of its smallest and largest key (the
    // values are at least 1, no NaN or signed zero among them): integer comparisons, which
    // carry no float latency from one sample to the next.
    unsigned low = ~0u, high = 0;
    for (int x = 0; x < width; ++x, samples += offset, out += 3) {
      const unsigned key = lookupKey(*samples);
      low = std::min(low, key);
      high = std::max(high, key);
      out->setBits(keyBits<T>(lookup, key));
    }
    // Keys start at ~0u and 0, which would index past the tables in an empty row, so the width
    // test keeps keyValue from being called then.
    if (width > 0) addRange(stats, keyValue<T>(lookup, low), keyValue<T>(lookup, high), width);
    return;
  }
  float lo = FLT_MAX, hi = -FLT_MAX;
  for (int x = 0; x < width; ++x, samples += offset, out += 3) {
    const unsigned key = lookupKey(*samples);
    const float v = keyValue<T>(lookup, key);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    out->setBits(keyBits<T>(lookup, key));
  }
  addRange(stats, lo, hi, width);
}

template <class T>
void orx::linearizeRow(const T* samples, unsigned offset, int width,
                       const SampleLookup (&lookups)[3], half* pixels,
                       ChannelStatistics (&stats)[3]) {
  // If any channel's values do not ascend, the row falls back to three band passes that compare
  // values one by one; the pixels and statistics are the same either way.
  if (!lookups[0].valuesAscend() || !lookups[1].valuesAscend() || !lookups[2].valuesAscend()) {
    for (int c = 0; c < 3; ++c)
      linearizeBand(samples + c, offset, width, lookups[c], pixels, c, stats[c]);
    return;
  }
  // One pass for the three channels: each pixel's samples and halves lie side by side.
  const auto table = [](const SampleLookup& lookup) {
    if constexpr (std::is_same_v<T, std::uint8_t>)
      return lookup.byteStoredBitsTable();
    else
      return lookup.storedBitsTable();
  };
  const unsigned short *red = table(lookups[0]), *green = table(lookups[1]),
                       *blue = table(lookups[2]);
  unsigned low0 = ~0u, low1 = ~0u, low2 = ~0u, high0 = 0, high1 = 0, high2 = 0;
  // Here `pixels` itself moves 3 per column, while the band loop walks from pixels + channel.
  for (int x = 0; x < width; ++x, samples += offset, pixels += 3) {
    const unsigned k0 = lookupKey(samples[0]), k1 = lookupKey(samples[1]),
                   k2 = lookupKey(samples[2]);
    low0 = std::min(low0, k0);
    high0 = std::max(high0, k0);
    low1 = std::min(low1, k1);
    high1 = std::max(high1, k1);
    low2 = std::min(low2, k2);
    high2 = std::max(high2, k2);
    pixels[0].setBits(red[k0]);
    pixels[1].setBits(green[k1]);
    pixels[2].setBits(blue[k2]);
  }
  // After an empty row the keys still hold ~0u and 0, so the range step is skipped.
  if (width <= 0) return;
  const unsigned low[3] = {low0, low1, low2}, high[3] = {high0, high1, high2};
  for (int c = 0; c < 3; ++c)
    addRange(stats[c], keyValue<T>(lookups[c], low[c]), keyValue<T>(lookups[c], high[c]),
             width);
}

// Explicit instantiations for the integer sample types; no other type is instantiated here.
template void orx::linearizeBand(const std::uint8_t*, unsigned, int, const SampleLookup&, half*,
                                 int, ChannelStatistics&);
template void orx::linearizeBand(const std::int16_t*, unsigned, int, const SampleLookup&, half*,
                                 int, ChannelStatistics&);
template void orx::linearizeBand(const std::uint16_t*, unsigned, int, const SampleLookup&, half*,
                                 int, ChannelStatistics&);
template void orx::linearizeBand(const std::int32_t*, unsigned, int, const SampleLookup&, half*,
                                 int, ChannelStatistics&);
template void orx::linearizeBand(const std::uint32_t*, unsigned, int, const SampleLookup&, half*,
                                 int, ChannelStatistics&);

#define ORX_LINEARIZE_ROW(T)                                                                    \
  template void orx::linearizeRow(const T*, unsigned, int, const SampleLookup (&)[3], half*,    \
                                  ChannelStatistics (&)[3]);
ORX_LINEARIZE_ROW(std::uint8_t)
ORX_LINEARIZE_ROW(std::int16_t)
ORX_LINEARIZE_ROW(std::uint16_t)
ORX_LINEARIZE_ROW(std::int32_t)
ORX_LINEARIZE_ROW(std::uint32_t)
#undef ORX_LINEARIZE_ROW

void orx::linearizeBand(const half* samples, unsigned offset, int width, half* pixels,
                        int channel, ChannelStatistics& stats, StoredForm form) {
  linearizeFloatBand(samples, offset, width, pixels, channel, stats, form);
}
void orx::linearizeBand(const float* samples, unsigned offset, int width, half* pixels,
                        int channel, ChannelStatistics& stats, StoredForm form) {
  linearizeFloatBand(samples, offset, width, pixels, channel, stats, form);
}
void orx::linearizeBand(const double* samples, unsigned offset, int width, half* pixels,
                        int channel, ChannelStatistics& stats, StoredForm form) {
  linearizeFloatBand(samples, offset, width, pixels, channel, stats, form);
}

half orx::logEncode(half linear) {
  half h;
  h.setBits(logEncodingTable()[linear.bits()]);
  return h;
}

void orx::logEncodeRow(half* pixels, int width) {
  const unsigned short* table = logEncodingTable().data();
  // A row holds 3 * width halves, each re-encoded in place through the shared table.
  for (int i = 0; i < 3 * width; ++i) pixels[i].setBits(table[pixels[i].bits()]);
}

void orx::logEncode(const RgbHalfRows& rows) {
  logEncodingTable();  // built before the team starts
  forEachRow(rows.height, [&](int y) { logEncodeRow(rows.row(y), rows.width); });
}

// Worked example with the limits 8 and 31.9921875: maxima 10, 1, 4 give brightest 10, and the
// maxima become 10, 2, 4. Minima -30, -5, 0 give floor max(-21.9921875, 0 - 8) = -8, and the
// minima become -8, -5, 0. The pixel floor -21.9921875 is returned, not the channel floor.
float orx::limitChannelRanges(float (&minimum)[3], float (&maximum)[3]) {
  const float brightest = std::max({maximum[0], maximum[1], maximum[2]});
  for (float& m : maximum) m = std::max(m, brightest - pixelRangeLimit);
  const float pixelFloor = brightest - imageRangeLimit;
  const float floor =
      std::max(pixelFloor, std::max({minimum[0], minimum[1], minimum[2]}) - pixelRangeLimit);
  for (float& n : minimum) n = std::max(n, floor);
  return pixelFloor;
}

namespace {

// One pixel of limitDynamicRangeRow, at column x.
inline void limitPixel(half* pixels, int x, int y, float floor, orx::ExtremePixels& extremes) {
  float c[3] = {pixels[0], pixels[1], pixels[2]};
  // Channels 5, -6, 1 with floor -20 give raised max(-20, 5 - 8) = -3, so green becomes -3 and
  // blue stays 1.
  const float raised = std::max(floor, std::max({c[0], c[1], c[2]}) - orx::pixelRangeLimit);
  // Most pixels lie within the limits: storing their halves again would give the same bits,
  // so they are left unwritten. NaN and values past the half limit take the full step.
  const bool kept = c[0] >= raised && c[1] >= raised && c[2] >= raised &&
                    c[0] <= orx::halfMaximum && c[1] <= orx::halfMaximum &&
                    c[2] <= orx::halfMaximum;
  for (float& v : c) v = std::max(v, raised);
  // Extremes are judged after raising, so a pixel whose brightest channel lies below the floor
  // counts as the floor.
  const float brightest = std::max({c[0], c[1], c[2]});
  // Strict comparisons keep the first pixel met when several tie.
  if (brightest < extremes.darkestValue) {
    extremes.darkestValue = brightest;
    extremes.darkestX = x;
    extremes.darkestY = y;
  }
  if (brightest > extremes.brightestValue) {
    extremes.brightestValue = brightest;
    extremes.brightestX = x;
    extremes.brightestY = y;
  }
  if (!kept)
    for (int i = 0; i < 3; ++i) pixels[i] = storedHalf(c[i]);
}

#ifdef ORX_PIXEL_VECTORS
// Eight pixels at a time. A block whose every pixel is kept (no NaN, no channel below its raise
// or past the half limit) is left as it is: only its pixels' brightest channels count, and the
// block is gone through pixel by pixel when one of them is strictly darker or brighter than
// the extremes found so far (the vector maximum may differ from the portable one in the sign
// of a zero only, which no such comparison tells apart). Any other block takes the portable
// steps. The columns done; the caller does the rest.
ORX_AVX2 int limitRowVectors(half* pixels, int width, int y, float floor,
                             orx::ExtremePixels& extremes) {
  const __m256 floors = _mm256_set1_ps(floor);
  const __m256 rangeLimit = _mm256_set1_ps(orx::pixelRangeLimit);
  const __m256 top = _mm256_set1_ps(orx::halfMaximum);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    half* block = pixels + 3 * std::size_t(x);
    __m256 r, g, b;
    orx::pixelVectors::loadHalfRgb(block, r, g, b);
    const __m256 brightest = _mm256_max_ps(_mm256_max_ps(r, g), b);
    const __m256 raised = _mm256_max_ps(floors, _mm256_sub_ps(brightest, rangeLimit));
    // The ordered comparisons are false for NaN, so a lane holding NaN leaves the block not kept.
    __m256 kept = _mm256_and_ps(_mm256_cmp_ps(r, raised, _CMP_GE_OQ),
                                _mm256_cmp_ps(g, raised, _CMP_GE_OQ));
    kept = _mm256_and_ps(kept, _mm256_cmp_ps(b, raised, _CMP_GE_OQ));
    kept = _mm256_and_ps(kept, _mm256_cmp_ps(r, top, _CMP_LE_OQ));
    kept = _mm256_and_ps(kept, _mm256_cmp_ps(g, top, _CMP_LE_OQ));
    kept = _mm256_and_ps(kept, _mm256_cmp_ps(b, top, _CMP_LE_OQ));
    // movemask gives one bit per lane, so 0xFF means all eight lanes are kept.
    const bool allKept = _mm256_movemask_ps(kept) == 0xFF;
    const bool newExtreme =
        _mm256_movemask_ps(_mm256_or_ps(
            _mm256_cmp_ps(brightest, _mm256_set1_ps(extremes.darkestValue), _CMP_LT_OQ),
            _mm256_cmp_ps(brightest, _mm256_set1_ps(extremes.brightestValue), _CMP_GT_OQ))) != 0;
    // Such a block is redone pixel by pixel through limitPixel, so its writes and extreme updates
    // match the portable path; later blocks compare against the updated extremes.
    if (!allKept || newExtreme)
      for (int i = 0; i < 8; ++i) limitPixel(block + 3 * i, x + i, y, floor, extremes);
  }
  // The first column not done, a multiple of 8; a row narrower than 8 returns 0.
  return x;
}
#endif

}  // namespace

void orx::limitDynamicRangeRow(half* pixels, int width, int y, float floor,
                               ExtremePixels& extremes) {
  int x = 0;
#ifdef ORX_PIXEL_VECTORS
  // Without usable vectors x stays 0, and the portable loop does every column.
  if (pixelVectorsUsable()) x = limitRowVectors(pixels, width, y, floor, extremes);
#endif
  for (; x < width; ++x) limitPixel(pixels + 3 * std::size_t(x), x, y, floor, extremes);
}

// Merging the candidates in thread order keeps the first pixel met in row order.
orx::ExtremePixels orx::limitDynamicRange(const RgbHalfRows& rows, float (&minimum)[3],
                                          float (&maximum)[3]) {
  // The channel ranges are narrowed first, and the returned pixel floor drives every row.
  const float floor = limitChannelRanges(minimum, maximum);
  // Each thread fills its own ExtremePixels, which starts at evLimit and -evLimit, so no extreme
  // is shared while rows run.
  const std::vector<ExtremePixels> found =
      rowsInParallel<ExtremePixels>(rows.height, [&](int y, ExtremePixels& mine) {
        limitDynamicRangeRow(rows.row(y), rows.width, y, floor, mine);
      });
  ExtremePixels result;
  // A thread that met no pixel keeps the evLimit defaults, which never win a strict comparison.
  for (const ExtremePixels& f : found) {
    if (f.darkestValue < result.darkestValue) {
      result.darkestValue = f.darkestValue;
      result.darkestX = f.darkestX;
      result.darkestY = f.darkestY;
    }
    if (f.brightestValue > result.brightestValue) {
      result.brightestValue = f.brightestValue;
      result.brightestX = f.brightestX;
      result.brightestY = f.brightestY;
    }
  }
  return result;
}
