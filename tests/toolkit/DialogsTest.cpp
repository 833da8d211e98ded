// The toolkit's boxes as the dialog seam shows them.
#include "toolkit/Dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/toolkit/DisplayFixture.h"

// Last: the X headers define macros that clash with the names above.
#include <FL/x.H>

namespace {

// The title of a box, as the toolkit holds it and as the X server shows it.
struct Titles {
  std::string label, shown;
};

// Notes the titles of the box once it is up, then closes it.
void noteAndClose(void* titles) {
  Fl_Window* box = Fl::modal();
  if (!box || !box->shown() || !box->visible()) {
    Fl::repeat_timeout(0.02, noteAndClose, titles);
    return;
  }
  Titles& seen = *static_cast<Titles*>(titles);
  seen.label = box->label() ? box->label() : "";
  char* name = nullptr;
  if (XFetchName(fl_display, fl_xid(box), &name) && name) seen.shown = name;
  if (name) XFree(name);
  xvfb::pressKey(box, FL_Escape);
  if (box->shown()) box->hide();
}

// Alerts, questions and lines of input alike carry the title the program gave, box after
// box (the toolkit leaves them untitled otherwise).
TEST(Dialogs, EveryBoxCarriesTheProgramsTitle) {
  xvfb::initToolkit();
  orx::setDialogTitle("Kelvanta Studio");
  const struct {
    const char* kind;
    std::function<void()> show;
  } boxes[] = {
      {"alert", [] { orx::alert("The file could not be read."); }},
      {"question",
       [] {
         orx::choice("Go on?", {{orx::Answer::cancel, "Cancel"}, {orx::Answer::confirm, "Go on"}});
       }},
      {"input",
       [] {
         std::string text = "name";
         orx::input("Name:", text);
       }},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.kind);
    Titles seen;
    Fl::add_timeout(0.02, noteAndClose, &seen);
    box.show();
    EXPECT_EQ(seen.label, "Kelvanta Studio");
    EXPECT_EQ(seen.shown, "Kelvanta Studio");
  }
}

}  // namespace
