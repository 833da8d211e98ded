#include "tests/toolkit/LabelCheckFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Tabs.H>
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

// The width the toolkit gives an inside label.
int insideRoom(Fl_Widget& w) {
  const int inset = Fl::box_dx(w.box());
  if (dynamic_cast<Fl_Light_Button*>(&w))  // the light and its margins come first
    return w.w() - w.labelsize() - 2 * inset - 4;
  // A label set to one side starts 3 pixels in from it.
  const int room = w.w() - Fl::box_dw(w.box());
  return room > 11 && (w.align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT)) ? room - 3 : room;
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
  return {x0, y0, x0 + lw, y0 + lh};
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

// The first widget drawn over any part of `area` in the scope of `w` (and after it), other
// than the groups around `w` and what it holds; null when none.
Fl_Widget* coveringWidget(Fl_Widget& w, const Box& area) {
  std::vector<Fl_Widget*> drawn;
  collectDrawn(*scopeOf(w), drawn);
  for (Fl_Widget* s : drawn) {
    if (isWithin(&w, s) || isWithin(s, &w) || !drawnAfter(&w, s)) continue;
    if (area.overlaps({s->x(), s->y(), s->x() + s->w(), s->y() + s->h()})) return s;
  }
  return nullptr;
}

std::string named(Fl_Widget& w) {
  return className(w) + (w.label() ? " \"" + std::string(w.label()) + "\"" : "") + " at " +
         std::to_string(w.x()) + "," + std::to_string(w.y()) + " " + std::to_string(w.w()) + "x" +
         std::to_string(w.h());
}

void checkInside(Fl_Widget& w, std::vector<std::string>& found) {
  const int room = insideRoom(w);
  int lw = (w.align() & FL_ALIGN_WRAP) ? std::max(room, 1) : 0, lh = 0;
  w.measure_label(lw, lh);
  const bool tooTall = (w.align() & FL_ALIGN_WRAP) && lh > w.h() - Fl::box_dh(w.box());
  if (lw > room || tooTall)
    found.push_back("\"" + std::string(w.label()) + "\" needs " + std::to_string(lw) + "x" +
                    std::to_string(lh) + ", has " + std::to_string(room) + ": " + where(w));
  else if (Fl_Widget* s = coveringWidget(w, {w.x(), w.y(), w.x() + w.w(), w.y() + w.h()}))
    found.push_back("\"" + std::string(w.label()) + "\" lies under " + named(*s) + ": " +
                    where(w));
}

void checkOutside(Fl_Widget& w, std::vector<std::string>& found) {
  int lw = 0, lh = 0;
  w.measure_label(lw, lh);
  const Box label = outsideLabel(w, lw, lh);
  const Box clip = clipArea(w);
  std::string problem;
  if (label.x0 < clip.x0 || label.x1 > clip.x1) problem = "is cut at the edge of its view";
  if (problem.empty())
    if (Fl_Widget* s = coveringWidget(w, label)) problem = "covers " + named(*s);
  if (!problem.empty())
    found.push_back("\"" + std::string(w.label()) + "\" (" + std::to_string(lw) + " wide) " +
                    problem + ": " + where(w));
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

// The width in which a choice draws its current item's text: without a scheme the choice
// has a down box, with one an up box.
int itemRoom(const Fl_Choice& choice) {
  const Fl_Boxtype box = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
  const int arrow = Fl::is_scheme("gtk+")
                        ? widestChoiceArrow
                        : std::min(widestChoiceArrow, choice.h() - Fl::box_dh(box));
  return choice.w() - arrow - Fl::box_dw(box) - 2 * itemMargin;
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

void checkOutput(Fl_Output& field, std::vector<std::string>& found) {
  const std::string text = field.value();
  if (Fl::focus() == &field && !text.empty())
    found.push_back("\"" + text + "\" lies under the caret of the keyboard focus: " +
                    where(field));
  fl_font(field.textfont(), field.textsize());
  const int need = int(std::ceil(fl_width(text.c_str()))) + outputTextMargin;
  const int room = field.w() - Fl::box_dw(field.box());
  if (need > room)
    found.push_back("text \"" + text + "\" needs " + std::to_string(need) + ", has " +
                    std::to_string(room) + ": " + where(field));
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
  const Fl_Menu_Item* items = choice->menu();
  for (int i = 0; items && items[i].text; ++i) {
    const Fl_Menu_Item& item = items[i];
    const bool own = item.labelsize_ || item.labelfont_;
    fl_font(own ? item.labelfont_ : choice->textfont(),
            item.labelsize_ ? item.labelsize_ : choice->textsize());
    int lw = 0, lh = 0;
    fl_measure(item.text, lw, lh);
    if (lw > room)
      found.push_back("item \"" + std::string(item.text) + "\" needs " + std::to_string(lw) +
                      ", has " + std::to_string(room) + ": " + where(*choice));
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
