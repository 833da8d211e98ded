// What the alignment and HDR-creation module panels share: a tab bar over mode panels that
// are shown one at a time, the display and device settings passed down to every mode, and
// the image-menu commands that go to the visible one.
#pragma once
#include <lcms2.h>

#include <vector>

#include "image/model/Image.h"
#include "toolkit/Orx_Group.h"

class Fl_Text_Buffer;
class OrxModePanel;
class OrxWidgetBrowser;
class Orx_Tabs;

// GUI thread only.
class OrxModulePanel : public Orx_Group {
 public:
  void onTabChanged();
  OrxWidgetBrowser* visibleLayerList() const;

  void setMinResponse(double value);
  void setMaxResponse(double value);
  void setDisplayRange(double ev);
  void setInfoTarget(Fl_Text_Buffer* buffer);
  // Puts the metadata of the shown mode's first row into `buffer`, as a click on the row
  // does, unless the buffer holds one of the rows' already: an opened window of it would
  // otherwise stay empty until a row is clicked.
  void showFirstRowInfo(Fl_Text_Buffer* buffer) const;
  double minResponse() const { return minResponse_; }
  double maxResponse() const { return maxResponse_; }
  double displayRange() const { return displayRange_; }
  cmsHTRANSFORM displayTransform() const { return displayTransform_; }

  // Appends the images of the visible mode's selected rows, last row first.
  void selectedImages(std::vector<orx::Image>& images) const;
  void selectAll();
  void deselectAll();

 protected:
  // Builds at (0, 0); finishBuilding moves the panel to its place.
  OrxModulePanel(int W, int H, const char* L);
  // Opens the tab bar (0, 0; 416 x 30); the caller adds the tabs and ends it.
  Orx_Tabs* beginTabs();
  // Takes in a mode panel built at (0, 25), 416 x 485, with its children at panel
  // coordinates from (0, 0): no box, background 49, children moved into place, hidden
  // until its tab is chosen.
  template <class Mode>
  Mode* addMode(Mode* mode) {
    settle(mode);
    return mode;
  }
  // Adds the hidden resize anchor, ends the panel and moves it to (X, Y).
  void finishBuilding(int X, int Y);
  // Forgets the settings passed down, as before the panel was wired.
  void clearSettings();

  virtual OrxModePanel* shownMode() const = 0;
  const std::vector<OrxModePanel*>& modes() const { return modes_; }

  cmsHTRANSFORM displayTransform_ = nullptr;

 private:
  void settle(OrxModePanel* mode);

  std::vector<OrxModePanel*> modes_;  // in the order they were added
  double displayRange_ = 0;
  double minResponse_ = 0;
  double maxResponse_ = 0;
};
