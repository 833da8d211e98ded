/*
 * Finds the menu entries a user can reach. It walks a flat menu table level by level: sibling
 * steps over a submenu's entries that lie in place, and firstReachable goes depth first into
 * submenus, whether in place or through a pointer, without entering any hidden or inactive entry.
 * The public lookups differ only in the test they hand to firstReachable. windowMenuHasShortcut
 * joins a walk of the window's widget tree with the menu that a ShortcutPassing window passes its
 * shortcuts to.
 */
#include "toolkit/menuShortcut.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <functional>

namespace orx {

namespace {

// Setting the copy to a normal label keeps its draw and measure from dispatching back to this
// label type, which would recurse without end.
Fl_Label asNormal(const Fl_Label* label) {
  Fl_Label normal = *label;
  normal.type = FL_NORMAL_LABEL;
  return normal;
}

void drawShortcutEntry(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
  asNormal(label).draw(x, y, w, h, align);
}

void measureShortcutEntry(const Fl_Label* label, int& w, int& h) {
  asNormal(label).measure(w, h);
  // Widens by the font size: a 14-point label gains 14 pixels.
  w += label->size;
}

// The item after `m` on the same level: a submenu title skips its entries and terminator.
const Fl_Menu_Item* sibling(const Fl_Menu_Item* m) {
  if (!(m->flags & FL_SUBMENU)) return m + 1;
  // A title raises the depth and a terminator lowers it. For a title, A, B and a terminator, the
  // depth runs 1, 1, 1, 0, and the item after the terminator is returned.
  int depth = 0;
  do {
    if (!m->text) --depth;
    else if (m->flags & FL_SUBMENU) ++depth;
    ++m;
  } while (depth > 0);
  return m;
}

// The first reachable entry, depth first in table order, for which `wanted` holds.
const Fl_Menu_Item* firstReachable(const Fl_Menu_Item* items,
                                   const std::function<bool(const Fl_Menu_Item*)>& wanted) {
  // The level ends at its terminator, which has no text.
  for (const Fl_Menu_Item* m = items; m && m->text; m = sibling(m)) {
    if (!m->activevisible()) continue;
    if (wanted(m)) return m;
    if (!m->submenu()) continue;
    // A submenu in place starts right after its title; a pointer submenu keeps its table in
    // user_data_.
    const Fl_Menu_Item* entries = (m->flags & FL_SUBMENU)
                                      ? m + 1
                                      : static_cast<const Fl_Menu_Item*>(m->user_data_);
    if (const Fl_Menu_Item* found = firstReachable(entries, wanted)) return found;
  }
  return nullptr;
}

// Whether a menu in `group`'s subtree that takes the toolkit's shortcut events has a
// reachable entry of the key event's shortcut. A group passes shortcuts only to its
// children that take events.
bool subtreeMenuHasShortcut(const Fl_Group& group) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    // A widget that takes no events hides its whole subtree, as the toolkit's group does.
    if (!child->takesevents()) continue;
    if (const auto* menu = dynamic_cast<const Fl_Menu_*>(child))
      if (menu->menu() && visibleShortcutItem(menu->menu())) return true;
    if (const Fl_Group* inner = child->as_group())
      if (subtreeMenuHasShortcut(*inner)) return true;
  }
  return false;
}

}  // namespace

const Fl_Menu_Item* visibleShortcutItem(const Fl_Menu_Item* items) {
  return firstReachable(
      items, [](const Fl_Menu_Item* m) { return m->shortcut_ && Fl::test_shortcut(m->shortcut_); });
}

const Fl_Menu_Item* reachableShortcutItem(const Fl_Menu_Item* items, int shortcut) {
  // Entries without a shortcut hold 0, so matching 0 would return the first entry without one.
  if (shortcut == 0) return nullptr;
  return firstReachable(items,
                        [shortcut](const Fl_Menu_Item* m) { return m->shortcut_ == shortcut; });
}

const Fl_Menu_Item* visibleTitleShortcut(const Fl_Menu_Item* items) {
  // Only the top level is searched, since only its titles open a menu bar's menu.
  for (const Fl_Menu_Item* m = items; m && m->text; m = sibling(m))
    if (m->activevisible() && m->submenu() && Fl_Widget::test_shortcut(m->text, true)) return m;
  return nullptr;
}

bool isReachable(const Fl_Menu_Item* items, const Fl_Menu_Item* item) {
  return item && firstReachable(items, [item](const Fl_Menu_Item* m) { return m == item; });
}

Fl_Labeltype shortcutEntryLabel() {
  // The lambda runs once, so the label type is registered only on the first call.
  static const Fl_Labeltype type = [] {
    Fl::set_labeltype(FL_FREE_LABELTYPE, drawShortcutEntry, measureShortcutEntry);
    return FL_FREE_LABELTYPE;
  }();
  return type;
}

bool windowMenuHasShortcut(const Fl_Widget* widget) {
  const Fl_Window* window = widget->top_window();
  if (!window) return false;
  if (subtreeMenuHasShortcut(*window)) return true;
  const auto* passing = dynamic_cast<const ShortcutPassing*>(window);
  const Fl_Menu_* menu = passing ? passing->shortcutMenu() : nullptr;
  return menu && menu->menu() && visibleShortcutItem(menu->menu());
}

ShortcutPassing::ShortcutPassing() = default;
ShortcutPassing::~ShortcutPassing() = default;

void ShortcutPassing::passShortcutsTo(Fl_Menu_* menu) {
  // The tracker notices when the menu is deleted, so no dangling pointer is kept.
  menu_ = menu ? std::make_unique<Fl_Widget_Tracker>(menu) : nullptr;
}

Fl_Menu_* ShortcutPassing::shortcutMenu() const {
  if (!menu_ || menu_->deleted() || Fl::modal()) return nullptr;
  return static_cast<Fl_Menu_*>(menu_->widget());
}

int ShortcutPassing::passUnusedShortcut() const {
  Fl_Menu_* menu = shortcutMenu();
  return menu ? menu->handle(FL_SHORTCUT) : 0;
}

}  // namespace orx
