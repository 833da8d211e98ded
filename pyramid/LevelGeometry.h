// Where a pyramid level lies: the placement of its window, the level coordinate of every
// buffer column and row, and the runs of consecutive coordinates that kernels walk.
// The same for every pixel type, images and views alike; nothing here touches pixels.
#pragma once
#include "pyramid/ResampleIndexIterator.h"

#include <vigra/array_vector.hxx>
#include <vigra/diff2d.hxx>

namespace orx {

// Pairs are (x, y). Sizes, origins and windows are in reference samples (view pixels at the
// current zoom) except `levelSize`, which counts level pixels; reference sample i of an axis
// lies at level coordinate floor(i * levelSize / refSize).

// Bits of a level's flags.
enum PyramidFlags : int {
  pyramidPlain = 2,     // no horizontal wrap
  pyramidWrap = 4,      // 360-degree panorama: x may run wrapRect past both side edges
  pyramidZenith = 8,    // the first buffer row is the top row of the panorama, a pole
  pyramidNadir = 0x10,  // the last buffer row is the bottom row of the panorama, a pole
};

struct IntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const IntRect& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
};

// Buffer positions [first, end) whose level coordinates are consecutive.
struct IndexRun {
  int first = 0;
  int end = 0;
  bool operator==(const IndexRun& o) const { return first == o.first && end == o.end; }
};

using IndexTable = vigra::ArrayVector<int>;
using RunList = vigra::ArrayVector<IndexRun>;

class LevelGeometry {
 public:
  // Stores the placement and rebuilds borders, run lists and index tables. A level width of
  // 0 leaves the level unplaced (all four arrays empty). Otherwise the reference size and
  // level size must be positive, the window and sample radius not negative and the window
  // inside the reference size; a placement outside these raises vigra's PreconditionViolation
  // and leaves the geometry as it was.
  void buildIndexTables(vigra::Diff2D refSize, vigra::Diff2D origin, vigra::Diff2D window,
                        vigra::Diff2D levelSize, IntRect borderRect, IntRect wrapRect,
                        vigra::Diff2D sampleRadius, int flags);
  static bool isValidPlacement(vigra::Diff2D refSize, vigra::Diff2D origin, vigra::Diff2D window,
                               vigra::Diff2D levelSize, vigra::Diff2D sampleRadius);
  // Sets borderLo and borderHi; keeps the zenith (nadir) bit only when the walk up (down)
  // stopped early at the top (bottom) level edge.
  void computeBorders();
  // Runs of consecutive coordinates from `begin` up to, not including, `end`. A trailing run
  // of one entry is dropped unless it is the only run. `coordinates`, when given, receives
  // the coordinates the runs cover: the index table of the axis.
  static void buildRuns(RunList& runs, ResampleIndexIterator begin,
                        const ResampleIndexIterator& end, IndexTable* coordinates = nullptr);
  ResampleIndexIterator xIndexBegin() const;
  ResampleIndexIterator xIndexEnd() const;
  ResampleIndexIterator yIndexBegin() const;
  ResampleIndexIterator yIndexEnd() const;
  // Copies every field; the index tables only when the other's are not empty.
  void copyGeometry(const LevelGeometry& other);
  // A buffer size that holds the index tables of this window at every origin.
  vigra::Diff2D requiredBufferSize() const;
  // Buffer column and row that hold level coordinate (x, y): the number of index entries
  // below x and below y.
  vigra::Diff2D indexPosition(int x, int y) const;

  vigra::Diff2D refSize;       // the whole image in reference samples
  vigra::Diff2D origin;        // first reference sample of the window
  vigra::Diff2D window;        // window size in reference samples
  vigra::Diff2D borderLo;      // index entries before the window's first sample (<= 0)
  vigra::Diff2D borderHi;      // index entries from the sample one past the window (>= 0)
  vigra::Diff2D levelSize;     // the whole level in level pixels; width 0: unplaced
  IntRect borderRect;          // at most -x0 (-y0) entries before, x1 (y1) after the window
  IntRect wrapRect;            // coordinates from x0 (y0) up to levelSize + x1 (y1), exclusive
  vigra::Diff2D sampleRadius;  // level pixels kept on each side of a sample
  int flags = 0;               // PyramidFlags
  RunList xRuns, yRuns;        // increasing; cover buffer positions 0 .. index table length
  IndexTable xIndex, yIndex;   // level coordinate of each used buffer column and row
};

}  // namespace orx
