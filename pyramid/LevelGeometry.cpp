/*
 * Works out where a pyramid level's window lies and which level coordinate each buffer column and
 * row holds. buildIndexTables checks and stores the placement, computeBorders walks out from both
 * ends of the window on each axis to size the borders, and buildRuns walks each bordered axis once
 * to fill its index table and split it into runs of consecutive coordinates. The begin and end
 * accessors build their walks from the stored fields, so fields are stored and borders reset
 * before any walk.
 */
#include "pyramid/LevelGeometry.h"

#include <vigra/error.hxx>

#include <algorithm>
#include <cstdint>

namespace orx {

namespace {

// One axis of requiredBufferSize: the table length at any origin, plus one entry for the
// rounding of the window's ends, but never more than the level with its wrap margins.
int requiredExtent(int indexLength, int borderLo, int borderHi, int border0, int border1, int wrap0,
                   int wrap1, int levelSize) {
  // Example: table 10, borderLo -2, borderHi 2, border span 4, no wrap, level 100: min(10 + 1 + 4
  // - 2 - 2, 100) = 11.
  const int span = std::max(border1 - border0, wrap1 - wrap0);
  return std::min(indexLength + 1 + span + borderLo - borderHi, levelSize + wrap1 - wrap0);
}

// A walk started at `sample` and advanced by `steps`.
ResampleIndexIterator walkFrom(int sample, int levelSize, int refSize, int radius, int steps) {
  ResampleIndexIterator it(sample, levelSize, refSize, radius);
  // steps is a border count: zero or negative for a begin walk, zero or positive for an end walk.
  it.advance(steps);
  return it;
}

}  // namespace

bool LevelGeometry::isValidPlacement(vigra::Diff2D refSize, vigra::Diff2D origin,
                                     vigra::Diff2D window, vigra::Diff2D levelSize,
                                     vigra::Diff2D sampleRadius) {
  // A width of 0 marks an unplaced level and passes without any other value being checked, the y
  // axis included.
  if (levelSize.x == 0) return true;
  // org + win is summed in 64 bits so values near the int limit cannot wrap around and slip under
  // ref.
  auto axisValid = [](int ref, int org, int win, int level, int radius) {
    return ref > 0 && level > 0 && radius >= 0 && win >= 0 && org >= 0 &&
           std::int64_t(org) + win <= ref;
  };
  return axisValid(refSize.x, origin.x, window.x, levelSize.x, sampleRadius.x) &&
         axisValid(refSize.y, origin.y, window.y, levelSize.y, sampleRadius.y);
}

void LevelGeometry::buildIndexTables(vigra::Diff2D refSize, vigra::Diff2D origin,
                                     vigra::Diff2D window, vigra::Diff2D levelSize,
                                     IntRect borderRect, IntRect wrapRect,
                                     vigra::Diff2D sampleRadius, int flags) {
  // Outside these bounds the index walk runs past the level or, for a negative window,
  // never reaches its end.
  vigra_precondition(isValidPlacement(refSize, origin, window, levelSize, sampleRadius),
                     "PyramidPreviewImage::configure(): the window must lie inside a positive "
                     "reference size, and the level size, window and sample radius must not "
                     "be negative.");
  // All fields are stored before the walks, since the index accessors read origin, window, sizes
  // and radius from this object.
  this->refSize = refSize;
  this->origin = origin;
  this->window = window;
  this->levelSize = levelSize;
  this->borderRect = borderRect;
  this->wrapRect = wrapRect;
  this->sampleRadius = sampleRadius;
  this->flags = flags;
  // Zero borders make the walks in computeBorders start at the window's first sample and at one
  // past its last.
  borderLo = vigra::Diff2D(0, 0);
  borderHi = vigra::Diff2D(0, 0);
  if (levelSize.x == 0) {
    xRuns.clear();
    yRuns.clear();
    xIndex.clear();
    yIndex.clear();
    return;
  }
  computeBorders();
  buildRuns(xRuns, xIndexBegin(), xIndexEnd(), &xIndex);
  buildRuns(yRuns, yIndexBegin(), yIndexEnd(), &yIndex);
}

void LevelGeometry::computeBorders() {
  const int dy0 = yIndexBegin().walkBack(borderRect.y0, wrapRect.y0);
  if (dy0 == borderRect.y0) flags &= ~pyramidZenith;
  const int dx0 = xIndexBegin().walkBack(borderRect.x0, wrapRect.x0);
  borderLo = vigra::Diff2D(dx0, dy0);
  // borderLo is already set here, but the end walks read only borderHi, which stays zero until
  // both end walks are done.
  const int dy1 = yIndexEnd().walkForward(borderRect.y1, levelSize.y + wrapRect.y1);
  if (dy1 == borderRect.y1) flags &= ~pyramidNadir;
  const int dx1 = xIndexEnd().walkForward(borderRect.x1, levelSize.x + wrapRect.x1);
  borderHi = vigra::Diff2D(dx1, dy1);
}

void LevelGeometry::buildRuns(RunList& runs, ResampleIndexIterator begin,
                              const ResampleIndexIterator& end, IndexTable* coordinates) {
  runs.clear();
  if (coordinates) coordinates->clear();
  int n = 0;
  int start = 0;
  int previous = begin.coordinate;
  // The loop stops only when the coordinate equals end's exactly; a repeated coordinate stays in
  // the current run.
  while (begin.coordinate != end.coordinate) {
    if (coordinates) coordinates->push_back(begin.coordinate);
    ++begin;
    ++n;
    // A gap closes the run before the new entry. Example: 5, 6, 6, 7, 9, 10 up to 11 gives runs
    // [0, 4) and [4, 6).
    if (previous + 1 < begin.coordinate) {
      runs.push_back(IndexRun{start, n});
      start = n;
    }
    previous = begin.coordinate;
  }
  // A level one pixel wide (or high) has a single entry: keep it, or nothing could be read.
  if (n - start >= 2 || (runs.empty() && n == 1)) runs.push_back(IndexRun{start, n});
  // Entries of a dropped trailing run are cut off. Example: 3, 4, 8 up to 9 gives the single run
  // [0, 2) and the table 3, 4.
  if (coordinates) coordinates->resize(runs.empty() ? 0 : runs.back().end);
}

ResampleIndexIterator LevelGeometry::xIndexBegin() const {
  return walkFrom(origin.x, levelSize.x, refSize.x, sampleRadius.x, borderLo.x);
}

ResampleIndexIterator LevelGeometry::xIndexEnd() const {
  return walkFrom(origin.x + window.x, levelSize.x, refSize.x, sampleRadius.x, borderHi.x);
}

ResampleIndexIterator LevelGeometry::yIndexBegin() const {
  return walkFrom(origin.y, levelSize.y, refSize.y, sampleRadius.y, borderLo.y);
}

ResampleIndexIterator LevelGeometry::yIndexEnd() const {
  return walkFrom(origin.y + window.y, levelSize.y, refSize.y, sampleRadius.y, borderHi.y);
}

void LevelGeometry::copyGeometry(const LevelGeometry& other) {
  if (&other == this) return;
  refSize = other.refSize;
  origin = other.origin;
  window = other.window;
  borderLo = other.borderLo;
  borderHi = other.borderHi;
  levelSize = other.levelSize;
  borderRect = other.borderRect;
  wrapRect = other.wrapRect;
  sampleRadius = other.sampleRadius;
  flags = other.flags;
  xRuns = other.xRuns;
  yRuns = other.yRuns;
  if (!other.xIndex.empty()) xIndex = other.xIndex;
  if (!other.yIndex.empty()) yIndex = other.yIndex;
}

vigra::Diff2D LevelGeometry::requiredBufferSize() const {
  return vigra::Diff2D(requiredExtent(int(xIndex.size()), borderLo.x, borderHi.x, borderRect.x0,
                                      borderRect.x1, wrapRect.x0, wrapRect.x1, levelSize.x),
                       requiredExtent(int(yIndex.size()), borderLo.y, borderHi.y, borderRect.y0,
                                      borderRect.y1, wrapRect.y0, wrapRect.y1, levelSize.y));
}

vigra::Diff2D LevelGeometry::indexPosition(int x, int y) const {
  // Tables are taken as non-decreasing, as lower_bound requires; a coordinate above every entry
  // gives the table length.
  return vigra::Diff2D(int(std::lower_bound(xIndex.begin(), xIndex.end(), x) - xIndex.begin()),
                       int(std::lower_bound(yIndex.begin(), yIndex.end(), y) - yIndex.begin()));
}

}  // namespace orx
