// The row that stands for one source image in the image list of every mode panel: an
// Include check, a thumbnail with a metadata tooltip, the image handle and its file name.
// The user selects rows by clicking them and reorders them by dragging one onto another.
#pragma once
#include <sigc++/signal.h>

#include <string>

#include "image/model/Image.h"
#include "toolkit/Orx_Group.h"

class Orx_Check_Button;
class OrxImageDisplay;
class OrxInfoBox;

// GUI thread only. The parent is a row list (OrxWidgetBrowser) whose children are the rows
// followed by its two scrollbars.
class Orx_Image_Layer : public Orx_Group {
 public:
  // Children are built at positions relative to the row and moved into place by setImage.
  Orx_Image_Layer(int X, int Y, int W, int H);

  // The user clicked the Include check.
  sigc::signal<void> signal_changed;
  // A click toggled the selection; carries the new state.
  sigc::signal<void, bool> signal_selected;

  // Sets the Include check without emitting signal_changed.
  virtual void setIncluded(bool included);
  // Called once, right after the row was added to its list: moves the children into place,
  // keeps the image and a copy of its name and metadata texts, and wires the Include check.
  virtual void setImage(const orx::Image& image);

  bool isIncluded() const;
  // Sets the selection state and the row's colour, without a signal.
  void setSelected(bool selected);
  int handle(int event) override;

  // Sets the thumbnail's black level 2^ev below its white level and redraws it; a range
  // that is not positive is refused.
  void setThumbnailRange(double ev);

  Orx_Check_Button* includeCheck;
  OrxImageDisplay* thumbnail;
  OrxInfoBox* infoBox;
  std::string fileName;
  orx::Image image;
  bool selected = false;
  bool dragging = false;

 private:
  void dropOnRow();

  // Own copies: the image's metadata texts may be rewritten while the tooltip shows them.
  std::string hoverText_;
  std::string clickText_;
};
