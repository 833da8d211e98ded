/*
 * Walks a menu's flat item array once, keeping the current submenu path in a string built from
 * submenu titles and trimmed at each null-label end marker.
 */
#include "toolkit/findMenuItemIndex.h"

#include <FL/Fl_Menu_.H>

#include <cstring>
#include <string>

namespace {

constexpr size_t maximumPath = 1023;

std::string joined(const std::string& path, const char* label) {
  return path.empty() ? std::string(label) : path + "/" + label;
}

}  // namespace

int orx::findMenuItemIndex(const Fl_Menu_* menu, const char* wanted) {
  const Fl_Menu_Item* items = menu->menu();
  if (!items || !wanted || std::strlen(wanted) > maximumPath) return -1;
  std::string path;
  const int size = menu->size();
  for (int i = 0; i < size; ++i) {
    const Fl_Menu_Item& item = items[i];
    if (item.flags & (FL_SUBMENU | FL_SUBMENU_POINTER)) {
      path = joined(path, item.label() ? item.label() : "");
      // A submenu title matches its own path, as "Format".
      if (path == wanted) return i;
    } else if (!item.label()) {
      // Drops the last title: "A/B" becomes "A", "Format" becomes empty.
      const size_t slash = path.rfind('/');
      path.erase(slash == std::string::npos ? 0 : slash);
    } else if (joined(path, item.label()) == wanted) {
      return i;
    }
  }
  return -1;
}
