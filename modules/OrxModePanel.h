// What every mode panel of the alignment and HDR-creation modules shares: the image row list
// with its "&Images" menu, the selection and include commands on the rows, and the display
// and device settings that the module panel passes down.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"

class Orx_Image_Layer;
class Orx_Menu_Button;
class OrxWidgetBrowser;

// Children are built at panel coordinates from (0, 0); the module panel moves them into
// place. GUI thread only.
class OrxModePanel : public Orx_Group {
 public:
  OrxModePanel(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_include_changed;  // include states changed
  sigc::signal<void> signal_selection;        // some row is selected
  sigc::signal<void> signal_no_selection;     // no row is selected

  OrxWidgetBrowser* layerList() const { return layerList_; }
  Orx_Menu_Button* imagesMenu() const { return imagesMenu_; }
  int rowCount() const;
  Orx_Image_Layer* row(int index) const;
  // Places the row at index k of the list and inserts it there.
  void insertRow(Orx_Image_Layer* row, int k);

  // Every row selected (background 15) or deselected (49), last row first; then the
  // selection is reported.
  void selectAll();
  void deselectAll();
  // Emits signal_selection when some row is selected, else signal_no_selection.
  void updateSelection();

  // The display's dynamic range in EV: row thumbnails show 2^ev : 1.
  virtual void setDisplayRange(double ev);
  double displayRange() const { return displayRange_; }
  void setMinResponse(double value) { minResponse_ = value; }
  void setMaxResponse(double value) { maxResponse_ = value; }
  double minResponse() const { return minResponse_; }
  double maxResponse() const { return maxResponse_; }

 protected:
  // Builds the row list (0, y; 416 x h, the panel's resizable child) and the "&Images" menu
  // over it.
  void buildList(int y, int h);
  // Clicks on the row report the selection.
  void connectSelection(Orx_Image_Layer* row);
  // Sets the Include check of every row, or of the selected ones, last row first, without
  // a signal.
  void setIncludedWhere(bool included, bool selectedOnly);

 private:
  void setSelectedAll(bool selected);

  OrxWidgetBrowser* layerList_ = nullptr;
  Orx_Menu_Button* imagesMenu_ = nullptr;
  double displayRange_ = 0;
  double minResponse_ = 0;
  double maxResponse_ = 0;
};
