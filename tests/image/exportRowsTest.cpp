#include "image/export/exportRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

struct SampleCase {
  const char* type;
  float value;
  double expected;
};

template <class T>
double sample(float v) {
  return double(orx::exportSample<T>(v));
}

double exportSampleOf(const std::string& type, float v) {
  if (type == "UINT8") return sample<std::uint8_t>(v);
  if (type == "INT16") return sample<std::int16_t>(v);
  if (type == "UINT16") return sample<std::uint16_t>(v);
  if (type == "INT32") return sample<std::int32_t>(v);
  if (type == "UINT32") return sample<std::uint32_t>(v);
  if (type == "HALF") return double(float(orx::exportSample<half>(v)));
  if (type == "FLOAT") return sample<float>(v);
  return sample<double>(v);
}

}  // namespace

// Integers round to the nearest with halves away from zero and clamp to their range; half
// clamps at 65504 from above only; float and double keep the value.
TEST(exportSample, ClampsAndRoundsPerType) {
  const SampleCase cases[] = {
      {"INT16", -0.5f, -1},        {"INT16", 0.49f, 0},         {"INT16", 32767.4f, 32767},
      {"INT16", 40000.0f, 32767},  {"INT16", -0.49f, 0},        {"INT16", -1.5f, -2},
      {"INT16", 1.5f, 2},          {"INT16", -32768.4f, -32768}, {"INT16", -40000.0f, -32768},
      {"INT16", notANumber, 0},
      {"UINT8", -3.0f, 0},         {"UINT8", 254.49f, 254},     {"UINT8", 254.5f, 255},
      {"UINT8", 300.0f, 255},      {"UINT8", notANumber, 0},           {"UINT8", infinity, 255},
      {"UINT16", 65534.5f, 65535}, {"UINT16", 70000.0f, 65535}, {"UINT16", -0.2f, 0},
      // 2147483648 is the float nearest to the maximum 2147483647.
      {"INT32", 2147483648.0f, 2147483647},  {"INT32", -3e9f, -2147483648.0},
      {"INT32", -2.5f, -3},
      {"UINT32", 5e9f, 4294967295.0},        {"UINT32", 4294967040.0f, 4294967040.0},
      {"HALF", 1.5f, 1.5},         {"HALF", 65504.0f, 65504},   {"HALF", 70000.0f, 65504},
      {"HALF", infinity, 65504},   {"HALF", notANumber, 65504}, {"HALF", -70000.0f, -infinity},
      {"FLOAT", 1e30f, 1e30f},     {"FLOAT", -5.25f, -5.25},
      {"DOUBLE", 0.1f, double(0.1f)},
  };
  for (const SampleCase& c : cases)
    EXPECT_EQ(exportSampleOf(c.type, c.value), c.expected) << c.type << " of " << c.value;
}

// The table must give what the per-pixel power gave, for all 65536 halves: finite ones,
// infinities (0 and infinity) and not-a-number patterns alike.
TEST(exp2OfHalf, MatchesSinglePrecisionPowerForEveryHalf) {
  for (unsigned bits = 0; bits < 65536; ++bits) {
    half h;
    h.setBits(static_cast<unsigned short>(bits));
    const float expected = std::exp2(float(h));
    const float got = orx::exp2OfHalf(h);
    std::uint32_t expectedBits, gotBits;
    std::memcpy(&expectedBits, &expected, sizeof expected);
    std::memcpy(&gotBits, &got, sizeof got);
    ASSERT_EQ(gotBits, expectedBits) << "half bits " << bits;
  }
}
