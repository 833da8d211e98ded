/*
 * Connects the raw decoder to the image model. rawDecoderOptions maps the raw settings to decoder
 * switches. developRawFile decodes a file with those switches, and applyCameraProfile then
 * converts the pixels in place from the decoder's output profile into the chosen input colour
 * space. RawLogLookup precomputes, for every 16-bit sample of each channel, its log2 value and its
 * stored half. convertRawRow and convertRawPixels use these to fill half rows and per-channel
 * statistics.
 */
#include "image/raw/rawConversion.h"

#include "image/codecs/codecErrors.h"
#include "image/colour/colourTransforms.h"
#include "image/colour/iccProfiles.h"

#include "base/i18n.h"
#include "base/paths.h"
#include "base/parallel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace orx {
namespace {

// Transforms whole rows of pixels at a time; Little CMS counts pixels in 32 bits.
void transformInPlace(cmsHTRANSFORM transform, RawImage& image) {
  // For example, a 6000-pixel-wide image gives 2^30 / 6000 = 178956 rows per call, about 1.07e9
  // pixels, which stays below the 32-bit count. An image wider than 2^30 still gets one row per
  // call.
  const std::size_t rowsPerCall = std::max<std::size_t>(1, (std::size_t(1) << 30) / image.width);
  for (std::size_t y = 0; y < std::size_t(image.height); y += rowsPerCall) {
    const std::size_t rows = std::min(rowsPerCall, std::size_t(image.height) - y);
    std::uint16_t* first = image.row(int(y));
    cmsDoTransform(transform, first, first, cmsUInt32Number(rows * std::size_t(image.width)));
  }
}

}  // namespace

RawDecoderOptions rawDecoderOptions(const RawSettings& settings) {
  RawDecoderOptions o;
  o.autoWhiteBalance = settings.autoWhiteBalance != 0;
  o.cameraWhiteBalance = settings.cameraWhiteBalance != 0;
  // Highlight recovery wins: with both flags set, the mode is 2.
  o.highlightMode = settings.highlightRecovery ? 2 : settings.dontClipColours ? 1 : 0;
  o.outputColour = settings.outputColourSpace;
  o.quality = settings.quality;
  o.halfSize = settings.halfSize != 0;
  o.fourColours = settings.fourColours != 0;
  o.saturation = settings.saturation;
  o.noiseThreshold = settings.noiseThreshold;
  return o;
}

bool applyCameraProfile(RawImage& image, int inputColourSpace, const std::string& path,
                        std::string& message) {
  // Returning true with nothing done keeps the decoder's colours: -1 asks for that, and without a
  // profile or without pixels there is nothing to convert from.
  if (inputColourSpace == -1 || image.outputProfile.empty() || image.pixels.empty()) return true;
  const Profile decoderProfile(cmsOpenProfileFromMem(
      image.outputProfile.data(), cmsUInt32Number(image.outputProfile.size())));
  if (!decoderProfile) {
    message = _("The colour profile that dcraw gave for ") + quoted(path) +
              _(" cannot be read, so its colours cannot be converted to the input colour space.");
    return false;
  }
  const Profile inputProfile = openListedProfile(inputColourSpace);
  if (!inputProfile) {
    message = _("The input colour space for ") + quoted(path) + _(" (entry ") +
              std::to_string(inputColourSpace) +
              _(" of the colour profile list) cannot be opened; choose another one.");
    return false;
  }
  TransformSpec spec;
  spec.input = decoderProfile.get();
  spec.output = inputProfile.get();
  spec.intent = INTENT_PERCEPTUAL;
  spec.linearizeOutput = true;
  const Transform transform = createTransform(spec);
  if (!transform) {
    message = _("The colours of ") + quoted(path) +
              _(" cannot be converted into the input colour space, which must be a "
                "matrix-shaper RGB profile.");
    return false;
  }
  // Each pixel's three 16-bit samples are overwritten by their converted values.
  transformInPlace(transform.get(), image);
  return true;
}

bool developRawFile(const std::string& path, const RawSettings& settings, RawImage& image,
                    std::string& message) {
  if (!decodeRawFile(path, rawDecoderOptions(settings), image, message)) return false;
  // A failed conversion drops the decoded pixels, so false always comes with an empty image.
  if (applyCameraProfile(image, settings.inputColourSpace, path, message)) return true;
  image = RawImage();
  return false;
}

// The 3 x 65536 entries are filled once, so each sample later costs two table reads instead of a
// logarithm.
RawLogLookup::RawLogLookup(const RawResponse& tables) : values(3 * 65536), bits(3 * 65536) {
  for (int c = 0; c < 3; ++c)
    for (unsigned s = 0; s < 65536; ++s) {
      // Dividing by ln2 gives log2: with no table, a sample of 1024 gives 10.
      const float l = std::log(linearValue(std::uint16_t(s), tables[std::size_t(c)])) / ln2;
      values[slot(c, s)] = l;
      // The clamp keeps a large log2 value from becoming half infinity.
      bits[slot(c, s)] = half(std::min(l, halfMaximum)).bits();
    }
}

void convertRawRow(const std::uint16_t* samples, int width, const RawLogLookup& lookup, half* out,
                   ChannelStatistics (&stats)[3]) {
  if (width <= 0) return;
  // The row's range starts at the extremes, so the first pixel sets both bounds.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int i = 0; i < 3 * width; i += 3)
    for (int c = 0; c < 3; ++c) {
      const float l = lookup.value(c, samples[i + c]);
      lo[c] = std::min(lo[c], l);
      hi[c] = std::max(hi[c], l);
      out[i + c].setBits(lookup.storedBits(c, samples[i + c]));
    }
  // Log2 values are never NaN, so the row's range is what adding each value would give.
  for (int c = 0; c < 3; ++c) {
    ChannelStatistics row;
    row.minimum = lo[c];
    row.maximum = hi[c];
    // The count is the row's pixel count, since each pixel gives one value per channel.
    row.count = width;
    stats[c].merge(row);
  }
}

void convertRawRow(const std::uint16_t* samples, int width, const RawResponse& tables, half* out,
                   ChannelStatistics (&stats)[3]) {
  // Builds a whole 3 x 65536 lookup for this one row, whereas convertRawPixels builds it once for
  // all rows.
  convertRawRow(samples, width, RawLogLookup(tables), out, stats);
}

// Rows are independent; each thread keeps its own statistics, merged in thread order.
void convertRawPixels(const RawImage& image, const RawResponse& tables, const RgbHalfRows& out,
                      ChannelStatistics (&stats)[3]) {
  // A size mismatch throws rather than writing outside `out`.
  if (out.width != image.width || out.height != image.height)
    throw std::invalid_argument(
        "orx::convertRawPixels(): the destination must have the image's size");
  // The one lookup is only read, and all threads share it.
  const RawLogLookup lookup(tables);
  const std::vector<RgbStatistics> partial =
      rowsInParallel<RgbStatistics>(image.height, [&](int y, RgbStatistics& own) {
        convertRawRow(image.row(y), image.width, lookup, out.row(y), own.channel);
      });
  // `stats` is not reset here: the image's statistics are merged into whatever it already holds.
  for (const RgbStatistics& p : partial)
    for (int c = 0; c < 3; ++c) stats[c].merge(p.channel[c]);
}

}  // namespace orx
