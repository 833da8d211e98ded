// The thumbnail area of a project row: thumbnails flow left to right in lines, from a
// hidden anchor that scrolls with them, so that the layout follows the scroll position.
#pragma once
#include <string>

#include "toolkit/OrxWidgetBrowser.h"

class Orx_Box;
class OrxThumbnail;

class OrxThumbnailBrowser : public OrxWidgetBrowser {
 public:
  OrxThumbnailBrowser(int X, int Y, int W, int H, const char* L = nullptr);

  // Children: the thumbnails in the order they were added, then the anchor and the two
  // scrollbars.
  int thumbnailCount() const { return children() - 3; }
  OrxThumbnail* thumbnail(int i) const;
  // The thumbnail of `path`, or null.
  OrxThumbnail* findThumbnail(const std::string& path) const;
  // Appends a thumbnail after those already there (and before the anchor).
  void addThumbnail(OrxThumbnail* thumbnail);
  // Places the thumbnails in lines; draw does it every time.
  void flow();

  Orx_Box* anchor;
  int verticalGap = 5;
  int horizontalGap = 5;

 protected:
  void draw() override;
};
