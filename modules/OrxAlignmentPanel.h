// What the two mode panels of the alignment module share: the header with its Defaults
// button, the image row list with its "&Images" menu, the image-menu commands on the rows,
// and the display and device settings that the module panel passes down.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"

class Fl_Text_Buffer;
class Orx_Button;
class Orx_Image_Layer;
class Orx_Menu_Button;
class OrxWidgetBrowser;

// Children are built at panel coordinates from (0, 0); the module panel moves them into
// place. GUI thread only.
class OrxAlignmentPanel : public Orx_Group {
 public:
  OrxAlignmentPanel(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_alignment_changed;  // the shifts changed
  sigc::signal<void> signal_include_changed;    // include states changed
  sigc::signal<void> signal_selection;          // some row is selected
  sigc::signal<void> signal_no_selection;       // no row is selected

  int rowCount() const;
  Orx_Image_Layer* row(int index) const;
  Orx_Menu_Button* imagesMenu() const { return imagesMenu_; }
  // Places the row at index k of the list and inserts it there.
  void insertRow(Orx_Image_Layer* row, int k);
  // Defaults (and the buttons a mode adds) are active only while there are rows.
  void updateButtons();

  // Every row selected (background 15) or deselected (49), last row first; then the
  // selection is reported.
  void selectAll();
  void deselectAll();
  // Emits signal_selection when some row is selected, else signal_no_selection.
  void updateSelection();

  // The display's dynamic range in EV: row thumbnails show 2^ev : 1.
  void setDisplayRange(double ev);
  void setMinResponse(double value) { minResponse_ = value; }
  void setMaxResponse(double value) { maxResponse_ = value; }
  double displayRange() const { return displayRange_; }
  double minResponse() const { return minResponse_; }
  double maxResponse() const { return maxResponse_; }

  OrxWidgetBrowser* layerList;
  Orx_Button* defaultsButton;

 protected:
  // Builds the header (0, 0; 416 x 40) with its divider and the Defaults button with its
  // tooltip.
  void buildHeader(const char* defaultsTip);
  // Builds the row list (0, 40; 416 x 445, the panel's resizable child) and the "&Images"
  // menu over it.
  void buildList();
  // Include clicks report the include change, clicks report the selection.
  void connectRow(Orx_Image_Layer* row);
  // Sets the Include check of every row, or of the selected ones, last row first, without
  // a signal.
  void setIncludedWhere(bool included, bool selectedOnly);

 private:
  void setSelectedAll(bool selected);

  Orx_Menu_Button* imagesMenu_;
  double displayRange_ = 0;
  double minResponse_ = 0;
  double maxResponse_ = 0;
};
