#include "toolkit/LabelFitting.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/Orx_Choice.h"

namespace {

// Room a button's label gets on each side inside its frame.
constexpr int labelPadding = 4;
// Room a label keeps at least from a frame on each side, lest it seem to touch it.
constexpr int labelClearance = 2;
// The toolkit's tab header: the label plus this much, and this much between two headers.
constexpr int tabExtraSpace = 10;
constexpr int tabBorder = 2;
constexpr int smallestTabLabel = 9;
// The widest frame of a choice's box (the plastic scheme's).
constexpr int widestChoiceFrame = 4;
// A one-line text field draws its text a pixel in from its frame and scrolls it unless 3
// more pixels follow it.
constexpr int fieldTextMargin = 4;

int labelWidth(const Fl_Widget* widget) {
  fl_open_display();
  int w = 0, h = 0;
  widget->measure_label(w, h);
  return w;
}

int textWidth(const char* text, Fl_Font font, Fl_Fontsize size) {
  fl_open_display();
  fl_font(font, size);
  return int(std::ceil(fl_width(text)));
}

// The texts `valuator` shows for its lowest and its highest value, as it formats its own;
// its value is given back.
std::pair<std::string, std::string> endTexts(Fl_Valuator* valuator) {
  const double kept = valuator->value();
  char low[128], high[128];
  valuator->value(std::min(valuator->minimum(), valuator->maximum()));
  valuator->format(low);
  valuator->value(std::max(valuator->minimum(), valuator->maximum()));
  valuator->format(high);
  valuator->value(kept);
  return {low, high};
}

bool fitsItsButton(const Fl_Widget* button) {
  return labelWidth(button) + Fl::box_dw(button->box()) + 2 * labelClearance <= button->w();
}

int tabHeadersWidth(Fl_Tabs* tabs) {
  int width = Fl::box_dx(tabs->box());
  for (int i = 0; i < tabs->children(); ++i)
    width += labelWidth(tabs->child(i)) + tabExtraSpace + tabBorder;
  return width;
}

}  // namespace

void orx::fitLabelWidth(Fl_Widget* button) {
  fl_open_display();
  fl_font(button->labelfont(), button->labelsize());
  int w = 0, h = 0;
  if (button->label()) fl_measure(button->label(), w, h, 1);
  // The toolkit's light leaves a centred label a pixel from the frame; a framed button
  // gives it the clearance on both sides.
  const int clearance = Fl::box_dx(button->box()) > 0 ? 2 * (labelClearance - 1) : 0;
  const int width = button->labelsize() + w + 2 * Fl::box_dx(button->box()) + 6 + clearance;
  button->resize(button->x(), button->y(), width, button->h());
}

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
  if (Fl_Group* group = row.front()->parent())
    growToHold(group, row.front()->x(), row.back()->x() + row.back()->w());
}

int orx::rightLabelEnd(const Fl_Widget* widget) {
  return widget->x() + widget->w() + outsideLabelGap + labelWidth(widget);
}

// Clicks reach only what lies inside a group.
void orx::growToHold(Fl_Group* group, int left, int right) {
  if (group->as_window()) return;
  const int x0 = std::min(group->x(), left);
  const int x1 = std::max(group->x() + group->w(), right);
  group->Fl_Widget::resize(x0, group->y(), x1 - x0, group->h());
  group->init_sizes();
}

void orx::shrinkLabelsToFit(const std::vector<Fl_Widget*>& buttons, int smallest) {
  const auto allFit = [&] { return std::all_of(buttons.begin(), buttons.end(), fitsItsButton); };
  while (!allFit() && buttons.front()->labelsize() > smallest)
    for (Fl_Widget* b : buttons) b->labelsize(b->labelsize() - 1);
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
  return widest + 2 * Orx_Choice::itemMargin + labelClearance + Orx_Choice::widestArrow +
         2 * widestChoiceFrame;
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

int orx::fieldWidthFor(const char* text, Fl_Font font, Fl_Fontsize size, Fl_Boxtype box) {
  return textWidth(text, font, size) + fieldTextMargin + Fl::box_dw(box);
}

void orx::widenToRange(Fl_Spinner* spinner) {
  auto* field = static_cast<Fl_Input*>(spinner->child(0));  // the toolkit's first child
  const double kept = spinner->value();
  int needed = 0;
  for (double v : {spinner->minimum(), spinner->maximum()}) {
    spinner->value(v);
    needed = std::max(needed, fieldWidthFor(field->value(), spinner->textfont(),
                                            spinner->textsize(), field->box()));
  }
  spinner->value(kept);
  const int growth = needed - field->w();
  if (growth > 0) spinner->size(spinner->w() + growth, spinner->h());
}

int orx::widenToRange(Fl_Value_Output* output, bool keepRight) {
  const auto [low, high] = endTexts(output);
  const int text = std::max(textWidth(low.c_str(), output->textfont(), output->textsize()),
                            textWidth(high.c_str(), output->textfont(), output->textsize()));
  const int needed =
      text + labelClearance + Fl::box_dw(output->box() ? output->box() : FL_DOWN_BOX);
  const int growth = needed - output->w();
  if (growth <= 0) return 0;
  output->resize(keepRight ? output->x() - growth : output->x(), output->y(), needed,
                 output->h());
  return growth;
}
