#include "app/MenuItemList.h"

#include <algorithm>

namespace orx {

void MenuItemList::assign(const std::vector<std::string>& labels) {
  labels_ = labels;
  data_.assign(labels.size(), nullptr);
  rebuild();
}

void MenuItemList::append(const std::string& label, void* userData) {
  labels_.push_back(label);
  data_.push_back(userData);
  rebuild();
}

void MenuItemList::erase(int index) {
  labels_.erase(labels_.begin() + index);
  data_.erase(data_.begin() + index);
  rebuild();
}

int MenuItemList::find(const std::string& label) const {
  const auto found = std::find(labels_.begin(), labels_.end(), label);
  return found == labels_.end() ? -1 : int(found - labels_.begin());
}

// The texts stay in labels_, which the items point into; any change re-points them all.
void MenuItemList::rebuild() {
  items_.assign(labels_.size() + 1, Fl_Menu_Item{});
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    Fl_Menu_Item& item = items_[i];
    item.text = labels_[i].c_str();
    item.user_data_ = data_[i];
    item.labeltype_ = FL_NORMAL_LABEL;
    item.labelsize_ = Fl_Fontsize(labelSize_);
    item.labelcolor_ = FL_FOREGROUND_COLOR;
  }
}

}  // namespace orx
