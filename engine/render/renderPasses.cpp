#include "engine/render/renderPasses.h"

#include "base/i18n.h"
#include "engine/blend/averageBlending.h"
#include "engine/blend/creativeBlending.h"
#include "engine/blend/separationBlending.h"
#include "engine/callerFaults.h"
#include "engine/render/alignmentView.h"
#include "engine/render/levelAreas.h"
#include "engine/tonemap/compressor.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/postProcess.h"
#include "engine/tonemap/receptor.h"
#include "pyramid/levelResampling.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace orx {

namespace {

template <class T>
using Levels = std::vector<PyramidPreviewImage<T>>;
template <class T>
using Views = std::vector<PyramidPreviewImageView<T>>;

struct Placement {
  vigra::Diff2D start, ref, origin, window;
  bool wrap;
  int flags;
};

template <class Level>
bool place(std::vector<Level>& pyramid, const Placement& p) {
  return configurePreviewPyramid(pyramid, p.start, p.ref, p.origin, p.window, p.wrap, p.flags);
}

bool rerunRequested(const RenderSettings& s) { return s.rerunRequested && s.rerunRequested(); }
void stepProgress(const RenderSettings& s) {
  if (s.progressStep) s.progressStep();
}

template <class Level>
struct IsView : std::false_type {};
template <class T>
struct IsView<PyramidPreviewImageView<T>> : std::true_type {};

// The entry of a kernel that other modules supply for the kind of pyramid at hand: own
// levels (the save) or views (previews).
// `reads`: what later stages read of a Separation merge.
template <class ImageLevel, class HdrPyramid, class MaskPyramid>
void hdrStage(const RenderSettings& s, const SourcePyramids<ImageLevel>& images, HdrPyramid& hdr,
              MaskPyramid& mask, SeparationOutput reads = SeparationOutput::everyLevel) {
  switch (s.blendMode) {
    case blendAverageMode: blendAverage(s.average, s.scene, images, hdr); break;
    case blendSeparationMode:
      blendSeparation(s.separation, s.scene, images, hdr, mask, reads);
      break;
    case blendCreativeMode: blendCreative(s.creative, s.scene, images, hdr); break;
    default: break;  // xDOF merges nothing
  }
}

template <class FloatPyramid>
void toneStage(const RenderSettings& s, FloatPyramid& luminance, FloatPyramid& toneMapped) {
  switch (s.toneOperator) {
    case identityOperator:
    case simplexOperator: mapIdentity(luminance, toneMapped); break;
    case receptorOperator: mapReceptor(s.mapping, s.scene, luminance, toneMapped); break;
    default: mapCompressor(s.mapping.compressor, luminance, toneMapped); break;
  }
}

// Identity, Simplex and Receptor map each luminance pixel on its own and only read the
// luminance level.
bool mapsPixelByPixel(const RenderSettings& s) {
  return s.toneOperator == identityOperator || s.toneOperator == simplexOperator ||
         s.toneOperator == receptorOperator;
}

// `luminance`: the base level of the luminance the tone stage read, when it still holds what
// the luminance stage wrote for this HDR; null otherwise.
template <class HdrPyramid, class FloatPyramid, class OutPyramid>
void postStage(const RenderSettings& s, HdrPyramid& hdr, FloatPyramid& toneMapped,
               OutPyramid& output, const PyramidPreviewImage<float>* luminance) {
  auto h = findBaseLevel(hdr);
  auto t = findBaseLevel(toneMapped);
  auto o = findBaseLevel(output);
  // Checked before the team (checkPreviewStages).
  if (h == hdr.end() || t == toneMapped.end() || o == output.end()) return;
  postProcess(s.mapping, s.scene, *h, s.whiteBalance, *t, *o, luminance);
}

// The luminance base level that post-processing may read instead of computing it: only a
// thread's own levels (the save pass, whose full-size tiles are where the second computation
// costs), only when this run computed it, and only behind an operator that reads it without
// writing.
template <class FloatPyramid>
const PyramidPreviewImage<float>* computedLuminance(const RenderSettings& s, bool computed,
                                                    FloatPyramid& luminance) {
  if (IsView<typename FloatPyramid::value_type>::value || !computed || !mapsPixelByPixel(s))
    return nullptr;
  return baseLevelOf(luminance);
}

// The tone stage by the operator.
struct OperatorTone {
  const RenderSettings& s;
  template <class FloatPyramid>
  void operator()(FloatPyramid& luminance, FloatPyramid& toneMapped) const {
    toneStage(s, luminance, toneMapped);
  }
};

// The stages of one tile or region on one pipeline's pyramids (own levels or views alike);
// `tone` maps the luminance into the tone-mapped pyramid.
template <class ImageLevel, class HdrPyramid, class MaskPyramid, class FloatPyramid,
          class OutPyramid, class Tone>
void runStages(const RenderSettings& s, PreviewStageFlags f, bool luminance, bool fillUnshifted,
               const SourcePyramids<ImageLevel>& images, HdrPyramid& hdr, MaskPyramid& mask,
               FloatPyramid& lum, FloatPyramid& toneMapped, OutPyramid& output, Tone&& tone) {
  if (f.alignmentView && (s.tripodShown || fillUnshifted))
    renderAlignmentView(s.tripod, images, s.tripodShown);
  if (f.hdrCreation) hdrStage(s, images, hdr, mask);
  if (f.toneMapping) {
    if (luminance)
      computeLuminancePyramid(hdr, s.whiteBalance, float(s.mapping.colorContrast), lum);
    tone(lum, toneMapped);
  }
  if (f.postProcessing)
    postStage(s, hdr, toneMapped, output,
              computedLuminance(s, f.toneMapping && luminance, lum));
}

// The merge of one HDR level from `sources` that reads each pixel's own position only:
// Average, Separation without an anchor; null for any other.
std::unique_ptr<LevelMerge> ownPositionMerge(
    const RenderSettings& s, const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& sources,
    PyramidPreviewImage<FloatRgb>& level) {
  if (s.blendMode == blendAverageMode)
    return AverageLevelMerge::of(s.average, s.scene, sources, level);
  if (s.blendMode == blendSeparationMode)
    return SeparationLevelMerge::of(s.separation, s.scene, sources, level);
  return nullptr;
}

// The merge of the save's tiles from the sources read in place (SourceWindows); they write
// no Separation mask, which nothing in the save reads.
void mergeInPlace(const RenderSettings& s,
                  const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& sources,
                  Levels<FloatRgb>& hdr) {
  if (s.blendMode == blendSeparationMode) {
    Levels<MaskValue> noMask;
    blendSeparation(s.separation, s.scene, sources, hdr, noMask, SeparationOutput::finestWindow);
  } else {
    blendAverage(s.average, s.scene, sources, hdr);
  }
}

// The save's stages of one tile after placement, carried through the window a band of rows at
// a time, so that the merged, luminance and tone-mapped rows of a band are still in cache
// when the next stage reads them. Only for chains whose later stages read a pixel's own
// position: the finest HDR level, merged band by band by `merge` or (null) already merged,
// its luminance, an operator that maps pixel by pixel, post-processing. The borders are left
// unwritten, since nothing reads them. Returns false, having done nothing, for any other
// chain.
bool carryByBands(const RenderSettings& s, const LevelMerge* merge, Levels<FloatRgb>& hdr,
                  Levels<float>& lum, Levels<float>& toneMapped, Views<HalfRgb>& output) {
  constexpr int bandRows = 16;
  if (!mapsPixelByPixel(s) || lum.size() != 1) return false;
  PyramidPreviewImage<FloatRgb>* h = baseLevelOf(hdr);
  PyramidPreviewImage<float>* l = baseLevelOf(lum);
  PyramidPreviewImage<float>* t = baseLevelOf(toneMapped);
  PyramidPreviewImageView<HalfRgb>* o = baseLevelOf(output);
  if (!h || !l || !t || !o || !h->data() || !l->data() || !t->data()) return false;
  // The three levels address the window's pixels at the same buffer positions.
  const BufferRect window = windowArea(*h);
  const auto same = [&](const LevelGeometry& g) {
    const BufferRect w = windowArea(g);
    return w.x0 == window.x0 && w.y0 == window.y0 && w.x1 == window.x1 && w.y1 == window.y1;
  };
  if (!same(*l) || !same(*t)) return false;
  BufferRect area = window;
  if (merge) {
    area.x1 = std::min(area.x1, merge->area().x1);
    area.y1 = std::min(area.y1, merge->area().y1);
  }
  if (area.width() < 1) return false;

  const PostProcessRows post(s.mapping, s.scene, *h, s.whiteBalance, *t, *o, l);
  const ReceptorTable* receptor =
      s.toneOperator == receptorOperator ? &receptorTableFor(s.mapping, s.scene) : nullptr;
  const float colorContrast = float(s.mapping.colorContrast);
  for (int y = area.y0; y < area.y1; y += bandRows) {
    const BufferRect band{area.x0, y, area.x1, std::min(y + bandRows, area.y1)};
    if (merge) merge->run(band);
    luminanceRows(*h, s.whiteBalance, colorContrast, *l, band);
    for (int row = band.y0; row < band.y1; ++row) {
      const float* in = l->rowBegin(row) + band.x0;
      float* out = t->rowBegin(row) + band.x0;
      if (receptor)
        receptor->mapRow(in, out, band.width());
      else
        copyPixels(in, std::size_t(band.width()), out);
    }
    const int first = y - window.y0;
    post.run(first, std::min(band.height(), post.rows() - first));
  }
  return true;
}

// carryByBands with the merge of one HDR level from `sources` that reads each pixel's own
// position (ownPositionMerge); false, having done nothing, for any other merge.
bool runStagesByBands(const RenderSettings& s,
                      const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& sources,
                      Levels<FloatRgb>& hdr, Levels<float>& lum, Levels<float>& toneMapped,
                      Views<HalfRgb>& output) {
  if (!mapsPixelByPixel(s) || hdr.size() != 1 || lum.size() != 1) return false;
  PyramidPreviewImage<FloatRgb>* h = baseLevelOf(hdr);
  if (!h || !h->data()) return false;
  const std::unique_ptr<LevelMerge> merge = ownPositionMerge(s, sources, *h);
  return merge && carryByBands(s, merge.get(), hdr, lum, toneMapped, output);
}

// Places the pyramids the flags need, in pipeline order; false when one does not fit.
template <class ImageLevel, class HdrPyramid, class MaskPyramid, class FloatPyramid,
          class OutPyramid>
bool placeForStages(PreviewStageFlags f, const Placement& p,
                    const SourcePyramids<ImageLevel>& images, HdrPyramid& hdr, MaskPyramid& mask,
                    FloatPyramid& lum, FloatPyramid& toneMapped, OutPyramid& output) {
  bool ok = true;
  if (f.alignmentView || f.hdrCreation)
    for (const SourcePyramid<ImageLevel>& image : images) ok = place(*image.levels, p) && ok;
  if (f.hdrCreation || f.toneMapping || f.postProcessing) ok = place(hdr, p) && ok;
  if (f.hdrCreation) ok = place(mask, p) && ok;
  if (f.toneMapping) ok = place(lum, p) && ok;
  if (f.toneMapping || f.postProcessing) ok = place(toneMapped, p) && ok;
  if (f.postProcessing) ok = place(output, p) && ok;
  return ok;
}

// Tiles shared out among a team of workerThreadCount() threads, each thread taking the next
// tile (row by row, columns in order) when it finishes one: tiles differ in cost (edge tiles
// are smaller, a busy machine stalls some threads), and a full-size save has too few tile
// rows to share out whole. Each thread calls makeTile() once and renders each of its
// placements with the result.
template <class MakeTile>
void forEachPlacement(const RenderSettings& s, const PreviewGeometry& g, vigra::Diff2D extent,
                      int tileWidth, int tileHeight, MakeTile&& makeTile) {
  const int rows = tileCount(extent.y, tileHeight), columns = tileCount(extent.x, tileWidth);
  if (rows < 1 || columns < 1) return;
  vigra_precondition(std::int64_t(rows) * columns <= INT_MAX, "forEachPlacement(): too many tiles");
  const int count = rows * columns, threads = std::min(workerThreadCount(), count);
  std::atomic<int> next{0};
  forEachStrip(threads, threads, [&] {
    return [&, tile = makeTile()](int) mutable {
      for (int t = next++; t < count; t = next++) {
        if (rerunRequested(s)) continue;
        const int x = (t % columns) * tileWidth, y = (t / columns) * tileHeight;
        const Placement p{g.fullSize, g.referenceSize, g.origin + vigra::Diff2D(x, y),
                          vigra::Diff2D(std::min(tileWidth, extent.x - x),
                                        std::min(tileHeight, extent.y - y)),
                          s.scene.pano360, s.scene.pyramidFlags()};
        tile(p);
        stepProgress(s);
      }
    };
  });
}

// The save's merge reads the source pixels where they lie instead of the alignment view's
// copies of them when no image is shifted: the copies would be those very pixels. One view
// per shown row and image level onto its source's level of that size, placed on each tile
// like the tile's image level; the views are only read.
class SourceWindows {
 public:
  // No views (place() always false) unless the pass merges at one level by Average or by
  // Separation without an anchor, or by Separation with an anchor at every level of the
  // image pyramid (the anchor step reads them all, borders included). `g`: the first tile.
  SourceWindows(const RenderSettings& s, const PreviewGeometry& g) {
    const bool separation = s.blendMode == blendSeparationMode;
    const bool anchored = separation && separationAnchor(s.separation, s.shownRows);
    if (anchored) {
      start = s.imagePyramidMode == pyramidOneLevel || s.imagePyramidMode == pyramidFromReference
                  ? g.referenceSize
                  : g.fullSize;
      shape.resize(s.imagePyramidMode == pyramidOneLevel ? 1 : 1 + pyramidLevelCount(start));
    } else if ((s.blendMode == blendAverageMode || separation) &&
               s.hdrPyramidMode == pyramidOneLevel) {
      start = g.referenceSize;  // the size of a one-level HDR pyramid
      shape.resize(1);
    } else {
      return;
    }
    if (!configurePreviewPyramid(shape, start, g.referenceSize, g.origin, g.window,
                                 s.scene.pano360, s.scene.pyramidFlags()))
      return;
    for (int row : s.shownRows) {
      Views<HalfRgb> levels;
      for (const Placed& level : shape) {
        PyramidPreviewImage<HalfRgb>* source = unshiftedSource(s, row, level.levelSize);
        if (!source) {
          views.clear();
          return;
        }
        levels.emplace_back(*source);
      }
      views.push_back(std::move(levels));
    }
    for (std::size_t k = 0; k < views.size(); ++k) list.push_back({s.shownRows[k], &views[k]});
  }

  // Places every view as the tile's image level of its size would be placed; false when some
  // view cannot read its source at the same coordinates (the caller then copies).
  bool place(const Placement& p) {
    if (views.empty()) return false;
    if (!configurePreviewPyramid(shape, start, p.ref, p.origin, p.window, p.wrap, p.flags))
      return false;
    for (Views<HalfRgb>& pyramid : views)
      for (std::size_t i = 0; i < shape.size(); ++i) {
        PyramidPreviewImageView<HalfRgb>& view = pyramid[i];
        if (view.source()->levelSize != shape[i].levelSize || !fitsSource(shape[i], *view.source()))
          return false;
        view.assignGeometry(shape[i]);
        // The bound view's columns and rows are the source's of the same coordinates.
        if (!view.data() || !readsAlike(view, *view.source())) return false;
      }
    return true;
  }
  const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& pyramids() const { return list; }

 private:
  // The row's source level of `levelSize` when the alignment view would copy it unmoved;
  // null otherwise (then the alignment view copies, or reports the missing source).
  static PyramidPreviewImage<HalfRgb>* unshiftedSource(const RenderSettings& s, int row,
                                                       vigra::Diff2D levelSize) {
    if (row < 0 || std::size_t(row) >= s.tripod.size()) return nullptr;
    const AlignmentSource& source = s.tripod[std::size_t(row)];
    if (!source.pyramid || source.pyramid->empty()) return nullptr;
    const std::vector<PyramidPreviewImage<HalfRgb>>& full = *source.pyramid;
    const auto level = std::find_if(full.begin(), full.end(), [&](const LevelGeometry& l) {
      return l.levelSize == levelSize;
    });
    if (level == full.end() || !fitsSource(*level, *level)) return nullptr;
    if (s.tripodShown &&
        scaledShift(source.shiftX, source.shiftY, levelSize, full.back().levelSize) !=
            vigra::Diff2D(0, 0))
      return nullptr;
    // Views write nothing here; placing one never resizes its source (see fitsSource).
    return const_cast<PyramidPreviewImage<HalfRgb>*>(&*level);
  }
  // A placement without a buffer.
  struct Placed : LevelGeometry {
    void configure(vigra::Diff2D refSize, vigra::Diff2D origin, vigra::Diff2D window,
                   vigra::Diff2D levelSize, IntRect borderRect, IntRect wrapRect,
                   vigra::Diff2D sampleRadius, int flags) {
      buildIndexTables(refSize, origin, window, levelSize, borderRect, wrapRect, sampleRadius,
                       flags);
    }
  };
  // A view placed like `placed` binds without resizing the source.
  static bool fitsSource(const LevelGeometry& placed, const PyramidPreviewImage<HalfRgb>& source) {
    return source.data() && source.width() >= int(placed.xIndex.size()) &&
           source.height() >= int(placed.yIndex.size());
  }

  vigra::Diff2D start;  // where the image pyramid's halving chain starts
  std::vector<Placed> shape;  // a tile's image pyramid, without buffers
  std::vector<Views<HalfRgb>> views;
  SourcePyramids<PyramidPreviewImageView<HalfRgb>> list;
};

// One thread's pyramids of the save, and `stages` of one tile on them, `tone` mapping each
// tile's luminance (see runStages). The image pyramids are built only for tiles that cannot
// read their sources in place.
template <class Tone>
class SaveTile {
 public:
  SaveTile(const RenderSettings& s, std::vector<PyramidPreviewImage<HalfRgb>>& output,
           const PreviewGeometry& g, PreviewStageFlags stages, Tone tone)
      : s(s), g(g), all(stages), afterMerge{false, false, stages.toneMapping,
                                            stages.postProcessing},
        byBands(stages.toneMapping && stages.postProcessing), tone(std::move(tone)),
        imageLevels(s.shownRows.size()), out(makePyramidViews(output)),
        sources(s, g) {
    for (std::size_t k = 0; k < s.shownRows.size(); ++k)
      images.push_back({s.shownRows[k], &imageLevels[k]});
    buildPreviewPyramid(hdr, s.hdrPyramidMode, g, wrap, flags);
    buildPreviewPyramid(mask, s.hdrPyramidMode, g, wrap, flags);
    buildPreviewPyramid(lum, s.luminancePyramidMode, g, wrap, flags);
    configurePreviewPyramid(toneMapped, g.referenceSize, g.referenceSize, g.origin, g.window,
                            wrap, flags);
  }
  SaveTile(const SaveTile&) = delete;
  SaveTile& operator=(const SaveTile&) = delete;

  void operator()(const Placement& p) {
    if (sources.place(p)) {
      if (!placeForStages(afterMerge, p, images, hdr, mask, lum, toneMapped, out)) return;
      if (byBands && runStagesByBands(s, sources.pyramids(), hdr, lum, toneMapped, out)) return;
      mergeInPlace(s, sources.pyramids(), hdr);
      if (byBands && carryByBands(s, nullptr, hdr, lum, toneMapped, out)) return;
      runStages(s, afterMerge, true, true, images, hdr, mask, lum, toneMapped, out, tone);
      return;
    }
    if (!imagesBuilt) {
      for (Levels<HalfRgb>& levels : imageLevels)
        buildPreviewPyramid(levels, s.imagePyramidMode, g, wrap, flags);
      imagesBuilt = true;
    }
    if (!placeForStages(all, p, images, hdr, mask, lum, toneMapped, out)) return;
    if (!all.hdrCreation) {
      runStages(s, all, true, true, images, hdr, mask, lum, toneMapped, out, tone);
      return;
    }
    // The later stages read the finest HDR level's window alone.
    runStages(s, {all.alignmentView, false, false, false}, true, true, images, hdr, mask, lum,
              toneMapped, out, tone);
    hdrStage(s, images, hdr, mask, SeparationOutput::finestWindow);
    runStages(s, afterMerge, true, true, images, hdr, mask, lum, toneMapped, out, tone);
  }

 private:
  const RenderSettings& s;
  const PreviewGeometry& g;
  const PreviewStageFlags all, afterMerge;
  const bool byBands;
  Tone tone;
  const bool wrap = s.scene.pano360;
  const int flags = s.scene.pyramidFlags();
  std::vector<Levels<HalfRgb>> imageLevels;
  SourcePyramids<PyramidPreviewImage<HalfRgb>> images;
  bool imagesBuilt = false;
  Levels<FloatRgb> hdr;
  Levels<MaskValue> mask;
  Levels<float> lum;
  Levels<float> toneMapped = Levels<float>(1);
  Views<HalfRgb> out;
  SourceWindows sources;
};

// One thread's views of a pipeline's pyramids; the image views in shown-row order.
struct ThreadViews {
  ThreadViews(const RenderSettings& s, PipelinePyramids& pipeline)
      : hdr(makePyramidViews(pipeline.hdr)), mask(makePyramidViews(pipeline.mask)),
        lum(makePyramidViews(pipeline.luminance)),
        toneMapped(makePyramidViews(pipeline.toneMapped)),
        out(makePyramidViews(pipeline.output)) {
    imageViews.reserve(s.shownRows.size());
    for (int row : s.shownRows)
      if (row >= 0 && std::size_t(row) < pipeline.images.size()) {
        imageViews.push_back(makePyramidViews(pipeline.images[std::size_t(row)]));
        images.push_back({row, &imageViews.back()});
      }
  }
  ThreadViews(const ThreadViews&) = delete;
  ThreadViews& operator=(const ThreadViews&) = delete;

  std::vector<Views<HalfRgb>> imageViews;
  SourcePyramids<PyramidPreviewImageView<HalfRgb>> images;
  Views<FloatRgb> hdr;
  Views<MaskValue> mask;
  Views<float> lum, toneMapped;
  Views<FloatRgb> out;
};

[[noreturn]] void refuse(const std::string& message) { throw std::runtime_error(message); }

template <class Pyramid>
bool holdsPixels(const Pyramid& pyramid) {
  return std::all_of(pyramid.begin(), pyramid.end(),
                     [](const auto& level) { return level.data() != nullptr; });
}

template <class Pyramid>
bool hasFilledBase(Pyramid& pyramid) {
  const auto* base = baseLevelOf(pyramid);
  return base && base->data();
}

template <class Pyramid>
const typename Pyramid::value_type* levelOfSize(const Pyramid& pyramid, vigra::Diff2D size) {
  const auto found = std::find_if(pyramid.begin(), pyramid.end(),
                                  [&](const LevelGeometry& l) { return l.levelSize == size; });
  return found == pyramid.end() ? nullptr : &*found;
}

// Copies the window of `from` (a level at its reference size) into `to`, a level of the same
// size whose window holds the other's.
void copyWindowInto(const PyramidPreviewImage<float>& from, PyramidPreviewImage<float>& to) {
  const BufferRect a = windowArea(from);
  const vigra::Diff2D at = to.indexPosition(from.origin.x, from.origin.y);
  for (int y = a.y0; y < a.y1; ++y)
    std::copy(from.rowBegin(y) + a.x0, from.rowBegin(y) + a.x1,
              to.rowBegin(at.y + y - a.y0) + at.x);
}

// The reverse: the part of `from`'s window that `to`'s window shows.
void copyWindowFrom(const PyramidPreviewImage<float>& from, PyramidPreviewImage<float>& to) {
  const BufferRect b = windowArea(to);
  const vigra::Diff2D at = from.indexPosition(to.origin.x, to.origin.y);
  for (int y = b.y0; y < b.y1; ++y)
    std::copy(from.rowBegin(at.y + y - b.y0) + at.x,
              from.rowBegin(at.y + y - b.y0) + at.x + b.width(), to.rowBegin(y) + b.x0);
}

// Fills the border entries of a level whose window is the whole level from the window: wrap
// columns from the columns they repeat, anything else from the nearest edge sample.
void fillBordersFromWindow(PyramidPreviewImage<float>& level) {
  const BufferRect w = windowArea(level);
  const int width = level.levelSize.x, height = level.levelSize.y;
  const auto column = [&](int c) {
    int x = level.xIndex[std::size_t(c)];
    x = (level.flags & pyramidWrap) ? ((x % width) + width) % width : std::clamp(x, 0, width - 1);
    return level.indexPosition(x, 0).x;
  };
  for (int y = w.y0; y < w.y1; ++y) {
    float* row = level.rowBegin(y);
    for (int c = 0; c < int(level.xIndex.size()); ++c)
      if (c < w.x0 || c >= w.x1) row[c] = row[column(c)];
  }
  for (int r = 0; r < int(level.yIndex.size()); ++r)
    if (r < w.y0 || r >= w.y1) {
      const int y =
          level.indexPosition(0, std::clamp(level.yIndex[std::size_t(r)], 0, height - 1)).y;
      std::copy(level.rowBegin(y), level.rowBegin(y) + level.width(), level.rowBegin(r));
    }
}

// Checks what the save's tiles will meet, as one thread places its pyramids on its first
// tile, before any team starts.
void checkSaveTiles(const RenderSettings& s, const PreviewGeometry& g, PreviewStageFlags stages) {
  PreviewGeometry first = g;
  first.window = vigra::Diff2D(std::min(g.window.x, g.fullSize.x - g.origin.x),
                               std::min(g.window.y, g.fullSize.y - g.origin.y));
  PipelinePyramids probe;
  int rows = 0;
  for (int row : s.shownRows) rows = std::max(rows, row + 1);
  probe.images.resize(std::size_t(rows));
  for (int row : s.shownRows)
    if (row >= 0)
      buildScenePyramid(probe.images[std::size_t(row)], s.imagePyramidMode, first, s.scene);
  buildScenePyramid(probe.hdr, s.hdrPyramidMode, first, s.scene);
  buildScenePyramid(probe.luminance, s.luminancePyramidMode, first, s.scene);
  buildScenePyramid(probe.toneMapped, pyramidOneLevel, first, s.scene);
  buildScenePyramid(probe.output, pyramidOneLevel, first, s.scene);
  checkPreviewStages(s, stages, probe, true, true);
}

// The save's tiles through `stages`, `tone` mapping each tile's luminance.
template <class Tone>
void renderSaveTiles(const RenderSettings& s, std::vector<PyramidPreviewImage<HalfRgb>>& output,
                     const PreviewGeometry& g, PreviewStageFlags stages, const Tone& tone) {
  if (g.fullSize.x < 1 || g.fullSize.y < 1 || g.window.x < 1 || g.window.y < 1) return;
  checkSaveTiles(s, g, stages);
  forEachPlacement(s, g, g.fullSize, g.window.x, g.window.y,
                   [&] { return SaveTile<Tone>(s, output, g, stages, tone); });
}

// The Compressor's save: tiles solved on their own would disagree along their edges (a grid
// of steps in smooth sky), so the luminance of the whole image is solved as one domain. The
// tiles first give the full-size luminance, which is reduced to a pyramid and compressed; the
// tiles then post-process the solved level. Pole values are copied as the save starts, and
// the save never measures poles.
void renderCompressedImage(const RenderSettings& settings, Levels<HalfRgb>& output,
                           const PreviewGeometry& g) {
  const PreviewGeometry whole{g.fullSize, g.fullSize, vigra::Diff2D(0, 0), g.fullSize};
  RenderSettings tiles = settings;
  tiles.luminancePyramidMode = pyramidOneLevel;
  if (tiles.blendMode == blendAverageMode)
    tiles.hdrPyramidMode = tiles.imagePyramidMode = pyramidOneLevel;
  CompressorSettings compressor = settings.mapping.compressor;
  if (compressor.poles) compressor.poles = std::make_shared<PoleTable>(*compressor.poles);
  compressor.measurePoles = false;

  Levels<float> luminance, solved(1);
  buildScenePyramid(luminance, settings.luminancePyramidMode, whole, settings.scene);
  configurePreviewPyramid(solved, whole.fullSize, whole.fullSize, whole.origin, whole.window,
                          settings.scene.pano360, settings.scene.pyramidFlags());
  {
    RenderSettings first = tiles;
    first.progressStep = nullptr;
    PyramidPreviewImage<float>& full = luminance.back();
    renderSaveTiles(first, output, g, {true, true, true, false},
                    [&full](Levels<float>& lum, Levels<float>&) {
                      if (PyramidPreviewImage<float>* base = baseLevelOf(lum))
                        copyWindowInto(*base, full);
                    });
  }
  if (rerunRequested(settings)) return;
  fillBordersFromWindow(luminance.back());
  for (std::size_t k = luminance.size() - 1; k-- > 0;)
    resampleLevel(luminance[k], luminance[k + 1]);
  mapCompressor(compressor, luminance, solved, workerThreadCount());
  luminance.clear();

  renderSaveTiles(tiles, output, g, {true, true, true, true},
                  [&solved](Levels<float>&, Levels<float>& toneMapped) {
                    if (PyramidPreviewImage<float>* base = baseLevelOf(toneMapped))
                      copyWindowFrom(solved[0], *base);
                  });
}

}  // namespace

void checkPreviewStages(const RenderSettings& s, PreviewStageFlags f, PipelinePyramids& pipeline,
                        bool computesLuminance, bool fillsUnshifted) {
  const auto imagesOf = [&](int row) -> const Levels<HalfRgb>& {
    if (row < 0 || std::size_t(row) >= pipeline.images.size())
      refuse("Render pass: shown row " + std::to_string(row) + " has no image pyramid.");
    return pipeline.images[std::size_t(row)];
  };
  if (f.alignmentView || f.hdrCreation)
    for (int row : s.shownRows) imagesOf(row);

  if (f.alignmentView && (s.tripodShown || fillsUnshifted))
    for (int row : s.shownRows) {
      const AlignmentSource* source =
          std::size_t(row) < s.tripod.size() ? &s.tripod[std::size_t(row)] : nullptr;
      if (!source || !source->pyramid || source->pyramid->empty())
        refuse("renderAlignmentView(): a row has no full-resolution pyramid");
      for (const PyramidPreviewImage<HalfRgb>& level : imagesOf(row)) {
        const PyramidPreviewImage<HalfRgb>* from = levelOfSize(*source->pyramid, level.levelSize);
        if (!from) refuse("renderAlignmentView(): no source level of the level's size");
        if (!from->data() || !level.data())
          refuse("renderAlignmentView(): an image level holds no pixels");
      }
    }

  // The rows that take part, each with a weight table unless one Average row stands alone.
  const auto checkMerge = [&](const std::vector<const ExposeRow*>& layers, bool loneNeedsTable,
                              const std::string& name, const std::string& tableCall) {
    for (const ExposeRow* layer : layers) {
      if ((loneNeedsTable || layers.size() > 1) && !layer->weights)
        refuse(tableCall + "(): a row has no weight table");
      for (const PyramidPreviewImage<FloatRgb>& level : pipeline.hdr) {
        const PyramidPreviewImage<HalfRgb>* from =
            levelOfSize(imagesOf(layer->image), level.levelSize);
        if (!from) refuse(name + "(): a source pyramid has no level of the output's size");
        if (!from->data() || !level.data())
          refuse(name + "(): a source or merged level holds no pixels");
      }
    }
  };
  if (f.hdrCreation && s.blendMode == blendAverageMode) {
    std::vector<const ExposeRow*> layers;
    for (const ExposeRow& row : s.average.rows)
      if (row.included &&
          std::find(s.shownRows.begin(), s.shownRows.end(), row.image) != s.shownRows.end())
        layers.push_back(&row);
    checkMerge(layers, false, "blendAverage", "blendAverageLevel");
  }
  if (f.hdrCreation && s.blendMode == blendCreativeMode) {
    const CreativeSettings& c = s.creative;
    const std::vector<const ExposeRow*> layers = creativeLayers(c, s.shownRows);
    if (!layers.empty() && (!c.intensityWeights || !c.saturationWeights || !c.contrastWeights))
      refuse("blendCreative(): the panel has no weight tables");
    checkMerge(layers, true, "blendCreative", "blendCreative");
  }

  if (f.hdrCreation && s.blendMode == blendSeparationMode) {
    const SeparationRow* anchor = separationAnchor(s.separation, s.shownRows);
    for (const SeparationRow& row : s.separation.rows) {
      if (!row.included ||
          std::find(s.shownRows.begin(), s.shownRows.end(), row.image) == s.shownRows.end())
        continue;
      for (const PyramidPreviewImage<FloatRgb>& level : pipeline.hdr) {
        const PyramidPreviewImage<HalfRgb>* from = levelOfSize(imagesOf(row.image), level.levelSize);
        if (!from)
          refuse(&row == anchor
                     ? "blendSeparation(): the anchor pyramid has no level of the output's size"
                     : "blendSeparation(): a source pyramid has no level of the output's size");
        if (!from->data() || !level.data())
          refuse("blendSeparation(): a source or merged level holds no pixels");
        if (s.separation.mask) {
          const PyramidPreviewImage<MaskValue>* marks = levelOfSize(pipeline.mask, level.levelSize);
          if (marks && !marks->data()) refuse("blendSeparation(): a mask level holds no pixels");
        }
      }
    }
  }

  if (f.toneMapping) {
    if (computesLuminance)
      for (const PyramidPreviewImage<float>& level : pipeline.luminance) {
        const PyramidPreviewImage<FloatRgb>* from = levelOfSize(pipeline.hdr, level.levelSize);
        if (!from)
          refuse("computeLuminancePyramid(): no HDR level of the luminance level's size");
        if (!from->data() || !level.data())
          refuse("computeLuminancePyramid(): an HDR or luminance level holds no pixels");
      }
    if (mapsPixelByPixel(s) &&
        (!hasFilledBase(pipeline.luminance) || !hasFilledBase(pipeline.toneMapped)))
      refuse("Tone mapping: the luminance and tone-mapped pyramids need base levels");
  }

  if (f.postProcessing) {
    if (!s.mapping.tables.mappingCurveTable || !s.mapping.toneLut)
      refuse("postProcess(): the operator panel has no mapping curve or tone table");
    if (!hasFilledBase(pipeline.hdr) || !hasFilledBase(pipeline.toneMapped) ||
        !hasFilledBase(pipeline.output))
      refuse("postProcess(): the HDR, tone-mapped and output pyramids need base levels");
  }
}

bool renderImage(const RenderSettings& settings, std::vector<PyramidPreviewImage<HalfRgb>>& output,
                 const PreviewGeometry& geometry, std::string& error) {
  if (settings.blendMode != blendAverageMode && settings.blendMode != blendSeparationMode &&
      settings.blendMode != blendCreativeMode) {
    error = _("The xDOF blending mode has no merged image to save.");
    return false;
  }
  if (geometry.fullSize.x < 1 || geometry.fullSize.y < 1) return true;  // no tile to render
  // The tables come from the Navigator's first render; before it there is no curve to map by.
  if (!settings.mapping.toneLut || !settings.mapping.tables.mappingCurveTable) {
    error = _("The merged image cannot be rendered for saving yet.");
    return false;
  }
  if (output.size() != 1 || output[0].levelSize != geometry.fullSize || !output[0].data()) {
    error = _("The output image is not prepared at the full image size.");
    return false;
  }
  // The stage checks and the kernels' preconditions refuse what the caller handed in; they
  // come back as the message like the checks above.
  try {
    if (settings.toneOperator == compressorOperator)
      renderCompressedImage(settings, output, geometry);
    else
      renderImageTiles(settings, output, geometry);
  } catch (const vigra::PreconditionViolation& violation) {
    error = callerFault("renderImage()", violation);
    return false;
  } catch (const std::runtime_error& refusal) {
    error = refusal.what();
    return false;
  }
  return true;
}

void renderImageTiles(const RenderSettings& settings,
                      std::vector<PyramidPreviewImage<HalfRgb>>& output,
                      const PreviewGeometry& geometry) {
  renderSaveTiles(settings, output, geometry, {true, true, true, true}, OperatorTone{settings});
}

bool mergeReadsNeighbours(const RenderSettings& settings) {
  return settings.blendMode == blendCreativeMode ||
         (settings.blendMode == blendSeparationMode &&
          separationAnchor(settings.separation, settings.shownRows));
}

void renderPreviewTiles(const PreviewGeometry& geometry, PipelinePyramids& pipeline,
                        PreviewStageFlags flags, const RenderSettings& settings) {
  const RenderSettings& s = settings;
  checkPreviewStages(s, flags, pipeline, true, false);
  if (flags.alignmentView && flags.hdrCreation && mergeReadsNeighbours(s)) {
    // Every tile's image views must be complete, borders included, before any merge reads
    // them; the tiles count once on the progress bar.
    RenderSettings quiet = s;
    quiet.progressStep = nullptr;
    renderPreviewTiles(geometry, pipeline, {true, false, false, false}, quiet);
    flags.alignmentView = false;
  }
  forEachPlacement(s, geometry, geometry.window, s.tileWidth, s.tileHeight, [&] {
    return [&, views = std::make_shared<ThreadViews>(s, pipeline)](const Placement& p) {
      ThreadViews& v = *views;
      if (!placeForStages(flags, p, v.images, v.hdr, v.mask, v.lum, v.toneMapped, v.out)) return;
      runStages(s, flags, true, false, v.images, v.hdr, v.mask, v.lum, v.toneMapped, v.out,
                OperatorTone{s});
    };
  });
}

void renderPreviewRegion(const RenderSettings& settings, PipelineViews& views,
                         PreviewStageFlags flags, const PreviewGeometry& region) {
  const RenderSettings& s = settings;
  // Callers check the pipeline (checkPreviewStages) before their team starts.
  SourcePyramids<PyramidPreviewImageView<HalfRgb>> images;
  for (int row : s.shownRows)
    if (row >= 0 && std::size_t(row) < views.images.size())
      images.push_back({row, &views.images[std::size_t(row)]});
  const Placement p{region.fullSize, region.referenceSize, region.origin, region.window,
                    s.scene.pano360, s.scene.pyramidFlags()};
  if (placeForStages(flags, p, images, views.hdr, views.mask, views.luminance, views.toneMapped,
                     views.output))
    runStages(s, flags, false, false, images, views.hdr, views.mask, views.luminance,
              views.toneMapped, views.output, OperatorTone{s});
  stepProgress(s);
}

void runHdrCreationStage(const RenderSettings& s,
                         const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& images,
                         Views<FloatRgb>& hdr, Views<MaskValue>& mask) {
  hdrStage(s, images, hdr, mask);
}

void runToneMappingStage(const RenderSettings& s, Views<float>& luminance,
                         Views<float>& toneMapped) {
  toneStage(s, luminance, toneMapped);
}

}  // namespace orx
