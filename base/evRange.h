// The limits every layer shares for log2 pixel values and the halves that hold them.
#pragma once

namespace orx {

inline constexpr float halfMaximum = 65504.0f;           // largest finite half; caps every stored value
inline constexpr float halfSmallest = 5.9604644775e-8f;  // 2^-24, smallest positive half
inline constexpr float evLimit = 15.99609375f;           // 16 - 1/256: edge of the EV histogram axis
inline constexpr float imageRangeLimit = 2 * evLimit;    // deepest a channel may lie below the brightest maximum
inline constexpr float pixelRangeLimit = 8.0f;           // deepest a channel may lie below its pixel's brightest
inline constexpr float ln2 = 0.6931472f;                 // ln 2 in single precision: the divisor of every log2
inline constexpr float sixteenBitMaximum = 65535.0f;     // largest 16-bit sample; thumbnails put the brightest green there

}  // namespace orx
