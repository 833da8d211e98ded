// The added widget signals, driven by real events: the order of each emission relative to
// the widget's callback, and the change mark of the value setters.
#include <FL/Fl_Menu_Item.H>

#include <cmath>
#include <functional>

#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Scrollbar.h"
#include "toolkit/Orx_Window.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/changeMark.h"
#include "tests/toolkit/DisplayFixture.h"

namespace {

using Log = std::vector<std::string>;

// Slots and callbacks write "<name> <event>" into the test's log.
struct Recorder {
  // A reference to the fixture's log, so every Recorder writes into the vector the test checks.
  Log& log;
  // Each call connects one more slot, which appends `entry` on every emission and ignores the
  // widget pointer.
  void on(sigc::signal<void, Fl_Widget*>& signal, const std::string& entry) {
    signal.connect([this, entry](Fl_Widget*) { log.push_back(entry); });
  }
  template <class Button>
  void onValue(Button& button, const std::string& name) {
    // The slot reads button.value() when it runs, so the entry shows the value after the change: a
    // push logs "b value 1".
    button.signal_value_changed.connect([this, name, &button](Fl_Widget*) {
      log.push_back(name + " value " + std::to_string(int(button.value())));
    });
  }
};

// A plain toolkit callback logging "callback", so the log shows where the callback falls among the
// signal emissions.
void logCallback(Fl_Widget*, void* log) {
  static_cast<Log*>(log)->push_back("callback");
}

}  // namespace

TEST_F(ToolkitTest, PushButtonClickEmitsBothValuesThenClickedBeforeTheCallback) {
  auto* button = new Orx_Button(10, 10, 80, 25, "Push");
  show();
  Recorder r{log};
  r.onValue(*button, "b");
  r.on(button->signal_clicked, "clicked");
  button->callback(logCallback, &log);
  click(button);
  // The push emits value 1 and the release value 0; clicked and then the callback come after both.
  EXPECT_EQ(log, (Log{"b value 1", "b value 0", "clicked", "callback"}));
}

TEST_F(ToolkitTest, RadioClickReportsEverySiblingTurnedOff) {
  Orx_Button* radio[3];
  for (int i = 0; i < 3; ++i) {
    radio[i] = new Orx_Button(10 + 90 * i, 10, 80, 25);
    radio[i]->type(FL_RADIO_BUTTON);
  }
  show();
  // Two siblings on at once (set by code) must both be reported off.
  radio[0]->value(1);
  radio[1]->value(1);
  Recorder r{log};
  for (int i = 0; i < 3; ++i) r.onValue(*radio[i], "r" + std::to_string(i));
  r.on(radio[2]->signal_clicked, "clicked");
  // Clicking radio 2 turns it on and both siblings off: the clicked button's own change is logged
  // first, then the siblings in child order.
  click(radio[2]);
  EXPECT_EQ(log, (Log{"r2 value 1", "r0 value 0", "r1 value 0", "clicked"}));
  EXPECT_EQ(radio[2]->value(), 1);
}

TEST_F(ToolkitTest, ToggleButtonByMouseAndBySpaceKey) {
  auto* toggle = new Orx_Toggle_Button(10, 10, 80, 25, "Toggle");
  show();
  Recorder r{log};
  r.onValue(*toggle, "t");
  r.on(toggle->signal_clicked, "clicked");
  click(toggle);
  EXPECT_EQ(log, (Log{"t value 1", "clicked"}));
  log.clear();
  Fl::focus(toggle);
  // The space key toggles like a click: 1 goes back to 0 and clicked follows.
  key(' ', " ");
  EXPECT_EQ(log, (Log{"t value 0", "clicked"}));
}

TEST_F(ToolkitTest, SpaceKeyOnPushButtonFlashesItAndEmitsTwoValues) {
  auto* button = new Orx_Button(10, 10, 80, 25, "Push");
  show();
  Recorder r{log};
  r.onValue(*button, "b");
  r.on(button->signal_clicked, "clicked");
  button->callback(logCallback, &log);
  Fl::focus(button);
  key(' ', " ");
  EXPECT_EQ(log, (Log{"b value 1", "clicked", "callback"}));
  // Space only flashes a push button, so value 0 comes later from the event loop, after the
  // callback has already run.
  EXPECT_TRUE(xvfb::waitFor([&] { return button->value() == 0; }));
  EXPECT_EQ(log.back(), "b value 0");
}

TEST_F(ToolkitTest, ReleaseOutsideRestoresPushButtonWithoutClick) {
  auto* button = new Orx_Button(10, 10, 80, 25, "Push");
  show();
  Recorder r{log};
  r.onValue(*button, "b");
  r.on(button->signal_clicked, "clicked");
  push(centreX(button), centreY(button));
  drag(300, 200);  // off the button: the value goes back
  // No clicked entry: the release comes outside the button, so only the two value changes are
  // logged.
  release(300, 200);
  EXPECT_EQ(log, (Log{"b value 1", "b value 0"}));
}

TEST_F(ToolkitTest, CallbackThatDeletesTheButtonEndsTheHandling) {
  auto* button = new Orx_Button(10, 10, 80, 25, "Push");
  button->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE);
  show();
  int clicks = 0;
  button->signal_clicked.connect([&](Fl_Widget*) { ++clicks; });
  // With FL_WHEN_CHANGED the push itself runs this callback, which deletes the button before the
  // release arrives.
  button->callback([](Fl_Widget* w, void*) { delete w; });
  const int x = centreX(button), y = centreY(button);
  push(x, y);  // the value changes, the callback deletes the button mid-handling
  release(x, y);
  // The count stays at one: the release finds no button left to handle it.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(window->children(), 0);
}

// Every setter returns 1 and sets the mark exactly when the value really changes.
TEST_F(ToolkitTest, ValueSettersSetTheChangeMarkOnlyOnRealChanges) {
  auto* button = new Orx_Button(10, 10, 80, 25);
  auto* slider = new Orx_Slider(10, 50, 200, 20);
  auto* choice = new Orx_Choice(10, 80, 100, 25);
  choice->add("a|b|c");
  show();
  struct Case {
    const char* what;
    Fl_Widget* widget;
    std::function<void()> before;
    std::function<int()> set;
    int expected;
  };
  const Case cases[] = {
      {"button 0 -> 1", button, [&] { button->value(0); }, [&] { return button->value(1); }, 1},
      {"button 1 -> 1", button, [&] { button->value(1); }, [&] { return button->value(1); }, 0},
      {"button 1 -> 2 (is 1)", button, [&] { button->value(1); }, [&] { return button->value(2); },
       0},
      {"slider 0.25 -> 0.5", slider, [&] { slider->value(0.25); },
       [&] { return slider->value(0.5); }, 1},
      {"slider 0.5 -> 0.5", slider, [&] { slider->value(0.5); }, [&] { return slider->value(0.5); },
       0},
      {"choice 0 -> 2", choice, [&] { choice->value(0); }, [&] { return choice->value(2); }, 1},
      {"choice 2 -> item 2", choice, [&] { choice->value(2); },
       [&] { return choice->value(choice->menu() + 2); }, 0},
  };
  for (const Case& c : cases) {
    c.before();
    // The mark is cleared after before() has run, so only the change made by set() can leave it
    // on.
    orx::clearChangeMark(c.widget);
    EXPECT_EQ(c.set(), c.expected) << c.what;
    EXPECT_EQ(orx::hasChangeMark(c.widget), c.expected == 1) << c.what;
  }
  int valueSignals = 0;
  button->signal_value_changed.connect([&](Fl_Widget*) { ++valueSignals; });
  // The last case left the button at 1, so value(1) changes nothing and emits nothing, and only
  // value(0) emits.
  button->value(1);
  button->value(0);
  EXPECT_EQ(valueSignals, 1);  // code changes are reported too, unchanged values are not
}

TEST_F(ToolkitTest, SliderEmitsBeforeTheCallbackByItsWhenRules) {
  auto* slider = new Orx_Slider(10, 10, 210, 20);
  slider->type(FL_HOR_SLIDER);
  slider->bounds(0, 100);
  slider->step(1);
  show();
  Recorder r{log};
  r.on(slider->signal_changed, "changed");
  slider->callback(logCallback, &log);

  const int y = centreY(slider);
  push(50, y);  // brings the knob under the pointer, so that later pushes there keep it
  release(50, y);
  log.clear();

  // With FL_WHEN_RELEASE nothing is reported unless the value at release differs from the value at
  // push; dragging out to 120 and back to 50 returns to the start.
  slider->when(FL_WHEN_RELEASE);
  push(50, y);
  const double start = slider->value();
  drag(120, y);
  drag(50, y);
  ASSERT_EQ(slider->value(), start);
  release(50, y);
  EXPECT_TRUE(log.empty()) << "released at its start value";

  slider->when(FL_WHEN_CHANGED);
  push(50, y);
  drag(80, y);
  drag(80, y);  // no change, no emission
  drag(120, y);
  release(120, y);
  // Each drag that moves the knob gives one changed/callback pair: one for x 80 and one for x 120;
  // the release adds nothing.
  EXPECT_EQ(log, (Log{"changed", "callback", "changed", "callback"}));
  EXPECT_TRUE(orx::hasChangeMark(slider));
}

TEST_F(ToolkitTest, InputWithWhenChangedEmitsAfterEachEditsCallback) {
  auto* input = new Orx_Input(60, 10, 200, 25, "Text");
  input->when(FL_WHEN_CHANGED);
  show();
  Recorder r{log};
  r.on(input->signal_changed, "changed");
  input->callback(logCallback, &log);
  Fl::focus(input);
  type("ab");
  // For text input the callback runs first and the signal after it, the reverse of the button
  // order.
  EXPECT_EQ(log, (Log{"callback", "changed", "callback", "changed"}));
  EXPECT_STREQ(input->value(), "ab");
}

// Each test calls build() itself; the second field exists so that clicking it takes the focus away
// from the value input.
class ValueInputTest : public ToolkitTest {
protected:
  void build() {
    input = new Orx_Value_Input(60, 10, 100, 25, "Value");
    input->bounds(0, 100);
    input->step(0.1);
    input->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
    other = new Orx_Input(60, 50, 100, 25, "Other");
    show();
    // The value is rounded before logging, so 42.0 shows as "changed 42".
    input->signal_changed.connect([this](Fl_Widget*) {
      log.push_back("changed " + std::to_string(int(std::lround(input->value()))));
    });
  }
  void selectAllAndType(const char* text) {
    click(input);
    ASSERT_EQ(Fl::focus(), input) << "the value input keeps the focus itself";
    // Selects the whole text of the embedded input, so that the typed text replaces the old value.
    input->input.position(0, input->input.size());
    type(text);
  }
  Orx_Value_Input* input = nullptr;
  Orx_Input* other = nullptr;
};

TEST_F(ValueInputTest, DefaultCallbackEmitsOnceOnEnterReleaseAndNotAgainOnLeaving) {
  build();
  selectAllAndType("42");
  key(FL_Enter, "\r");
  EXPECT_TRUE(log.empty()) << "the press commits, the release reports";
  keyUp(FL_Enter);
  EXPECT_EQ(log, (Log{"changed 42"}));
  click(other);
  EXPECT_EQ(Fl::focus(), other);
  // Leaving after the Enter report logs nothing more, since the value has not changed since then.
  EXPECT_EQ(log, (Log{"changed 42"}));
  EXPECT_EQ(input->value(), 42.0);
}

TEST_F(ValueInputTest, LeavingAfterTypingReportsTheTypedValue) {
  build();
  selectAllAndType("7");
  click(other);
  // Without Enter, losing the focus is what reports the typed value.
  EXPECT_EQ(log, (Log{"changed 7"}));
}

TEST_F(ValueInputTest, OwnCallbackTakesTheReportsInstead) {
  build();
  input->callback(logCallback, &log);
  selectAllAndType("5");
  key(FL_Enter, "\r");
  keyUp(FL_Enter);
  click(other);
  // With a callback of the test's own, the signal's report does not appear and the callback runs
  // once.
  EXPECT_EQ(log, (Log{"callback"}));
}

TEST_F(ValueInputTest, DragCountsStepsBeyondTheDeadZoneTimesTheButtonFactor) {
  build();
  input->value(20);
  const int x = centreX(input), y = centreY(input);
  struct Case {
    int button, dx;
    double expected;
  } cases[] = {
      {1, 4, 20.0},   // inside the dead zone
      {1, 15, 21.0},  // (15 - 5) steps of 0.1
      {2, 15, 30.0},  // x10
      {3, -8, 0.0},   // (-8 + 5) x 100 steps = -30, clamped to the range
  };
  for (const Case& c : cases) {
    // Each case starts again from 20, so the cases do not add up; the release after the check ends
    // the drag.
    input->value(20);
    push(x, y, c.button);
    drag(x + c.dx, y, c.button);
    EXPECT_NEAR(input->value(), c.expected, 1e-9) << "button " << c.button << " dx " << c.dx;
    release(x + c.dx, y, c.button);
  }
}

TEST_F(ToolkitTest, CloseBoxWithSlotLeavesTheWindowOpen) {
  show();
  int closes = 0;
  window->signal_close.connect([&](Fl_Window*) { ++closes; });
  // The connected slot takes the close request, so the window stays shown.
  window->do_callback();  // what the close box does
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(window->shown());
  Orx_Double_Window plain(100, 100);
  plain.show();
  plain.do_callback();
  EXPECT_FALSE(plain.shown()) << "without a slot the close box hides the window";
}

TEST_F(ToolkitTest, ChoiceShortcutPicksBeforeTheItemCallback) {
  auto* choice = new Orx_Choice(60, 10, 100, 25, "Pick");
  choice->add("one", FL_CTRL + 'o', logCallback, &log);
  choice->add("two", FL_CTRL + 't', logCallback, &log);
  show();
  Recorder r{log};
  r.on(choice->signal_picked, "picked");
  r.on(choice->signal_popup, "popup");
  // A Ctrl+T shortcut is dispatched through FL_SHORTCUT with the event fields set by hand; it
  // picks "two", index 1, without opening the menu.
  Fl::e_state = FL_CTRL;
  Fl::e_keysym = 't';
  Fl::e_text = const_cast<char*>("t");
  Fl::e_length = 1;
  Fl::handle(FL_SHORTCUT, window.get());
  // The picked signal comes before the item's callback, and no popup entry is logged since no menu
  // is shown.
  EXPECT_EQ(log, (Log{"picked", "callback"}));
  EXPECT_EQ(choice->value(), 1);
}

TEST_F(ToolkitTest, ChoicePopupSignalComesBeforeTheMenuAndMayRefillIt) {
  auto* choice = new Orx_Choice(60, 10, 100, 25, "Pick");
  choice->add("stale");
  show();
  bool menuShown = false;
  choice->signal_popup.connect([&](Fl_Widget*) {
    // A grab in progress would mean the menu was already up; false shows the signal runs before
    // the menu opens.
    menuShown = Fl::grab() != nullptr;
    choice->clear();
    choice->add("fresh");
  });
  choice->signal_picked.connect([&](Fl_Widget*) { log.push_back(choice->text()); });
  // Once the menu is up, Down and Enter pick its first item.
  xvfb::whenMenuIsUp([](Fl_Window* menu) {
    xvfb::keyDown(menu, FL_Down);
    xvfb::keyDown(menu, FL_Enter);
  });
  // click() returns after the scheduled Down and Enter have picked from the menu, whose only item
  // is now "fresh".
  click(choice);
  EXPECT_FALSE(menuShown);
  EXPECT_EQ(log, (Log{"fresh"}));
}

TEST_F(ToolkitTest, TabSwitchByMouseCallsBackThenEmits) {
  auto* tabs = new Orx_Tabs(10, 10, 300, 200);
  {
    auto* o = new Orx_Group(10, 35, 300, 175, "First");
    o->end();
  }
  auto* second = new Orx_Group(10, 35, 300, 175, "Second");
  second->end();
  tabs->end();
  show();
  Recorder r{log};
  r.on(tabs->signal_tab_changed, "tab changed");
  tabs->callback(logCallback, &log);
  // The second tab's label lies right of the first one's, on the tab strip.
  int x = 20;
  while (x < 300 && tabs->which(x, 20) != second) ++x;
  ASSERT_LT(x, 300);
  push(x, 20);
  release(x, 20);
  // Tabs run the callback before the signal, the reverse of the button order.
  EXPECT_EQ(log, (Log{"callback", "tab changed"}));
  EXPECT_EQ(tabs->value(), second);
  push(x, 20);
  release(x, 20);
  EXPECT_EQ(log.size(), 2u) << "the current tab again is no switch";
}

TEST_F(ToolkitTest, ScrollbarKeyboardCallsBackWithoutTheSignal) {
  auto* scrollbar = new Orx_Scrollbar(10, 10, 200, 20);
  scrollbar->type(FL_HORIZONTAL);
  scrollbar->value(50, 10, 0, 100);
  show();
  Recorder r{log};
  r.on(scrollbar->signal_changed, "changed");
  scrollbar->callback(logCallback, &log);
  Fl::focus(scrollbar);
  key(FL_Right);
  // The keyboard step goes to the callback alone: 50 plus one line gives 66.
  EXPECT_EQ(log, (Log{"callback"}));
  EXPECT_EQ(scrollbar->value(), 66) << "one line of 16";
  log.clear();
  const int rightArrow = scrollbar->x() + scrollbar->w() - 5;
  push(rightArrow, centreY(scrollbar));  // the same step by mouse
  // The mouse step on the right arrow emits changed before the callback and moves 66 to 82.
  EXPECT_EQ(log, (Log{"changed", "callback"}));
  EXPECT_EQ(scrollbar->value(), 82);
  release(rightArrow, centreY(scrollbar));
}

TEST_F(ToolkitTest, OutputReleaseCallsBackWithoutTheSignal) {
  auto* output = new Orx_Output(60, 10, 200, 25, "Out");
  output->value("read only");
  show();
  Recorder r{log};
  r.on(output->signal_changed, "changed");
  output->callback(logCallback, &log);
  click(output);
  // A release on a read-only output runs the callback but does not emit changed.
  EXPECT_EQ(log, (Log{"callback"}));
}

TEST_F(ToolkitTest, OnlyTopLevelWindowsEmitActivate) {
  auto* sub = new Orx_Window(10, 10, 100, 100);
  sub->end();
  show();
  int top = 0, inner = 0;
  window->signal_activate.connect([&](Fl_Window*) { ++top; });
  sub->signal_activate.connect([&](Fl_Window*) { ++inner; });
  // FL_FOCUS is handed straight to each window; only the top-level one emits activate.
  window->handle(FL_FOCUS);
  sub->handle(FL_FOCUS);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(inner, 0);
}
