// The alignment view: fills each source image's preview pyramid from the image's
// full-resolution pyramid, moved by its tripod shift.
#pragma once
#include "engine/RenderSettings.h"

namespace orx {

// The shift at a level of size `levelSize` of an image whose finest level is `finest`:
// scaled and rounded to the nearest whole pixel (halves up: -2.5 gives -2).
vigra::Diff2D scaledShift(int shiftX, int shiftY, vigra::Diff2D levelSize, vigra::Diff2D finest);

// For every pyramid, its row's source (sources[image]): each level's bordered area takes the
// source level of the same level size, read at (x - sx, y - sy) where that lies inside the
// source's index tables on both axes and at (x, y) elsewhere. `shifted` false copies unshifted.
// A view onto that very source level already reads what the copy would hold: it is skipped.
template <class Level>
void renderAlignmentView(const std::vector<AlignmentSource>& sources,
                         const SourcePyramids<Level>& images, bool shifted = true);

// Whether `placed`'s index tables are a stretch of `source`'s, starting where `source` holds
// `placed`'s first sample: a view of `source` placed like `placed` then reads the very pixels
// that the alignment view would copy into a level placed so.
bool readsAlike(const LevelGeometry& placed, const LevelGeometry& source);

// The levels of `source` that the alignment view would copy into `levels` unmoved, one for
// each level, of its size: every coordinate the level's index tables hold lies in the source
// level's tables, in the same order, so that a view of the source level placed like the
// level reads the pixels the copy would hold. Empty when some level would be moved (a
// nonzero shift at its size while `shifted`), has no pixels or reaches beyond its source.
std::vector<PyramidPreviewImage<HalfRgb>*> unmovedSourceLevels(
    const AlignmentSource& source, const std::vector<PyramidPreviewImage<HalfRgb>>& levels,
    bool shifted);

}  // namespace orx
