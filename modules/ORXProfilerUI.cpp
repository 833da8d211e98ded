/*
 * Builds the profiling panel: a single TRC tab with a trcProfilingUI panel, to which it relays
 * image lists, display settings and image-menu commands. The constructor builds at the origin and
 * moves to (X, Y) at the end. connectSignals must follow, wiring the tab change and the panel's
 * selection signals. setImages rebuilds the rows darkest first, includes them all and plots.
 * removeSelectedImages edits the caller's list and rebuilds through setImages, and the menu
 * commands act only while the TRC tab is chosen.
 */
#include "modules/ORXProfilerUI.h"

#include <algorithm>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/Orx_Profile_Layer.h"
#include "modules/imageOrder.h"
#include "modules/modeTabs.h"
#include "modules/moveChildrenBy.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Tabs.h"
#include "views/OrxImageDisplay.h"

ORXProfilerUI::ORXProfilerUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(0, 0, W, H, L) {
  box(FL_FLAT_BOX);
  color(49);
  { tabs_ = new Orx_Tabs(0, 0, 416, 25);
    tabs_->selection_color(12);
    tabs_->labelsize(12);
    tabs_->labelcolor(7);
    trcTab_ = orx::modeTab(_("TRC"), _("Measure the Tone Reproduction Curve of an Input device."));
    tabs_->end();
  } // Orx_Tabs* tabs_
  { trcPanel_ = new trcProfilingUI(0, 25, 416, 335);
    orx::moveChildrenBy(trcPanel_);
    trcPanel_->box(FL_FLAT_BOX);
    trcPanel_->color(49);
  } // trcProfilingUI* trcPanel_
  { Orx_Box* o = new Orx_Box(407, 306, 1, 1, "resizable");
    o->hide();
    resizable(o);
  } // Orx_Box* resizable
  end();
  resize(X, Y, W, H);
}

void ORXProfilerUI::connectSignals(Fl_Window* trcWindow) {
  // Display state is cleared here; later setDisplayTransform and setDisplayRange calls fill it in.
  displayTransform_ = nullptr;
  displayRange_ = 0;
  tabs_->signal_tab_changed.connect([this](Fl_Widget*) { onTabChanged(); });
  trcPanel_->setup(trcWindow);
  trcPanel_->signal_selection.connect(signal_selection.make_slot());
  trcPanel_->signal_no_selection.connect(signal_no_selection.make_slot());
}

void ORXProfilerUI::onTabChanged() {
  // The panel is hidden unless the TRC tab is the one chosen.
  trcPanel_->hide();
  if (trcTabChosen()) trcPanel_->show();
}

bool ORXProfilerUI::trcTabChosen() const { return tabs_->value() == trcTab_; }

void ORXProfilerUI::setParameterSetName(const std::string& name) {
  parameterSetName_ = name;
  trcPanel_->setParameterSetName(name);
}

void ORXProfilerUI::setDisplayTransform(cmsHTRANSFORM transform) {
  displayTransform_ = transform;
  // A null transform is stored, but the rows keep the transform they already have.
  if (!transform) return;
  for (int i = 0; i < trcPanel_->rowCount(); ++i) {
    Orx_Profile_Layer* row = trcPanel_->row(i);
    row->thumbnail->lut.transform = transform;
    row->thumbnail->redraw();
  }
  redraw();
}

void ORXProfilerUI::setDisplayRange(double range) {
  displayRange_ = range;
  for (int i = 0; i < trcPanel_->rowCount(); ++i) trcPanel_->row(i)->setThumbnailRange(range);
}

void ORXProfilerUI::setImages(const std::vector<orx::Image>& images) {
  const std::vector<orx::Image> ordered = orx::darkestFirst(images);
  trcPanel_->clearRows();
  for (int k = 0; k < int(ordered.size()); ++k) {
    Orx_Profile_Layer* row = trcPanel_->createRow(ordered[std::size_t(k)]);
    if (displayTransform_) row->thumbnail->lut.transform = displayTransform_;
    row->setThumbnailRange(displayRange_);
    // Index 1 is the green channel, the same channel whose range is applied below.
    row->histogramDisplay->source = &row->image.data->histograms[1];
    // The panel has no response limits: each row shows its image's own green range.
    const ImageData& data = *row->image.data;
    // An image whose green minimum equals its maximum keeps the histogram's own range.
    if (data.maximum[1] > data.minimum[1])
      row->histogramDisplay->setRange(data.minimum[1], data.maximum[1]);
    trcPanel_->insertRow(row, k);
  }
  trcPanel_->includeAllRows();
  trcPanel_->updateControls();
  trcPanel_->plotResponse();
}

void ORXProfilerUI::removeSelectedImages(std::vector<orx::Image>& images) {
  bool removed = false;
  for (int i = trcPanel_->rowCount() - 1; i >= 0; --i) {
    Orx_Profile_Layer* row = trcPanel_->row(i);
    if (!row->selected) continue;
    // Rows are matched to list entries by their shared image pointer. A selected row whose image
    // is not in the list is skipped.
    const auto held = std::find_if(images.begin(), images.end(), [&](const orx::Image& image) {
      return image.shared == row->image.shared;
    });
    if (held == images.end()) continue;
    images.erase(held);
    removed = true;
  }
  // With nothing removed, the rows are left as they are and not rebuilt.
  if (!removed) return;
  setImages(images);
  redraw();
}

void ORXProfilerUI::includeSelected() {
  if (trcTabChosen()) trcPanel_->includeSelected();
}
void ORXProfilerUI::includeAll() {
  if (trcTabChosen()) trcPanel_->includeAll();
}
void ORXProfilerUI::excludeSelected() {
  if (trcTabChosen()) trcPanel_->excludeSelected();
}
void ORXProfilerUI::excludeAll() {
  if (trcTabChosen()) trcPanel_->excludeAll();
}

void ORXProfilerUI::setSelectedAll(bool selected) {
  // Outside the TRC tab the request is ignored, and no signal is emitted.
  if (!trcTabChosen()) return;
  for (int i = 0; i < trcPanel_->rowCount(); ++i) {
    trcPanel_->row(i)->setSelected(selected);
    trcPanel_->row(i)->redraw();
  }
  // Nothing is selected in an empty list, whatever was asked.
  if (selected && trcPanel_->rowCount() > 0) signal_selection.emit();
  else signal_no_selection.emit();
}

void ORXProfilerUI::selectAll() { setSelectedAll(true); }
void ORXProfilerUI::deselectAll() { setSelectedAll(false); }
