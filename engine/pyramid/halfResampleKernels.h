// Vector kernels of the RGB half resampling for processors that convert half floats in
// hardware (x86 F16C with AVX). They give the same bits as the portable kernels: products,
// sums and quotients in single precision in the same order, the same clamp, and
// round-to-nearest-even conversion to half.
#pragma once
#include "levelResampling.h"

namespace orx {

// Each kernel does a leading part of its work and returns how much (channels of the row,
// or destination pixels); the caller does the rest with the portable kernel. Both return 0
// where the processor lacks the instructions.

// Row pass: out[i] from rows[j][i] for i below the returned count (a multiple of 8).
int resampleHalfRowFast(const ResampleTap& tap, const half* const* rows, half* out, int count);
// Column pass over one RGB row: destination pixels 0 .. returned count - 1. Reads up to one
// channel past a source pixel, which level buffers keep as spare room at their end.
int resampleHalfColumnsFast(const ResampleTap* taps, int destCount, const half* in, half* out);
// Tests turn the vector kernels off to compare them with the portable ones; on by default.
void setHalfVectorKernelsEnabled(bool enabled);

}  // namespace orx
