#include "tonemap/ORXCompressorUI.h"

#include "base/standInLog.h"
ORXCompressorUI::ORXCompressorUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  box(FL_FLAT_BOX);
  end();
}

void ORXCompressorUI::connectSignals() {}
void ORXCompressorUI::reset() {}
void ORXCompressorUI::setDynamicRange(double range) {
  orx::noteStandInCall("ORXCompressorUI::setDynamicRange", range);
  dynamicRange_ = range;
}
void ORXCompressorUI::recordHistoryOnIdle() {}
