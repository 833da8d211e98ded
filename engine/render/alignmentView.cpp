#include "engine/render/alignmentView.h"

#include "engine/render/levelAreas.h"
#include "pyramid/PyramidPreviewImageView.h"

#include <algorithm>
#include <cmath>

namespace orx {

namespace {

// Buffer position of coordinate v in a table, or -1 when v lies outside its first..last.
int positionOf(const IndexTable& table, int v) {
  if (table.empty() || v < table.front() || v > table.back()) return -1;
  // Most tables are one run of consecutive coordinates: v then sits at its offset from the
  // first, the first entry not below v.
  const std::size_t guess = std::size_t(v - table.front());
  if (guess < table.size() && table[guess] == v && (guess == 0 || table[guess - 1] < v))
    return int(guess);
  return int(std::lower_bound(table.begin(), table.end(), v) - table.begin());
}

// Buffer position of v, or where v lies outside the table (only in a wrap margin the source
// lacks) its nearest edge.
int plainPosition(const IndexTable& table, int v) {
  const int plain = positionOf(table, v);
  if (plain >= 0) return plain;
  return v < table.front() ? 0 : int(table.size()) - 1;
}

void alignLevel(const PyramidPreviewImage<HalfRgb>& source, vigra::Diff2D shift,
                PyramidPreviewImage<HalfRgb>& level) {
  source.upperLeft();
  level.upperLeft();
  const BufferRect area = ownArea(level);
  // A pixel is read shifted only where the shifted position lies inside the source on both
  // axes, else unshifted. Source columns come in runs of consecutive positions, each one
  // block copy: `shiftedRuns` serve rows whose shifted row is inside (their columns outside
  // read the unshifted row), `plainRuns` the other rows.
  struct Run {
    int to, from, length;
    bool shiftedRow;
  };
  auto append = [](std::vector<Run>& runs, int c, int from, bool shiftedRow) {
    if (!runs.empty() && runs.back().to + runs.back().length == c &&
        runs.back().from + runs.back().length == from && runs.back().shiftedRow == shiftedRow)
      ++runs.back().length;
    else
      runs.push_back({c, from, 1, shiftedRow});
  };
  std::vector<Run> shiftedRuns, plainRuns;
  for (int c = area.x0; c < area.x1; ++c) {
    const int x = level.xIndex[c];
    const int moved = positionOf(source.xIndex, x - shift.x);
    const int plain = plainPosition(source.xIndex, x);
    append(shiftedRuns, c, moved >= 0 ? moved : plain, moved >= 0);
    append(plainRuns, c, plain, false);
  }
  for (int r = area.y0; r < area.y1; ++r) {
    const int y = level.yIndex[r];
    const int moved = positionOf(source.yIndex, y - shift.y);
    const HalfRgb* plainRow = source.rowBegin(plainPosition(source.yIndex, y));
    const HalfRgb* movedRow = moved >= 0 ? source.rowBegin(moved) : plainRow;
    HalfRgb* out = level.rowBegin(r);
    for (const Run& run : moved >= 0 ? shiftedRuns : plainRuns)
      copyPixels((run.shiftedRow ? movedRow : plainRow) + run.from, std::size_t(run.length),
                 out + run.to);
  }
}

// Whether `inner` is the stretch of `outer` that starts at position `from`.
bool stretchAt(const IndexTable& inner, const IndexTable& outer, int from) {
  return from >= 0 && std::size_t(from) + inner.size() <= outer.size() &&
         std::equal(inner.begin(), inner.end(), outer.begin() + from);
}

// The level of the full-resolution pyramid `full` of `size`; end() when it has none.
std::vector<PyramidPreviewImage<HalfRgb>>::const_iterator levelOfSize(
    const std::vector<PyramidPreviewImage<HalfRgb>>& full, vigra::Diff2D size) {
  return std::find_if(full.begin(), full.end(),
                      [&](const LevelGeometry& l) { return l.levelSize == size; });
}

template <class Level>
bool readsInPlace(const Level&, const PyramidPreviewImage<HalfRgb>&) {
  return false;
}

bool readsInPlace(const PyramidPreviewImageView<HalfRgb>& view,
                  const PyramidPreviewImage<HalfRgb>& source) {
  return view.source() == &source;
}

}  // namespace

vigra::Diff2D scaledShift(int shiftX, int shiftY, vigra::Diff2D levelSize, vigra::Diff2D finest) {
  // Rounded to nearest: truncating toward zero would move every negative shift one pixel short.
  const float sx = std::floor(float(levelSize.x) / float(finest.x) * float(shiftX) + 0.5f);
  const float sy = std::floor(float(shiftY) * (float(levelSize.y) / float(finest.y)) + 0.5f);
  return vigra::Diff2D(int(sx), int(sy));
}

template <class Level>
void renderAlignmentView(const std::vector<AlignmentSource>& sources,
                         const SourcePyramids<Level>& images, bool shifted) {
  for (const SourcePyramid<Level>& image : images) {
    vigra_precondition(image.image >= 0 && std::size_t(image.image) < sources.size() &&
                           sources[std::size_t(image.image)].pyramid &&
                           !sources[std::size_t(image.image)].pyramid->empty(),
                       "renderAlignmentView(): a row has no full-resolution pyramid");
    const AlignmentSource& source = sources[std::size_t(image.image)];
    const std::vector<PyramidPreviewImage<HalfRgb>>& full = *source.pyramid;
    const vigra::Diff2D finest = full.back().levelSize;
    for (Level& level : *image.levels) {
      const auto from = levelOfSize(full, level.levelSize);
      vigra_precondition(from != full.end(),
                         "renderAlignmentView(): no source level of the level's size");
      if (readsInPlace(level, *from)) continue;
      const vigra::Diff2D shift =
          shifted ? scaledShift(source.shiftX, source.shiftY, from->levelSize, finest)
                  : vigra::Diff2D(0, 0);
      alignLevel(*from, shift, level);
    }
  }
}

bool readsAlike(const LevelGeometry& placed, const LevelGeometry& source) {
  if (placed.xIndex.empty() || placed.yIndex.empty()) return false;
  const vigra::Diff2D first = source.indexPosition(placed.xIndex[0], placed.yIndex[0]);
  return stretchAt(placed.xIndex, source.xIndex, first.x) &&
         stretchAt(placed.yIndex, source.yIndex, first.y);
}

std::vector<PyramidPreviewImage<HalfRgb>*> unmovedSourceLevels(
    const AlignmentSource& source, const std::vector<PyramidPreviewImage<HalfRgb>>& levels,
    bool shifted) {
  if (!source.pyramid || source.pyramid->empty() || levels.empty()) return {};
  const std::vector<PyramidPreviewImage<HalfRgb>>& full = *source.pyramid;
  const vigra::Diff2D finest = full.back().levelSize;
  std::vector<PyramidPreviewImage<HalfRgb>*> found;
  for (const PyramidPreviewImage<HalfRgb>& level : levels) {
    const auto from = levelOfSize(full, level.levelSize);
    if (from == full.end() || !from->data() || !level.data() || !readsAlike(level, *from))
      return {};
    if (shifted && scaledShift(source.shiftX, source.shiftY, from->levelSize, finest) !=
                       vigra::Diff2D(0, 0))
      return {};
    const vigra::Diff2D first = from->indexPosition(level.xIndex[0], level.yIndex[0]);
    // Inside the source's buffer too, so that placing a view of it never resizes the source.
    if (first.x + int(level.xIndex.size()) > from->width() ||
        first.y + int(level.yIndex.size()) > from->height())
      return {};
    // Views read the source level and the alignment view skips them: nothing writes it.
    found.push_back(const_cast<PyramidPreviewImage<HalfRgb>*>(&*from));
  }
  return found;
}

template void renderAlignmentView(const std::vector<AlignmentSource>&,
                                  const SourcePyramids<PyramidPreviewImage<HalfRgb>>&, bool);
template void renderAlignmentView(const std::vector<AlignmentSource>&,
                                  const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&, bool);

}  // namespace orx
