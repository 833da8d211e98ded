// A box that shows a long text as a quick tooltip in a font of its own once the pointer
// rests on it, and copies a text into a linked text area when clicked. The texts belong to
// the owner, which sets both pointers right after construction and keeps them alive.
#pragma once
#include <FL/Enumerations.H>

#include <functional>
#include <string>

#include "toolkit/Orx_Box.h"

class Fl_Text_Buffer;

class OrxInfoBox : public Orx_Box {
public:
  // Saves the toolkit's tooltip font and delay (as the application set them at start) to
  // restore them whenever this box's quick tooltip ends.
  OrxInfoBox(int X, int Y, int W, int H, const char* L = nullptr);
  ~OrxInfoBox() override;

  const std::string* hoverText = nullptr;  // shown as the tooltip, through labelText
  // Asked for the tooltip where the hover text holds nothing to see (only blanks and line
  // breaks), each time the pointer is found resting; without it, or when it gives nothing
  // to see either, no tooltip shows.
  std::function<std::string()> blankHoverText;
  const std::string* clickText = nullptr;  // copied into textBuffer on a click
  Fl_Text_Buffer* textBuffer = nullptr;    // none: a click copies nothing
  Fl_Font tooltipFont = 0;

  int handle(int event) override;

  // Seconds between two looks at the pointer; it rests when it moved less than a pixel.
  static constexpr double restingInterval = 0.2;

private:
  static void restingCheck(void* box);
  void endQuickTooltip();
  // The tooltip's text while the pointer rests: the hover text, else blankHoverText's;
  // empty when neither has anything to see.
  std::string restingText() const;

  std::string shownHover_;  // the tooltip's text as the toolkit draws it
  int lastX_ = 0;  // pointer's screen position at the last look
  int lastY_ = 0;
};
