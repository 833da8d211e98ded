/*
 * Shows a zoomed image in a group with two scrollbars. applyZoom computes the zoomed size, and
 * updateScrollbars decides which bars show and sets the view and draw rectangles. setViewX and
 * setViewY then turn fractions into rounded, clamped pixel offsets and copy them to the bars.
 * Because those offsets depend on which bars are visible, updateScrollbars must run first.
 * Scrollbar moves and pointer drags both end in setViewX and setViewY and are reported through
 * signals.
 */
#include "views/OrxCanvasScroll.h"

#include <FL/Fl.H>
#include <sigc++/adaptors/hide.h>

#include <algorithm>

#include "toolkit/Orx_Scrollbar.h"
#include "toolkit/inputBlocking.h"

namespace {

// A hidden bar is also deactivated, and a shown one is reactivated.
void showScrollbar(Fl_Widget* scrollbar, bool shown) {
  if (shown) {
    scrollbar->show();
    scrollbar->activate();
  } else {
    scrollbar->hide();
    scrollbar->deactivate();
  }
}

}  // namespace

OrxCanvasScroll::OrxCanvasScroll(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  // The bars lie inside the box frame along the bottom and right edges, each shortened by
  // scrollbarSize so the corner stays free.
  const int dx = Fl::box_dx(box()), dy = Fl::box_dy(box());
  const int dw = Fl::box_dw(box()), dh = Fl::box_dh(box());
  { hScrollbar = new Orx_Scrollbar(X + dx, Y + dy + H - dh - scrollbarSize,
                                   W - dw - scrollbarSize, scrollbarSize);
  } // Orx_Scrollbar* hScrollbar
  { vScrollbar = new Orx_Scrollbar(X + dx + W - dw - scrollbarSize, Y + dy, scrollbarSize,
                                   H - dh - scrollbarSize);
  } // Orx_Scrollbar* vScrollbar
  // end() closes the group so that later widgets are not added to it; both bars stay hidden until
  // updateScrollbars shows them.
  end();
  hScrollbar->type(FL_HORIZONTAL);
  hScrollbar->when(FL_WHEN_CHANGED);
  // sigc::hide drops the signal's argument, because the handler reads the bar's value itself.
  hScrollbar->signal_changed.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxCanvasScroll::onHorizontalScroll)));
  hScrollbar->hide();
  vScrollbar->type(FL_VERTICAL);
  vScrollbar->when(FL_WHEN_CHANGED);
  vScrollbar->signal_changed.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxCanvasScroll::onVerticalScroll)));
  vScrollbar->hide();
  // Each drag is also passed to every slot of signal_scrolled.
  signal_dragged.connect(signal_scrolled.make_slot());
}

void OrxCanvasScroll::innerBox(int& ix, int& iy, int& iw, int& ih) const {
  ix = x() + Fl::box_dx(box());
  iy = y() + Fl::box_dy(box());
  iw = w() - Fl::box_dw(box());
  ih = h() - Fl::box_dh(box());
}

void OrxCanvasScroll::setZoom(double z) {
  zoom = z;
  applyZoom();
}

void OrxCanvasScroll::updateScrollbars() {
  int ix, iy, iw, ih;
  innerBox(ix, iy, iw, ih);
  const int zw = zoomWidth, zh = zoomHeight, s = scrollbarSize;
  bool horizontal, vertical;
  // Box 500x400, zoomed 600x390, s 16: the width overflows, so the horizontal bar shows; it leaves
  // 384 < 390 of height, so the vertical bar shows too.
  if (iw < zw) {
    horizontal = true;
    vertical = ih < zh + s;
  } else if (iw < zw + s) {
    horizontal = vertical = ih < zh;  // either bar would take the room the other needs
  } else {
    horizontal = false;
    vertical = ih < zh;
  }
  showScrollbar(hScrollbar, horizontal);
  showScrollbar(vScrollbar, vertical);

  // The view is the box less any shown bar; an image smaller than the view is centred, and the
  // view shrinks to the image size.
  viewWidth = iw - (vertical ? s : 0);
  drawX = ix;
  if (zw < viewWidth) {
    drawX = ix + (viewWidth - zw) / 2;
    viewWidth = zw;
  }
  viewHeight = ih - (horizontal ? s : 0);
  drawY = iy;
  if (zh < viewHeight) {
    drawY = iy + (viewHeight - zh) / 2;
    viewHeight = zh;
  }
  drawWidth = std::min(zw, viewWidth);
  drawHeight = std::min(zh, viewHeight);
  // Reports the visible share of each axis: a 384-pixel view over a 600-pixel zoomed width gives
  // 0.64.
  signal_view_size_changed.emit(double(viewWidth) / zw, double(viewHeight) / zh);
}

int OrxCanvasScroll::clampedOffset(double fraction, int zoomed, int view, bool scrollable) {
  if (!scrollable) return 0;
  // Rounds to the nearest pixel, and an offset past the end snaps to the last full view: zoomed
  // 600, view 384, fraction 0.5 gives 300, which becomes 216.
  const int c = int(zoomed * fraction + 0.5);
  if (c < 0) return 0;
  if (c > zoomed - view) return view < zoomed ? zoomed - view : (zoomed - view) / 2;
  return c;
}

void OrxCanvasScroll::setViewX(double fraction) {
  const bool scrollable = hScrollbar->visible() != 0;
  offsetX = clampedOffset(fraction, zoomWidth, viewWidth, scrollable);
  // The bar gets position, window size and total, so its thumb shows the visible share; the
  // emitted fraction comes from the rounded offset, not from the fraction asked for.
  if (scrollable) hScrollbar->value(offsetX, viewWidth, 0, zoomWidth);
  hScrollbar->redraw();
  signal_view_x_changed.emit(double(offsetX) / zoomWidth);
}

void OrxCanvasScroll::setViewY(double fraction) {
  const bool scrollable = vScrollbar->visible() != 0;
  offsetY = clampedOffset(fraction, zoomHeight, viewHeight, scrollable);
  if (scrollable) vScrollbar->value(offsetY, viewHeight, 0, zoomHeight);
  vScrollbar->redraw();
  signal_view_y_changed.emit(double(offsetY) / zoomHeight);
}

void OrxCanvasScroll::applyZoom() {
  // The view centre is taken as a fraction of the old zoomed size before that size changes, so the
  // same image point stays in the middle after zooming.
  const double cx = (viewWidth * 0.5 + offsetX) / zoomWidth;
  const double cy = (viewHeight * 0.5 + offsetY) / zoomHeight;
  const int nw = int(imageWidth * zoom + 0.5), nh = int(imageHeight * zoom + 0.5);
  // Because small sizes are refused here, zoomWidth and zoomHeight never drop below 2 and stay
  // safe to divide by.
  if (nw < 2 || nh < 2) return;
  zoomWidth = nw;
  zoomHeight = nh;
  updateScrollbars();
  // A centre fraction of 0.5 at a new width of 1200 with a 384-pixel view gives offset 600 - 192 =
  // 408.
  const int ox = int(zoomWidth * cx - viewWidth * 0.5 + 0.5);
  const int oy = int(zoomHeight * cy - viewHeight * 0.5 + 0.5);
  setViewX(double(ox) / zoomWidth);
  setViewY(double(oy) / zoomHeight);
  int ix, iy, iw, ih;
  innerBox(ix, iy, iw, ih);
  const int s = scrollbarSize;
  // The bars are placed only after their visibility is settled; each leaves the corner to the
  // other only while the other is shown.
  hScrollbar->resize(ix, iy + ih - s, iw - (vScrollbar->visible() ? s : 0), s);
  vScrollbar->resize(ix + iw - s, iy, s, ih - (hScrollbar->visible() ? s : 0));
}

void OrxCanvasScroll::resize(int X, int Y, int W, int H) {
  Fl_Widget::resize(X, Y, W, H);
  applyZoom();
  signal_view_rect_changed.emit(double(offsetX) / zoomWidth, double(offsetY) / zoomHeight,
                                double(viewWidth) / zoomWidth, double(viewHeight) / zoomHeight);
}

void OrxCanvasScroll::onHorizontalScroll() {
  // Goes through setViewX, which clamps and rounds the offset and writes it back to the bar.
  setViewX(int(hScrollbar->value()) / double(zoomWidth));
  signal_scrolled.emit(this);
}

void OrxCanvasScroll::onVerticalScroll() {
  setViewY(int(vScrollbar->value()) / double(zoomHeight));
  signal_scrolled.emit(this);
}

int OrxCanvasScroll::handle(int event) {
  // Without an image, every event is declined, including those over the scrollbars.
  if (imageWidth == 0) return 0;
  const int mx = Fl::event_x(), my = Fl::event_y();
  // Events over a shown bar go straight to it; the vertical bar's zone ends above the horizontal
  // bar and the horizontal one ends left of the vertical bar, so the corner belongs to neither.
  if (vScrollbar->visible() && mx >= vScrollbar->x() && my < hScrollbar->y())
    return vScrollbar->handle(event);
  if (hScrollbar->visible() && mx < vScrollbar->x() && my >= hScrollbar->y())
    return hScrollbar->handle(event);
  if (mx < drawX || mx >= drawX + drawWidth || my < drawY || my >= drawY + drawHeight) return 0;
  // While orx::isInputBlocked holds for this widget, events over the image are taken and ignored.
  if (orx::isInputBlocked(this)) return 1;
  switch (event) {
    case FL_PUSH:
      // A push starts a possible drag; on release, the dragging flag tells a click from a drag.
      dragging = false;
      lastX = mx;
      lastY = my;
      return 1;
    case FL_RELEASE:
      if (dragging) {
        dragging = false;
        return 1;
      }
      signal_clicked.emit();
      return 1;
    case FL_ENTER:
    case FL_MOVE:
      // Pointer position in zoomed-image pixels: with an offset of 216 and the pointer 10 pixels
      // right of drawX, the x is 226.
      signal_pointer_moved.emit(std::max(offsetX, 0) + mx - drawX,
                                std::max(offsetY, 0) + my - drawY);
      return 1;
    case FL_LEAVE:
      return 1;
    case FL_DRAG:
      dragging = true;
      // The view moves against the pointer: dragging 20 pixels right from a bar value of 216 asks
      // for an offset of 196.
      setViewX((int(hScrollbar->value()) - mx + lastX) / double(zoomWidth));
      setViewY((int(vScrollbar->value()) - my + lastY) / double(zoomHeight));
      // The slots may run an update that dispatches the next drag events meanwhile; those
      // must move on from this position, not move by this step once more.
      lastX = mx;
      lastY = my;
      orx::emitWidgetSignal(signal_dragged, this);
      return 1;
    case FL_MOUSEWHEEL:
      orx::emitWidgetSignal(signal_wheel, this);
      return 1;
    default:
      return 0;
  }
}
