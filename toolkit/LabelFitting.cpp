#include "toolkit/LabelFitting.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

void orx::fitLabelWidth(Fl_Widget* button) {
  fl_open_display();
  fl_font(button->labelfont(), button->labelsize());
  int w = 0, h = 0;
  if (button->label()) fl_measure(button->label(), w, h, 1);
  const int width = button->labelsize() + w + 2 * Fl::box_dx(button->box()) + 6;
  button->resize(button->x(), button->y(), width, button->h());
}

namespace {

// Room a button's label gets on each side inside its frame.
constexpr int labelPadding = 4;
// The toolkit's tab header: the label plus this much, and this much between two headers.
constexpr int tabExtraSpace = 10;
constexpr int tabBorder = 2;
constexpr int smallestTabLabel = 9;
// The toolkit's choice: its widest arrow box (the gtk+ scheme's, whatever the height), the
// widest frame of its box (the plastic scheme's), and the room it leaves on each side of the
// text.
constexpr int widestChoiceArrow = 20;
constexpr int widestChoiceFrame = 4;
constexpr int itemMargin = 3;
// The toolkit leaves this gap between a widget and its label outside.
constexpr int outsideLabelGap = 3;

int labelWidth(const Fl_Widget* widget) {
  fl_open_display();
  int w = 0, h = 0;
  widget->measure_label(w, h);
  return w;
}

int tabHeadersWidth(Fl_Tabs* tabs) {
  int width = Fl::box_dx(tabs->box());
  for (int i = 0; i < tabs->children(); ++i)
    width += labelWidth(tabs->child(i)) + tabExtraSpace + tabBorder;
  return width;
}

}  // namespace

int orx::widenToLabel(Fl_Widget* button, bool keepRight) {
  const int needed = labelWidth(button) + Fl::box_dw(button->box()) + 2 * labelPadding;
  const int growth = needed - button->w();
  if (growth <= 0) return 0;
  button->resize(keepRight ? button->x() - growth : button->x(), button->y(), needed,
                 button->h());
  return growth;
}

void orx::fitRowToLabels(const std::vector<Fl_Widget*>& row, int gap, bool fromRight) {
  if (row.empty()) return;
  if (fromRight) {
    int right = row.back()->x() + row.back()->w();
    for (auto b = row.rbegin(); b != row.rend(); ++b) {
      widenToLabel(*b);
      (*b)->position(right - (*b)->w(), (*b)->y());
      right = (*b)->x() - gap;
    }
  } else {
    int left = row.front()->x();
    for (Fl_Widget* b : row) {
      widenToLabel(b);
      b->position(left, b->y());
      left = b->x() + b->w() + gap;
    }
  }
  // A group around the row grows to hold it, as clicks reach only what lies inside; its
  // children stay where they are.
  Fl_Group* group = row.front()->parent();
  if (!group || group->as_window()) return;
  const int x0 = std::min(group->x(), row.front()->x());
  const int x1 = std::max(group->x() + group->w(), row.back()->x() + row.back()->w());
  group->Fl_Widget::resize(x0, group->y(), x1 - x0, group->h());
  group->init_sizes();
}

void orx::fitTabLabels(Fl_Tabs* tabs) {
  while (tabHeadersWidth(tabs) > tabs->w()) {
    bool shrunk = false;
    for (int i = 0; i < tabs->children(); ++i) {
      Fl_Widget* page = tabs->child(i);
      if (page->labelsize() <= smallestTabLabel) continue;
      page->labelsize(page->labelsize() - 1);
      shrunk = true;
    }
    if (!shrunk) return;
  }
}

int orx::choiceWidthForItems(const Fl_Choice* choice) {
  fl_open_display();
  int widest = 0;
  const Fl_Menu_Item* items = choice->menu();
  for (int i = 0; items && items[i].text; ++i) {
    const Fl_Menu_Item& item = items[i];
    fl_font(item.labelsize_ || item.labelfont_ ? item.labelfont_ : choice->textfont(),
            item.labelsize_ ? item.labelsize_ : choice->textsize());
    int w = 0, h = 0;
    fl_measure(item.text, w, h);
    widest = std::max(widest, w);
  }
  return widest + 2 * itemMargin + widestChoiceArrow + 2 * widestChoiceFrame;
}

void orx::widenToItems(Fl_Choice* choice) {
  int width = choiceWidthForItems(choice);
  if (const Fl_Group* group = choice->parent()) {
    // A window's children lie in its own coordinates.
    int right = group->type() >= FL_WINDOW ? group->w() : group->x() + group->w();
    const Fl_Align a = choice->align();
    if (!(a & FL_ALIGN_INSIDE) && (a & FL_ALIGN_RIGHT) && !(a & (FL_ALIGN_TOP | FL_ALIGN_BOTTOM)))
      right -= labelWidth(choice) + outsideLabelGap;
    width = std::min(width, right - choice->x());
  }
  if (width > choice->w()) choice->size(width, choice->h());
}
