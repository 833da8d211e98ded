/*
 * Fills and reads the three 65536-entry response tables of ResponseTables. Entries come from
 * copies of the input profile's tone curves, from the identity, or from a validated response-curve
 * file. The tables are allocated once by the constructor, and every filler only overwrites entries
 * in place, so their addresses stay put. exposureRange then reads two entries of the green table.
 */
#include "image/colour/ResponseTables.h"

#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "base/regularFiles.h"
#include "image/colour/trcFormat.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>

namespace orx {

namespace {

// Indexed by channel, 0 red, 1 green, 2 blue, matching the table order.
constexpr cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

// ln 2 in single precision: the exposure values of the panels are computed with it.
constexpr double ln2Single = double(0.693147180559945309f);

// log2 of the table entry at `response` (0..1 of full scale), truncated to a 16-bit index.
// A response outside 0..1 is taken at the nearer end, one that is not a number at 0.
double log2Response(const float* table, double response) {
  const double level = response > 0 ? std::min(response, 1.0) : 0.0;
  // Truncation, not rounding: a response of 0.01 gives 655.35 and thus index 655.
  const auto index = std::uint16_t(level * 65535.0);
  // A zero entry would give log(0); 1/65535 gives about -16 EV instead.
  const double value = table[index] == 0.0f ? 1.0 / 65535.0 : double(table[index]);
  return std::log(value) / ln2Single;
}

}  // namespace

ResponseTables::ResponseTables() {
  // Each table gets its full size here, so later fills never reallocate and handed-out addresses
  // stay valid.
  for (auto& table : tables_) table.assign(entries, 0.0f);
}

ToneCurves transformInputCurves(cmsHPROFILE inputProfile) {
  ToneCurves curves;
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(inputProfile, curveTags[c]));
    // The duplicate lets the curves outlive the profile; a missing tag reads as null and leaves
    // its slot empty.
    if (curve) curves[std::size_t(c)].reset(cmsDupToneCurve(curve));
  }
  return curves;
}

void setProfileResponse(ResponseTables& tables, const ToneCurves& curves) {
  for (int c = 0; c < 3; ++c) {
    const cmsToneCurve* curve = curves[std::size_t(c)].get();
    if (!curve) continue;
    float* table = tables[c];
    // i runs to 65535, which still fits the 16-bit argument.
    for (std::size_t i = 0; i < ResponseTables::entries; ++i)
      table[i] = float(cmsEvalToneCurve16(curve, cmsUInt16Number(i)));
  }
}

void setLinearResponse(ResponseTables& tables) {
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < ResponseTables::entries; ++i) tables[c][i] = float(i);
}

bool readTrcFile(const std::string& path, ResponseTables& tables, std::string& warning) {
  warning.clear();
  std::string bytes, error;
  const FileRefusal refusal = readRegularFile(path, trcFileSize, bytes, error);
  // A missing file is the silent case; any other open failure gets the reader's error text.
  if (refusal == FileRefusal::unreadable && errno == ENOENT) return false;
  if (refusal == FileRefusal::unreadable || refusal == FileRefusal::notAFile) {
    warning = error + _(" The colour profile's response curves are used.");
    return false;
  }
  // Only a file of exactly trcFileSize bytes is accepted; tooLarge covers files that were not read
  // in full.
  if (refusal == FileRefusal::tooLarge || bytes.size() != trcFileSize) {
    warning = quoted(path) +
              _(" is not a response curve file (one holds exactly 524,288 bytes); the colour "
                "profile's response curves are used.");
    return false;
  }
  // Records are decoded into a separate vector, so a bad value found late leaves the tables
  // untouched.
  std::vector<float> responses(trcRecordCount);
  for (std::size_t i = 0; i < trcRecordCount; ++i) {
    responses[i] = float(
        decodeTrcRecord(reinterpret_cast<const unsigned char*>(&bytes[i * trcRecordSize])));
    // Also false for NaN: a response lies between 0 and full scale.
    if (!(responses[i] >= 0.0f && responses[i] <= 65535.0f)) {
      warning = quoted(path) +
                _(" holds values that are no responses (each must lie from 0 to 1 of full "
                  "scale); the colour profile's response curves are used.");
      return false;
    }
  }
  // Entry 0 is forced to 0 whatever the file holds, so a sample of 0 always means no light.
  responses[0] = 0.0f;
  // The one curve goes to all three channels.
  for (int c = 0; c < 3; ++c) std::copy(responses.begin(), responses.end(), tables[c]);
  return true;
}

ExposureRange exposureRange(const float* green, double minResponse, double maxResponse) {
  return {log2Response(green, minResponse), log2Response(green, maxResponse)};
}

}  // namespace orx
