// Text pasted or dropped into a one-line field loses its control characters, on every road
// a user takes (Ctrl+V, a middle click, a drop from another program) and in every kind of
// field the program shows: its wrapped fields and the toolkit's own (the input box's, the
// file chooser's name, a spinner's), once the program guards those as it does at start-up.
#include "toolkit/textFieldPaste.h"

#include <FL/Fl_File_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Spinner.H>

#include <string>

#include "tests/toolkit/DisplayFixture.h"
#include "tests/toolkit/TextSourceFixture.h"
#include "toolkit/Orx_Input.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/toolkitTextFields.h"

TEST(OneLineText, EachRunOfControlsIsOneBlankAndNoneIsLeftAtTheEnds) {
  const struct {
    const char* label;
    const char* text;
    bool startsText, endsText;
    const char* line;
  } rows[] = {
      {"a copied name", "dusk\n", true, true, "dusk"},
      {"lines of another system", "dusk\r\nnight\r\n", true, true, "dusk night"},
      {"a row of a table", "72\t\t72", true, true, "72 72"},
      {"put after text", "\tdusk", false, true, " dusk"},
      {"put before text", "dusk\n", true, false, "dusk "},
      {"Unicode's controls and line separator", "a\xC2\x85" "b\xE2\x80\xA8" "c\x7F", true, true,
       "a b c"},
      {"other characters", "D\xC3\xA4mmerung\xC2\xA0\xE2\x80\xA6", true, true,
       "D\xC3\xA4mmerung\xC2\xA0\xE2\x80\xA6"},
      {"controls alone", "\r\n\t", false, false, " "},
  };
  for (const auto& r : rows)
    EXPECT_EQ(orx::oneLineText(r.text, r.startsText, r.endsText), r.line) << r.label;
}

namespace {

enum class Road { ctrlV, middleClick, drop };

// A field of each kind, their texts emptied before each paste.
class Paste : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    orx::guardToolkitTextFields();
    name = new Orx_Input(100, 10, 200, 25, "Name");
    number = new Orx_Int_Input(100, 45, 100, 25, "Number");
    value = new Orx_Value_Input(100, 80, 100, 25, "Value");
    value->bounds(0, 10);
    value->step(0.1);
    box = new Fl_Input(100, 115, 200, 25, "Box");
    fileName = new Fl_File_Input(100, 150, 200, 35, "File name");
    spinner = new Fl_Spinner(100, 195, 60, 25, "Spinner");
    spinner->range(1, 300);
    show();
  }

  // The text field a paste into `widget` fills.
  Fl_Input_* textOf(Fl_Widget* widget) {
    if (widget == value) return &value->input;
    if (widget == spinner) return static_cast<Fl_Input_*>(spinner->child(0));
    return static_cast<Fl_Input_*>(widget);
  }

  // `text` pasted by `road` into the field at its caret; what the field shows once the
  // paste arrived and the next drawing is due.
  std::string paste(Road road, Fl_Widget* widget, const std::string& text) {
    const int x = centreX(widget), y = centreY(widget);
    const std::string before = textOf(widget)->value();
    const int asked = source.requests;
    switch (road) {
      case Road::ctrlV:
        source.offer(text, true);
        key('v', "\x16", FL_CTRL);
        break;
      case Road::middleClick:
        source.offer(text, false);
        push(x, y, 2);
        release(x, y, 2);
        break;
      case Road::drop:
        EXPECT_TRUE(source.drop(window.get(), x, y, text)) << "the drop was not taken";
        break;
    }
    EXPECT_TRUE(xvfb::waitFor(
        [&] { return source.requests > asked && textOf(widget)->value() != before; }))
        << "nothing was pasted";
    Fl::check();  // runs what precedes the next drawing
    return textOf(widget)->value();
  }

  orxtest::TextSource source;
  Orx_Input* name = nullptr;
  Orx_Int_Input* number = nullptr;
  Orx_Value_Input* value = nullptr;
  Fl_Input* box = nullptr;
  Fl_File_Input* fileName = nullptr;
  Fl_Spinner* spinner = nullptr;
};

}  // namespace

TEST_F(Paste, EveryRoadIntoEveryFieldGivesOneLine) {
  const struct {
    const char* label;
    Fl_Widget* field;
    const char* text;
    const char* shown;
  } fields[] = {
      {"name", name, "dusk\r\nnight\t\n", "dusk night"},
      {"number", number, "72\r\n", "72"},
      {"value input", value, "2.5\t\n", "2.5"},
      {"the input box's", box, "dusk\r\nnight\t\n", "dusk night"},
      {"the chooser's name", fileName, "/photos/dusk\nnight.tif\r\n", "/photos/dusk night.tif"},
      {"a spinner's", spinner, "12\r\n", "12"},
  };
  const struct {
    const char* label;
    Road road;
  } roads[] = {{"Ctrl+V", Road::ctrlV}, {"middle click", Road::middleClick}, {"drop", Road::drop}};
  for (const auto& road : roads)
    for (const auto& f : fields) {
      SCOPED_TRACE(std::string(road.label) + " into " + f.label);
      textOf(f.field)->value("");
      click(f.field);
      EXPECT_EQ(paste(road.road, f.field, f.text), f.shown);
    }
}

// Between other text a run is one blank; the toolkit's fields take the same line as the
// program's, with the caret after the pasted text.
TEST_F(Paste, AroundTheFieldsTextARunIsOneBlankOrNothingAtTheStart) {
  const struct {
    const char* label;
    const char* field;
    int caret;
    const char* text;
    const char* shown;
    int caretAfter;
  } rows[] = {
      {"after text", "my", 2, "\tdusk", "my dusk", 7},
      {"before text", "dusk", 0, "\r\nmy\n", "mydusk", 2},
      {"inside text", "duskday", 4, "\n\nand\t", "dusk andday", 8},
  };
  for (Fl_Input_* field : {static_cast<Fl_Input_*>(name), static_cast<Fl_Input_*>(box)})
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(field->label()) + ", " + r.label);
      click(field);
      field->value(r.field);
      field->position(r.caret);
      EXPECT_EQ(paste(Road::ctrlV, field, r.text), r.shown);
      EXPECT_EQ(field->position(), r.caretAfter);
      EXPECT_EQ(field->mark(), r.caretAfter);
    }
}
