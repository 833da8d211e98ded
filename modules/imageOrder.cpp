/*
 * Builds one key per image (light value, green histogram mean, file name) and returns the images
 * rearranged by the indices darkestFirstOrder gives.
 */
#include "modules/imageOrder.h"

#include "engine/blend/blendingFromRecord.h"
#include "image/model/ImageData.h"

namespace orx {

std::vector<Image> darkestFirst(const std::vector<Image>& images) {
  std::vector<ImageOrderKey> keys;
  for (const Image& image : images)
    keys.push_back({image.data->lightValue, image.data->histograms[1].GetMean(), image.fileName()});
  std::vector<Image> ordered;
  for (int k : darkestFirstOrder(keys)) ordered.push_back(images[size_t(k)]);
  return ordered;
}

}  // namespace orx
