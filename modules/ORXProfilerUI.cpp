#include "modules/ORXProfilerUI.h"

#include "base/i18n.h"

ORXProfilerUI::ORXProfilerUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  box(FL_FLAT_BOX);
  { trcPanel_ = new trcProfilingUI(X + 5, Y + 25, W - 10, H - 30, _("TRC"));
  } // trcProfilingUI* trcPanel_
  end();
}

void ORXProfilerUI::setDisplayTransform(cmsHTRANSFORM transform) {
  orx::noteStandInCall("ORXProfilerUI::setDisplayTransform", transform);
  if (transform) displayTransform_ = transform;
}
