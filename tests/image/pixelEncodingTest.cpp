#include "image/model/pixelEncoding.h"
#include "tests/scopedGlobals.h"

#include "base/paths.h"
#include "base/parallel.h"
#include "base/pixelVectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace {

struct SampleCase {
  const char* what;
  float linear;  // value the statistics see
  float stored;  // linear half kept in the pixel
  float log2;    // pixel after log encoding
};

template <class T>
SampleCase encodeOne(const char* what, T sample, const float* table = nullptr) {
  half pixel[3] = {half(0.0f), half(0.0f), half(0.0f)};
  orx::ChannelStatistics stats;
  if constexpr (std::is_integral_v<T>)
    orx::linearizeBand(&sample, 1, 1, orx::SampleLookup(table), pixel, 1, stats);
  else
    orx::linearizeBand(&sample, 1, 1, pixel, 1, stats);
  const float stored = pixel[1];
  orx::logEncodeRow(pixel, 1);
  return {what, stats.maximum, stored, float(pixel[1])};
}

std::vector<half> pixels(std::initializer_list<float> values) {
  std::vector<half> p;
  for (float v : values) p.push_back(half(v));
  return p;
}

}  // namespace

// Each row's expected figures by hand: 255 x 256 = 65280 = 0x7F8 x 2^5 is a half exactly and
// log2(65280) = 15.99435 rounds to the half 15.9921875 (halves step 1/128 between 8 and 16);
// 65535 rounds to the half limit 65504, whose log2 15.99930 rounds to 16; log2 7 = 2.80735 is
// the half 1437 / 512; a float NaN becomes FLT_MIN, too small for a half, so its log2 is -inf.
TEST(PixelEncoding, SamplesBecomeLinearHalvesThenLog2) {
  std::vector<float> table(65536, 3.0f);
  table[1] = 7.0f;
  std::vector<float> zeros(65536, 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SampleCase expected[] = {
      {"UINT8 0", 1.0f, 1.0f, 0.0f},
      {"UINT8 255", 65280.0f, 65280.0f, 15.9921875f},
      {"UINT16 65535", 65535.0f, 65504.0f, 16.0f},
      {"UINT16 2", 2.0f, 2.0f, 1.0f},
      {"INT16 -1", 65535.0f, 65504.0f, 16.0f},
      {"INT32 -1", 65535.0f, 65504.0f, 16.0f},
      {"UINT32 131071 through a table", 7.0f, 7.0f, 2.8066406f},
      {"UINT8 through a table of zeros", 1.0f, 1.0f, 0.0f},
      {"HALF 0", 5.9604645e-8f, 5.9604645e-8f, -24.0f},
      {"HALF -3", 5.9604645e-8f, 5.9604645e-8f, -24.0f},
      {"HALF infinity", 65504.0f, 65504.0f, 16.0f},
      {"FLOAT 1e6", 1.0e6f, 65504.0f, 16.0f},
      {"FLOAT NaN", FLT_MIN, 0.0f, -std::numeric_limits<float>::infinity()},
      {"DOUBLE 0.25", 0.25f, 0.25f, -2.0f},
  };
  const SampleCase got[] = {
      encodeOne("UINT8 0", std::uint8_t(0)),
      encodeOne("UINT8 255", std::uint8_t(255)),
      encodeOne("UINT16 65535", std::uint16_t(65535)),
      encodeOne("UINT16 2", std::uint16_t(2)),
      encodeOne("INT16 -1", std::int16_t(-1)),
      encodeOne("INT32 -1", std::int32_t(-1)),
      encodeOne("UINT32 131071 through a table", std::uint32_t(131071), table.data()),
      encodeOne("UINT8 through a table of zeros", std::uint8_t(200), zeros.data()),
      encodeOne("HALF 0", half(0.0f)),
      encodeOne("HALF -3", half(-3.0f)),
      encodeOne("HALF infinity", half(std::numeric_limits<float>::infinity())),
      encodeOne("FLOAT 1e6", 1.0e6f),
      encodeOne("FLOAT NaN", nan),
      encodeOne("DOUBLE 0.25", 0.25),
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_EQ(got[i].linear, expected[i].linear);
    EXPECT_EQ(got[i].stored, expected[i].stored);
    EXPECT_EQ(got[i].log2, expected[i].log2);
  }
  // The statistics keep what the pixel cannot: log2 of the 1e6 sample's maximum is about 19.93.
  EXPECT_NEAR(std::log(got[11].linear) / orx::ln2, 19.93f, 0.005f);
}

TEST(PixelEncoding, BandsLandInTheirChannelAndStepByTheDecoderOffset) {
  const std::uint8_t interleaved[] = {1, 2, 3, 4, 5, 6};  // two RGB pixels
  half pixel[6] = {};
  orx::ChannelStatistics stats[3];
  const orx::SampleLookup lookup(nullptr);
  for (int b = 0; b < 3; ++b) orx::linearizeBand(interleaved + b, 3, 2, lookup, pixel, b, stats[b]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(float(pixel[i]), 256.0f * (i + 1));
  EXPECT_EQ(stats[2].minimum, 3 * 256.0f);
  EXPECT_EQ(stats[2].maximum, 6 * 256.0f);
  EXPECT_EQ(stats[2].count, 2);
}

TEST(PixelEncoding, ChannelRangesFollowTheBrightestMaximum) {
  // M = 12: maxima stay; F = max(12 - 31.9921875, -1 - 8) = -9 lies below every minimum.
  float minimum[3] = {-3, -1, -2}, maximum[3] = {10, 12, 11};
  EXPECT_EQ(orx::limitChannelRanges(minimum, maximum), -19.9921875f);
  EXPECT_EQ(maximum[0], 10.0f);
  EXPECT_EQ(minimum[0], -3.0f);
  // A maximum 10 below M rises to M - 8; minima rise to max(-19.9921875, 5 - 8) = -3.
  float minimum2[3] = {-30, 5, -25}, maximum2[3] = {2, 12, 11};
  orx::limitChannelRanges(minimum2, maximum2);
  EXPECT_EQ(maximum2[0], 4.0f);
  EXPECT_EQ(minimum2[0], -3.0f);
  EXPECT_EQ(minimum2[1], 5.0f);
  EXPECT_EQ(minimum2[2], -3.0f);
}

TEST(PixelEncoding, PixelsRiseToEightEvBelowTheirBrightestChannel) {
  // Floor for M = 12 is -19.9921875.
  // (-20, 3, -10): A = max(-19.99, 3 - 8) = -5, so (-5, 3, -5), D = 3.
  // (-25, -24, -30): A = max(-19.99, -32) = -19.9921875 for all three, before the half.
  // (1, 2, 3): every channel within 8 EV of 3, unchanged.
  std::vector<half> row = pixels({-20, 3, -10, -25, -24, -30, 1, 2, 3});
  orx::ExtremePixels found;
  orx::limitDynamicRangeRow(row.data(), 3, 4, -19.9921875f, found);
  // -19.9921875 lies halfway between the halves -20 and -19.984375 (step 1/64): stored as -20.
  const float expected[] = {-5, 3, -5, -20, -20, -20, 1, 2, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(float(row[i]), expected[i]) << i;
  EXPECT_EQ(found.darkestValue, -19.9921875f);
  EXPECT_EQ(found.darkestX, 1);
  EXPECT_EQ(found.brightestValue, 3.0f);
  EXPECT_EQ(found.brightestX, 0);  // pixel 2 also reaches 3 but comes later
  EXPECT_EQ(found.brightestY, 4);
}

// Rows of pixels mostly within the limits, so that whole blocks of eight pass unchanged, with
// pixels that are not: a channel more than 8 EV below the pixel's brightest or below the floor,
// NaN, both infinities, the half limit, signed zeros, subnormals. Each width leaves a different
// rest to the portable loop; the extremes carry over from row to row, and a run of equal
// brightest values tests that the first pixel keeps its place. The vector form must give the
// portable loop's bits and extremes.
TEST(PixelEncoding, VectorRangeLimitGivesThePortableResult) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY,
                            65504.0f, -65504.0f, 0.0f, -0.0f, 5.9604645e-8f, -30.0f, 12.0f, -12.0f};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> near(-3.0f, 3.0f);
  std::uniform_int_distribution<int> pick(0, int(std::size(specials)) - 1), odds(0, 99);
  for (const float floor : {-19.9921875f, -2.5f, 0.0f}) {
    std::vector<std::vector<half>> rows;
    for (const int width : {0, 1, 7, 8, 9, 15, 16, 17, 31, 64, 200, 203}) {
      std::vector<half> row(3 * std::size_t(width));
      for (int x = 0; x < width; ++x) {
        const float base = near(random);
        for (int c = 0; c < 3; ++c) {
          const int roll = odds(random);
          float v = base + near(random) * 0.5f;
          if (roll < 3) v = specials[pick(random)];
          else if (roll < 6) v = base - 9.0f;
          else if (x >= 40 && x < 56) v = 1.5f;  // equal brightest values in a run
          row[3 * std::size_t(x) + std::size_t(c)] = half(v);
        }
      }
      rows.push_back(std::move(row));
    }
    std::vector<std::vector<half>> results[2];
    orx::ExtremePixels found[2];
    for (const bool vectors : {false, true}) {
      orx::setPixelVectorsEnabled(vectors);
      results[vectors] = rows;
      for (std::size_t y = 0; y < rows.size(); ++y)
        orx::limitDynamicRangeRow(results[vectors][y].data(), int(rows[y].size() / 3), int(y),
                                  floor, found[vectors]);
    }
    orx::setPixelVectorsEnabled(true);
    SCOPED_TRACE(floor);
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t i = 0; i < rows[y].size(); ++i)
        ASSERT_EQ(results[1][y][i].bits(), results[0][y][i].bits()) << "row " << y << ", " << i;
    EXPECT_EQ(std::memcmp(&found[1], &found[0], sizeof(orx::ExtremePixels)), 0);
    EXPECT_EQ(found[1].darkestX, found[0].darkestX);
    EXPECT_EQ(found[1].brightestX, found[0].brightestX);
  }
}

// Integer samples take the row's range from their smallest and largest table index when the
// table's values ascend, and value by value when they do not: both give the range of the
// values met, and the same pixels.
TEST(PixelEncoding, RowRangesComeFromTheValuesMetWhateverTheTableOrder) {
  std::vector<float> ascending(65536), dipping(65536);
  for (unsigned i = 0; i < 65536; ++i) {
    ascending[i] = 2.0f + float(i) * 0.5f;
    dipping[i] = i >= 100 * 256 && i < 120 * 256 ? 1.5f : 3.0f + float(i);  // low in a band
  }
  const std::uint8_t samples[] = {140, 30, 101, 250, 119, 30, 7};
  for (const std::vector<float>* table : {&ascending, &dipping}) {
    const orx::SampleLookup lookup(table->data());
    EXPECT_EQ(lookup.valuesAscend(), table == &ascending);
    half pixel[3 * std::size(samples)] = {};
    orx::ChannelStatistics stats;
    orx::linearizeBand(samples, 1, int(std::size(samples)), lookup, pixel, 0, stats);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (std::size_t x = 0; x < std::size(samples); ++x) {
      const float v = orx::linearValue(samples[x], table->data());
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      EXPECT_EQ(pixel[3 * x].bits(), half(std::min(v, orx::halfMaximum)).bits()) << x;
    }
    EXPECT_EQ(stats.minimum, lo);
    EXPECT_EQ(stats.maximum, hi);
    EXPECT_EQ(stats.count, int(std::size(samples)));
  }
}

// 8-bit samples read through the byte tables alone give the pixels and statistics of the
// whole lookup, stored linear or log-encoded: with tables that ascend, that dip at byte
// entries, that dip only between them (the whole tables then do not ascend, the byte tables
// do), and without a table.
TEST(PixelEncoding, ByteTablesAloneReadBytesAsTheWholeLookup) {
  std::vector<float> ascending(65536), dipping(65536), dippingBetween(65536);
  for (unsigned i = 0; i < 65536; ++i) {
    ascending[i] = 1.0f + std::sqrt(float(i)) * 40.0f;
    dipping[i] = i >= 100 * 256 && i < 120 * 256 ? 1.5f : 3.0f + float(i);
    dippingBetween[i] = i % 256 == 7 ? 1.0f : 2.0f + float(i);
  }
  const int width = 41;
  std::vector<std::uint8_t> samples(3 * width);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = std::uint8_t(i * 2654435761u >> 9);
  for (const orx::StoredForm form : {orx::StoredForm::linear, orx::StoredForm::log2})
    for (const float* table :
         {ascending.data(), dipping.data(), dippingBetween.data(), static_cast<float*>(nullptr)}) {
      const orx::SampleLookup whole(table, form);
      const orx::SampleLookup bytes(table, form, orx::SampleLookup::BytesOnly());
      const orx::SampleLookup wholes[3] = {whole, whole, whole};
      const orx::SampleLookup byteLookups[3] = {bytes, bytes, bytes};
      std::vector<half> expected(3 * width), got(3 * width), gotBands(3 * width);
      orx::ChannelStatistics expectedStats[3], gotStats[3], bandStats[3];
      orx::linearizeRow(samples.data(), 3, width, wholes, expected.data(), expectedStats);
      orx::linearizeRow(samples.data(), 3, width, byteLookups, got.data(), gotStats);
      for (int c = 0; c < 3; ++c)
        orx::linearizeBand(samples.data() + c, 3, width, bytes, gotBands.data(), c, bandStats[c]);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(got[i].bits(), expected[i].bits()) << i;
        ASSERT_EQ(gotBands[i].bits(), expected[i].bits()) << i;
      }
      for (int c = 0; c < 3; ++c)
        for (const orx::ChannelStatistics* stats : {&gotStats[c], &bandStats[c]}) {
          EXPECT_EQ(stats->minimum, expectedStats[c].minimum) << c;
          EXPECT_EQ(stats->maximum, expectedStats[c].maximum) << c;
          EXPECT_EQ(stats->count, expectedStats[c].count) << c;
        }
    }
}

// Bands side by side (RGB and RGBA rows of 8- and 16-bit samples) read at once give the pixels
// and statistics that reading each band alone gives, with tables that ascend, with one that
// does not (the bands then go one by one) and with a channel without a table.
template <class T>
void expectRowsAsBands(unsigned offset) {
  std::vector<float> ascending(65536), dipping(65536);
  for (unsigned i = 0; i < 65536; ++i) {
    ascending[i] = 1.0f + std::sqrt(float(i)) * 40.0f;
    dipping[i] = i % 3000 < 10 ? 1.0f : float(i);
  }
  const int width = 37;
  std::vector<T> samples(offset * width);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = T((i * 2654435761u >> 7) & std::numeric_limits<T>::max());
  for (const float* third : {ascending.data(), dipping.data()}) {
    const orx::SampleLookup lookups[3] = {orx::SampleLookup(ascending.data()),
                                          orx::SampleLookup(nullptr), orx::SampleLookup(third)};
    std::vector<half> together(3 * width), apart(3 * width);
    orx::ChannelStatistics statsTogether[3], statsApart[3];
    orx::linearizeRow(samples.data(), offset, width, lookups, together.data(), statsTogether);
    for (int c = 0; c < 3; ++c)
      orx::linearizeBand(samples.data() + c, offset, width, lookups[c], apart.data(), c,
                         statsApart[c]);
    for (std::size_t i = 0; i < together.size(); ++i)
      ASSERT_EQ(together[i].bits(), apart[i].bits()) << i;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(statsTogether[c].minimum, statsApart[c].minimum) << c;
      EXPECT_EQ(statsTogether[c].maximum, statsApart[c].maximum) << c;
      EXPECT_EQ(statsTogether[c].count, statsApart[c].count) << c;
    }
  }
}

TEST(PixelEncoding, ThreeBandsAtOnceGiveWhatEachBandGives) {
  expectRowsAsBands<std::uint8_t>(3);
  expectRowsAsBands<std::uint8_t>(4);
  expectRowsAsBands<std::uint16_t>(3);
}

// Pixels within the limits keep their bits; an infinite channel is still capped at the half
// limit 65504 although no channel lies below 8 EV under the brightest (inf - 8 = inf).
TEST(PixelEncoding, RangeLimitCapsInfinitePixelsThatNeedNoRaise) {
  std::vector<half> row = pixels({INFINITY, INFINITY, INFINITY, -0.0f, 1, 2, 65504, 65504, 65500});
  orx::ExtremePixels found;
  orx::limitDynamicRangeRow(row.data(), 3, 0, -19.9921875f, found);
  const float expected[] = {65504, 65504, 65504, -0.0f, 1, 2, 65504, 65504, 65500};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i].bits(), half(expected[i]).bits()) << i;
  EXPECT_EQ(found.brightestValue, INFINITY);
  EXPECT_EQ(found.darkestValue, 2.0f);
  EXPECT_EQ(found.darkestX, 1);
}

// Powers of two give their exponent exactly, the edges of the half range their limits, and
// over every positive half the encoding rises with the value and lies within a step of the
// stored half of log2.
TEST(PixelEncoding, LogEncodingIsLog2OfEveryHalf) {
  const struct {
    float linear;
    float log;
  } cases[] = {{1.0f, 0.0f},  {2.0f, 1.0f},       {0.5f, -1.0f},   {32768.0f, 15.0f},
               {0x1p-24f, -24.0f}, {65504.0f, 16.0f}, {INFINITY, 65504.0f}, {0.0f, -INFINITY}};
  for (const auto& c : cases) EXPECT_EQ(float(orx::logEncode(half(c.linear))), c.log) << c.linear;
  EXPECT_TRUE(orx::logEncode(half(-1.0f)).isNan());

  float previous = -INFINITY;
  for (unsigned bits = 1; bits < 0x7C00; ++bits) {  // every positive finite half, ascending
    half u;
    u.setBits(static_cast<unsigned short>(bits));
    const float got = orx::logEncode(u);
    const double exact = std::log2(double(float(u)));
    ASSERT_GE(got, previous) << "half bits " << bits;
    ASSERT_NEAR(got, exact, std::max(std::abs(exact), 1.0) / 1024) << "half bits " << bits;
    previous = got;
  }
}

// A 7 x 5 image whose brightest value 9 appears at (4, 1) and again at (2, 3), and whose darkest
// pixel brightness -4 appears at (6, 0) and (1, 4): the first in row order wins for any team.
TEST(PixelEncoding, DynamicRangeLimitIsTheSameForAnyThreadCount) {
  const int w = 7, h = 5;
  std::vector<half> source(3 * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        source[3 * (y * w + x) + c] = half(float((x * 5 + y * 3 + c * 7) % 11) - 3.0f - 10.0f * c);
  auto set = [&](int x, int y, float r, float g, float b) {
    half* p = &source[3 * (y * w + x)];
    p[0] = half(r), p[1] = half(g), p[2] = half(b);
  };
  set(4, 1, 9, 1, -30);
  set(2, 3, 0, 9, 2);
  set(6, 0, -4, -20, -4);
  set(1, 4, -5, -4, -30);
  std::vector<half> reference;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    const orxtest::ScopedWorkerCount pinned(threads);
    std::vector<half> image = source;
    float minimum[3] = {-40, -40, -40}, maximum[3] = {9, 9, 2};
    const orx::ExtremePixels found =
        orx::limitDynamicRange({image.data(), 3 * w, w, h}, minimum, maximum);
    EXPECT_EQ(found.brightestValue, 9.0f);
    EXPECT_EQ(found.brightestX, 4);
    EXPECT_EQ(found.brightestY, 1);
    EXPECT_EQ(found.darkestValue, -4.0f);
    EXPECT_EQ(found.darkestX, 6);
    EXPECT_EQ(found.darkestY, 0);
    if (reference.empty()) {
      reference = image;
    } else {
      for (std::size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i].bits(), reference[i].bits());
    }
  }
  orx::setWorkerThreadCount(0);
}

TEST(PixelEncoding, LogEncodingOfRowsIsTheSameForAnyThreadCountAndSkipsTheRowPadding) {
  const int w = 7, h = 5, stride = 3 * (w + 2);
  std::vector<half> reference;
  for (int threads : {1, 2, 8}) {
    const orxtest::ScopedWorkerCount pinned(threads);
    std::vector<half> image(stride * h, half(4.0f));  // padding keeps linear 4
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < 3 * w; ++i) image[y * stride + i] = half(float(1 + y * 100 + i));
    orx::logEncode({image.data(), stride, w, h});
    EXPECT_EQ(float(image[0]), 0.0f);                 // log2 1
    EXPECT_EQ(float(image[3 * w]), 4.0f);              // padding untouched
    if (reference.empty()) reference = image;
    for (std::size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i].bits(), reference[i].bits());
  }
  orx::setWorkerThreadCount(0);
}
