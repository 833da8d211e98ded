#include "toolkit/Dialogs.h"

#include <FL/fl_ask.H>

#include <atomic>

#include "toolkit/fontForText.h"

namespace orx {

namespace {

// The font of a box's message: one with glyphs for every character of `text` (a file
// name may be Chinese), at the toolkit's default size.
void useFontFor(const std::string& text) { fl_message_font(fontForText(text, FL_HELVETICA), -1); }

// The toolkit's modal boxes; the texts go through "%s" so that a '%' in a file name is
// shown as it is.
class ToolkitDialogs : public Dialogs {
 public:
  void alert(const std::string& text) override {
    useFontFor(text);
    fl_alert("%s", text.c_str());
  }
  int choice(const std::string& question, const char* button0, const char* button1,
             const char* button2) override {
    useFontFor(question);
    return fl_choice("%s", button0, button1, button2, question.c_str());
  }
  bool input(const std::string& label, std::string& text) override {
    const char* answer = fl_input("%s", text.c_str(), label.c_str());
    if (!answer) return false;
    text = answer;
    return true;
  }
};

ToolkitDialogs toolkitDialogs;
std::atomic<Dialogs*> installed{nullptr};

}  // namespace

void setDialogs(Dialogs* dialogs) { installed = dialogs; }

Dialogs& dialogs() {
  Dialogs* d = installed.load();
  return d ? *d : toolkitDialogs;
}

}  // namespace orx
