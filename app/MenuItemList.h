// Choice items made at run time from plain texts: each text is one item, whatever it holds
// (a '/' makes no submenu, a '&' no shortcut). The choices attached to a list point at its
// array without copying it, so that several choices share one list, and the list points
// them at the new array whenever it changes, widening each to show every item whole as far
// as its group leaves room (orx::widenToItems). GUI thread only.
#pragma once
#include <FL/Fl_Menu_Item.H>

#include <list>
#include <string>
#include <vector>

class Orx_Choice;

namespace orx {

class MenuItemList {
 public:
  explicit MenuItemList(int labelSize = 12) : labelSize_(labelSize) { rebuild({}); }
  // The choices still showing the list are left without items.
  ~MenuItemList();
  MenuItemList(const MenuItemList&) = delete;
  MenuItemList& operator=(const MenuItemList&) = delete;

  // Makes `choice` show the list, from its first item. Every change moves the array; the
  // list points each choice showing it at the new one, keeping its item: the same place
  // when it still has the same label, else the first item of that label, else the first
  // item. A choice destroyed before the list leaves it by itself.
  void attach(Orx_Choice* choice);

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
  struct Attached {
    MenuItemList* list;
    Orx_Choice* choice;
  };
  // The place and label each attached choice shows, in their order.
  struct Shown {
    int place;
    std::string label;
  };

  std::vector<Shown> shownItems() const;
  // Makes the array anew from the texts and points the choices at it, `shown` being what
  // they showed before the change.
  void rebuild(const std::vector<Shown>& shown);
  static void* forget(void* attached);

  int labelSize_;
  std::vector<std::string> labels_;
  std::vector<void*> data_;
  std::vector<Fl_Menu_Item> items_;
  std::list<Attached> attached_;  // stable places: each is the data of its choice's notice
};

}  // namespace orx
