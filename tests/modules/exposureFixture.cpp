/*
 * Builds rows for the exposure tests: fillScene draws a sine bump of counts per channel, and
 * RowSet owns each row while listing it for the estimators.
 */
#include "tests/modules/exposureFixture.h"

#include <cmath>

namespace orxtest {

void fillScene(ImageData& image, double lower, double upper, const double shift[3]) {
  for (int c = 0; c < 3; ++c) {
    Orx_Histogram& h = image.histograms[c];
    h.Reset();
    const int first = h.FindBin(lower + shift[c]);
    const int last = h.FindBin(upper + shift[c]);
    for (int j = first; j <= last; ++j) {
      const double t = double(j - first) / (last - first);
      // t runs from 0 to 1 across the cells, so the ends get 10 and the middle about 1010.
      h.SetBinContent(j, std::round(1000.0 * std::sin(M_PI * t) + 10.0));
    }
    image.minimum[c] = float(lower + shift[c]);
    image.maximum[c] = float(upper + shift[c]);
  }
}

PlainExposureRow& RowSet::add() {
  owned.push_back(std::make_unique<PlainExposureRow>());
  rows.push_back(owned.back().get());
  return *owned.back();
}

}  // namespace orxtest
