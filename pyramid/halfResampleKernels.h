// Vector kernels of the RGB half level step for processors that convert half floats in
// hardware (x86 F16C with AVX; AVX-512 for the 2:1 column blocks). They give the same bits as
// the portable kernels: products, sums and quotients in single precision in the same order,
// the same clamp, and round-to-nearest-even conversion to half.
#pragma once
#include "pyramid/levelResampling.h"

namespace orx {

// Each kernel does a leading part of its work and says how much (channels of the row, or
// destination pixels); the caller does the rest with the portable kernel. Where the
// processor lacks the instructions they do nothing.

// Row pass into an intermediate row: out[i] from rows[j][i] for i below the returned count
// (a multiple of 8), rounded to half and kept as float.
// `ahead` holds two rows at the same columns that a later destination row reads: the
// four-tap kernel asks for them in cache as it goes, a line at a time, so that the memory
// sees a steady trickle rather than a burst it would drop.
int halfRowToMiddleFast(const ResampleTap& tap, const half* const* rows, float* out, int count,
                        const half* const* ahead);
// Column pass from an intermediate row whose pixel `first` is at `in`: the leading
// destination pixels that come in pairs of four-tap pixels, arranged once for all rows.
// planMiddleColumns returns how many pixels the plan covers; middleColumnsToHalfPlanned then
// writes them as RGB half pixels from one row. It reads up to 16 floats past the last source
// pixel, so the row keeps that much spare.
int planMiddleColumns(const ResampleTap* taps, int destCount, int first, HalfColumnPlan& plan);
void middleColumnsToHalfPlanned(const HalfColumnPlan& plan, const float* in, half* out);
// Tests turn the vector kernels off to compare them with the portable ones; on by default.
void setHalfVectorKernelsEnabled(bool enabled);

}  // namespace orx
