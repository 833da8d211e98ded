// From a camera raw file to the log2 half pixels of the image model: the raw settings as
// decoder switches, the decode with the conversion from the decoder's output colour space
// into the chosen input colour space, and the conversion of the 16-bit samples through
// the response tables into log2 values.
#pragma once
#include "image/raw/RawImage.h"
#include "image/raw/RawSettings.h"
#include "image/model/pixelEncoding.h"
#include "image/raw/rawDecoder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orx {

// Red, green and blue response table (65536 floats each, ResponseTables); a null table
// reads the channel's samples as they are.
using RawResponse = std::array<const float*, 3>;

// The decode switches of `settings`: highlight mode 2 with highlight recovery, else 1 when
// colours are not to be clipped, else 0; the other switches as they stand.
RawDecoderOptions rawDecoderOptions(const RawSettings& settings);

// Converts `image` in place from the decoder's output colour space into linear values of
// entry `inputColourSpace` of iccProfiles() (perceptual intent). Nothing happens with
// index -1 or when the decoder gave no output profile (camera colours, monochrome). False,
// with `message` naming `path`, when a profile cannot be opened or no transform be made.
bool applyCameraProfile(RawImage& image, int inputColourSpace, const std::string& path,
                        std::string& message);

// Decodes `path` with the switches of `settings` and applies the camera-profile conversion.
// On failure `image` is empty and `message` says why.
bool developRawFile(const std::string& path, const RawSettings& settings, RawImage& image,
                    std::string& message);

// The log2 value and the stored half of every 16-bit sample of each channel: for sample s of
// channel c, v = table_c[s] (or s), at least 1; l = ln(v) / ln2 in single precision, stored as
// half(min(l, 65504)). Samples below 1 after the table thus give log2(1) = 0.
class RawLogLookup {
 public:
  explicit RawLogLookup(const RawResponse& tables);
  float value(int channel, unsigned sample) const { return values[slot(channel, sample)]; }
  unsigned short storedBits(int channel, unsigned sample) const {
    return bits[slot(channel, sample)];
  }

 private:
  static std::size_t slot(int channel, unsigned sample) {
    return std::size_t(channel) * 65536 + sample;
  }
  std::vector<float> values;
  std::vector<unsigned short> bits;
};

// One row of `width` RGB pixels: each sample's stored half is written and its log2 value
// enters the statistics of its channel.
void convertRawRow(const std::uint16_t* samples, int width, const RawLogLookup& lookup, half* out,
                   ChannelStatistics (&stats)[3]);
// The same for a single row, building the lookup of `tables` first.
void convertRawRow(const std::uint16_t* samples, int width, const RawResponse& tables, half* out,
                   ChannelStatistics (&stats)[3]);
// Every row of `image` into `out`, which must have its size; parallel over rows with
// orx::workerThreadCount threads, the same pixels and statistics for any count.
void convertRawPixels(const RawImage& image, const RawResponse& tables, const RgbHalfRows& out,
                      ChannelStatistics (&stats)[3]);

}  // namespace orx
