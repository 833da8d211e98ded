// One image of a project row: its picture with an information box over it. A click selects
// it, a drag carries its path to another row.
#pragma once
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <string>

#include "image/model/Image.h"
#include "toolkit/Orx_Group.h"

class OrxImageDisplay;
class OrxInfoBox;

// Edge in pixels of every thumbnail built from now on: 87, 64 or 50 for 3, 4 or 5 per line
// of a row. GUI thread.
extern int thumbnailEdge;

class OrxThumbnail : public Orx_Group {
 public:
  // Built 50 x 50 at (0, 0) and then sized thumbnailEdge square; shows "?" until an image
  // is given.
  OrxThumbnail();
  // The same, holding `image` without showing it yet (setImage shows it): a blank image
  // costs a registry entry and its tables, and a project list makes thousands of thumbnails.
  explicit OrxThumbnail(const orx::Image& image);

  // A click toggled the selection; the new selection.
  sigc::signal<void, bool> signal_selection_changed;
  // A drag of the thumbnail begins; its path is the drag's text.
  sigc::signal<void> signal_drag_start;
  // The drag has ended, dropped or not (the toolkit's drag loop returned).
  sigc::signal<void> signal_drag_end;
  // The row that holds the thumbnail owns these connections, so that a move to another
  // row re-connects the thumbnail to it.
  sigc::connection selectionConnection, dragStartConnection, dragEndConnection;

  // Shows `image` (owned from now on) and points the information box at its texts; a
  // picture file still waiting is dropped.
  void setImage(const orx::Image& image);
  // Keeps the "?" and makes `reason` (why no picture could be made) the text shown while
  // the pointer rests on it, until a picture is given.
  void showFailure(const std::string& reason);
  // The thumbnail file shown, with the texts the image holds then, once the thumbnail is
  // first drawn; a file that cannot be used goes to pictureUnusable. Empty: none waits.
  void setPictureFile(const std::string& file) { pictureFile_ = file; }
  const std::string& pictureFile() const { return pictureFile_; }
  // Told the thumbnail's path when its waiting picture file cannot be used: the cache file
  // is to be made again. The thumbnail keeps its "?" meanwhile.
  std::function<void(const std::string& path)> pictureUnusable;
  // A thumbnail file read as it is shown; raises what the load raised. A file of another
  // format or size than the thumbnails made (a JPEG of 2 to 160 pixels a side) is refused
  // from its header, before any of its pixels are decoded.
  static orx::Image readPicture(const std::string& file);
  // Resizes to thumbnailEdge square and shows the image again at that size.
  void applyEdge();
  void setSelected(bool selected);
  bool selected() const { return selected_; }

  int handle(int event) override;

  std::string path;
  orx::Image image;
  OrxImageDisplay* display;
  OrxInfoBox* infoBox;
  std::string failure;  // why the picture is missing; empty once one is shown

 protected:
  void draw() override;

 private:
  // What the information box shows where the image has no metadata text: the file's name
  // and, while it can be read, its size.
  std::string facts() const;
  void startDrag();
  void showPictureFile();
  std::string pictureFile_;
  bool dragging_ = false;
  bool selected_ = false;
};
