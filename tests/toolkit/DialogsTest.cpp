// The toolkit's boxes as the dialog seam shows them.
#include "toolkit/Dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "tests/toolkit/drawnText.h"

// Last: the X headers define macros that clash with the names above.
#include <FL/x.H>

namespace {

// The title of a box, as the toolkit holds it and as the X server shows it.
struct Titles {
  std::string label, shown;
};

// Once the modal box is up: `note` takes what the test looks at, then the box is closed.
struct WhenUp {
  std::function<void(Fl_Window*)> note;
};

void closeWhenUp(void* whenUp) {
  Fl_Window* box = Fl::modal();
  if (!box || !box->shown() || !box->visible()) {
    Fl::repeat_timeout(0.02, closeWhenUp, whenUp);
    return;
  }
  static_cast<WhenUp*>(whenUp)->note(box);
  xvfb::pressKey(box, FL_Escape);
  if (box->shown()) box->hide();
}

// Shows a box with `show` and gives it to `note` once it is up.
void showAndNote(const std::function<void()>& show, std::function<void(Fl_Window*)> note) {
  WhenUp whenUp{std::move(note)};
  Fl::add_timeout(0.02, closeWhenUp, &whenUp);
  show();
  Fl::remove_timeout(closeWhenUp, &whenUp);  // no box came up: nothing is left to note into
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
    showAndNote(box.show, [&](Fl_Window* up) {
      seen.label = up->label() ? up->label() : "";
      char* name = nullptr;
      if (XFetchName(fl_display, fl_xid(up), &name) && name) seen.shown = name;
      if (name) XFree(name);
    });
    EXPECT_EQ(seen.label, "Kelvanta Studio");
    EXPECT_EQ(seen.shown, "Kelvanta Studio");
  }
}

// The message of the modal box that is up: the child with the longest label (the others are
// the icon and the buttons).
struct Message {
  std::string label;
  Fl_Font font = 0;
  int size = 0;
};

// Notes the message of the box that is up.
void noteMessage(Fl_Window* box, Message& seen) {
  for (int i = 0; i < box->children(); ++i) {
    const Fl_Widget* w = box->child(i);
    if (w->label() && std::string(w->label()).size() > seen.label.size()) {
      seen.label = w->label();
      seen.font = w->labelfont();
      seen.size = w->labelsize();
    }
  }
}

// A file name is shown whole and as itself in alerts and questions: from an '@' on, the
// toolkit would draw nothing of it, and a control character would be drawn raw.
TEST(Dialogs, AFileNameIsDrawnWholeAndReadable) {
  xvfb::initToolkit();
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* label;
    std::string text, shown;
  } cases[] = {
      {"an '@' in a name", "\"/tmp/nothere@x y.jpg\" could not be read: No such file.",
       "\"/tmp/nothere@x y.jpg\" could not be read: No such file."},
      {"'@@' and a leading '@'", "@@b.jpg and @x.jpg", "@@b.jpg and @x.jpg"},
      {"an escape character", "\"/tmp/a\x1B[31mb.jpg\" is missing.\nSecond line.",
       "\"/tmp/a\\x1B[31mb.jpg\" is missing.\nSecond line."},
      {"Latin-1 bytes", "\"/tmp/\xE9t\xE9.jpg\" is missing.",
       "\"/tmp/" + fffd + "t" + fffd + ".jpg\" is missing."},
  };
  const struct {
    const char* kind;
    std::function<void(const std::string&)> show;
  } boxes[] = {
      {"alert", [](const std::string& text) { orx::alert(text); }},
      {"question",
       [](const std::string& text) {
         orx::choice(text, {{orx::Answer::cancel, "Cancel"}, {orx::Answer::confirm, "Go on"}});
       }},
  };
  for (const auto& box : boxes)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(box.kind) + ", " + c.label);
      Message seen;
      showAndNote([&] { box.show(c.text); }, [&](Fl_Window* up) { noteMessage(up, seen); });
      EXPECT_EQ(orxtest::drawnOtherwise(seen.label.c_str(), c.shown, seen.font, seen.size), "");
    }
}

}  // namespace
