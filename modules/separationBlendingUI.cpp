#include "modules/separationBlendingUI.h"

#include "base/i18n.h"
#include "modules/Orx_Expose_Layer.h"
#include "toolkit/Orx_Light_Button.h"

separationBlendingUI::separationBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  { separationMaskButton = new Orx_Light_Button(180, 10, 130, 20, _("Separation Mask"));
    separationMaskButton->tooltip(_("Toggle a mask showing the intensity ranges that each "
                                    "selected layer contributes to the HDR image."));
    separationMaskButton->labelsize(12);
    separationMaskButton->deactivate();
  } // Orx_Light_Button* separationMaskButton
  buildStatisticsAndList();
  end();
}

bool separationBlendingUI::separationMask() const { return separationMaskButton->value() != 0; }

void separationBlendingUI::connectSignals() { modal_root = true; }

Orx_Expose_Layer* separationBlendingUI::createRow(const orx::Image& image) { return createPlainRow(image); }

void separationBlendingUI::resetRows() {
  anchors_.clear();
  for (int i = 0; i < rowCount(); ++i) row(i)->setIncluded(true);
}

void separationBlendingUI::setDefaults() {
  resetRows();
  autoExposure_ = true;
  transitionRange_ = anchorOpacity_ = noiseSuppression_ = 0;
  anchors_.clear();
}

void separationBlendingUI::setAnchor(const Orx_Expose_Layer* row, bool on) {
  if (on) anchors_.insert(row);
  else anchors_.erase(row);
}

void separationBlendingUI::recomputeExposures(const Orx_Expose_Layer* preferred) {
  orx::ExposureRows rows = includedRows();
  orx::estimateExposureAuto(rows, preferred, 0.1);
}
