#include "modules/imageOrder.h"

#include <algorithm>
#include <cfloat>

#include "image/model/ImageData.h"

namespace orx {

std::vector<Image> darkestFirst(const std::vector<Image>& images) {
  bool lightValues = true;
  for (const Image& image : images) lightValues &= image.data->lightValue != FLT_MAX;
  struct Keyed {
    double key;
    double mean;  // of the green values, which orders frames of one light value
    const Image* image;
  };
  std::vector<Keyed> keyed;
  for (const Image& image : images) {
    const double mean = image.data->histograms[1].GetMean();
    keyed.push_back({lightValues ? -double(image.data->lightValue) : mean, mean, &image});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.mean != b.mean) return a.mean < b.mean;
    return a.image->fileName() < b.image->fileName();
  });
  std::vector<Image> ordered;
  for (const Keyed& k : keyed) ordered.push_back(*k.image);
  return ordered;
}

}  // namespace orx
