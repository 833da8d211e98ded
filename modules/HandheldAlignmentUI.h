// The Handheld mode of the alignment module: one row per image with two counters. Its tab
// is taken out of the module's tab bar, so users never reach it; it still receives the rows
// of every image list and returns to its defaults when the module is reset.
#pragma once
#include "image/model/Image.h"
#include "modules/OrxAlignmentPanel.h"

class Orx_HandheldAlignment_Layer;

// GUI thread only. Its include commands emit nothing.
class HandheldAlignmentUI : public OrxAlignmentPanel {
 public:
  HandheldAlignmentUI(int X, int Y, int W, int H, const char* L = nullptr);

  // Once, after construction: wires Defaults.
  void connectSignals();
  // A row for the image, its image set and its signals wired; the caller places it.
  Orx_HandheldAlignment_Layer* makeRow(const orx::Image& image);
  // Every row included and active.
  void refreshRows();
  // refreshRows, then signal_alignment_changed; nothing is computed from the rows.
  void onDefaults();

  void includeAll() { setIncludedWhere(true, false); }
  void excludeAll() { setIncludedWhere(false, false); }
  void includeSelected() { setIncludedWhere(true, true); }
  void excludeSelected() { setIncludedWhere(false, true); }
};
