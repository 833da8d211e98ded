// The keys the wrapped text fields leave to their window, through the toolkit's own key
// dispatch: a menu's shortcut runs its entry whatever field has the focus, Ctrl with a
// letter never types a control character, and the fields' editing keys stay theirs where
// no menu takes them.
#include "toolkit/textFieldKeys.h"

#include <FL/Fl_Menu_Item.H>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Input.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Value_Input.h"

namespace {

void count(Fl_Widget*, void* n) { ++*static_cast<int*>(n); }

// A menu bar with "Select all" on Ctrl+A and "Create many" on Ctrl+Shift+M above a text
// field of each kind.
class TextFieldKeys : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    bar = new Orx_Menu_Bar(0, 0, 400, 25);
    bar->add("&Projects/Select &all", FL_CTRL + 'a', count, &selectAll);
    bar->add("&Projects/Create &many...", FL_CTRL + FL_SHIFT + 'm', count, &many);
    name = new Orx_Input(100, 40, 200, 25, "Name");
    name->value("dusk");
    value = new Orx_Value_Input(100, 80, 100, 25, "Value");
    value->bounds(0, 10);
    value->step(0.1);
    value->value(2.5);
    path = new Orx_Output(100, 120, 200, 25, "Path");
    path->value("/photos/dusk.tif");
    number = new Orx_Int_Input(100, 160, 100, 25, "Number");
    number->value("72");
    show();
  }
  Fl_Menu_Item* selectAllEntry() {
    return const_cast<Fl_Menu_Item*>(bar->find_item("&Projects/Select &all"));
  }
  // The text field of a focus widget: a value input edits in a field of its own.
  static Fl_Input_* textOf(Fl_Widget* w) {
    if (auto* v = dynamic_cast<Orx_Value_Input*>(w)) return &v->input;
    return dynamic_cast<Fl_Input_*>(w);
  }

  Orx_Menu_Bar* bar = nullptr;
  Orx_Input* name = nullptr;
  Orx_Value_Input* value = nullptr;
  Orx_Output* path = nullptr;
  Orx_Int_Input* number = nullptr;
  int selectAll = 0, many = 0;
};

}  // namespace

TEST_F(TextFieldKeys, MenuShortcutsRunTheirEntriesAndNoControlCharacterIsTyped) {
  const struct {
    const char* label;
    int key;
    const char* text;  // what the key types, as the display reports it
    int state;
    int selectAll, many;  // the entries' runs
  } keys[] = {
      {"Ctrl+I", 'i', "\t", FL_CTRL, 0, 0},
      {"Ctrl+J", 'j', "\n", FL_CTRL, 0, 0},
      {"Ctrl+L", 'l', "\f", FL_CTRL, 0, 0},
      {"Ctrl+M", 'm', "\r", FL_CTRL, 0, 0},
      {"Ctrl+Alt+I", 'i', "\t", FL_CTRL | FL_ALT, 0, 0},
      {"Ctrl+Shift+M", 'm', "\r", FL_CTRL | FL_SHIFT, 0, 1},
      {"Ctrl+A", 'a', "\x01", FL_CTRL, 1, 0},
  };
  for (Fl_Widget* field : {static_cast<Fl_Widget*>(name), static_cast<Fl_Widget*>(value),
                           static_cast<Fl_Widget*>(path), static_cast<Fl_Widget*>(number)}) {
    SCOPED_TRACE(field->label());
    for (const auto& k : keys) {
      SCOPED_TRACE(k.label);
      click(field);
      ASSERT_EQ(Fl::focus(), field);
      Fl_Input_* text = textOf(field);
      const std::string before = text->value();
      const int position = text->position(), mark = text->mark();
      selectAll = many = 0;
      key(k.key, k.text, k.state);
      EXPECT_EQ(text->value(), before);
      EXPECT_EQ(text->position(), position);
      EXPECT_EQ(text->mark(), mark);
      EXPECT_EQ(selectAll, k.selectAll);
      EXPECT_EQ(many, k.many);
    }
  }
}

// Ctrl+A is the field's select all while no shown, active menu entry of its window has it.
TEST_F(TextFieldKeys, EditingKeysStayTheFieldsWhereNoMenuTakesThem) {
  Orx_Double_Window other(500, 40, 200, 50, "other");
  auto* otherBar = new Orx_Menu_Bar(0, 0, 200, 25);
  int otherSelectAll = 0;
  otherBar->add("&Edit/Select &all", FL_CTRL + 'a', count, &otherSelectAll);
  other.end();
  xvfb::showAndWait(&other);
  const struct {
    const char* label;
    std::function<void()> set, reset;
  } menus[] = {
      {"entry hidden", [&] { selectAllEntry()->hide(); }, [&] { selectAllEntry()->show(); }},
      {"entry inactive", [&] { selectAllEntry()->deactivate(); },
       [&] { selectAllEntry()->activate(); }},
      {"menu bar hidden", [&] { bar->hide(); }, [&] { bar->show(); }},
  };
  for (const auto& m : menus) {
    SCOPED_TRACE(m.label);
    m.set();
    name->value("dusk");
    click(name);
    key('a', "\x01", FL_CTRL);
    EXPECT_EQ(std::abs(name->position() - name->mark()), 4) << "all selected";
    key('x', "\x18", FL_CTRL);
    EXPECT_STREQ(name->value(), "");
    key('v', "\x16", FL_CTRL);
    EXPECT_STREQ(name->value(), "dusk");
    key('h', "\b", FL_CTRL);
    EXPECT_STREQ(name->value(), "dus");
    key('z', "\x1a", FL_CTRL);
    EXPECT_STREQ(name->value(), "dusk");
    key('m', "m");
    EXPECT_STREQ(name->value(), "duskm");
    EXPECT_EQ(selectAll + otherSelectAll, 0);
    m.reset();
  }
}
