#include "engine/render/pipelineViews.h"

namespace orx {

namespace {

PipelineViews viewsOfLevels(PipelinePyramids& set) {
  PipelineViews views;
  views.hdr = makePyramidViews(set.hdr);
  views.mask = makePyramidViews(set.mask);
  views.luminance = makePyramidViews(set.luminance);
  views.toneMapped = makePyramidViews(set.toneMapped);
  views.output = makePyramidViews(set.output);
  return views;
}

}  // namespace

PipelineViews viewsOf(PipelinePyramids& set) {
  PipelineViews views = viewsOfLevels(set);
  for (auto& pyramid : set.images) views.images.push_back(makePyramidViews(pyramid));
  return views;
}

PipelineViews viewsOf(PipelinePyramids& set, const std::vector<int>& rows) {
  PipelineViews views = viewsOfLevels(set);
  for (int row : rows)
    if (row >= 0 && std::size_t(row) < set.images.size())
      views.images.push_back(makePyramidViews(set.images[std::size_t(row)]));
  return views;
}

}  // namespace orx
