// Input blocking and guarded emission: which panel accepts input while a signal is emitted
// or a task runs, and when an emission requests a re-run.
#include <FL/Fl_Button.H>

#include <atomic>

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/inputBlocking.h"
#include "tests/toolkit/DisplayFixture.h"

namespace {

// Two panels side by side, each a modal root with a button, and a button outside both.
class TwoPanelsTest : public ToolkitTest {
public:
  void build() {
    for (int i = 0; i < 2; ++i) {
      panel[i] = new Orx_Group(10 + 190 * i, 10, 180, 100);
      panel[i]->modal_root = true;
      button[i] = new Orx_Button(20 + 190 * i, 20, 80, 25, i ? "B" : "A");
      button[i]->callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &callbacks[i]);
      panel[i]->end();
    }
    loose = new Orx_Button(20, 200, 80, 25, "Loose");
    loose->callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &callbacks[2]);
    show();
  }
  Orx_Group* panel[2] = {};
  Orx_Button* button[2] = {};
  Orx_Button* loose = nullptr;
  int callbacks[3] = {};
  std::atomic<bool> clicksMade{false};  // by a timer during a task
};

}  // namespace

TEST_F(ToolkitTest, FindModalRootTakesTheNearestFlaggedWidget) {
  auto* outer = new Orx_Group(0, 0, 400, 300);
  auto* inner = new Orx_Group(10, 10, 200, 200);
  auto* inside = new Orx_Box(20, 20, 10, 10);
  inner->end();
  auto* beside = new Orx_Box(300, 20, 10, 10);
  outer->end();
  auto* plainGroup = new Fl_Group(0, 0, 10, 10);
  auto* underPlain = new Orx_Box(0, 0, 5, 5);
  plainGroup->end();
  outer->modal_root = true;
  inner->modal_root = true;
  struct Case {
    const char* what;
    Fl_Widget* widget;
    Fl_Widget* root;
  } cases[] = {
      {"flag on the widget itself", inner, inner},
      {"nearest flagged ancestor", inside, inner},
      {"outer panel", beside, outer},
      {"no flag up to the window", underPlain, nullptr},
      {"null", nullptr, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(orx::findModalRoot(c.widget), c.root) << c.what;
}

TEST_F(TwoPanelsTest, WithoutTaskOrEmissionEveryWidgetTakesInput) {
  build();
  click(button[0]);
  click(button[1]);
  click(loose);
  EXPECT_EQ(callbacks[0] + callbacks[1] + callbacks[2], 3);
}

// A task started by panel A's signal: A's widgets work and ask for a re-run, B's and the
// loose widget's clicks are swallowed.
TEST_F(TwoPanelsTest, TaskFromAPanelLeavesOnlyThatPanelLive) {
  build();
  int runs = 0;
  button[0]->signal_clicked.connect([&](Fl_Widget*) {
    orx::runInBackground([&] {
      if (++runs > 1) return;
      xvfb::waitOnWorker([] { return orx::isRerunRequested(); });
    });
  });
  Fl::add_timeout(
      0.1,
      [](void* self) {
        auto* t = static_cast<TwoPanelsTest*>(self);
        EXPECT_EQ(emittingRoot, t->panel[0]);
        t->click(t->button[1]);
        t->click(t->loose);
        t->click(t->button[0]);  // same panel: reaches its callback and requests the re-run
      },
      this);
  click(button[0]);
  EXPECT_EQ(callbacks[1], 0);
  EXPECT_EQ(callbacks[2], 0);
  EXPECT_EQ(callbacks[0], 2);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(emittingRoot, nullptr);
}

// A task started from code blocks every widget that asks the test; windows still close.
// The task lasts until the clicks were made during it.
TEST_F(TwoPanelsTest, TaskStartedFromCodeBlocksEveryWidget) {
  build();
  bool windowCallback = false;
  window->callback([](Fl_Widget*, void* flag) { *static_cast<bool*>(flag) = true; },
                   &windowCallback);
  Fl::add_timeout(
      0.0,
      [](void* self) {
        auto* t = static_cast<TwoPanelsTest*>(self);
        t->click(t->button[0]);
        t->click(t->loose);
        t->window->do_callback();  // the close box
        t->clicksMade = true;
      },
      this);
  bool clickedDuringTask = false;
  orx::runInBackground(
      [&] { clickedDuringTask = xvfb::waitOnWorker([&] { return clicksMade.load(); }); });
  ASSERT_TRUE(clickedDuringTask);
  EXPECT_EQ(callbacks[0] + callbacks[2], 0);
  EXPECT_TRUE(windowCallback);
}

TEST_F(TwoPanelsTest, EmissionWithoutSlotsChangesNothing) {
  build();
  sigc::signal<void, Fl_Widget*> withSlot, withoutSlot;
  Fl_Widget* rootDuringInner = nullptr;
  withSlot.connect([&](Fl_Widget*) {
    orx::emitWidgetSignal(withoutSlot, button[1]);
    rootDuringInner = emittingRoot;
  });
  orx::emitWidgetSignal(withSlot, button[0]);
  EXPECT_EQ(rootDuringInner, panel[0]);
  EXPECT_EQ(emittingRoot, nullptr);
}

TEST_F(TwoPanelsTest, EmissionDuringATaskRequestsARerunOnlyForAPanelWidget) {
  build();
  sigc::signal<void, Fl_Widget*> changed;
  int emitted = 0;
  changed.connect([&](Fl_Widget*) { ++emitted; });
  bool requestedByLoose = true, requestedByPanel = false;
  orx::runInBackground([&] {
    if (emitted > 0) return;  // the re-run
    Fl::lock();
    orx::emitWidgetSignal(changed, loose);  // no modal root: emitted, no request
    requestedByLoose = orx::isRerunRequested();
    orx::emitWidgetSignal(changed, button[1]);
    requestedByPanel = orx::isRerunRequested();
    Fl::unlock();
  });
  EXPECT_EQ(emitted, 2);
  EXPECT_FALSE(requestedByLoose);
  EXPECT_TRUE(requestedByPanel);
}

// A message box that a slot opens while its panel emits must take input on its buttons.
TEST_F(TwoPanelsTest, MessageBoxOpenedFromASlotCanBeAnswered) {
  build();
  int answer = -1;
  button[0]->signal_clicked.connect([&](Fl_Widget*) {
    Orx_Double_Window box(200, 80, "Question");
    auto* yes = new Orx_Button(10, 10, 80, 25, "Yes");
    yes->callback(
        [](Fl_Widget* w, void* a) {
          *static_cast<int*>(a) = 1;
          w->window()->hide();
        },
        &answer);
    box.end();
    box.set_modal();
    box.show();
    Fl::add_timeout(
        0.1,
        [](void* b) {
          auto* dialog = static_cast<Fl_Window*>(b);
          Fl_Widget* yesButton = dialog->child(0);
          Fl::e_x = yesButton->x() + 5;
          Fl::e_y = yesButton->y() + 5;
          Fl::e_keysym = FL_Button + 1;
          Fl::e_is_click = 1;
          Fl::handle(FL_PUSH, dialog);
          Fl::handle(FL_RELEASE, dialog);
        },
        &box);
    xvfb::waitFor([&] { return !box.shown(); });
  });
  click(button[0]);
  EXPECT_EQ(answer, 1);
}
