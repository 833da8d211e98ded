// The gradient-domain Compressor: on every level of the log2 luminance pyramid each gradient is
// scaled by a factor that falls with its magnitude (local contrast) and by a per-band gain
// (global contrast); the divergence of the scaled field is integrated back by the Poisson
// solver, coarse to fine, and the finest solution, at display size, is the tone-mapped level.
#pragma once
#include "engine/tonemap/compressorSettings.h"
#include "engine/tonemap/poissonSolver.h"

#include <array>
#include <vector>

namespace orx {

// Every operation exists for own levels (the save) and for views (previews), with the same
// arithmetic. Level index k is band k. Z_k and N_k are the zenith and nadir values of level k
// (CompressorSettings::topRowMeans, bottomRowMeans, or the level's own row means where those
// have no entry); they enter only on levels carrying the zenith or nadir flag. Blocks (one per
// row run and column run) are walked as in the solver, their edges taken as image edges.
// Levels without pixels raise vigra's PreconditionViolation before anything is written.

// The attenuation factor of band k for each bin of the log2 magnitude axis (1000 bins over
// [-8, 4), with the underflow bin 0 and the overflow bin 1001): gain * (q / 0.25)^(-a / 6), q
// the bin's centre as a magnitude.
using AttenuationTable = std::array<float, 1002>;
AttenuationTable attenuationTable(double gain, double factor);
// The bin of a gradient magnitude (0 for 0, 1001 for NaN and 16 and above).
int attenuationBin(float magnitude);

// Gradient magnitudes of one level: forward differences, 0 past a block's last column or row;
// at a pole row the vertical difference is taken to the pole value (none in a one-row block).
template <class Level>
void computeGradientMagnitude(const Level& input, PyramidPreviewImage<float>& magnitude,
                              double zenith, double nadir);
// Divergence of the attenuated forward differences of one level; the pole rows add the
// unattenuated flux towards the pole.
template <class Level>
void computeDivergence(const Level& input, const PyramidPreviewImage<float>& attenuation,
                       PyramidPreviewImage<float>& divergence, double zenith, double nadir);

// One attenuation level per input level, placed like it. `threads` above 1 (outside a thread
// team only) shares each level's rows out; the result does not depend on it.
template <class Level>
FloatLevels computeAttenuationPyramid(const CompressorSettings& settings,
                                      const std::vector<Level>& input, int threads = 1);
// One right-hand side per attenuation level; `threads` as above.
template <class Level>
FloatLevels computeDivergencePyramid(const CompressorSettings& settings,
                                     const std::vector<Level>& input,
                                     const FloatLevels& attenuation, int threads = 1);

// The whole operator: writes the window of the tone-mapped pyramid's base level from the
// luminance pyramid. Both need a base level (a level at its reference size). `threads` above
// 1 (outside a thread team only) shares the work out; the result does not depend on it.
template <class Level>
void mapCompressor(const CompressorSettings& settings, std::vector<Level>& luminance,
                   std::vector<Level>& toneMapped, int threads = 1);

}  // namespace orx
