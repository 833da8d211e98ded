#include "engine/render/renderPasses.h"

#include "base/i18n.h"
#include "engine/blend/averageBlending.h"
#include "engine/render/alignmentView.h"
#include "engine/render/levelAreas.h"
#include "engine/tonemap/compressor.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/postProcess.h"
#include "engine/tonemap/receptor.h"
#include "pyramid/levelResampling.h"

#include <algorithm>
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
};

template <class Level>
bool place(std::vector<Level>& pyramid, const Placement& p) {
  return configurePreviewPyramid(pyramid, p.start, p.ref, p.origin, p.window, p.wrap);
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
template <class Pyramid, class Save, class View>
const auto& kernelFor(const Save& save, const View& view) {
  if constexpr (IsView<typename Pyramid::value_type>::value)
    return view;
  else
    return save;
}

template <class ImageLevel, class HdrPyramid, class MaskPyramid>
void hdrStage(const RenderSettings& s, const SourcePyramids<ImageLevel>& images, HdrPyramid& hdr,
              MaskPyramid& mask) {
  const StageKernels& k = s.kernels;
  switch (s.blendMode) {
    case blendAverageMode: blendAverage(s.average, images, hdr); break;
    case blendSeparationMode: {
      const auto& separation = kernelFor<HdrPyramid>(k.separation, k.separationView);
      if (separation) separation(images, hdr, mask);
      break;
    }
    case blendCreativeMode: {
      const auto& creative = kernelFor<HdrPyramid>(k.creative, k.creativeView);
      if (creative) creative(images, hdr, mask);
      break;
    }
    default: break;  // xDOF merges nothing
  }
}

template <class FloatPyramid>
void toneStage(const RenderSettings& s, FloatPyramid& luminance, FloatPyramid& toneMapped) {
  switch (s.toneOperator) {
    case identityOperator:
    case simplexOperator: mapIdentity(luminance, toneMapped); break;
    case receptorOperator: mapReceptor(s.mapping, luminance, toneMapped); break;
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
  vigra_precondition(h != hdr.end() && t != toneMapped.end() && o != output.end(),
                     "postProcess(): the HDR, tone-mapped and output pyramids need base levels");
  postProcess(s.mapping, *h, s.whiteBalance, *t, *o, luminance);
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

// The save's stages of one tile after placement, carried through the window a band of rows at
// a time, so that the merged, luminance and tone-mapped rows of a band are still in cache
// when the next stage reads them. Only for chains whose every stage reads a pixel's own
// position: the Average merge of one HDR level from `sources`, its luminance, an operator
// that maps pixel by pixel, post-processing. The borders are left unwritten, since nothing
// reads them. Returns false, having done nothing, for any other chain.
bool runStagesByBands(const RenderSettings& s,
                      const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& sources,
                      Levels<FloatRgb>& hdr, Levels<float>& lum, Levels<float>& toneMapped,
                      Views<HalfRgb>& output) {
  constexpr int bandRows = 16;
  if (!mapsPixelByPixel(s) || hdr.size() != 1 || lum.size() != 1) return false;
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
  const std::unique_ptr<AverageLevelMerge> merge = AverageLevelMerge::of(s.average, sources, *h);
  if (!merge) return false;
  const BufferRect& merged = merge->area();
  const BufferRect area{window.x0, window.y0, std::min(window.x1, merged.x1),
                        std::min(window.y1, merged.y1)};
  if (area.width() < 1) return false;

  const PostProcessRows post(s.mapping, *h, s.whiteBalance, *t, *o, l);
  const ReceptorTable* receptor =
      s.toneOperator == receptorOperator ? &receptorTableFor(s.mapping) : nullptr;
  const float colorContrast = float(s.mapping.colorContrast);
  for (int y = area.y0; y < area.y1; y += bandRows) {
    const BufferRect band{area.x0, y, area.x1, std::min(y + bandRows, area.y1)};
    merge->run(band);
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

// Tile rows shared out statically among the team, one contiguous block per thread; columns
// in order. `tile` renders one placement.
template <class Tile>
void forEachTile(const RenderSettings& s, const PreviewGeometry& g, vigra::Diff2D extent,
                 int tileWidth, int tileHeight, Tile&& tile) {
  if (extent.y < 1 || extent.x < 1 || tileWidth < 1 || tileHeight < 1) return;
  const int rows = (extent.y + tileHeight - 1) / tileHeight;
  const bool wrap = PreviewState::instance().pano360;
#pragma omp for schedule(static)
  for (int ty = 0; ty < rows; ++ty) {
    const int y = ty * tileHeight;
    for (int x = 0; x < extent.x; x += tileWidth) {
      if (rerunRequested(s)) continue;
      const Placement p{g.fullSize, g.referenceSize, g.origin + vigra::Diff2D(x, y),
                        vigra::Diff2D(std::min(tileWidth, extent.x - x),
                                      std::min(tileHeight, extent.y - y)),
                        wrap};
      tile(p);
      stepProgress(s);
    }
  }
}

// The save's Average merge reads the source pixels where they lie instead of the alignment
// view's copies of them when no image is shifted at the merged level's size: the copies would
// be those very pixels. One view per shown row onto its source's level of that size, placed
// on each tile like the tile's image level; the views are only read.
class SourceWindows {
 public:
  // No views (place() always false) unless the pass merges by Average at one level.
  SourceWindows(const RenderSettings& s, vigra::Diff2D levelSize) {
    if (s.blendMode != blendAverageMode || s.hdrPyramidMode != pyramidOneLevel) return;
    for (int row : s.shownRows) {
      PyramidPreviewImage<HalfRgb>* level = unshiftedSource(s, row, levelSize);
      if (!level) {
        views.clear();
        return;
      }
      views.push_back({PyramidPreviewImageView<HalfRgb>(*level)});
    }
    for (std::size_t k = 0; k < views.size(); ++k) list.push_back({s.shownRows[k], &views[k]});
  }

  // Places every view as the tile's image level of its size would be placed; false when some
  // view cannot read its source at the same coordinates (the caller then copies).
  bool place(const Placement& p) {
    if (views.empty()) return false;
    for (Views<HalfRgb>& pyramid : views) {
      PyramidPreviewImageView<HalfRgb>& view = pyramid[0];
      Placed placed;
      configurePreviewLevel(placed, view.levelSize, p.ref, p.origin, p.window, p.wrap);
      if (!fitsSource(placed, *view.source())) return false;
      view.assignGeometry(placed);
      if (!readsAlike(view)) return false;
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
  // Whether the bound view's columns and rows are source columns and rows of the same
  // coordinates, as the alignment view would have copied them.
  static bool readsAlike(const PyramidPreviewImageView<HalfRgb>& view) {
    if (!view.data()) return false;
    const PyramidPreviewImage<HalfRgb>& source = *view.source();
    const vigra::Diff2D first = source.indexPosition(view.xIndex[0], view.yIndex[0]);
    const auto stretch = [](const IndexTable& of, const IndexTable& in, int from) {
      return std::size_t(from) + of.size() <= in.size() &&
             std::equal(of.begin(), of.end(), in.begin() + from);
    };
    return stretch(view.xIndex, source.xIndex, first.x) &&
           stretch(view.yIndex, source.yIndex, first.y);
  }

  std::vector<Views<HalfRgb>> views;
  SourcePyramids<PyramidPreviewImageView<HalfRgb>> list;
};

// The save's tiles through `stages` into the output views, `tone` mapping each tile's
// luminance (see runStages). Call it inside a thread team.
template <class Tone>
void renderSaveTiles(const RenderSettings& settings, const PreviewGeometry& geometry,
                     PreviewStageFlags stages, Views<HalfRgb>& out, Tone&& tone) {
  const RenderSettings& s = settings;
  const PreviewGeometry& g = geometry;
  // The image pyramids are built only for tiles that cannot read their sources in place.
  std::vector<Levels<HalfRgb>> imageLevels(s.shownRows.size());
  SourcePyramids<PyramidPreviewImage<HalfRgb>> images;
  for (std::size_t k = 0; k < s.shownRows.size(); ++k)
    images.push_back({s.shownRows[k], &imageLevels[k]});
  bool imagesBuilt = false;
  Levels<FloatRgb> hdr;
  Levels<MaskValue> mask;
  Levels<float> lum;
  Levels<float> toneMapped(1);
  buildPreviewPyramid(hdr, s.hdrPyramidMode, g);
  buildPreviewPyramid(mask, s.hdrPyramidMode, g);
  buildPreviewPyramid(lum, s.luminancePyramidMode, g);
  configurePreviewPyramid(toneMapped, g.referenceSize, g.referenceSize, g.origin, g.window,
                          PreviewState::instance().pano360);
  SourceWindows sources(s, g.referenceSize);  // the size of a one-level HDR pyramid
  const PreviewStageFlags all = stages;
  const PreviewStageFlags afterMerge{false, false, stages.toneMapping, stages.postProcessing};
  const bool byBands = stages.toneMapping && stages.postProcessing;

  forEachTile(s, g, g.fullSize, g.window.x, g.window.y, [&](const Placement& p) {
    if (sources.place(p)) {
      if (!placeForStages(afterMerge, p, images, hdr, mask, lum, toneMapped, out)) return;
      if (byBands && runStagesByBands(s, sources.pyramids(), hdr, lum, toneMapped, out)) return;
      blendAverage(s.average, sources.pyramids(), hdr);
      runStages(s, afterMerge, true, true, images, hdr, mask, lum, toneMapped, out, tone);
      return;
    }
    if (!imagesBuilt) {
      for (Levels<HalfRgb>& levels : imageLevels)
        buildPreviewPyramid(levels, s.imagePyramidMode, g);
      imagesBuilt = true;
    }
    if (!placeForStages(all, p, images, hdr, mask, lum, toneMapped, out)) return;
    runStages(s, all, true, true, images, hdr, mask, lum, toneMapped, out, tone);
  });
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
    std::copy(from.rowBegin(at.y + y - b.y0) + at.x, from.rowBegin(at.y + y - b.y0) + at.x + b.width(),
              to.rowBegin(y) + b.x0);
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
      const int y = level.indexPosition(0, std::clamp(level.yIndex[std::size_t(r)], 0, height - 1)).y;
      std::copy(level.rowBegin(y), level.rowBegin(y) + level.width(), level.rowBegin(r));
    }
}

// The Compressor's save: tiles solved on their own would disagree along their edges (a grid
// of steps in smooth sky), so the luminance of the whole image is solved as one domain. The
// tiles first give the full-size luminance, which is reduced to a pyramid and compressed; the
// tiles then post-process the solved level. Pole values and row means are copied as the save
// starts, and the save never measures poles.
void renderCompressedImage(const RenderSettings& settings, Levels<HalfRgb>& output,
                           const PreviewGeometry& g) {
  const int threads = workerThreadCount();
  const PreviewGeometry whole{g.fullSize, g.fullSize, vigra::Diff2D(0, 0), g.fullSize};
  RenderSettings tiles = settings;
  tiles.luminancePyramidMode = pyramidOneLevel;
  if (tiles.blendMode == blendAverageMode)
    tiles.hdrPyramidMode = tiles.imagePyramidMode = pyramidOneLevel;
  CompressorSettings compressor = settings.mapping.compressor;
  if (compressor.poles) compressor.poles = std::make_shared<PoleTable>(*compressor.poles);
  compressor.measurePoles = false;

  Levels<float> luminance, solved(1);
  buildPreviewPyramid(luminance, settings.luminancePyramidMode, whole);
  configurePreviewPyramid(solved, whole.fullSize, whole.fullSize, whole.origin, whole.window,
                          PreviewState::instance().pano360);
  {
    RenderSettings first = tiles;
    first.progressStep = nullptr;
    PyramidPreviewImage<float>& full = luminance.back();
    inTeam(threads, [&] {
      Views<HalfRgb> out = makePyramidViews(output);  // each thread places its own views
      renderSaveTiles(first, g, {true, true, true, false}, out,
                      [&](Levels<float>& lum, Levels<float>&) {
                        if (PyramidPreviewImage<float>* base = baseLevelOf(lum))
                          copyWindowInto(*base, full);
                      });
    });
  }
  if (rerunRequested(settings)) return;
  fillBordersFromWindow(luminance.back());
  for (std::size_t k = luminance.size() - 1; k-- > 0;) resampleLevel(luminance[k], luminance[k + 1]);
  mapCompressor(compressor, luminance, solved, threads);
  luminance.clear();

  inTeam(threads, [&] {
    Views<HalfRgb> out = makePyramidViews(output);
    renderSaveTiles(tiles, g, {true, true, true, true}, out,
                    [&](Levels<float>&, Levels<float>& toneMapped) {
                      if (PyramidPreviewImage<float>* base = baseLevelOf(toneMapped))
                        copyWindowFrom(solved[0], *base);
                    });
  });
}

}  // namespace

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
  if (settings.toneOperator == compressorOperator) {
    renderCompressedImage(settings, output, geometry);
    return true;
  }
  const int threads = workerThreadCount();
#pragma omp parallel num_threads(threads)
  renderImageTiles(settings, output, geometry);
  return true;
}

void renderImageTiles(const RenderSettings& settings,
                      std::vector<PyramidPreviewImage<HalfRgb>>& output,
                      const PreviewGeometry& geometry) {
  Views<HalfRgb> out = makePyramidViews(output);
  renderSaveTiles(settings, geometry, {true, true, true, true}, out, OperatorTone{settings});
}

void renderPreviewTiles(const PreviewGeometry& geometry, PipelinePyramids& pipeline,
                        PreviewStageFlags flags, const RenderSettings& settings) {
  const RenderSettings& s = settings;
  std::vector<Views<HalfRgb>> imageViews;
  imageViews.reserve(s.shownRows.size());
  SourcePyramids<PyramidPreviewImageView<HalfRgb>> images;
  for (int row : s.shownRows) {
    vigra_precondition(row >= 0 && std::size_t(row) < pipeline.images.size(),
                       "renderPreviewTiles(): a shown row has no image pyramid");
    imageViews.push_back(makePyramidViews(pipeline.images[std::size_t(row)]));
  }
  for (std::size_t k = 0; k < imageViews.size(); ++k) images.push_back({s.shownRows[k], &imageViews[k]});
  Views<FloatRgb> hdr = makePyramidViews(pipeline.hdr);
  Views<MaskValue> mask = makePyramidViews(pipeline.mask);
  Views<float> lum = makePyramidViews(pipeline.luminance);
  Views<float> toneMapped = makePyramidViews(pipeline.toneMapped);
  Views<FloatRgb> out = makePyramidViews(pipeline.output);

  forEachTile(s, geometry, geometry.window, s.tileWidth, s.tileHeight, [&](const Placement& p) {
    if (!placeForStages(flags, p, images, hdr, mask, lum, toneMapped, out)) return;
    runStages(s, flags, true, false, images, hdr, mask, lum, toneMapped, out, OperatorTone{s});
  });
}

void renderPreviewRegion(const RenderSettings& settings, PipelineViews& views,
                         PreviewStageFlags flags, const PreviewGeometry& region) {
  const RenderSettings& s = settings;
  SourcePyramids<PyramidPreviewImageView<HalfRgb>> images;
  for (int row : s.shownRows) {
    vigra_precondition(row >= 0 && std::size_t(row) < views.images.size(),
                       "renderPreviewRegion(): a shown row has no image pyramid");
    images.push_back({row, &views.images[std::size_t(row)]});
  }
  const Placement p{region.fullSize, region.referenceSize, region.origin, region.window,
                    PreviewState::instance().pano360};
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
