// The vector form of Separation's per-level merge for x86 processors with AVX2 and F16C,
// eight pixels at a time. It does every operation of the portable row in the same precision
// and order, so its results are the same bits. It does a leading part of the row and returns
// where it stopped; the caller's portable loop does the rest. Without the instructions
// (pixelVectorsUsable) it does nothing.
#pragma once
#include "engine/blend/separationBlending.h"

namespace orx::separationVectors {

// Pixels [x0, returned) of a row merged from `n` >= 2 layers, lowest first, whose source rows
// are in[0 .. n): output values shifted by `shift` and floored at `floor`, and the chosen
// layer's mark in `mask` unless it is null.
int separateRow(const SeparationLevelMerge::Layer* layers, int n, const HalfRgb* const* in,
                FloatRgb* out, MaskValue* mask, int x0, int x1, float shift, float floor);

}  // namespace orx::separationVectors
