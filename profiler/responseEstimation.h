// Recovers a camera's response from the same pixels seen at several known exposures: a
// weighted least-squares fit of the log inverse response and of every pixel's log
// exposure, held smooth by a penalty on the curve's second differences and made to rise
// over the levels the data cover.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orx {

// Exposures and curves are log2 (EV). Sample values are level indices 0..levels-1: an
// 8-bit file's levels themselves, a 16-bit file's samples in bins (see responseLevel).
// Level 0 and the top level weigh nothing: they may be clipped.

// The pixels one fit sees: values[p * frames + j] is pixel p's level in frame j.
struct ResponseSamples {
  int levels = 256;                  // 32..4096
  int frames = 0;                    // at least 2
  std::vector<double> logExposure;   // per frame, any origin
  std::vector<std::uint16_t> values;  // frames x pixel count
};

struct ResponseFitParams {
  // Weight of the second-difference penalty, scaled so that one value suits every level
  // count and every number of samples.
  double smoothness = 4.0;
  // The least rise of the curve from one level to the next over the covered levels, in EV
  // per 1/256 of the sample range.
  double leastRise = 0.001;
};

struct ResponseFit {
  // Per level, the log2 exposure that gives it, 0 at the middle level: over the covered
  // levels the least-squares curve, rising by at least leastRise per step; beyond them a
  // straight continuation of its mean slope over their last (first) 1/32 of the levels.
  std::vector<double> logInverse;
  // Per level, the data weight that fixed it; 0 where the penalty alone carried the curve.
  std::vector<double> support;
  // The covered levels: the first and last levels with data from level 1 up to the
  // well-exposed top, the highest level whose weight is at least 1/8 (239 of 256). Above it
  // highlights clip, and the few pixels there would otherwise bend the curve's top end.
  int firstCovered = 0, lastCovered = 0;
  std::size_t pixelsUsed = 0;  // pixels with at least one weighted value
};

// The weight of a value at `level` of `levels`: a hat, 0 at both ends, 1 in the middle.
double responseWeight(int level, int levels);

// Fits the curve. False, with `message` saying why, when the samples are malformed, no pixel
// has a weighted value in two frames, or the data cover fewer than two levels.
bool estimateResponse(const ResponseSamples& samples, const ResponseFitParams& params,
                      ResponseFit& fit, std::string& message);

// The 16-bit sample position a level stands for: levels == 256 means 8-bit levels, which
// the loaders look up at 256 x level; otherwise the level's bin centre on 0..65535.
double levelPosition(int level, int levels);
// The level of a 16-bit sample among `levels` bins.
inline int responseLevel(std::uint16_t sample, int levels) {
  return int((std::uint32_t(sample) * std::uint32_t(levels)) >> 16);
}

// The response table of a fitted curve: 65536 linear values on the 0..65535 scale indexed
// like the loaders' tables, rising from entry to entry, log2-interpolated between the levels'
// positions and continued straight beyond the first and last ones. The curve's level is
// fixed by its covered top end: its straight continuation from there reaches full scale,
// 65535, at the last entry. Entry 0 is 0.
std::vector<double> responseTable(const std::vector<double>& logInverse);

}  // namespace orx
