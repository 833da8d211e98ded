// The Tripod mode of the alignment module: one row per image whose sliders show and edit
// the image's tripod shift in its display orientation; Defaults sets every shift to zero,
// Align finds them and recounts the histograms over the images' overlap.
#pragma once
#include <sigc++/signal.h>

#include <vector>

#include "image/model/Image.h"
#include "modules/OrxAlignmentPanel.h"

class Orx_TripodAlignment_Layer;

// GUI thread only. Edits of the shifts (slider or Defaults) made while Align's tasks run
// are held, since Align stores the shifts it measured when its first task ends and the
// second one reads them: the measured shifts replace the edits made during the alignment,
// those made during the histogram refresh are carried out when it has ended.
class TripodAlignmentUI : public OrxAlignmentPanel {
 public:
  TripodAlignmentUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_defaults;  // Defaults ran

  // Once, after construction: clears shiftsChanged, wires Defaults and Align and makes
  // the panel the one whose widgets take input while its tasks run.
  void connectSignals();
  // A row for the image, its image set and its signals wired; the caller places it.
  Orx_TripodAlignment_Layer* makeRow(const orx::Image& image);
  Orx_TripodAlignment_Layer* row(int index) const;
  void updateButtons();

  // Every row included and active, its sliders at the stored shift as stored (without the
  // orientation); the first row's sliders inactive, as its image is the reference.
  void refreshRows();
  // Every row's sliders at its stored shift seen in the image's orientation.
  void showShifts();
  // Every shift (0, 0), rows refreshed; emits signal_defaults, then signal_alignment_changed.
  void onDefaults();
  // Aligns the images of all rows and recounts their histograms, each as a background task
  // when no task runs, then shows the shifts. Nothing without rows.
  void align();
  // align(), then signal_alignment_changed.
  void onAlign();

  void includeAll();
  void excludeAll();
  void includeSelected();
  void excludeSelected();

  // Set by a slider edit or by Defaults that changed a shift; the application clears it
  // once it has recounted the histograms.
  bool shiftsChanged() const { return shiftsChanged_; }
  void setShiftsChanged(bool changed) { shiftsChanged_ = changed; }
  void markShiftsChanged() { shiftsChanged_ = true; }

  Orx_Button* alignButton;

 private:
  std::vector<orx::Image> rowImages() const;
  void setIncludedAndReport(bool included, bool selectedOnly);
  void holdEdits(bool hold);
  void dropHeldEdits();
  void carryOutHeldEdits();

  bool shiftsChanged_ = false;
  bool holding_ = false;
  bool defaultsHeld_ = false;
};
