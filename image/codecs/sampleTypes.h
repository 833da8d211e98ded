// The eight sample types that the writers and readers of whole images handle, found by the
// codec layer's pixel type name, each with the maximum that narrowed exports scale to.
#pragma once
#include "base/evRange.h"

#include <Imath/half.h>

#include <cfloat>
#include <cstdint>
#include <string>

namespace orx {

template <class T>
struct SampleType {
  using type = T;
};

// The full scale of an output of sample type T whose pixel type ranks before the source's.
template <class T>
inline constexpr double narrowingMaximum = 0.0;
template <>
inline constexpr double narrowingMaximum<std::uint8_t> = 255.0;
template <>
inline constexpr double narrowingMaximum<std::int16_t> = 32767.0;
template <>
inline constexpr double narrowingMaximum<std::uint16_t> = 65535.0;
template <>
inline constexpr double narrowingMaximum<std::int32_t> = 2147483647.0;
template <>
inline constexpr double narrowingMaximum<std::uint32_t> = 4294967295.0;
template <>
inline constexpr double narrowingMaximum<half> = orx::halfMaximum;
template <>
inline constexpr double narrowingMaximum<float> = FLT_MAX;
template <>
inline constexpr double narrowingMaximum<double> = DBL_MAX;

// Calls `call(SampleType<T>())` for the type named by `pixelType`, the names compared in the
// order "UINT8", "INT16", "UINT16", "INT32", "UINT32", "HALF", "FLOAT", "DOUBLE". Returns false,
// calling nothing, for any other name ("BILEVEL", "INT8", "").
template <class Call>
bool dispatchSampleType(const std::string& pixelType, Call&& call) {
  if (pixelType == "UINT8")
    call(SampleType<std::uint8_t>());
  else if (pixelType == "INT16")
    call(SampleType<std::int16_t>());
  else if (pixelType == "UINT16")
    call(SampleType<std::uint16_t>());
  else if (pixelType == "INT32")
    call(SampleType<std::int32_t>());
  else if (pixelType == "UINT32")
    call(SampleType<std::uint32_t>());
  else if (pixelType == "HALF")
    call(SampleType<half>());
  else if (pixelType == "FLOAT")
    call(SampleType<float>());
  else if (pixelType == "DOUBLE")
    call(SampleType<double>());
  else
    return false;
  return true;
}

}  // namespace orx
