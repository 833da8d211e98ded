/*
 * Lays out a row's thumbnails in wrapping lines. The constructor adds a hidden zero-size anchor at
 * the box's inner corner, and addThumbnail inserts thumbnails before it. Each draw runs flow,
 * which first moves the anchor and scrollbars back to the end of the children, so that
 * thumbnailCount and thumbnail(i) still count from the front.
 */
#include "projects/OrxThumbnailBrowser.h"

#include <FL/Fl.H>

#include "projects/OrxThumbnail.h"
#include "toolkit/Orx_Box.h"

OrxThumbnailBrowser::OrxThumbnailBrowser(int X, int Y, int W, int H, const char* L)
    : OrxWidgetBrowser(X, Y, W, H, L) {
  { anchor = new Orx_Box(X + Fl::box_dx(box()), Y + Fl::box_dy(box()), 0, 0);
    anchor->hide();
  } // Orx_Box* anchor
  end();
}

OrxThumbnail* OrxThumbnailBrowser::thumbnail(int i) const {
  return static_cast<OrxThumbnail*>(child(i));
}

OrxThumbnail* OrxThumbnailBrowser::findThumbnail(const std::string& path) const {
  for (int i = 0; i < thumbnailCount(); ++i)
    if (thumbnail(i)->path == path) return thumbnail(i);
  return nullptr;
}

void OrxThumbnailBrowser::addThumbnail(OrxThumbnail* t) {
  insert(*t, thumbnailCount());
  redraw();
}

void OrxThumbnailBrowser::flow() {
  // Added thumbnails may have landed after the browser's own widgets.
  add(anchor);
  add(scrollbar);
  add(hscrollbar);
  // The box's borders lie inside the area, the anchor at their inner corner.
  const int left = anchor->x() + horizontalGap;
  const int right = anchor->x() + w() - scrollbar.w();
  int x = left;
  int y = anchor->y() + verticalGap;
  for (int i = 0; i < thumbnailCount(); ++i) {
    OrxThumbnail* t = thumbnail(i);
    t->position(x, y);
    x += horizontalGap + t->w();
    // The next thumbnail is taken to be as wide as this one. With width 300, scrollbar 15, anchor
    // x 0, gap 5 and edge 87, right is 285 and x runs 5, 97, 189; then 281 + 5 + 87 > 285 wraps,
    // giving three per line.
    if (x + horizontalGap + t->w() > right) {
      x = left;
      y += t->h() + verticalGap;
    }
  }
}

void OrxThumbnailBrowser::draw() {
  flow();
  OrxWidgetBrowser::draw();
}
