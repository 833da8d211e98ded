#include "modules/imageOrder.h"

#include "engine/blend/blendingFromRecord.h"
#include "modules/exposureEstimation.h"

namespace orx {

std::vector<Image> darkestFirst(const std::vector<Image>& images) {
  std::vector<Image> ordered;
  for (int k : darkestFirstOrder(blendingImages(images))) ordered.push_back(images[size_t(k)]);
  return ordered;
}

}  // namespace orx
