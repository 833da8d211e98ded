#include "engine/render/pipelineViews.h"

namespace orx {

namespace {

// Views of the pyramids of `set` for as many image pyramids as `views` lists, the first ones.
void viewEach(PipelinePyramids& set, PipelineViews& views) {
  forEachPyramidPair(set, views, [](auto& levels, auto& view, SetPyramid) {
    view = makePyramidViews(levels);
  });
}

}  // namespace

PipelineViews viewsOf(PipelinePyramids& set) {
  PipelineViews views;
  views.images.resize(set.images.size());
  viewEach(set, views);
  return views;
}

PipelineViews viewsOf(PipelinePyramids& set, const std::vector<int>& rows) {
  PipelineViews views;
  viewEach(set, views);
  for (int row : rows)
    if (row >= 0 && std::size_t(row) < set.images.size())
      views.images.push_back(makePyramidViews(set.images[std::size_t(row)]));
  return views;
}

}  // namespace orx
