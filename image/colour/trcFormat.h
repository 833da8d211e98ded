// The response-curve file format (".trc"), shared by the reader here and by the
// profiling program that writes such files; both must use these definitions.
//
// A file is exactly trcFileSize bytes: trcRecordCount records of trcRecordSize bytes, no
// header. Record i holds the linear response of the 16-bit sample value i, on the
// 0..65535 scale of the response tables. Its 8 bytes, each exclusive-or'ed with trcMask,
// form a little-endian IEEE-754 double x, and the response is x / trcScale + trcOffset;
// with the values below, x is the response as a fraction of full scale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orx {

inline constexpr std::size_t trcRecordCount = 65536;
inline constexpr std::size_t trcRecordSize = 8;
inline constexpr std::size_t trcFileSize = trcRecordCount * trcRecordSize;  // 524,288
inline constexpr std::uint8_t trcMask = 0xA5;
inline constexpr double trcScale = 1.0 / 65535.0;
inline constexpr double trcOffset = 0.0;

// The response stored in one record of trcRecordSize bytes.
inline double decodeTrcRecord(const unsigned char* record) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < trcRecordSize; ++k)
    bits |= std::uint64_t(std::uint8_t(record[k] ^ trcMask)) << (8 * k);
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x / trcScale + trcOffset;
}

// Writes `response` as one record of trcRecordSize bytes.
inline void encodeTrcRecord(double response, unsigned char* record) {
  const double x = (response - trcOffset) * trcScale;
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  for (std::size_t k = 0; k < trcRecordSize; ++k)
    record[k] = (unsigned char)(std::uint8_t(bits >> (8 * k)) ^ trcMask);
}

}  // namespace orx
