/*
 * Builds the xDOF mode panel: a header with one Defaults button, then the blending panel's shared
 * statistics and row list. Rows are xDOF layer widgets with their white-balance, relative-EV and
 * curve controls hidden. connectSignals must run after construction. It wires the statistics and
 * the Defaults button and registers the panel for redraws after background tasks; the destructor
 * removes that registration. updateControls enables Defaults only while rows exist, and a reset
 * includes every row and puts each histogram on axis mode 0 over the image's channel-1 range.
 */
#include "modules/xDOFBlendingUI.h"

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/Orx_xDOF_Layer.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/PackLayout.h"
#include "toolkit/Orx_Value_Output.h"
#include "toolkit/backgroundTask.h"

xDOFBlendingUI::xDOFBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  { Orx_Box* o = new Orx_Box(0, 0, 416, 40);
    o->box(FL_FLAT_BOX);
  } // Orx_Box* header
  { Orx_Group* o = new Orx_Group(10, 10, 390, 20);
    o->direction = orx::packHorizontal;
    o->spacing = 5;
    { defaultsButton = new Orx_Button(10, 10, 70, 20, _("Defaults"));
      defaultsButton->tooltip(_("Resets all xDOF blending parameters to their default values."));
      defaultsButton->labelsize(12);
      orx::widenToLabel(defaultsButton);
      defaultsButton->deactivate();
    } // Orx_Button* defaultsButton
    o->end();
    orx::layout(o);
  } // Orx_Group* toolbar
  { Orx_Box* o = new Orx_Box(0, 38, 416, 2);
    o->box(FL_THIN_DOWN_BOX);
  } // Orx_Box* divider
  buildStatisticsAndList();
  end();
}

void xDOFBlendingUI::connectSignals() {
  connectStatistics();
  setMinResponse(0);
  setMaxResponse(0);
  defaultsButton->deactivate();
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) {
    setDefaults();
    signal_changed.emit();
  });
  // The destructor erases this entry, so the set never keeps a destroyed panel.
  redrawAfterTask.insert(this);
}

xDOFBlendingUI::~xDOFBlendingUI() {
  redrawAfterTask.erase(this);
}

Orx_Expose_Layer* xDOFBlendingUI::createRow(const orx::Image& image) {
  // Clears the current group so the new row is not added to whatever group happens to be open; the
  // caller places it.
  Orx_Group::current(nullptr);
  auto* row = new Orx_xDOF_Layer(0, 0, 400, 85);
  row->setImage(image);
  row->whiteBalanceReference->hide();
  row->relativeEvOutput->hide();
  row->weightingCurve->hide();
  connectRowSignals(row);
  return row;
}

void xDOFBlendingUI::updateControls() {
  updateStatistics();
  // Defaults starts disabled and is enabled only while the list has at least one row.
  if (rowCount() > 0) defaultsButton->activate();
  else defaultsButton->deactivate();
}

void xDOFBlendingUI::resetRows() {
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Expose_Layer* r = row(i);
    const ImageData& image = r->imageData();
    r->setIncluded(true);
    r->histogramDisplay->axisMode = 0;
    r->histogramDisplay->setRange(image.minimum[1], image.maximum[1]);
  }
}
