// The Poisson solver of the gradient-domain kernels: integrates a right-hand side f back into
// an image u with Laplacian(u) = f and zero flux across every block edge, by one pass from the
// coarsest pyramid level to the finest, each level started from the resampled coarser
// solution and smoothed by in-place Gauss-Seidel sweeps.
#pragma once
#include "engine/tonemap/compressorSettings.h"
#include "pyramid/PyramidPreviewImage.h"

#include <vector>

namespace orx {

// Levels are walked block by block (row runs outer, column runs inner); a block's edges are
// image edges. A sweep visits a block's samples row by row, left to right, and writes each new
// value at once:  u = (S - f) / n, with S the sum of the n neighbours inside the block, added
// up, down, right, left, in single precision (n = 3 multiplies by 0.33333334f). A sample
// without neighbours (a 1 x 1 block) keeps its value. The solution and the right-hand side
// must have the same run lists; a mismatch, a level without pixels, or an iteration table
// shorter than the levels solved raises vigra's PreconditionViolation before anything is
// written. Nothing here starts threads or allocates inside a sweep.

// Where the pole-aware sweep takes its pole values. Band = level index, sweep = sweep number.
// Each sweep first reads the entry (band, sweep); while `measure` is set an unmeasured entry
// is set to the mean of the solution's top (bottom) row over the whole buffer row, unless
// another tile stored it first. Without a usable entry the level uses that row mean itself,
// storing nothing.
struct PoleSweeps {
  PoleTable* table = nullptr;  // not owned; null: always the level's own row means
  bool measure = false;
};

using FloatLevels = std::vector<PyramidPreviewImage<float>>;
using DoubleLevels = std::vector<PyramidPreviewImage<double>>;

// One sweep over every block of `u`.
void relaxPoisson(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f);
// The same, where the level carries the zenith (nadir) flag the top (bottom) row of the first
// (last) row run takes the pole value as one more upper (lower) neighbour; those rows are
// computed in double precision and rounded to float.
void relaxPoissonWithPoles(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f,
                           unsigned band, unsigned sweep, const PoleSweeps& poles);

// relaxPoisson `sweeps` times on a team of `threads`: each thread takes every threads-th
// sweep and follows the sweep before it two buffer rows behind, so that every sample reads
// the very values the sweeps one after another give it: the same bits for any count. Call it
// outside a thread team; nothing in the team throws or allocates.
void relaxPoissonRepeated(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f,
                          unsigned sweeps, int threads);

// Sweeps level `first` iterations[first] times, then each finer level up to `last` after
// resampling the next coarser solution onto it. Coarser levels keep their own solutions.
// `threads` above 1 runs the sweeps of each level as relaxPoissonRepeated does (levels with
// pole rows one sweep after another, since each sweep's pole value may be the row mean the
// sweep before left); the result does not depend on it.
void solveCoarseToFine(FloatLevels& u, const FloatLevels& f, unsigned first, unsigned last,
                       const std::vector<unsigned>& iterations, int threads = 1);
// The Compressor's solve: as solveCoarseToFine with relaxPoissonWithPoles, sweep i of level k
// taking the pole values of entry (band k, sweep i). The Compressor's sweep counts are at most
// PoleTable::sweepsPerBand (CompressorSettings::sweepCount), so its entries lie in the table.
void solveCoarseToFineWithPoles(FloatLevels& u, const FloatLevels& f, unsigned first,
                                unsigned last, const std::vector<unsigned>& iterations,
                                const PoleSweeps& poles, int threads = 1);

// Working pyramids placed like `source` (levels or views of any pixel type), zero-filled.
template <class Level>
FloatLevels makeFloatPyramidLike(const std::vector<Level>& source) {
  FloatLevels levels;
  levels.reserve(source.size());
  for (const Level& level : source) levels.emplace_back(static_cast<const LevelGeometry&>(level));
  return levels;
}
template <class Level>
DoubleLevels makeDoublePyramidLike(const std::vector<Level>& source) {
  DoubleLevels levels;
  levels.reserve(source.size());
  for (const Level& level : source) levels.emplace_back(static_cast<const LevelGeometry&>(level));
  return levels;
}

}  // namespace orx
