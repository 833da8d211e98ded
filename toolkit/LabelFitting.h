// Widgets sized by their (translated) labels and by the values they show: light buttons (and
// the check and round buttons derived from them) size themselves to their label, the
// constructor and the label font and size setters fitting the width (changing the label text
// does not refit); plain buttons and tab headers are widened or shrunk to their labels by the
// panels that build them, a choice measured by its items, and number fields widened to the
// texts of their range. Each opens the display when needed, to measure; GUI thread only.
#pragma once
#include <FL/Enumerations.H>

#include <utility>
#include <vector>

class Fl_Choice;
class Fl_Group;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Value_Output;
class Fl_Widget;

namespace orx {

// The toolkit leaves this gap between a widget and its label outside.
inline constexpr int outsideLabelGap = 3;

// Width = label size + label width (measured with symbols) + 2 x the box's left inset + 6,
// and 2 more for a box with a frame, keeping position and height.
void fitLabelWidth(Fl_Widget* button);

// A button whose label (with its image) does not fit is widened to the label, the box's
// frame and 4 pixels on each side; its height stays, and its left edge or, with `keepRight`,
// its right edge. Returns the pixels it grew, 0 for a label that fits.
int widenToLabel(Fl_Widget* button, bool keepRight = false);

// Widens each button of a row, given left to right, to its label as widenToLabel does, and
// places them again `gap` pixels apart: from the first button's left edge on, or with
// `fromRight` from the last button's right edge leftwards. The group that holds the row (a
// window excepted) grows to hold it too.
void fitRowToLabels(const std::vector<Fl_Widget*>& row, int gap, bool fromRight);

// The column where the label beside `widget`, outside on its right, ends.
int rightLabelEnd(const Fl_Widget* widget);

// Grows `group` (a window excepted) sideways to hold the columns from `left` to `right`,
// without moving what it holds, so that clicks reach its children there; never narrows it.
void growToHold(Fl_Group* group, int left, int right);

// Makes the labels of `buttons`, all of one size, a point smaller at a time, down to
// `smallest`, until each fits its button inside the frame and 2 pixels clear of it.
void shrinkLabelsToFit(const std::vector<Fl_Widget*>& buttons, int smallest);

// Makes the labels of the tab pages smaller, a point at a time down to 9, until the tab
// headers fit side by side into the tab group's width.
void fitTabLabels(Fl_Tabs* tabs);

// The width `choice` needs to draw each of its items whole, as it draws its current one,
// under any of the toolkit's schemes: the widest text in its item's font and size, 3 pixels
// on each side of it and 2 more before the arrow box (at most 20 pixels), and the frame (at
// most 4 on each side).
int choiceWidthForItems(const Fl_Choice* choice);

// Widens `choice` to choiceWidthForItems, keeping its left edge, but not so far that its
// label, drawn beside it on the right, would run out of its group. Never narrows it.
void widenToItems(Fl_Choice* choice);

// The width a one-line text field (an input or output, or a value input's field) with a
// frame of `box` needs to show `text` whole in `font` and `size`: the text, and the 4 pixels
// the toolkit keeps beside it lest it scroll the text.
int fieldWidthFor(const char* text, Fl_Font font, Fl_Fontsize size, Fl_Boxtype box);

// Widens `spinner` so that its text field shows its lowest and its highest value whole,
// keeping its left edge; never narrows it.
void widenToRange(Fl_Spinner* spinner);

// Widens `output` so that it shows its lowest and its highest value whole and 2 pixels clear
// of its frame (it draws from the frame on, unclipped); keeps its left edge, or with
// `keepRight` its right edge. Returns the pixels it grew.
int widenToRange(Fl_Value_Output* output, bool keepRight = false);

// Base: a wrapped light-button class.
template <class Base>
class LabelFitting : public Base {
public:
  template <class... Args>
  explicit LabelFitting(Args&&... args) : Base(std::forward<Args>(args)...) {
    fitLabelWidth(this);
  }

  using Base::labelfont;
  using Base::labelsize;
  void labelfont(Fl_Font f) {
    Base::labelfont(f);
    fitLabelWidth(this);
  }
  void labelsize(Fl_Fontsize s) {
    Base::labelsize(s);
    fitLabelWidth(this);
  }
};

}  // namespace orx
