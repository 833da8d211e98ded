/*
 * Lays out the preview's widgets at fixed offsets from the group's origin. A 600 x 400 canvas
 * group holds the scroll canvas with the thumbnail at its top-left, and the zoom row and the
 * read-out row sit side by side below it. The canvas, the thumbnail, the zoom row and the read-out
 * row all start inactive. Only widgets are built here; Preview connects their behaviour.
 */
#include "views/PreviewUI.h"

#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Output.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "base/i18n.h"

namespace {

// Each read-out is 12 pixels tall, with 10-point labels and text.
Orx_Output* makeReadout(int X, int Y, int W, const char* label) {
  Orx_Output* o = new Orx_Output(X, Y, W, 12, label);
  o->box(FL_THIN_DOWN_BOX);
  o->labelsize(10);
  o->textsize(10);
  return o;
}

}  // namespace

PreviewUI::PreviewUI(int X, int Y, int W, int H, const char* L) : Orx_Group(X, Y, W, H, L) {
  { canvasGroup = new Orx_Group(X, Y, 600, 400);
    { scroll = new OrxImageScroll(X, Y, 600, 400);
      scroll->box(FL_FLAT_BOX);
      scroll->deactivate();
      // When canvasGroup is resized, the scroll canvas takes the change and the thumbnail keeps
      // its place in the corner.
      canvasGroup->resizable(scroll);
    } // OrxImageScroll* scroll
    { thumbnail = new OrxImageNavigator(X, Y, 100, 67);
      thumbnail->box(FL_FLAT_BOX);
      thumbnail->deactivate();
    } // OrxImageNavigator* thumbnail
    canvasGroup->end();
  } // Orx_Group* canvasGroup
  { zoomGroup = new Orx_Group(X, Y + 400, 215, 20);
    zoomGroup->direction = 2;
    zoomGroup->deactivate();
    { zoomButton = new Orx_Button(X, Y + 400, 45, 20, _("Zoom"));
      zoomButton->tooltip(_("Zoom out and fit image to window."));
      zoomButton->labelsize(12);
    } // Orx_Button* zoomButton
    { scaleSlider = new Orx_Slider(X + 45, Y + 400, 145, 20);
      scaleSlider->type(FL_HOR_SLIDER);
      scaleSlider->tooltip(_("Scale image."));
      scaleSlider->labelsize(12);
      // Starts at step 3, which is 100 %. The maximum stays at the toolkit's default of 1, so the
      // range runs from this minimum down to 1; Preview::updateScaleRange resets the minimum for
      // each image.
      scaleSlider->minimum(3);
      scaleSlider->step(1);
      scaleSlider->value(3);
    } // Orx_Slider* scaleSlider
    { percentOutput = new Orx_Value_Output(X + 190, Y + 400, 25, 20);
      percentOutput->tooltip(_("Image scaling factor in percent."));
      percentOutput->box(FL_DOWN_BOX);
      percentOutput->labelsize(12);
      percentOutput->range(10, 100);
      percentOutput->step(1);
      percentOutput->value(100);
      percentOutput->textsize(11);
      // Grown to the left, the slider giving up the room.
      scaleSlider->size(scaleSlider->w() - orx::widenToRange(percentOutput, true),
                        scaleSlider->h());
    } // Orx_Value_Output* percentOutput
    zoomGroup->end();
  } // Orx_Group* zoomGroup
  { readoutGroup = new Orx_Group(X + 218, Y + 400, 300, 20);
    readoutGroup->box(FL_FLAT_BOX);
    readoutGroup->deactivate();
    redOutput = makeReadout(X + 330, Y + 404, 50, _("R:"));
    greenOutput = makeReadout(X + 398, Y + 404, 50, _("G:"));
    blueOutput = makeReadout(X + 465, Y + 404, 50, _("B:"));
    xOutput = makeReadout(X + 233, Y + 404, 30, _("X:"));
    yOutput = makeReadout(X + 280, Y + 404, 30, _("Y:"));
    readoutGroup->end();
  } // Orx_Group* readoutGroup
  { Orx_Box* o = new Orx_Box(X + 598, Y + 398, 1, 1);
    resizable(o);
  } // Orx_Box* o
  end();
}
