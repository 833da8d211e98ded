/*
 * Shows a tooltip at once when the pointer rests on the box. Entering starts a timer that looks at
 * the pointer every restingInterval seconds and shows the tooltip while the pointer moves under a
 * pixel between looks. Leaving or clicking ends the tooltip, restores the tooltip font and delay
 * saved at construction, and stops the timer.
 */
#include "toolkit/OrxInfoBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "toolkit/fontForText.h"
#include "toolkit/labelText.h"

namespace {

// The toolkit's tooltip settings as they were when the last info box was built.
Fl_Font savedTooltipFont = FL_HELVETICA;
float savedTooltipDelay = 1.0f;

}  // namespace

OrxInfoBox::OrxInfoBox(int X, int Y, int W, int H, const char* L) : Orx_Box(X, Y, W, H, L) {
  savedTooltipFont = Fl_Tooltip::font();
  savedTooltipDelay = Fl_Tooltip::delay();
}

// Stops the repeating look, which would otherwise fire with a pointer to a destroyed box.
OrxInfoBox::~OrxInfoBox() { Fl::remove_timeout(restingCheck, this); }

void OrxInfoBox::endQuickTooltip() {
  tooltip("");
  Fl_Tooltip::exit(this);
  Fl_Tooltip::font(savedTooltipFont);
  Fl_Tooltip::delay(savedTooltipDelay);
  Fl::remove_timeout(restingCheck, this);
}

int OrxInfoBox::handle(int event) {
  if (event == FL_ENTER) {
    Fl::get_mouse(lastX_, lastY_);
    // Removed first, so entering again while a timer runs keeps a single timer.
    Fl::remove_timeout(restingCheck, this);
    Fl::add_timeout(restingInterval, restingCheck, this);
    return 1;
  }
  if (event == FL_PUSH) {
    if (textBuffer && clickText) textBuffer->text(clickText->c_str());
    endQuickTooltip();
  }
  return orx::isInputBlocked(this) ? 1 : 0;
}

namespace {

bool showsSomething(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return !std::isspace(c); });
}

}  // namespace

std::string OrxInfoBox::restingText() const {
  if (hoverText && showsSomething(*hoverText)) return *hoverText;
  const std::string blank = blankHoverText ? blankHoverText() : "";
  return showsSomething(blank) ? blank : "";
}

void OrxInfoBox::restingCheck(void* data) {
  auto* box = static_cast<OrxInfoBox*>(data);
  int x, y;
  Fl::get_mouse(x, y);
  const Fl_Window* window = box->window();
  // Box coordinates are relative to its window; adding the window's screen origin compares them
  // with the pointer's screen position.
  const int left = window ? window->x_root() + box->x() : box->x();
  const int top = window ? window->y_root() + box->y() : box->y();
  if (x < left || x >= left + box->w() || y < top || y >= top + box->h()) {
    box->endQuickTooltip();
    return;
  }
  // Example: a pointer still at (100, 50) gives 0 and shows the tooltip; one at (101, 51) gives
  // about 1.41 and clears it.
  const double moved = std::hypot(x - box->lastX_, y - box->lastY_);
  box->lastX_ = x;
  box->lastY_ = y;
  if (moved < 1) {
    box->shownHover_ = orx::labelText(box->restingText());
    const char* text = box->shownHover_.c_str();
    Fl_Tooltip::font(orx::fontForText(text, box->tooltipFont));
    Fl_Tooltip::delay(0);  // enter_area shows a tooltip at once only without a delay
    box->tooltip(text);
    Fl_Tooltip::enter_area(box, 0, 0, box->w(), box->h(), text);
    Fl_Tooltip::delay(float(restingInterval));
  } else {
    box->tooltip("");
  }
  Fl::repeat_timeout(restingInterval, restingCheck, data);
}
