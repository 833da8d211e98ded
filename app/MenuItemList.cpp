/*
 * Keeps the labels and user data of a menu and rebuilds an Fl_Menu_Item array from them after
 * every change. Every attached Orx_Choice is then pointed at the new array. Each change first
 * records what every attached choice shows, then edits labels_ and data_, and then rebuild
 * restores each choice's selection from that record. The attachments are held in a std::list so
 * that their addresses, given to each choice as its destroy-notify data, stay valid; forget
 * removes one when its choice is destroyed, and the destructor detaches the rest.
 */
#include "app/MenuItemList.h"

#include <algorithm>

#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Choice.h"

namespace orx {

MenuItemList::~MenuItemList() {
  for (Attached& a : attached_) {
    a.choice->remove_destroy_notify_callback(&a);
    // The choice is left with no menu, so it no longer points into the array freed with this list.
    a.choice->menu(nullptr);
  }
}

void MenuItemList::attach(Orx_Choice* choice) {
  // Attaching the same choice again adds no second destroy notice; it only re-points the choice
  // and widens it.
  const bool known = std::any_of(attached_.begin(), attached_.end(),
                                 [&](const Attached& a) { return a.choice == choice; });
  if (!known) {
    attached_.push_back({this, choice});
    choice->add_destroy_notify_callback(&attached_.back(), forget);
  }
  choice->menu(items());
  widenToItems(choice);
}

// Called by a choice being destroyed, before its toolkit part goes.
void* MenuItemList::forget(void* attached) {
  auto* gone = static_cast<Attached*>(attached);
  // The entry is found by its address, the pointer the notice was registered with.
  gone->list->attached_.remove_if([&](const Attached& a) { return &a == gone; });
  return nullptr;
}

void MenuItemList::assign(const std::vector<std::string>& labels) {
  const std::vector<Shown> shown = shownItems();
  labels_ = labels;
  data_.assign(labels.size(), nullptr);
  rebuild(shown);
}

void MenuItemList::append(const std::string& label, void* userData) {
  const std::vector<Shown> shown = shownItems();
  labels_.push_back(label);
  data_.push_back(userData);
  rebuild(shown);
}

void MenuItemList::erase(int index) {
  const std::vector<Shown> shown = shownItems();
  // index must lie between 0 and size() minus one.
  labels_.erase(labels_.begin() + index);
  data_.erase(data_.begin() + index);
  rebuild(shown);
}

int MenuItemList::find(const std::string& label) const {
  const auto found = std::find(labels_.begin(), labels_.end(), label);
  return found == labels_.end() ? -1 : int(found - labels_.begin());
}

// Read before a change: the labels the items point into go with it.
std::vector<MenuItemList::Shown> MenuItemList::shownItems() const {
  std::vector<Shown> shown;
  for (const Attached& a : attached_) {
    const char* text = a.choice->text();
    shown.push_back({a.choice->value(), text ? text : ""});
  }
  return shown;
}

// The texts stay in labels_, which the items point into; any change re-points them all.
void MenuItemList::rebuild(const std::vector<Shown>& shown) {
  // labels_.size() + 1 items, all zeroed: the extra one is the empty item that ends an FLTK menu.
  items_.assign(labels_.size() + 1, Fl_Menu_Item{});
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    Fl_Menu_Item& item = items_[i];
    item.text = labels_[i].c_str();
    item.user_data_ = data_[i];
    item.labeltype_ = FL_NORMAL_LABEL;
    item.labelsize_ = Fl_Fontsize(labelSize_);
    item.labelcolor_ = FL_FOREGROUND_COLOR;
  }
  std::size_t i = 0;
  for (const Attached& a : attached_) {
    const Shown& before = shown[i++];
    // For example, a choice showing "B" at place 2 keeps place 2 while it still holds "B". After
    // erase(0), it moves to find("B"), which gives 1. If "B" is gone, find gives -1 and std::max
    // makes it 0.
    const bool kept = before.place >= 0 && before.place < size() && label(before.place) == before.label;
    a.choice->menu(items());
    a.choice->value(kept ? before.place : std::max(0, find(before.label)));
    widenToItems(a.choice);
    a.choice->redraw();  // the same place may hold another text
  }
}

}  // namespace orx
