#include "tests/toolkit/LabelCheckFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Value_Input.h"

namespace orxtest {

namespace {

// The toolkit's tab headers: the label plus this much, and this much between two headers.
constexpr int tabExtraSpace = 10;
constexpr int tabBorder = 2;
// The toolkit leaves this gap between a widget and its label outside.
constexpr int outsideGap = 3;
constexpr Fl_Align sides = FL_ALIGN_LEFT | FL_ALIGN_RIGHT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM;

// A choice's arrow box is as wide as the box is high inside its frame, up to this (under the
// gtk+ scheme always this); the toolkit draws an item's text 3 pixels in from the room left
// of it.
constexpr int widestChoiceArrow = 20;
constexpr int itemMargin = 3;

// The toolkit draws an output field's text 1 pixel in from its frame and, scrolled to the
// cursor at the end, keeps 4 pixels after it.
constexpr int outputTextMargin = 4;

// A text drawn inside a frame keeps this many pixels from it on each side, lest it seem to
// touch it.
constexpr int frameClearance = 2;

// A value field's values are tried at most this many, spread over its range.
constexpr int triedValues = 20000;

// The toolkit's menu window: as wide as its widest label (a submenu's with 14 pixels for
// its arrow), its widest shortcut modifiers and its widest shortcut key with 4 pixels, and 7
// pixels more, within the frame. A label starts 3 pixels in from the frame; the modifiers
// end where the column of keys starts, which ends 1 pixel before the frame; a shortcut whose
// key is longer than 4 letters ends 5 pixels before it.
constexpr int submenuArrow = 14;
constexpr int shortcutKeyExtra = 4;
constexpr int menuExtraWidth = 7;
constexpr int menuLabelInset = 3;
constexpr int menuRightInset = 1;
constexpr int longShortcutInset = 5;
constexpr int longestShortKey = 4;
// The toolkit's menu bar: titles from 6 pixels in, each its label and 16 pixels wide.
constexpr int barFirstTitle = 6;
constexpr int barTitleExtra = 16;

// Widgets fitted side by side may share a pixel or two of empty edge.
constexpr int slack = 3;

struct Box {
  int x0, y0, x1, y1;
  bool overlaps(const Box& o) const {
    return x0 + slack < o.x1 && o.x0 + slack < x1 && y0 + slack < o.y1 && o.y0 + slack < y1;
  }
};

std::string className(Fl_Widget& w) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(w).name(), nullptr, nullptr, &status), std::free);
  return status == 0 ? name.get() : typeid(w).name();
}

// The widget and the labels of the groups around it, innermost first.
std::string where(Fl_Widget& w) {
  std::string text = className(w) + " at " + std::to_string(w.x()) + "," + std::to_string(w.y()) +
                     " " + std::to_string(w.w()) + "x" + std::to_string(w.h());
  for (const Fl_Widget* p = w.parent(); p; p = p->parent())
    if (p->label() && *p->label()) text += " in \"" + std::string(p->label()) + "\"";
  return text;
}

// A pop-up menu button draws nothing, nor does a box without frame, label or image; a group
// draws only its box. A scroll area shows its scrollbars only when its contents need them.
bool drawsSomething(Fl_Widget& w) {
  if (const auto* menu = dynamic_cast<Fl_Menu_Button*>(&w)) return menu->type() == 0;
  if (dynamic_cast<Fl_Box*>(&w))
    return w.box() != FL_NO_BOX || (w.label() && *w.label()) || w.image();
  if (dynamic_cast<Fl_Scrollbar*>(&w) && dynamic_cast<Fl_Scroll*>(w.parent())) return false;
  return !w.as_group() || w.box() != FL_NO_BOX;
}

// A label of one symbol ("@>") is drawn to fit the box it is given.
bool drawsLabel(Fl_Widget& w) {
  return w.label() && *w.label() && *w.label() != '@' && w.labeltype() != FL_NO_LABEL &&
         !w.as_window() && drawsSomething(w);
}

bool isInside(Fl_Align a) { return (a & FL_ALIGN_INSIDE) || !(a & sides); }

bool isTabPage(Fl_Widget& w) {
  return w.parent() && dynamic_cast<Fl_Tabs*>(w.parent()) != nullptr;
}

// Where the toolkit draws an inside label: the room it is given, in which it is aligned,
// and the columns and rows it must keep within, a frame's inner edges less the clearance.
struct LabelRoom {
  int x, w, y, h;
  int left, right, top, bottom;
};

LabelRoom insideRoom(Fl_Widget& w) {
  const int inset = Fl::box_dx(w.box()), insetY = Fl::box_dy(w.box());
  const int keep = inset > 0 ? frameClearance : 0;
  LabelRoom r{};
  r.right = w.x() + w.w() - inset - keep;
  r.top = w.y() + insetY;
  r.bottom = w.y() + w.h() - insetY;
  if (dynamic_cast<Fl_Light_Button*>(&w)) {  // the light and its margins come first
    const int lx = inset + 2 + w.labelsize() + 2;
    r.x = r.left = w.x() + lx;
    r.w = w.w() - lx - inset;
    r.y = w.y();
    r.h = w.h();
    return r;
  }
  r.x = w.x() + inset;
  r.left = r.x + keep;
  r.w = w.w() - Fl::box_dw(w.box());
  r.y = r.top;
  r.h = r.bottom - r.top;
  // A label set to one side starts 3 pixels in from it.
  if (r.w > 11 && (w.align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT))) {
    r.x += 3;
    r.w -= 6;
  }
  return r;
}

// The columns a line `width` wide takes, aligned as the toolkit aligns it in `r`.
std::pair<int, int> columnsIn(const LabelRoom& r, Fl_Align a, int width) {
  if (a & FL_ALIGN_LEFT) return {r.x, r.x + width};
  if (a & FL_ALIGN_RIGHT) return {r.x + r.w - width, r.x + r.w};
  const int x0 = r.x + (r.w - width) / 2;
  return {x0, x0 + width};
}

// The rows the ink of `text`, one line in the current font, takes once the toolkit draws it
// in the rows from `y`, `h` high, aligned by `a`: from the first to past the last, its
// descenders included.
std::pair<int, int> inkRows(const char* text, Fl_Align a, int y, int h) {
  const int height = fl_height();
  const int line = (a & FL_ALIGN_BOTTOM) ? y + h
                   : (a & FL_ALIGN_TOP)  ? y + height
                                         : y + (h - height) / 2 + height;
  const int baseline = line - fl_descent();
  int dx = 0, dy = 0, w = 0, inkHeight = 0;
  fl_text_extents(text, dx, dy, w, inkHeight);
  return {baseline + dy, baseline + dy + inkHeight};
}

// Where the parent draws a label outside its widget (the toolkit's outside-label rule): beside
// it for left, right and the four corner-beside alignments, else above or below it.
Box outsideLabel(Fl_Widget& w, int lw, int lh) {
  const int a = w.align() & sides;
  const bool beside = a == FL_ALIGN_LEFT || a == FL_ALIGN_RIGHT || a == FL_ALIGN_LEFT_TOP ||
                      a == FL_ALIGN_RIGHT_TOP || a == FL_ALIGN_LEFT_BOTTOM ||
                      a == FL_ALIGN_RIGHT_BOTTOM;
  if (beside) {
    const bool left = a == FL_ALIGN_LEFT || a == FL_ALIGN_LEFT_TOP || a == FL_ALIGN_LEFT_BOTTOM;
    const int x0 = left ? w.x() - outsideGap - lw : w.x() + w.w() + outsideGap;
    const int y0 = w.y() + std::max(0, (w.h() - lh) / 2);
    return {x0, y0, x0 + lw, y0 + std::min(lh, w.h())};
  }
  const int x0 = (a & FL_ALIGN_LEFT)    ? w.x()
                 : (a & FL_ALIGN_RIGHT) ? w.x() + w.w() - lw
                                        : w.x() + (w.w() - lw) / 2;
  const int y0 = (a & FL_ALIGN_TOP) ? w.y() - lh : w.y() + w.h();
  if (w.image() || std::strchr(w.label(), '\n')) return {x0, y0, x0 + lw, y0 + lh};
  // One line above its widget stands on the widget's top edge, one below hangs from its
  // bottom edge: its ink, not its line's height, is what comes near a widget beside it.
  fl_font(w.labelfont(), w.labelsize());
  const std::pair<int, int> rows = (a & FL_ALIGN_TOP)
                                       ? inkRows(w.label(), FL_ALIGN_BOTTOM, w.y() - lh, lh)
                                       : inkRows(w.label(), FL_ALIGN_TOP, y0, lh);
  return {x0, rows.first, x0 + lw, rows.second};
}

bool isWithin(const Fl_Widget* w, const Fl_Widget* ancestor) {
  for (; w; w = w->parent())
    if (w == ancestor) return true;
  return false;
}

// The area that clips what `w` draws, in `w`'s coordinates: its nearest scroll or window, or
// the outermost group of a panel that no window holds at the moment.
Box clipArea(Fl_Widget& w) {
  Fl_Widget* outermost = &w;
  for (Fl_Widget* p = w.parent(); p; p = p->parent()) {
    if (p->as_window()) return {0, 0, p->w(), p->h()};
    if (dynamic_cast<Fl_Scroll*>(p)) return {p->x(), p->y(), p->x() + p->w(), p->y() + p->h()};
    outermost = p;
  }
  return {outermost->x(), outermost->y(), outermost->x() + outermost->w(),
          outermost->y() + outermost->h()};
}

// What a label outside its widget may cover: the widgets drawn in the same window and tab
// page, less the widget itself and the groups around it.
Fl_Widget* scopeOf(Fl_Widget& w) {
  Fl_Widget* scope = &w;
  for (Fl_Widget* p = &w; p; p = p->parent()) {
    scope = p;
    if (isTabPage(*p) || p->as_window()) break;
  }
  return scope;
}

void collectDrawn(Fl_Widget& w, std::vector<Fl_Widget*>& drawn) {
  if (drawsSomething(w)) drawn.push_back(&w);
  if (Fl_Group* g = w.as_group())
    for (int i = 0; i < g->children(); ++i)
      if (g->child(i)->visible() && !g->child(i)->as_window()) collectDrawn(*g->child(i), drawn);
}

// The widget itself and the groups around it, outermost first.
std::vector<Fl_Widget*> pathTo(Fl_Widget* w) {
  std::vector<Fl_Widget*> path;
  for (; w; w = w->parent()) path.insert(path.begin(), w);
  return path;
}

// Whether the toolkit draws `b` after `a`: a group draws its children in order, each with
// what it holds.
bool drawnAfter(Fl_Widget* a, Fl_Widget* b) {
  const std::vector<Fl_Widget*> pa = pathTo(a), pb = pathTo(b);
  for (std::size_t i = 1; i < pa.size() && i < pb.size(); ++i)
    if (pa[i] != pb[i]) {
      const Fl_Group* parent = pa[i - 1]->as_group();
      return parent->find(pb[i]) > parent->find(pa[i]);
    }
  return false;
}

// The part of `s` that shows: what of it lies inside its nearest scroll or window; empty
// (x0 >= x1) when none.
Box shownPart(Fl_Widget& s) {
  const Box clip = clipArea(s);
  return {std::max(s.x(), clip.x0), std::max(s.y(), clip.y0),
          std::min(s.x() + s.w(), clip.x1), std::min(s.y() + s.h(), clip.y1)};
}

// The first widget drawn over any part of `area` in the scope of `w` (and after it), other
// than the groups around `w` and what it holds; null when none.
Fl_Widget* coveringWidget(Fl_Widget& w, const Box& area) {
  if (area.x0 >= area.x1 || area.y0 >= area.y1) return nullptr;
  std::vector<Fl_Widget*> drawn;
  collectDrawn(*scopeOf(w), drawn);
  for (Fl_Widget* s : drawn) {
    if (isWithin(&w, s) || isWithin(s, &w) || !drawnAfter(&w, s)) continue;
    const Box b = shownPart(*s);
    if (b.x0 < b.x1 && b.y0 < b.y1 && area.overlaps(b)) return s;
  }
  return nullptr;
}

// The first widget drawn in the scope of `w` that lies on `label` (a label outside `w`) or
// closer beside it than the toolkit sets a label from its own widget, other than the groups
// around `w`, what it holds, and a widget the whole label is drawn on; null when none.
Fl_Widget* neighbourBeside(Fl_Widget& w, const Box& label) {
  const Box around{label.x0 - outsideGap, label.y0, label.x1 + outsideGap, label.y1};
  std::vector<Fl_Widget*> drawn;
  collectDrawn(*scopeOf(w), drawn);
  for (Fl_Widget* s : drawn) {
    if (isWithin(&w, s) || isWithin(s, &w)) continue;
    const Box b = shownPart(*s);
    if (b.x0 >= b.x1 || b.y0 >= b.y1) continue;
    if (b.x0 <= around.x0 && b.y0 <= around.y0 && b.x1 >= around.x1 && b.y1 >= around.y1)
      continue;
    if (b.x0 < around.x1 && around.x0 < b.x1 && b.y0 < around.y1 && around.y0 < b.y1) return s;
  }
  return nullptr;
}

std::string named(Fl_Widget& w) {
  return (w.label() ? "\"" + std::string(w.label()) + "\" " : std::string()) + where(w);
}

std::string quoted(const char* text) { return "\"" + std::string(text) + "\""; }

std::string span(int from, int to) { return std::to_string(from) + ".." + std::to_string(to); }

void checkInside(Fl_Widget& w, std::vector<std::string>& found) {
  const LabelRoom r = insideRoom(w);
  const bool wraps = (w.align() & FL_ALIGN_WRAP) != 0;
  int lw = wraps ? std::max(r.w, 1) : 0, lh = 0;
  w.measure_label(lw, lh);
  const std::pair<int, int> columns = columnsIn(r, w.align(), lw);
  fl_font(w.labelfont(), w.labelsize());
  const bool oneLine = !w.image() && !std::strchr(w.label(), '\n') && lh <= fl_height();
  const std::pair<int, int> rows =
      oneLine ? inkRows(w.label(), w.align(), r.y, r.h) : std::make_pair(r.top, r.top + lh);
  if (columns.first < r.left || columns.second > r.right)
    found.push_back(quoted(w.label()) + " takes the columns " +
                    span(columns.first, columns.second) + ", has " + span(r.left, r.right) +
                    ": " + where(w));
  else if (rows.first < r.top || rows.second > r.bottom)
    found.push_back(quoted(w.label()) + " takes the rows " + span(rows.first, rows.second) +
                    ", has " + span(r.top, r.bottom) + ": " + where(w));
  else if (Fl_Widget* s = coveringWidget(w, shownPart(w)))
    found.push_back(quoted(w.label()) + " lies under " + named(*s) + ": " + where(w));
}

void checkOutside(Fl_Widget& w, std::vector<std::string>& found) {
  int lw = 0, lh = 0;
  w.measure_label(lw, lh);
  const Box label = outsideLabel(w, lw, lh);
  const Box clip = clipArea(w);
  std::string problem;
  if (label.x0 < clip.x0 || label.x1 > clip.x1) problem = "is cut at the edge of its view";
  const Box shown{std::max(label.x0, clip.x0), std::max(label.y0, clip.y0),
                  std::min(label.x1, clip.x1), std::min(label.y1, clip.y1)};
  if (problem.empty() && shown.y0 < shown.y1)
    if (Fl_Widget* s = neighbourBeside(w, label)) problem = "touches " + named(*s);
  if (!problem.empty())
    found.push_back(quoted(w.label()) + " (" + std::to_string(lw) + " wide) " + problem + ": " +
                    where(w));
}

void checkTabs(Fl_Tabs& tabs, std::vector<std::string>& found) {
  int need = Fl::box_dx(tabs.box());
  for (int i = 0; i < tabs.children(); ++i) {
    int lw = 0, lh = 0;
    tabs.child(i)->measure_label(lw, lh);
    need += lw + tabExtraSpace + tabBorder;
  }
  if (need > tabs.w())
    found.push_back("tab headers need " + std::to_string(need) + ", have " +
                    std::to_string(tabs.w()) + ": " + where(tabs));
}

// A labelled widget that reaches past the window (or panel) it lies in is cut there. Rows of
// a scroll area are not: scrolling shows them.
bool insideScroll(Fl_Widget& w) {
  for (Fl_Widget* p = w.parent(); p && !p->as_window(); p = p->parent())
    if (dynamic_cast<Fl_Scroll*>(p)) return true;
  return false;
}

void checkCut(Fl_Widget& w, std::vector<std::string>& found) {
  const Box clip = clipArea(w);
  if (w.x() < clip.x0 || w.x() + w.w() > clip.x1)
    found.push_back("\"" + std::string(w.label()) + "\" is cut at the edge of its window: " +
                    where(w));
}

void walk(Fl_Widget& w, std::vector<std::string>& found) {
  if (drawsLabel(w) && !isTabPage(w) && !insideScroll(w)) checkCut(w, found);
  if (drawsLabel(w) && !isTabPage(w)) {
    if (isInside(w.align())) checkInside(w, found);
    else checkOutside(w, found);
  }
  if (auto* tabs = dynamic_cast<Fl_Tabs*>(&w)) checkTabs(*tabs, found);
  if (Fl_Group* g = w.as_group())
    for (int i = 0; i < g->children(); ++i) {
      Fl_Widget& child = *g->child(i);
      if (child.visible() || isTabPage(child)) walk(child, found);
    }
}

// The width in which a choice draws its current item's text clear of the arrow box: without
// a scheme the choice has a down box, with one an up box.
int itemRoom(const Fl_Choice& choice) {
  const Fl_Boxtype box = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
  const int arrow = Fl::is_scheme("gtk+")
                        ? widestChoiceArrow
                        : std::min(widestChoiceArrow, choice.h() - Fl::box_dh(box));
  return choice.w() - arrow - Fl::box_dw(box) - 2 * itemMargin - frameClearance;
}

// The rows in which a choice draws its current item's text, centred: the toolkit's own
// inside its box's frame and a pixel more at the top and at the bottom, the program's inside
// the frame's lines, a down box's frame whatever the scheme.
std::pair<int, int> itemRows(const Fl_Choice& choice) {
  const Fl_Boxtype box = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
  const int inset = dynamic_cast<const Orx_Choice*>(&choice) ? Fl::box_dy(FL_DOWN_BOX)
                                                             : Fl::box_dy(box) + 1;
  return {choice.y() + inset, choice.y() + choice.h() - inset};
}

// Calls `visit` for `w` and each widget under it that is shown or is a page of a tab group.
void forEachDrawn(Fl_Widget& w, const std::function<void(Fl_Widget&)>& visit) {
  visit(w);
  if (Fl_Group* g = w.as_group())
    for (int i = 0; i < g->children(); ++i) {
      Fl_Widget& child = *g->child(i);
      if (child.visible() || isTabPage(child)) forEachDrawn(child, visit);
    }
}

// One line when `text`, drawn in the current font as one line centred in the rows of
// `field`'s box less its frame, reaches past them.
void checkRows(Fl_Widget& field, const std::string& text, std::vector<std::string>& found) {
  const int inset = Fl::box_dy(field.box() ? field.box() : FL_DOWN_BOX);
  const int top = field.y() + inset, bottom = field.y() + field.h() - inset;
  const std::pair<int, int> rows = inkRows(text.c_str(), FL_ALIGN_CENTER, top, bottom - top);
  if (!text.empty() && (rows.first < top || rows.second > bottom))
    found.push_back("text " + quoted(text.c_str()) + " takes the rows " +
                    span(rows.first, rows.second) + ", has " + span(top, bottom) + ": " +
                    where(field));
}

// A list of lines starts at the top of the field, each line a pixel in from the left edge.
void checkLines(Fl_Output& field, const std::string& text, std::vector<std::string>& found) {
  fl_font(field.textfont(), field.textsize());
  int widest = 0, lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    widest = std::max(widest, int(std::ceil(fl_width(text.c_str() + at, int(end - at)))));
    at = end + 1;
  }
  const int width = field.w() - Fl::box_dw(field.box());
  const int height = field.h() - Fl::box_dh(field.box());
  if (widest + 2 > width || lines * fl_height() > height)
    found.push_back(std::to_string(lines) + " lines " + std::to_string(widest) +
                    " wide need more than " + std::to_string(width) + "x" +
                    std::to_string(height) + ": " + where(field));
}

// A line when `text` of `field`, in the current font, with `margin` beside it needs more
// than `room`.
void checkWidth(Fl_Widget& field, const char* kind, const std::string& text, int margin,
                int room, std::vector<std::string>& found) {
  const int need = int(std::ceil(fl_width(text.c_str()))) + margin;
  if (need > room)
    found.push_back(std::string(kind) + " " + quoted(text.c_str()) + " needs " +
                    std::to_string(need) + ", has " + std::to_string(room) + ": " + where(field));
}

void checkOutput(Fl_Output& field, std::vector<std::string>& found) {
  const std::string text = field.value();
  if (field.input_type() == FL_MULTILINE_INPUT) return checkLines(field, text, found);
  if (Fl::focus() == &field && !text.empty())
    found.push_back("\"" + text + "\" lies under the caret of the keyboard focus: " +
                    where(field));
  fl_font(field.textfont(), field.textsize());
  // A path is as long as the user's folders make it.
  if (text[0] != '/')
    checkWidth(field, "text", text, outputTextMargin, field.w() - Fl::box_dw(field.box()), found);
  checkRows(field, text, found);
}

// A value output draws its text from its frame's left inner edge on, unclipped.
void checkValueOutput(Fl_Value_Output& field, std::vector<std::string>& found) {
  char text[128];
  field.format(text);
  fl_font(field.textfont(), field.textsize());
  checkWidth(field, "text", text, frameClearance,
             field.w() - Fl::box_dw(field.box() ? field.box() : FL_DOWN_BOX), found);
  checkRows(field, text, found);
}

// The values of a field's range from `a` to `b` a user can give, a `step` apart: every one,
// or as many spread over the range.
std::vector<double> valuesOf(double a, double b, double step) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double unit = step > 0 ? step : (hi - lo) / 1000;
  const double count = unit > 0 ? std::floor((hi - lo) / unit + 1e-9) : 0;
  const double every = std::max(1.0, count / triedValues);
  std::vector<double> values;
  for (double k = 0; k <= count; k += every) values.push_back(lo + std::round(k) * unit);
  return values;
}

// One line for each of a field's lowest value, highest value and value of the widest text
// whose text, in the current font, is wider than `room`. `textFor` gives the field a value
// and returns the text it shows then.
void checkValues(Fl_Widget& field, double a, double b, double step,
                 const std::function<std::string(double)>& textFor, int room,
                 std::vector<std::string>& found) {
  const auto width = [](const std::string& text) {
    return int(std::ceil(fl_width(text.c_str())));
  };
  std::string widest;
  for (double v : valuesOf(a, b, step)) {
    const std::string text = textFor(v);
    if (width(text) > width(widest)) widest = text;
  }
  const std::pair<const char*, std::string> tried[] = {
      {"lowest", textFor(std::min(a, b))}, {"highest", textFor(std::max(a, b))},
      {"widest", widest}};
  for (const auto& [which, text] : tried)
    if (width(text) > room)
      found.push_back("the " + std::string(which) + " value " + quoted(text.c_str()) + " needs " +
                      std::to_string(width(text)) + ", has " + std::to_string(room) + ": " +
                      where(field));
}

// A value input shows its value in its text field, scrolled to the end.
void checkValueInputText(Orx_Value_Input& field, std::vector<std::string>& found) {
  fl_font(field.textfont(), field.textsize());
  checkWidth(field, "value", field.input.value(), outputTextMargin,
             field.input.w() - Fl::box_dw(field.box()), found);
}

void checkValueInput(Orx_Value_Input& field, std::vector<std::string>& found) {
  Fl_Valuator& valuator = field;
  const double kept = valuator.value();
  fl_font(field.textfont(), field.textsize());
  checkValues(field, valuator.minimum(), valuator.maximum(), valuator.step(),
              [&](double v) {
                valuator.value(v);
                return std::string(field.input.value());
              },
              field.input.w() - Fl::box_dw(field.box()) - outputTextMargin, found);
  valuator.value(kept);
}

// A spinner's text field is its first child.
void checkSpinner(Fl_Spinner& spinner, std::vector<std::string>& found) {
  auto* input = static_cast<Fl_Input*>(spinner.child(0));
  const double kept = spinner.value();
  fl_font(spinner.textfont(), spinner.textsize());
  checkValues(spinner, spinner.minimum(), spinner.maximum(), spinner.step(),
              [&](double v) {
                spinner.value(v);
                return std::string(input->value());
              },
              input->w() - Fl::box_dw(input->box()) - outputTextMargin, found);
  spinner.value(kept);
}

// A counter draws its value centred, unclipped, in the box between its arrows: a normal
// counter has two arrows on each side, each 15 % of its width, a simple one an arrow of 20 %.
void checkCounter(Fl_Counter& counter, std::vector<std::string>& found) {
  const bool simple = counter.type() == FL_SIMPLE_COUNTER;
  const int arrows = simple ? 2 * (counter.w() * 20 / 100) : 4 * (counter.w() * 15 / 100);
  const Fl_Boxtype box = counter.box() == FL_UP_BOX        ? FL_DOWN_BOX
                         : counter.box() == FL_THIN_UP_BOX ? FL_THIN_DOWN_BOX
                                                           : counter.box();
  const double kept = counter.value();
  fl_font(counter.textfont(), counter.textsize());
  checkValues(counter, counter.minimum(), counter.maximum(), counter.step(),
              [&](double v) {
                counter.Fl_Valuator::value(v);
                char text[128];
                counter.format(text);
                return std::string(text);
              },
              counter.w() - arrows - Fl::box_dw(box) - 2 * frameClearance, found);
  counter.Fl_Valuator::value(kept);
}

// How the toolkit draws one entry of a menu window.
struct MenuEntry {
  const Fl_Menu_Item* item;
  int measured;   // the width the menu keeps for its label
  int drawn;      // the width of its label (and check box) as drawn
  double modifiers = 0, key = 0;
  bool longKey = false;
};

MenuEntry menuEntry(const Fl_Menu_Item& item, const Fl_Menu_* menu) {
  MenuEntry e{&item, item.measure(nullptr, menu), 0};
  if (item.submenu()) e.measured += submenuArrow;
  Fl_Menu_Item plain = item;  // as a normal label draws it
  plain.labeltype_ = FL_NORMAL_LABEL;
  e.drawn = plain.measure(nullptr, menu);
  if (!item.shortcut_) return e;
  fl_font(item.labelsize_ || item.labelfont_ ? item.labelfont_ : menu->textfont(),
          item.labelsize_ ? item.labelsize_ : menu->textsize());
  const char* key = nullptr;
  const char* whole = fl_shortcut_label(item.shortcut_, &key);
  e.longKey = fl_utf_nb_char(reinterpret_cast<const unsigned char*>(key),
                             int(std::strlen(key))) > longestShortKey;
  e.modifiers = e.longKey ? fl_width(whole) : fl_width(whole, int(key - whole));
  e.key = e.longKey ? 0 : fl_width(key);
  return e;
}

const Fl_Menu_Item* submenuOf(const Fl_Menu_Item& item) {
  return (item.flags & FL_SUBMENU_POINTER) ? static_cast<const Fl_Menu_Item*>(item.user_data_)
                                           : &item + 1;
}

// The shown entries of the menu window that begins with `first`, and then of its submenus.
void checkMenuWindow(const Fl_Menu_Item* first, Fl_Menu_* menu, const std::string& path,
                     std::vector<std::string>& found) {
  std::vector<MenuEntry> entries;
  int widest = 0, modifiers = 0, keys = 0;
  for (const Fl_Menu_Item* m = first->first(); m && m->text; m = m->next()) {
    entries.push_back(menuEntry(*m, menu));
    const MenuEntry& e = entries.back();
    widest = std::max(widest, e.measured);
    if (!e.item->shortcut_) continue;
    if (e.longKey) {
      modifiers = std::max(modifiers, int(e.modifiers) + shortcutKeyExtra - keys);
    } else {
      modifiers = std::max(modifiers, int(e.modifiers));
      keys = std::max(keys, int(e.key) + shortcutKeyExtra);
    }
  }
  // Positions from the frame's left inner edge; the frame's width cancels out.
  const int width = widest + modifiers + keys + menuExtraWidth;
  for (const MenuEntry& e : entries) {
    const std::string name = path + std::string(e.item->text);
    if (e.item->submenu()) checkMenuWindow(submenuOf(*e.item), menu, name + " > ", found);
    if (!e.item->shortcut_) continue;
    const double shortcutEnd =
        e.longKey ? width - longShortcutInset : width - menuRightInset - keys;
    const double gap = shortcutEnd - e.modifiers - (menuLabelInset + e.drawn);
    fl_font(e.item->labelsize_ || e.item->labelfont_ ? e.item->labelfont_ : menu->textfont(),
            e.item->labelsize_ ? e.item->labelsize_ : menu->textsize());
    const double twoSpaces = fl_width("  ");
    if (gap < twoSpaces)
      found.push_back("\"" + name + "\" has its shortcut " + std::to_string(int(gap)) +
                      " pixels after its label, wants " + std::to_string(int(twoSpaces)) +
                      ": " + where(*menu));
  }
}

void checkMenuBar(Fl_Menu_Bar& bar, std::vector<std::string>& found) {
  int x = bar.x() + barFirstTitle;
  for (const Fl_Menu_Item* m = bar.menu()->first(); m && m->text; m = m->next()) {
    x += m->measure(nullptr, &bar) + barTitleExtra;
    if (x > bar.x() + bar.w())
      found.push_back("title \"" + std::string(m->text) + "\" runs past the bar's end at " +
                      std::to_string(bar.x() + bar.w()) + ": " + where(bar));
    if (m->submenu()) checkMenuWindow(submenuOf(*m), &bar, std::string(m->text) + " > ", found);
  }
}

}  // namespace

std::vector<std::string> overflowingItems(Fl_Choice* choice) {
  fl_open_display();
  std::vector<std::string> found;
  const int room = itemRoom(*choice);
  const std::pair<int, int> clip = itemRows(*choice);
  const Fl_Menu_Item* items = choice->menu();
  for (int i = 0; items && items[i].text; ++i) {
    const Fl_Menu_Item& item = items[i];
    const bool own = item.labelsize_ || item.labelfont_;
    fl_font(own ? item.labelfont_ : choice->textfont(),
            item.labelsize_ ? item.labelsize_ : choice->textsize());
    int lw = 0, lh = 0;
    fl_measure(item.text, lw, lh);
    const std::pair<int, int> rows =
        inkRows(item.text, FL_ALIGN_LEFT, clip.first, clip.second - clip.first);
    if (lw > room)
      found.push_back("item \"" + std::string(item.text) + "\" needs " + std::to_string(lw) +
                      ", has " + std::to_string(room) + ": " + where(*choice));
    else if (rows.first < clip.first || rows.second > clip.second)
      found.push_back("item " + quoted(item.text) + " takes the rows " +
                      span(rows.first, rows.second) + ", has " + span(clip.first, clip.second) +
                      ": " + where(*choice));
  }
  return found;
}

std::vector<Fl_Choice*> choicesIn(Fl_Widget* root) {
  std::vector<Fl_Choice*> choices;
  forEachDrawn(*root, [&](Fl_Widget& w) {
    if (auto* choice = dynamic_cast<Fl_Choice*>(&w)) choices.push_back(choice);
  });
  return choices;
}

std::vector<std::string> cutOutputTexts(Fl_Widget* root) {
  fl_open_display();
  std::vector<std::string> found;
  forEachDrawn(*root, [&](Fl_Widget& w) {
    if (auto* field = dynamic_cast<Fl_Output*>(&w)) checkOutput(*field, found);
    if (auto* field = dynamic_cast<Fl_Value_Output*>(&w)) checkValueOutput(*field, found);
    if (auto* field = dynamic_cast<Orx_Value_Input*>(&w)) checkValueInputText(*field, found);
  });
  return found;
}

std::vector<std::string> cutValueTexts(Fl_Widget* root) {
  fl_open_display();
  std::vector<std::string> found;
  forEachDrawn(*root, [&](Fl_Widget& w) {
    if (auto* field = dynamic_cast<Orx_Value_Input*>(&w)) checkValueInput(*field, found);
    if (auto* spinner = dynamic_cast<Fl_Spinner*>(&w)) checkSpinner(*spinner, found);
    if (auto* counter = dynamic_cast<Fl_Counter*>(&w)) checkCounter(*counter, found);
  });
  return found;
}

std::vector<std::string> crowdedMenuEntries(Fl_Menu_* menu) {
  fl_open_display();
  std::vector<std::string> found;
  if (!menu->menu() || !menu->menu()->text) return found;
  if (auto* bar = dynamic_cast<Fl_Menu_Bar*>(menu)) checkMenuBar(*bar, found);
  else checkMenuWindow(menu->menu(), menu, "", found);
  return found;
}

std::vector<std::string> overflowingLabels(Fl_Widget* root) {
  std::vector<std::string> found;
  fl_open_display();
  walk(*root, found);
  return found;
}

}  // namespace orxtest
