/*
 * Builds the Tripod alignment panel from the shared header and list and adds an Align button.
 * align measures the shifts in a background task while every row holds its slider edits, then
 * stores the measured shifts. It refreshes the histograms in a second task, then carries out the
 * edits made meanwhile and shows the result. Defaults zeroes every shift, and is itself held while
 * holding is on. The include and exclude entries all pass through setIncludedAndReport, so each
 * one emits signal_include_changed.
 */
#include "modules/TripodAlignmentUI.h"

#include <FL/Enumerations.H>
#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/refreshHistograms.h"
#include "modules/imageAlignment.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/backgroundTask.h"

TripodAlignmentUI::TripodAlignmentUI(int X, int Y, int W, int H, const char* L)
    : OrxAlignmentPanel(X, Y, W, H, L) {
  buildHeader(_("Resets all Tripod alignment parameters to their default values."));
  { alignButton = new Orx_Button(defaultsButton->x() + defaultsButton->w() + 5, 10, 70, 20,
                                 _("Align"));
    alignButton->tooltip(_("Align images."));
    alignButton->labelsize(12);
    // Fits the width to the translated label; the button sits 5 pixels right of Defaults.
    orx::widenToLabel(alignButton);
    alignButton->deactivate();
  } // Orx_Button* alignButton
  buildList();
  end();
}

void TripodAlignmentUI::connectSignals() {
  shiftsChanged_ = false;
  defaultsButton->deactivate();
  alignButton->deactivate();
  defaultsButton->signal_clicked.connect(
      sigc::hide(sigc::mem_fun(*this, &TripodAlignmentUI::onDefaults)));
  alignButton->signal_clicked.connect(sigc::hide(sigc::mem_fun(*this, &TripodAlignmentUI::onAlign)));
  modal_root = true;
}

Orx_TripodAlignment_Layer* TripodAlignmentUI::makeRow(const orx::Image& image) {
  // Clears the current group, so the row is not added to any group left open.
  Orx_Group::current(nullptr);
  auto* newRow = new Orx_TripodAlignment_Layer(0, 0, 400, 85);
  newRow->setImage(image);
  connectRow(newRow);
  // markShiftsChanged is connected first, so listeners of signal_alignment_changed already see
  // shiftsChanged set.
  newRow->signal_shift_changed.connect(sigc::mem_fun(*this, &TripodAlignmentUI::markShiftsChanged));
  newRow->signal_shift_changed.connect(signal_alignment_changed.make_slot());
  return newRow;
}

Orx_TripodAlignment_Layer* TripodAlignmentUI::row(int index) const {
  return static_cast<Orx_TripodAlignment_Layer*>(OrxAlignmentPanel::row(index));
}

void TripodAlignmentUI::updateButtons() {
  OrxAlignmentPanel::updateButtons();
  // Align needs at least one row.
  if (rowCount() > 0) alignButton->activate();
  else alignButton->deactivate();
}

void TripodAlignmentUI::refreshRows() {
  for (int i = 0; i < rowCount(); ++i) {
    Orx_TripodAlignment_Layer* r = row(i);
    r->setIncluded(true);
    r->activate();
    // Shows the raw stored values, without the orientation turn that showShift applies.
    r->showValues(r->image.data->tripodShiftX, r->image.data->tripodShiftY);
    r->horizontal->activate();
    r->vertical->activate();
  }
  if (rowCount() == 0) return;
  // The first row's image is the reference, so its shift is not edited.
  row(0)->horizontal->deactivate();
  row(0)->vertical->deactivate();
}

void TripodAlignmentUI::showShifts() {
  for (int i = 0; i < rowCount(); ++i) row(i)->showShift();
}

void TripodAlignmentUI::onDefaults() {
  // While Align's tasks run, Defaults is only recorded; carryOutHeldEdits runs it afterwards.
  if (holding_) {
    defaultsHeld_ = true;
    return;
  }
  for (int i = 0; i < rowCount(); ++i) {
    ImageData& data = *row(i)->image.data;
    // Only a nonzero shift counts as a change: if every row is already at (0, 0), shiftsChanged
    // stays as it was.
    if (data.tripodShiftX != 0 || data.tripodShiftY != 0) shiftsChanged_ = true;
    data.tripodShiftX = data.tripodShiftY = 0;
    // A pending slider edit would otherwise overwrite the zeros once it is stored.
    row(i)->dropHeldShift();
  }
  refreshRows();
  signal_defaults.emit();
  signal_alignment_changed.emit();
}

std::vector<orx::Image> TripodAlignmentUI::rowImages() const {
  std::vector<orx::Image> images;
  for (int i = 0; i < rowCount(); ++i) {
    const orx::Image& image = row(i)->image;
    bool held = false;
    // Rows sharing one image data keep only the first occurrence: rows A, B, A give [A, B], so
    // each image is measured once.
    for (const orx::Image& other : images) held |= other.data == image.data;
    if (!held) images.push_back(image);
  }
  return images;
}

void TripodAlignmentUI::align() {
  if (rowCount() == 0) return;
  const std::vector<orx::Image> images = rowImages();
  // Read on the GUI thread before the task, which captures the value by copy.
  const double minResponseLog2 = minResponse();
  // Another panel's task is running: its worker may be reading the shifts, so neither task
  // starts and the rows are left as they are.
  if (taskState.load() != taskIdle) return;
  // From here, slider and Defaults edits are recorded, not stored.
  holdEdits(true);
  std::vector<orx::TripodShift> shifts;
  // The task writes shifts by reference, and shifts is read right after this call, once the
  // measuring task has ended.
  orx::runInBackground([images, minResponseLog2, &shifts] {
    shifts = orx::measureTripodShifts(images, minResponseLog2);
  });
  // With a single image there is no pair to measure, so nothing is stored.
  if (images.size() >= 2) orx::storeTripodShifts(images, shifts);
  // The measured shifts replace the edits made during the measurement.
  dropHeldEdits();
  // Checked again: the histogram refresh starts only if no task runs at this point.
  if (taskState.load() == taskIdle) {
    std::vector<orx::Image> set = images;
    orx::refreshHistogramsInBackground(set);
  }
  // Holding stays on through the refresh; edits made during it are carried out next.
  holdEdits(false);
  carryOutHeldEdits();
  showShifts();
}

void TripodAlignmentUI::onAlign() {
  align();
  signal_alignment_changed.emit();
}

void TripodAlignmentUI::holdEdits(bool hold) {
  holding_ = hold;
  for (int i = 0; i < rowCount(); ++i) row(i)->holdShiftEdits(hold);
}

void TripodAlignmentUI::dropHeldEdits() {
  defaultsHeld_ = false;
  for (int i = 0; i < rowCount(); ++i) row(i)->dropHeldShift();
}

void TripodAlignmentUI::carryOutHeldEdits() {
  // A held Defaults takes precedence: onDefaults zeroes every shift and drops each row's held
  // slider edit.
  if (defaultsHeld_) {
    defaultsHeld_ = false;
    onDefaults();
    return;
  }
  // Otherwise each row stores its held edit, if it has one.
  for (int i = 0; i < rowCount(); ++i) row(i)->storeHeldShift();
}

void TripodAlignmentUI::setIncludedAndReport(bool included, bool selectedOnly) {
  setIncludedWhere(included, selectedOnly);
  signal_include_changed.emit();
}

void TripodAlignmentUI::includeAll() { setIncludedAndReport(true, false); }
void TripodAlignmentUI::excludeAll() { setIncludedAndReport(false, false); }
void TripodAlignmentUI::includeSelected() { setIncludedAndReport(true, true); }
void TripodAlignmentUI::excludeSelected() { setIncludedAndReport(false, true); }
