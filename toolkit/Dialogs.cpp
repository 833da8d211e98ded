#include "toolkit/Dialogs.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <atomic>

#include "toolkit/fontForText.h"
#include "toolkit/labelText.h"
#include "toolkit/wrapText.h"

namespace orx {

namespace {

// The font of a box's message: one with glyphs for every character of `text` (a file
// name may be Chinese), at the toolkit's default size. Returns the text as the box draws it
// literally (labelText), broken into lines that keep the box on the screen: the box grows
// to its longest line, and a deep path is one line.
std::string useFontFor(const std::string& message) {
  const std::string text = labelText(message);
  const Fl_Font font = fontForText(text, FL_HELVETICA);
  fl_message_font(font, -1);
  // The box's icon and margins take about 80 pixels beside the text.
  const double widest = std::max(340, Fl::w() - 120);
  return wrapToWidth(text, widest, [font](const std::string& piece) {
    fl_font(font, FL_NORMAL_SIZE);
    return fl_width(piece.c_str(), int(piece.size()));
  });
}

// The toolkit's modal boxes; the texts go through "%s" so that a '%' in a file name is
// shown as it is, and through labelText for an '@'.
class ToolkitDialogs : public Dialogs {
 public:
  void alert(const std::string& text) override {
    fl_alert("%s", useFontFor(text).c_str());
  }
  Answer choice(const std::string& question, const std::vector<Choice>& choices) override {
    const auto label = [&choices](std::size_t i) {
      return i < choices.size() ? choices[i].label : nullptr;
    };
    const int pressed =
        fl_choice("%s", label(0), label(1), label(2), useFontFor(question).c_str());
    const std::size_t i = std::size_t(std::max(pressed, 0));
    return i < choices.size() ? choices[i].answer : Answer::cancel;
  }
  bool input(const std::string& label, std::string& text) override {
    const char* answer = fl_input("%s", text.c_str(), labelText(label).c_str());
    if (!answer) return false;
    text = answer;
    return true;
  }
};

ToolkitDialogs toolkitDialogs;
std::atomic<Dialogs*> installed{nullptr};

}  // namespace

void setDialogs(Dialogs* dialogs) { installed = dialogs; }

void setDialogTitle(const std::string& title) { fl_message_title_default(title.c_str()); }

Dialogs& dialogs() {
  Dialogs* d = installed.load();
  return d ? *d : toolkitDialogs;
}

}  // namespace orx
