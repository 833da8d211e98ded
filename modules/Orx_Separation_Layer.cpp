/*
 * Builds the Separation row by adding an Anchor toggle to the exposure row, then adapts the row
 * once an image is attached: the histogram shrinks, the current channel's separation slider is
 * shown and the weighting curve is hidden. setIncluded keeps the first histogram band and that
 * slider in step with the row's inclusion. attachImage forwards Anchor clicks to
 * signal_anchor_toggled.
 */
#include "modules/Orx_Separation_Layer.h"

#include <FL/Enumerations.H>
#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Slider.h"

Orx_Separation_Layer::Orx_Separation_Layer(int X, int Y, int W, int H)
    : Orx_Expose_Layer(X, Y, W, H) {
  box(FL_ENGRAVED_BOX);
  // Reopens the row's group so the toggle is created as its child; end() closes the group again.
  begin();
  { anchorToggle = new Orx_Check_Button(5, 45, 70, 15, _("Anchor"));
    anchorToggle->tooltip(_("Toggles the Moving Object Anchor functionality (only available "
                            "with Exif Exposure mode)."));
    // The frame first: setting the label size fits the width to the label inside it.
    anchorToggle->box(FL_UP_BOX);
    anchorToggle->down_box(FL_THIN_DOWN_BOX);
    anchorToggle->labelsize(10);
    anchorToggle->selection_color(10);
    anchorToggle->align(FL_ALIGN_INSIDE);
  } // Orx_Check_Button* anchorToggle
  end();
}

void Orx_Separation_Layer::setIncluded(bool included) {
  Orx_Expose_Layer::setIncluded(included);
  histogramDisplay->band1 = included;
  // Only the slider of the channel shown now follows the state; the other channels' sliders keep
  // theirs.
  Orx_Slider* slider = separationSlider[currentChannel];
  if (included) slider->activate();
  else slider->deactivate();
}

void Orx_Separation_Layer::attachImage(const orx::Image& newImage) {
  setImage(newImage);
  histogramDisplay->resize(histogramDisplay->x(), histogramDisplay->y(), 200, 62);
  separationSlider[currentChannel]->show();
  // hide drops the clicked widget argument, so the toggle's click fits the argument-less signal.
  anchorToggle->signal_clicked.connect(sigc::hide(signal_anchor_toggled.make_slot()));
  histogramDisplay->band1 = true;
  weightingCurve->hide();
}

// Nonzero means the toggle is checked.
bool Orx_Separation_Layer::isAnchor() const { return anchorToggle->value() != 0; }
