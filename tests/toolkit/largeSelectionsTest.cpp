// Large texts pasted or dropped from another program, which sends them in pieces: each
// road into each kind of field and onto a list takes the whole text, and a text too large
// is refused with an alert, the field as it was.
#include "toolkit/largeSelections.h"

#include <FL/Fl_File_Input.H>

#include <string>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "tests/toolkit/LargeTextSourceFixture.h"
#include "toolkit/Dialogs.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Input.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/toolkitTextFields.h"

using orxtest::LargeTextSource;
using orxtest::repeatedText;

namespace {

constexpr std::size_t megabyte = std::size_t(1) << 20;
constexpr int fieldLimit = 32767;  // the most a text field keeps of a paste

// Digits only: a line, and a number for a value input.
const std::string digits = "0123456789";
// Lines ended by a tab and a carriage return and line feed.
const std::string lines = "dusk\tnight\r\n";

// Equal texts, or where they part, without printing megabytes.
::testing::AssertionResult sameText(const std::string& got, const std::string& wanted) {
  if (got == wanted) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  return ::testing::AssertionFailure()
         << got.size() << " bytes instead of " << wanted.size() << ", apart from byte " << at
         << ": \"" << got.substr(at, 20) << "\" instead of \"" << wanted.substr(at, 20) << "\"";
}

enum class Road { ctrlV, middleClick, drop };

struct NotedAlerts : orx::Dialogs {
  NotedAlerts() { orx::setDialogs(this); }
  ~NotedAlerts() override { orx::setDialogs(nullptr); }
  void alert(const std::string& text) override { texts.push_back(text); }
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return orx::Answer::cancel;
  }
  bool input(const std::string&, std::string&) override { return false; }
  std::vector<std::string> texts;
};

// A field of each kind the program shows and a list that takes dropped files.
class LargeSelection : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    orx::receiveLargeSelections();
    orx::guardToolkitTextFields();
    name = new Orx_Input(100, 10, 200, 25, "Name");
    value = new Orx_Value_Input(100, 45, 100, 25, "Value");
    fileName = new Fl_File_Input(100, 80, 200, 35, "File name");
    list = new OrxWidgetBrowser(100, 130, 200, 150);
    list->end();
    list->signal_drop.connect([this] { dropped.assign(Fl::event_text(), Fl::event_length()); });
    show();
  }

  Fl_Input_& textOf(Fl_Widget* widget) {
    return widget == value ? value->input : *static_cast<Fl_Input_*>(widget);
  }

  // The paste or drop by `road` onto the middle of `widget` of `unit` repeated up to
  // `size` bytes, offered by another program; the owner's exit status once it is done.
  int deliver(Road road, Fl_Widget* widget, const std::string& unit, std::size_t size,
              long estimate = 0) {
    const int x = centreX(widget), y = centreY(widget);
    if (road == Road::drop) return LargeTextSource(window.get(), x, y, unit, size, estimate).wait();
    if (road == Road::ctrlV) click(widget);
    LargeTextSource source(road == Road::ctrlV ? "CLIPBOARD" : "PRIMARY", unit, size, estimate);
    if (road == Road::ctrlV) {
      key('v', "\x16", FL_CTRL);
    } else {
      push(x, y, 2);
      release(x, y, 2);
    }
    return source.wait();
  }

  // What the field shows once the paste arrived and the next drawing is due.
  std::string paste(Road road, Fl_Widget* field, const std::string& unit, std::size_t size,
                    long estimate = 0) {
    textOf(field).value("");
    EXPECT_EQ(deliver(road, field, unit, size, estimate), 0) << "the owner did not finish";
    EXPECT_TRUE(xvfb::waitFor([&] { return textOf(field).size() > 0; })) << "nothing came";
    Fl::check();
    return textOf(field).value();
  }

  NotedAlerts alerts;
  Orx_Input* name = nullptr;
  Orx_Value_Input* value = nullptr;
  Fl_File_Input* fileName = nullptr;
  OrxWidgetBrowser* list = nullptr;
  std::string dropped;
};

}  // namespace

// The texts cross the X server in pieces of about a megabyte, as common owners send them,
// announced without an estimate of the whole unless a row gives one. Each field keeps the
// start of the text as one line, as far as it holds.
TEST_F(LargeSelection, EachRoadIntoEachFieldTakesTheWholeTextAsOneLine) {
  const std::string line = repeatedText("dusk night ", 2 * fieldLimit).substr(0, fieldLimit);
  const std::string number = repeatedText(digits, fieldLimit);
  const struct {
    const char* label;
    Road road;
    Fl_Widget* field;
    const std::string& unit;
    std::size_t size;
    long estimate;
    const std::string& shown;
  } rows[] = {
      {"1 MB line, Ctrl+V into a name", Road::ctrlV, name, digits, megabyte, 0, number},
      {"1 MB line, middle click into a name", Road::middleClick, name, digits, megabyte, 0,
       number},
      {"1 MB line, drop into a name", Road::drop, name, digits, megabyte, 0, number},
      {"1 MB lines, Ctrl+V into a name", Road::ctrlV, name, lines, megabyte, 0, line},
      {"1 MB lines, middle click into the chooser's name", Road::middleClick, fileName, lines,
       megabyte, 0, line},
      {"1 MB lines, drop into the chooser's name", Road::drop, fileName, lines, megabyte, 0,
       line},
      {"1 MB line, Ctrl+V into the chooser's name", Road::ctrlV, fileName, digits, megabyte, 0,
       number},
      {"1 MB line, Ctrl+V into a value input", Road::ctrlV, value, digits, megabyte, 0, number},
      {"1 MB line, middle click into a value input", Road::middleClick, value, digits,
       megabyte, 0, number},
      {"1 MB line, drop into a value input", Road::drop, value, digits, megabyte, 0, number},
      {"1 MB lines with their size announced", Road::ctrlV, name, lines, megabyte,
       long(megabyte), line},
      {"1 MB lines with less than their size announced", Road::ctrlV, name, lines, megabyte,
       1000, line},
      {"16 MB line, Ctrl+V into a name", Road::ctrlV, name, digits, 16 * megabyte, 0, number},
      {"16 MB lines, middle click into the chooser's name", Road::middleClick, fileName, lines,
       16 * megabyte, 0, line},
      {"16 MB line, drop into a value input", Road::drop, value, digits, 16 * megabyte, 0,
       number},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_TRUE(sameText(paste(r.road, r.field, r.unit, r.size, r.estimate), r.shown));
  }
  EXPECT_EQ(alerts.texts, std::vector<std::string>{});
}

// A list of files dropped on a list arrives whole: a thousand long paths make a megabyte.
// Lines end in a line feed, as the toolkit makes of the line ends of a drop.
TEST_F(LargeSelection, AListTakesLongListsOfDroppedFilesWhole) {
  const std::string path = "file:///photos/" + std::string(1000, 'd') + "/dusk.tif\n";
  for (const std::size_t size : {megabyte, 16 * megabyte}) {
    SCOPED_TRACE(size);
    dropped.clear();
    EXPECT_EQ(deliver(Road::drop, list, path, size), 0) << "the drop was not finished";
    EXPECT_TRUE(sameText(dropped, repeatedText(path, size)));
  }
}

// Refused before the rest of it is kept: at once when the owner announces more, else as
// the pieces pass the limit. A paste afterwards is taken as usual.
TEST_F(LargeSelection, ATextTooLargeIsRefusedWithAnAlertAndChangesNothing) {
  const std::string alert =
      "The pasted or dropped text is larger than 64 MB and was not taken.";
  const long over = long(orx::largestPastedText) + 1;
  const struct {
    const char* label;
    Road road;
    std::size_t size;
    long estimate;
  } rows[] = {
      {"announced over the limit", Road::ctrlV, 2 * megabyte, over},
      {"found over the limit", Road::middleClick, orx::largestPastedText + 1, 0},
      {"dropped, announced over the limit", Road::drop, 2 * megabyte, over},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    alerts.texts.clear();
    name->value("dawn");
    EXPECT_EQ(deliver(r.road, name, digits, r.size, r.estimate), 0)
        << "the owner did not finish";
    EXPECT_TRUE(xvfb::waitFor([&] { return !alerts.texts.empty(); })) << "no alert came";
    EXPECT_EQ(alerts.texts, std::vector<std::string>{alert});
    Fl::check();
    EXPECT_STREQ(name->value(), "dawn");
  }
  EXPECT_TRUE(sameText(paste(Road::ctrlV, name, digits, 2 * megabyte),
                       repeatedText(digits, fieldLimit)));
}
