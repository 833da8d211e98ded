// Light buttons (and the check and round buttons derived from them) that size themselves to
// their label: the constructor and the label font and size setters fit the width. Changing
// the label text does not refit.
#pragma once
#include <FL/Enumerations.H>

#include <utility>

class Fl_Widget;

namespace orx {

// Width = label size + label width (measured with symbols) + 2 x the box's left inset + 6,
// keeping position and height. Opens the display when needed, to measure.
void fitLabelWidth(Fl_Widget* button);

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
