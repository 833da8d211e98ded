// Groups that pack their children one after another, horizontally or vertically, with
// margins and spacing, and take the size the packed children need. Hidden children take no
// room. Showing, hiding, adding or removing a child re-packs the outermost group of the
// unbroken chain of packing groups around it, so nested packing groups (a vertical list of
// horizontal rows) follow each change.
//
// Every wrapped widget re-packs its parent on show, hide and deletion (Repacking), and every
// wrapped group carries the packing members (Packing); orx::Wrapped picks the one for its
// toolkit class, so panels never name these templates. The toolkit's insert and remove are
// not virtual, nor is the removal that a widget's destructor makes: re-packing happens
// through the wrapped group's own add, insert, remove and clear (called through a pointer of
// a wrapped class), and through the show, hide and destructor of the wrapped child. A widget
// that its constructor adds to the group being built is inserted without re-packing.
// GUI thread only.
#pragma once
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>

#include <type_traits>
#include <utility>

namespace orx {

// Values of PackLayout::direction.
enum PackDirection : int { packNone = 0, packVertical = 1, packHorizontal = 2 };

class PackLayout {
public:
  virtual ~PackLayout() = default;

  int direction = packNone;  // PackDirection; any other value packs vertically
  int start_margin = 0;      // pixels before the first child, from the left or top edge
  int end_margin = 0;        // pixels after the last visible child
  int spacing = 0;           // pixels between two visible children

  // Lays out the subtree: every child first (inner packing groups take their size), then,
  // with a direction, places the children and takes the packed size without passing it on
  // to the children and without a redraw.
  virtual void layout();
  // Re-packs after a change of this group's children: lays out the outermost group of the
  // chain of packing parents and redraws the area it covers. Nothing without a direction.
  void relayout();

protected:
  virtual Fl_Group* packedGroup() = 0;
};

// The layout operation of any widget: packs a packing group, walks the children of any
// other group, does nothing for other widgets.
void layout(Fl_Widget* widget);
// Re-packs a group after its children changed: relayout of a packing group, else nothing.
void relayout(Fl_Group* group);
// Hooks for a widget class's show and hide: call after the toolkit's show, with whether the
// widget was visible before, and after the toolkit's hide.
void repackAfterShow(Fl_Widget* widget, bool wasVisible);
void repackAfterHide(Fl_Widget* widget);
// The toolkit's removal of a group's child at the index (nothing out of range), then the
// group's re-packing, and the group forgets its remembered child geometry.
void removeChild(Fl_Group* group, int index);
// Removes the widget from its parent (if any) that way; for destructors, before the
// toolkit's own removal.
void removeFromParent(Fl_Widget* widget);

// A toolkit widget class whose showing, hiding and deletion re-pack its parent.
template <class Base>
class Repacking : public Base {
public:
  template <class... Args>
  explicit Repacking(Args&&... args) : Base(std::forward<Args>(args)...) {}
  ~Repacking() override { removeFromParent(this); }

  using Base::show;  // a window's show(argc, argv) stays reachable
  void show() override {
    const bool wasVisible = this->visible();
    Base::show();
    repackAfterShow(this, wasVisible);
  }
  void hide() override {
    Base::hide();
    repackAfterHide(this);
  }
};

// A toolkit group class (group, window, tab group, scroll area) with packing. A tab group
// starts 25 pixels from its edge, below its tabs, when given a direction.
template <class Base>
class Packing : public Repacking<Base>, public PackLayout {
public:
  template <class... Args>
  explicit Packing(Args&&... args) : Repacking<Base>(std::forward<Args>(args)...) {
    if constexpr (std::is_base_of_v<Fl_Tabs, Base>) start_margin = 25;
  }

  // The toolkit's insert at the index, then re-packing. A widget of another parent is first
  // removed from it, which re-packs that parent as well.
  void insert(Fl_Widget& w, int index) {
    if (w.parent() != this) removeFromParent(&w);
    Base::insert(w, index);
    PackLayout::relayout();
  }
  void insert(Fl_Widget& w, Fl_Widget* before) { insert(w, this->find(before)); }
  void add(Fl_Widget& w) { insert(w, this->children()); }
  void add(Fl_Widget* w) { add(*w); }
  void remove(int index) { removeChild(this, index); }
  void remove(Fl_Widget& w) { remove(this->find(w)); }
  void remove(Fl_Widget* w) { remove(*w); }
  void clear() {
    Base::clear();
    PackLayout::relayout();
  }

protected:
  Fl_Group* packedGroup() override { return this; }
};

// The pack-layout part of a wrapped toolkit class: Packing for groups, else Repacking.
template <class Base>
using PackLayoutOf =
    std::conditional_t<std::is_base_of_v<Fl_Group, Base>, Packing<Base>, Repacking<Base>>;

}  // namespace orx
