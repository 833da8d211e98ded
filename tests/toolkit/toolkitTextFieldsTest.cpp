// The toolkit's own text fields, which the program cannot wrap, once guarded as the program
// does at start-up: they leave menu shortcuts to their window and type no control
// character, and the real file chooser's name field and input box take a pasted line as
// the program's fields do.
#include "toolkit/toolkitTextFields.h"

#include <FL/Fl_File_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Spinner.H>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/scopedGlobals.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tests/toolkit/TextSourceFixture.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Orx_Menu_Bar.h"

namespace {

void count(Fl_Widget*, void* n) { ++*static_cast<int*>(n); }

// A menu bar with "Create many" on Ctrl+Shift+M above a field of each of the toolkit's
// kinds.
class ToolkitFields : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    orx::guardToolkitTextFields();
    auto* bar = new Orx_Menu_Bar(0, 0, 400, 25);
    bar->add("&Projects/Create &many...", FL_CTRL + FL_SHIFT + 'm', count, &many);
    box = new Fl_Input(100, 40, 200, 25, "Box");
    fileName = new Fl_File_Input(100, 80, 200, 35, "File name");
    spinner = new Fl_Spinner(100, 130, 60, 25, "Spinner");
    spinner->range(1, 300);
    show();
  }
  Fl_Input* box = nullptr;
  Fl_File_Input* fileName = nullptr;
  Fl_Spinner* spinner = nullptr;
  int many = 0;
};

// A temporary HOME for the test, where the toolkit's chooser keeps its settings; removed
// afterwards.
class TemporaryHome {
public:
  TemporaryHome() {
    char pattern[] = "/tmp/orxfieldsXXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    home = std::make_unique<orxtest::ScopedEnvironment>("HOME", folder.c_str());
  }
  ~TemporaryHome() {
    home.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder;

private:
  std::unique_ptr<orxtest::ScopedEnvironment> home;
};

std::function<void(Fl_Window*)> modalAction;

void tryModalAction(void*) {
  Fl_Window* modal = Fl::modal();
  if (!modal || !modal->visible() || !modal->contains(Fl::focus())) {
    Fl::repeat_timeout(0.02, tryModalAction);
    return;
  }
  const std::function<void(Fl_Window*)> act = std::move(modalAction);
  modalAction = nullptr;
  act(modal);
}

// Runs `act` from the event loop, with the window, once a modal window of the toolkit's is
// up and holds the keyboard focus.
void whenModalIsUp(std::function<void(Fl_Window*)> act) {
  modalAction = std::move(act);
  Fl::add_timeout(0.02, tryModalAction);
}

}  // namespace

TEST_F(ToolkitFields, MenuShortcutsRunAndNoControlCharacterIsTyped) {
  const struct {
    const char* label;
    int key;
    const char* text;
    int state;
    int many;
  } keys[] = {
      {"Ctrl+I", 'i', "\t", FL_CTRL, 0},
      {"Ctrl+J", 'j', "\n", FL_CTRL, 0},
      {"Ctrl+L", 'l', "\f", FL_CTRL, 0},
      {"Ctrl+M", 'm', "\r", FL_CTRL, 0},
      {"Ctrl+Shift+M", 'm', "\r", FL_CTRL | FL_SHIFT, 1},
  };
  const struct {
    const char* label;
    Fl_Widget* focus;
    Fl_Input_* text;
  } fields[] = {
      {"the input box's", box, box},
      {"the chooser's name", fileName, fileName},
      {"a spinner's", spinner, static_cast<Fl_Input_*>(spinner->child(0))},
  };
  for (const auto& f : fields)
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(f.label) + ", " + k.label);
      f.text->value("12");
      click(f.focus);
      ASSERT_EQ(Fl::focus(), f.text);
      f.text->position(1);
      many = 0;
      key(k.key, k.text, k.state);
      EXPECT_STREQ(f.text->value(), "12");
      EXPECT_EQ(f.text->position(), 1);
      EXPECT_EQ(many, k.many);
    }
}

// The real dialogs: a line pasted into the chooser's name, and into the input box, with a
// Ctrl+J typed after it; Enter takes what the field shows.
TEST(ToolkitDialogFields, TheChoosersNameAndTheInputBoxTakeAPastedLine) {
  xvfb::initToolkit();
  orx::guardToolkitTextFields();
  TemporaryHome home;
  orxtest::TextSource source;
  const auto pasteAndEnter = [&source](const std::string& text) {
    whenModalIsUp([&source, text](Fl_Window* dialog) {
      auto* field = dynamic_cast<Fl_Input_*>(Fl::focus());
      ASSERT_NE(field, nullptr);
      const int asked = source.requests;
      source.offer(text, true);
      xvfb::keyDown(dialog, 'a', "\x01", FL_CTRL);
      xvfb::keyDown(dialog, 'v', "\x16", FL_CTRL);
      const std::string before = field->value();
      EXPECT_TRUE(
          xvfb::waitFor([&] { return source.requests > asked && field->value() != before; }));
      xvfb::keyDown(dialog, 'j', "\n", FL_CTRL);
      xvfb::pressKey(dialog, FL_Enter, "\r");
      if (dialog->shown()) {  // Enter did not take the text: cancelled, the test goes on
        ADD_FAILURE() << "the dialog is still open";
        dialog->hide();
      }
    });
  };
  const struct {
    const char* label;
    const char* pasted;
    std::function<std::string()> run;  // the dialog's answer
    std::string taken;
  } dialogs[] = {
      {"the chooser's name", "dusk\r\nnight.tif\n",
       [&home] {
         const char* chosen = orx::FileChooser::instance()->run(
             "Save", "", 0, Fl_Native_File_Chooser::BROWSE_SAVE_FILE, home.folder.c_str(), nullptr);
         return std::string(chosen ? chosen : "(cancelled)");
       },
       home.folder + "/dusk night.tif"},
      {"the input box", "dusk\tset\r\n",
       [] {
         std::string text = "proposal";
         return orx::input("Name:", text) ? text : "(cancelled)";
       },
       "dusk set"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.label);
    pasteAndEnter(d.pasted);
    EXPECT_EQ(d.run(), d.taken);
  }
}
