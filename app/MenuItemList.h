// Choice items made at run time from plain texts: each text is one item, whatever it holds
// (a '/' makes no submenu, a '&' no shortcut). Choices point at the array without copying
// it, so that several choices share one list. GUI thread only.
#pragma once
#include <FL/Fl_Menu_Item.H>

#include <string>
#include <vector>

namespace orx {

class MenuItemList {
 public:
  explicit MenuItemList(int labelSize = 12) : labelSize_(labelSize) { rebuild(); }
  MenuItemList(const MenuItemList&) = delete;
  MenuItemList& operator=(const MenuItemList&) = delete;

  // Every change moves the array: choices that point at it must be pointed at items()
  // again, or destroyed, before they draw or handle an event.
  void assign(const std::vector<std::string>& labels);
  void append(const std::string& label, void* userData = nullptr);
  void erase(int index);
  void clear() { assign({}); }

  int size() const { return int(labels_.size()); }
  const std::string& label(int index) const { return labels_[std::size_t(index)]; }
  void* userData(int index) const { return data_[std::size_t(index)]; }
  // The index of the first item labelled `label`, or -1.
  int find(const std::string& label) const;
  // The array, ending with an empty item.
  Fl_Menu_Item* items() { return items_.data(); }

 private:
  void rebuild();

  int labelSize_;
  std::vector<std::string> labels_;
  std::vector<void*> data_;
  std::vector<Fl_Menu_Item> items_;
};

}  // namespace orx
