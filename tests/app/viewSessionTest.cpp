// The views in a real session: a user who goes on working while the Navigator and the
// Preview update. Real X events reach the running program while its render passes, slowed
// down here, are still at work; once every update has ended, what the views hold must be
// what a fresh render of the final settings gives.
#include <FL/Fl.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "base/parallel.h"
#include "engine/render/levelAreas.h"
#include "pyramid/pyramidReduction.h"
#include "image/model/ImageData.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/averageBlendingUI.h"
#include "modules/creativeBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "plot/OrxCurves.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Scrollbar.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"
#include "tonemap/ORXCompressorUI.h"
#include "views/OrxImageDisplay.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/OrxPSImageUI.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/OrxXYReader.h"
#include "views/Preview.h"
#include "views/navigatorUI.h"

// Last: the X headers it brings define macros that clash with the names above.
#include <FL/x.H>

using namespace orxtest;

namespace {

using namespace std::chrono_literals;

// How much slower the passes run: each navigator region and each preview tile waits this
// long first, so that an update lasts long enough for events to arrive meanwhile.
constexpr auto regionPause = 12ms;
constexpr auto tilePause = 60ms;

// The pixels of a level's window, row by row.
template <class T>
std::vector<T> windowPixels(orx::PyramidPreviewImage<T>* level) {
  std::vector<T> pixels;
  if (!level || !level->data()) return pixels;
  const orx::BufferRect w = orx::windowArea(*level);
  for (int y = w.y0; y < w.y1; ++y)
    for (int x = w.x0; x < w.x1; ++x) pixels.push_back(level->rowBegin(y)[x]);
  return pixels;
}

template <class T>
int differingPixels(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// How the side columns left of an image pyramid's columns are filled, on its finest level:
// from the opposite edge (a panorama wraps), by repeating the edge column, or neither. Read
// on the first row whose two edge pixels differ.
enum class Sides { wrapped, repeated, neither };
Sides sideColumns(const orx::HalfPyramid& pyramid) {
  if (pyramid.empty()) return Sides::neither;
  const orx::HalfLevel& level = pyramid.back();
  const orx::BufferRect w = orx::windowArea(level);
  if (w.x0 < 1) return Sides::neither;
  for (int y = w.y0; y < w.y1; ++y) {
    const orx::HalfRgb* row = level.rowBegin(y);
    if (row[w.x0] == row[w.x1 - 1]) continue;
    if (row[w.x0 - 1] == row[w.x1 - 1]) return Sides::wrapped;
    if (row[w.x0 - 1] == row[w.x0]) return Sides::repeated;
    return Sides::neither;
  }
  return Sides::neither;
}

// The top-level window of a widget and the widget's point at fractions (fx, fy) of its
// box, in that window's coordinates.
Fl_Window* pointIn(Fl_Widget* widget, double fx, double fy, int& x, int& y) {
  Fl_Window* window = widget->window();
  x = widget->x() + int(widget->w() * fx);
  y = widget->y() + int(widget->h() * fy);
  while (window->window()) {
    x += window->x();
    y += window->y();
    window = window->window();
  }
  return window;
}

void sendClick(Fl_Widget* widget, double fx = 0.5, double fy = 0.5) {
  int x, y;
  Fl_Window* window = pointIn(widget, fx, fy, x, y);
  sendButton(window, x, y, Button1, true);
  sendButton(window, x, y, Button1, false);
}

// A point on the tab header of `page`, found by the toolkit's own hit test.
bool tabHeader(Fl_Tabs* tabs, Fl_Widget* page, int& x, int& y) {
  for (x = tabs->x() + 2; x < tabs->x() + tabs->w(); x += 4)
    for (y = tabs->y() + 2; y < page->y(); y += 4)
      if (tabs->which(x, y) == page) return true;
  return false;
}

// Holds one thread of a running task's slowed passes while a script sends steps meant for
// that task: the task cannot end before the loop has handled their events, however long the
// machine keeps the event loop from running. The task's other threads go on meanwhile.
class PassGate {
 public:
  // From a pass: the first thread to come while a hold is asked for waits until it is
  // released. Passes on the event loop's thread never wait, as that thread releases it.
  void pass() {
    if (std::this_thread::get_id() == loopThread_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!held_ || waiting_ > 0) return;
    ++waiting_;
    released_.wait_for(lock, std::chrono::seconds(60), [this] { return !held_; });
    --waiting_;
  }
  // Asks for a hold; true once a thread waits in it.
  bool hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
    return waiting_ > 0;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

 private:
  const std::thread::id loopThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int waiting_ = 0;
};

// One part of a user action, sent as X events without waiting for them to be handled. The
// toolkit merges the pointer moves of one batch of events into one, delivered after the
// batch, so a drag is sent as steps of its own.
struct Step {
  enum When {
    starting,  // sent once no task has run for a moment; starts the task of the busy steps
    busy,      // sent while a task runs, which cannot end until the events are handled
    calm,      // sent once no task runs; starts nothing
    next       // sent at the next tick, whatever runs
  };
  const char* name;
  When when;
  std::function<void()> send;
};

using Steps = std::vector<Step>;

// Plays a script from a timer of the event loop, so that steps are sent also from inside
// the nested loop that dispatches events while a task runs.
class Script {
 public:
  Script(const std::vector<Steps>& actions, PassGate& gate) : gate_(gate) {
    for (const Steps& action : actions) steps_.insert(steps_.end(), action.begin(), action.end());
    Fl::add_check(countTurn, this);
    Fl::add_timeout(interval, tick, this);
  }
  ~Script() {
    Fl::remove_timeout(tick, this);
    Fl::remove_check(countTurn, this);
    gate_.release();
  }
  bool done() const { return next_ == steps_.size() && !holding_; }
  // The steps that were to be sent during a task but found none running.
  const std::vector<std::string>& missedTasks() const { return missed_; }

 private:
  static constexpr double interval = 0.01;
  // A step waits this long at most for the program to be in the state it is meant for.
  static constexpr double patience = 30.0;
  static constexpr double calmTime = 0.1;

  static void countTurn(void* data) { ++static_cast<Script*>(data)->turns_; }

  static void tick(void* data) {
    Script& s = *static_cast<Script*>(data);
    if (s.done()) return;
    // A timer that fell behind fires again at once, before the loop has read the events just
    // sent: the program would take two steps as one batch, the second in a state not yet
    // reached. One step per turn of the loop, once the last step's events are all read.
    if (s.turns_ == s.lastTurn_ || XQLength(fl_display) > 0) {
      Fl::repeat_timeout(interval, tick, data);
      return;
    }
    s.lastTurn_ = s.turns_;
    // The task is held through a run of busy steps and the drag moves among them, and may
    // end once they have been handled.
    if (s.holding_ && (s.next_ == s.steps_.size() || s.steps_[s.next_].when == Step::starting ||
                       s.steps_[s.next_].when == Step::calm)) {
      s.holding_ = false;
      s.gate_.release();
    }
    if (s.done()) return;
    const Step& step = s.steps_[s.next_];
    const bool running = taskState.load() != taskIdle;
    // Calm for a moment: the end of a task may start the changes it deferred.
    s.calm_ = running || sizingWindow ? 0 : s.calm_ + interval;
    const bool ready = step.when == Step::next ||
                       (step.when == Step::busy ? running && s.gate_.hold()
                                                : s.calm_ >= calmTime);
    if (ready || s.waited_ >= patience) {
      if (step.when == Step::busy && !running) s.missed_.push_back(step.name);
      step.send();
      // In the queue now, so that the loop's next read takes this step's events alone.
      XSync(fl_display, False);
      s.holding_ = s.holding_ || step.when == Step::busy;
      ++s.next_;
      s.waited_ = 0;
    } else {
      s.waited_ += interval;
    }
    Fl::repeat_timeout(interval, tick, data);
  }

  PassGate& gate_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  unsigned long turns_ = 0;  // turns of the event loop so far
  unsigned long lastTurn_ = 0;  // the turn of the last tick that looked at the program
  bool holding_ = false;  // a busy step was sent: the task is held
  double waited_ = 0;
  double calm_ = 0;
  std::vector<std::string> missed_;
};

class ViewSession : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
    app().windows->navigator->position(40, 60);
    app().windows->toolsWindow->position(700, 600);
  }

  navigatorUI& views() { return *app().windows->navigator; }

  // A bracket of the tripod set, opened as from the command line, darkest first unless the
  // files are named in another order.
  void openBracket(const std::vector<const char*>& names = {"window_ev-2.jpg", "window_ev0.jpg",
                                                             "window_ev+2.jpg"}) {
    std::vector<std::string> files;
    for (const char* f : names)
      files.push_back(testData(std::string("bracketed-window-tripod/") + f));
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (std::string& f : files) arguments.push_back(f.data());
    app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
    ASSERT_EQ(app().images.size(), files.size());
    quiet();
    ASSERT_TRUE(views().shown());
    ASSERT_EQ(views().imagesLoaded, 1);
  }

  // A click as a step of its own, dispatched before the call returns.
  void clickNow(Fl_Widget* widget, double fx = 0.5, double fy = 0.5) {
    sendClick(widget, fx, fy);
    settle();
    quiet();
  }

  // A click on the header of a tab's page, dispatched before the call returns.
  void clickTabNow(Fl_Tabs* tabs, Fl_Widget* page) {
    int x, y;
    ASSERT_TRUE(tabHeader(tabs, page, x, y));
    int wx, wy;
    Fl_Window* window = pointIn(tabs, 0, 0, wx, wy);
    sendButton(window, wx + x - tabs->x(), wy + y - tabs->y(), Button1, true);
    sendButton(window, wx + x - tabs->x(), wy + y - tabs->y(), Button1, false);
    settle();
    quiet();
  }

  // The outputs of both sets equal, pixel for pixel, what a full render from the first stage
  // at full speed gives, on the sets as they are placed.
  void expectFreshRender() {
    navigatorUI& v = views();
    const auto navigatorOutput = [&v] {
      return windowPixels(orx::baseLevelOf(v.session.navigatorSet().output));
    };
    const auto previewOutput = [&v] {
      return windowPixels(orx::baseLevelOf(v.session.previewSet().output));
    };
    const std::vector<orx::FloatRgb> navigatorPixels = navigatorOutput();
    const std::vector<orx::FloatRgb> previewPixels = previewOutput();
    ASSERT_FALSE(navigatorPixels.empty());
    ASSERT_TRUE(!v.preview->visible() || !previewPixels.empty());
    const orx::RenderSession::Passes current = v.session.passes();
    if (real.region) v.session.setPasses(real);
    v.onAlignmentChanged();
    quiet();
    v.session.setPasses(current);
    EXPECT_EQ(differingPixels(navigatorOutput(), navigatorPixels), 0);
    if (v.preview->visible()) {
      EXPECT_EQ(differingPixels(previewOutput(), previewPixels), 0);
    }
  }

  void slowDown() {
    real = views().session.passes();
    const orx::RenderSession::Passes fast = real;
    orx::RenderSession::Passes gated = real;
    PassGate* gate = &this->gate;
    gated.region = [fast, gate](const orx::RenderSettings& s, orx::PipelineViews& v,
                                orx::PreviewStageFlags f, const orx::PreviewGeometry& g) {
      std::this_thread::sleep_for(regionPause);
      gate->pass();
      fast.region(s, v, f, g);
    };
    gated.tiles = [fast, gate](const orx::PreviewGeometry& g, orx::PipelinePyramids& set,
                               orx::PreviewStageFlags f, const orx::RenderSettings& s) {
      orx::RenderSettings slowed = s;
      slowed.progressStep = [step = s.progressStep, gate] {
        std::this_thread::sleep_for(tilePause);
        gate->pass();
        if (step) step();
      };
      fast.tiles(g, set, f, slowed);
    };
    views().session.setPasses(gated);
  }

  // The actions of a script.
  Steps tab(const char* name, Step::When when, Fl_Tabs* tabs, Fl_Widget* page) {
    return {{name, when, [tabs, page] {
               int x, y;
               if (!tabHeader(tabs, page, x, y)) {
                 ADD_FAILURE() << "no header for the tab";
                 return;
               }
               int wx, wy;
               Fl_Window* window = pointIn(tabs, 0, 0, wx, wy);
               sendButton(window, wx + x - tabs->x(), wy + y - tabs->y(), Button1, true);
               sendButton(window, wx + x - tabs->x(), wy + y - tabs->y(), Button1, false);
             }}};
  }
  // A pick turns the picker off, so each pick of the script arms it again first.
  Steps pick(const char* name, Step::When when, double fx, double fy) {
    OrxWhiteBalanceTool* tool = app().windows->whiteBalanceTool;
    return {{name, when, [tool, fx, fy] {
               tool->pickerButton->value(1);
               tool->onPickerToggled(tool->pickerButton);
               sendClick(tool->picker, fx, fy);
             }}};
  }
  // A press in the Preview, four moves by (dx, dy) with the button held, and a release.
  Steps drag(const char* name, Step::When when, int dx, int dy) {
    return dragOn(name, when, views().preview->scroll, 0.5, 0.45, dx, dy);
  }
  // The same on any widget, from the point at fractions (fx, fy) of its box.
  Steps dragOn(const char* name, Step::When when, Fl_Widget* widget, double fx, double fy,
               int dx, int dy) {
    const auto at = [widget, fx, fy](int i, int dx, int dy, int& x, int& y) {
      Fl_Window* window = pointIn(widget, fx, fy, x, y);
      x += dx * i;
      y += dy * i;
      return window;
    };
    Steps steps{{name, when, [at] {
                   int x, y;
                   Fl_Window* window = at(0, 0, 0, x, y);
                   sendButton(window, x, y, Button1, true);
                 }}};
    for (int i = 1; i <= 4; ++i)
      steps.push_back({name, Step::next, [at, i, dx, dy] {
                         int x, y;
                         Fl_Window* window = at(i, dx, dy, x, y);
                         sendMotion(window, x, y, Button1);
                       }});
    steps.push_back({name, Step::next, [at, dx, dy] {
                       int x, y;
                       Fl_Window* window = at(4, dx, dy, x, y);
                       sendButton(window, x, y, Button1, false);
                     }});
    return steps;
  }
  // The pointer moved over the Preview without a button: the read-outs show the pixel.
  Steps hover(const char* name, Step::When when, double fx, double fy) {
    OrxImageScroll* scroll = views().preview->scroll;
    return {{name, when, [scroll, fx, fy] {
               int x, y;
               Fl_Window* window = pointIn(scroll, fx, fy, x, y);
               sendMotion(window, x, y, 0);
             }}};
  }
  // Button 4 turns the wheel up (zooms in), 5 down.
  Steps wheel(const char* name, Step::When when, unsigned button) {
    OrxImageScroll* scroll = views().preview->scroll;
    return {{name, when, [scroll, button] {
               int x, y;
               Fl_Window* window = pointIn(scroll, 0.4, 0.4, x, y);
               sendButton(window, x, y, button, true);
               sendButton(window, x, y, button, false);
             }}};
  }
  // A click into the trough of a scrollbar pages the view.
  Steps scrollbar(const char* name, Step::When when, bool horizontal, double f) {
    OrxImageScroll* scroll = views().preview->scroll;
    return {{name, when, [scroll, horizontal, f] {
               Orx_Scrollbar* bar = horizontal ? scroll->hScrollbar : scroll->vScrollbar;
               if (!bar->visible()) {
                 ADD_FAILURE() << "no scrollbar to click";
                 return;
               }
               sendClick(bar, horizontal ? f : 0.5, horizontal ? 0.5 : f);
             }}};
  }
  // What the window manager does when the user drags the window's corner.
  Steps resize(const char* name, Step::When when, int w, int h) {
    navigatorUI* window = &views();
    return {{name, when, [window, w, h] {
               XResizeWindow(fl_display, fl_xid(window), unsigned(w), unsigned(h));
             }}};
  }
  Steps press(const char* name, Step::When when, Fl_Widget* widget) {
    return {{name, when, [widget] { sendClick(widget); }}};
  }

  void play(const std::vector<Steps>& actions) {
    Script script(actions, gate);
    ASSERT_TRUE(waitUntil([&] { return script.done(); }, 600)) << "the script stalled";
    quiet();
    EXPECT_TRUE(script.missedTasks().empty())
        << "sent without a task running: " << script.missedTasks().front();
  }

  orx::RenderSession::Passes real;
  PassGate gate;
};

// The pyramid modes stay nested and each at least its panel's lower bound.
void expectNestedModes(OrxMainWindow& app) {
  const int luminance = app.compressor->previewPyramidMode();
  const int hdr = app.exposer->previewLevels();
  const int images = app.navigator->aligner->previewLevels();
  EXPECT_GE(luminance, app.compressor->requiredPyramidMode());
  EXPECT_GE(hdr, luminance);
  EXPECT_GE(hdr, app.exposer->minimumPreviewLevels());
  EXPECT_GE(images, hdr);
  EXPECT_GE(images, app.navigator->aligner->minimumPreviewLevels());
}

}  // namespace

TEST_F(ViewSession, TabsPickerScrollsAndResizesDuringSlowUpdatesEndAsAFreshRender) {
  openBracket();
  navigatorUI& v = views();
  ORXCompressorUI& compressor = *app().windows->compressor;
  Fl_Tabs* exposerTabs = this->exposerTabs();
  ASSERT_NE(exposerTabs, nullptr);
  Fl_Widget *averagePage = exposerPage("Average"), *creativePage = exposerPage("Creative");
  ASSERT_TRUE(averagePage && creativePage);

  app().windows->toolsWindow->show();
  ASSERT_TRUE(waitUntil([&] { return app().windows->toolsWindow->shown() != 0; }));
  clickNow(app().windows->toneMappingButton);
  ASSERT_TRUE(compressor.visible_r());
  clickNow(app().windows->whiteBalanceTool->pickerButton);
  ASSERT_TRUE(app().windows->whiteBalanceTool->picker->active());
  slowDown();

  // The navigator page: operator tabs, picker clicks and a resize.
  play({
      tab("Receptor", Step::starting, compressor.tabs, compressor.receptorTab),
      pick("pick on the navigator", Step::busy, 0.3, 0.4),
      tab("Compressor, refused", Step::busy, compressor.tabs, compressor.compressorTab),
      pick("pick again", Step::starting, 0.6, 0.5),
      resize("wider navigator", Step::busy, 700, 480),
      tab("Compressor", Step::starting, compressor.tabs, compressor.compressorTab),
      pick("pick during the cascade", Step::busy, 0.5, 0.5),
      pick("pick after a resize", Step::starting, 0.45, 0.55),
      resize("smaller navigator", Step::busy, 640, 440),
  });
  EXPECT_EQ(compressor.activeOperator(), orx::compressorOperator);
  EXPECT_EQ(app().windows->whiteBalanceTool->whiteBalanceChoice->text(), std::string("Custom"));

  // The preview page: drags, wheel turns and scrollbar clicks, with picks and resizes.
  play({
      press("Zoom", Step::starting, v.zoomButton),
      wheel("zoom in to 100 %", Step::starting, 4),
      hover("read a pixel", Step::busy, 0.3, 0.3),
      drag("drag right", Step::busy, 20, 10),
      drag("drag left", Step::starting, -30, -10),
      hover("read a pixel", Step::busy, 0.6, 0.4),
      drag("drag during the update", Step::busy, -25, 15),
      wheel("zoom in", Step::busy, 4),
      scrollbar("page right", Step::busy, true, 0.9),
      wheel("zoom in", Step::starting, 4),
      hover("read a pixel", Step::busy, 0.5, 0.5),
      drag("drag at 200 %", Step::busy, 20, -20),
      scrollbar("page down", Step::busy, false, 0.9),
      resize("taller window", Step::busy, 660, 520),
      scrollbar("page left", Step::starting, true, 0.05),
      drag("drag up", Step::busy, 10, 25),
      wheel("zoom out", Step::busy, 5),
      pick("pick on the preview", Step::starting, 0.5, 0.5),
      tab("Simplex, refused", Step::busy, compressor.tabs, compressor.simplexTab),
      pick("pick on the preview again", Step::busy, 0.2, 0.3),
      tab("Simplex", Step::starting, compressor.tabs, compressor.simplexTab),
      resize("first size", Step::busy, 600, 420),
      pick("pick as the cascade ends", Step::busy, 0.7, 0.6),
      wheel("zoom out", Step::starting, 5),
      drag("drag back", Step::busy, 30, 10),
  });
  EXPECT_EQ(compressor.activeOperator(), orx::simplexOperator);
  ASSERT_TRUE(v.preview->visible()) << "a drag was taken for a click";

  // Blending modes: Creative needs two-level HDR pyramids and probes its range.
  clickNow(app().windows->hdriCreationButton);
  ASSERT_TRUE(app().windows->exposer->visible_r());
  play({
      tab("Creative", Step::starting, exposerTabs, creativePage),
      drag("drag, refused", Step::busy, -20, -20),
      resize("wider window", Step::busy, 700, 460),
      tab("Average, refused", Step::busy, exposerTabs, averagePage),
      scrollbar("page right", Step::starting, true, 0.9),
      wheel("zoom in", Step::busy, 4),
      tab("Average", Step::starting, exposerTabs, averagePage),
      tab("Creative again", Step::starting, exposerTabs, creativePage),
      drag("drag in Creative", Step::busy, 15, 15),
  });
  EXPECT_EQ(app().windows->exposer->activeMode(), orx::blendCreativeMode);

  // The end state: nothing runs or waits, and the views lie where they are shown.
  EXPECT_EQ(taskState.load(), taskIdle);
  EXPECT_FLOAT_EQ(orx::Progress::instance()->value(), 0.0f);
  expectNestedModes(*app().windows);
  ASSERT_TRUE(v.preview->visible());
  EXPECT_TRUE(v.session.renderedPreviewGeometry() == v.preview->geometry());
  auto* navigatorOutput = orx::baseLevelOf(v.session.navigatorSet().output);
  auto* previewOutput = orx::baseLevelOf(v.session.previewSet().output);
  ASSERT_EQ(v.navigator->level, navigatorOutput);
  ASSERT_EQ(v.preview->scroll->level, previewOutput);
  EXPECT_TRUE(previewOutput->window == v.preview->regionSize);
  EXPECT_TRUE(previewOutput->origin == v.preview->regionOrigin);
  expectFreshRender();
}

// Creative curves edited while the slowed updates run: every drag replaces a table that a
// running pass may still read, and the Defaults reset all three; the views end as a fresh
// render of the last curves.
TEST_F(ViewSession, CreativeCurveDragsDuringSlowUpdatesEndAsAFreshRender) {
  openBracket();
  Fl_Widget* creativePage = exposerPage("Creative");
  ASSERT_NE(creativePage, nullptr);
  creativeBlendingUI& creative = *app().windows->exposer->creative();

  app().windows->toolsWindow->show();
  ASSERT_TRUE(waitUntil([&] { return app().windows->toolsWindow->shown() != 0; }));
  clickNow(app().windows->hdriCreationButton);
  ASSERT_TRUE(app().windows->exposer->visible_r());
  slowDown();
  // Near the top of the plot: the drag pulls the flat curve down.
  const double top = 0.1;
  play({
      tab("Creative", Step::starting, exposerTabs(), creativePage),
      dragOn("Intensity drag", Step::busy, creative.intensityCurve(), 0.5, top, 3, 8),
      dragOn("Intensity drag again", Step::busy, creative.intensityCurve(), 0.3, top, -2, 6),
      tab("Contrast tab", Step::busy, creative.curveTabs, creative.contrastTab),
      dragOn("Contrast drag", Step::starting, creative.contrastCurve(), 0.5, top, 2, 10),
      dragOn("Contrast drag during it", Step::busy, creative.contrastCurve(), 0.7, top, -3, 7),
      tab("Saturation tab", Step::busy, creative.curveTabs, creative.saturationTab),
      dragOn("Saturation drag", Step::busy, creative.saturationCurve(), 0.4, top, 2, 9),
      press("Defaults", Step::busy, creative.defaultsButton),
      tab("Contrast tab again", Step::busy, creative.curveTabs, creative.contrastTab),
      dragOn("Contrast drag at the end", Step::busy, creative.contrastCurve(), 0.6, top, 1, 8),
  });
  EXPECT_EQ(app().windows->exposer->activeMode(), orx::blendCreativeMode);
  EXPECT_EQ(creative.contrastCurve()->preset(), 0) << "the last drag did not reach the curve";
  EXPECT_EQ(taskState.load(), taskIdle);
  expectNestedModes(*app().windows);
  expectFreshRender();
}

// Separation while the views update: its tab, the mask over the picture, a row's selection,
// the transition range and drags, sent while slowed renders run, end as a fresh render.
TEST_F(ViewSession, ASeparationSessionWithChangesDuringUpdatesEndsAsAFreshRender) {
  openBracket();
  navigatorUI& v = views();
  Fl_Widget* averagePage = exposerPage("Average");
  Fl_Widget* separationPage = exposerPage("Separation");
  ASSERT_TRUE(averagePage && separationPage);
  app().windows->toolsWindow->show();
  ASSERT_TRUE(waitUntil([&] { return app().windows->toolsWindow->shown() != 0; }));
  clickNow(app().windows->hdriCreationButton);
  ASSERT_TRUE(app().windows->exposer->visible_r());
  separationBlendingUI* separation = app().windows->exposer->separation();
  slowDown();

  const auto selectRow = [separation](const char* name, Step::When when, int index) {
    return Steps{{name, when, [separation, index] {
                    Fl_Widget* row = separation->row(index);
                    sendClick(row, 50.0 / row->w(), 72.0 / row->h());
                  }}};
  };
  const auto slide = [](const char* name, Step::When when, Orx_Input_Slider* slider, double f) {
    return Steps{{name, when, [slider, f] { sendClick(slider->slider, f, 0.5); }}};
  };
  play({
      tab("Separation", Step::starting, exposerTabs(), separationPage),
      press("Separation Mask on", Step::starting, separation->separationMaskButton),
      selectRow("select a row", Step::busy, 1),
      slide("transition range", Step::starting, separation->transitionRangeSlider, 0.8),
      selectRow("select another row", Step::busy, 2),
      press("Zoom", Step::starting, v.zoomButton),
      drag("drag", Step::busy, 20, 10),
      slide("narrower transition", Step::busy, separation->transitionRangeSlider, 0.2),
      tab("Average, refused", Step::busy, exposerTabs(), averagePage),
      press("Separation Mask off", Step::starting, separation->separationMaskButton),
      drag("drag during the update", Step::busy, -20, -10),
      tab("Average", Step::starting, exposerTabs(), averagePage),
      tab("Separation again", Step::starting, exposerTabs(), separationPage),
      slide("transition range again", Step::busy, separation->transitionRangeSlider, 0.5),
  });
  EXPECT_EQ(app().windows->exposer->activeMode(), orx::blendSeparationMode);
  EXPECT_FALSE(app().windows->exposer->separationMaskShown());

  EXPECT_EQ(taskState.load(), taskIdle);
  expectNestedModes(*app().windows);
  ASSERT_TRUE(v.preview->visible());
  expectFreshRender();
}

// The Separation Mask marks where the selected row's frame is used: the darkest row's in the
// brightest parts only, the middle row's elsewhere, and a limit moved moves the border. What
// it marks, and the merged picture, do not depend on the order the frames were opened in.
TEST_F(ViewSession, TheSeparationMaskShowsWhereTheSelectedRowIsUsed) {
  struct Seen {
    std::vector<orx::MaskValue> darkest, middle, moved;
    std::vector<orx::FloatRgb> merged;
  };
  const auto look = [this](const std::vector<const char*>& order) {
    Seen seen;
    openBracket(order);
    navigatorUI& v = views();
    separationBlendingUI* separation = app().windows->exposer->separation();
    const auto mask = [&v] {
      return windowPixels(orx::baseLevelOf(v.session.navigatorSet().mask));
    };
    if (!app().windows->exposer->visible_r()) clickNow(app().windows->hdriCreationButton);
    if (!separation->visible_r()) clickTabNow(exposerTabs(), exposerPage("Separation"));
    if (!separation->separationMask()) clickNow(separation->separationMaskButton);
    EXPECT_TRUE(app().windows->exposer->separationMaskShown());
    Orx_Expose_Layer* darkest = separation->row(0);
    Orx_Expose_Layer* middle = separation->row(1);
    clickNow(darkest->thumbnail);
    seen.darkest = mask();
    clickNow(darkest->thumbnail);
    clickNow(middle->thumbnail);
    EXPECT_TRUE(middle->selected && !darkest->selected);
    seen.middle = mask();
    clickNow(middle->separationSlider[middle->currentChannel], 0.3, 0.5);
    seen.moved = mask();
    seen.merged = windowPixels(orx::baseLevelOf(v.session.navigatorSet().hdr));
    return seen;
  };
  const Seen darkestFirst = look({"window_ev-2.jpg", "window_ev0.jpg", "window_ev+2.jpg"});
  for (const auto* m : {&darkestFirst.darkest, &darkestFirst.middle, &darkestFirst.moved}) {
    EXPECT_GT(std::count(m->begin(), m->end(), 1), 0);
    EXPECT_GT(std::count(m->begin(), m->end(), 0), 0);
  }
  EXPECT_GT(differingPixels(darkestFirst.darkest, darkestFirst.middle), 0);
  EXPECT_GT(differingPixels(darkestFirst.middle, darkestFirst.moved), 0);

  restart();  // the program adds frames it already holds in their old place
  const Seen shuffled = look({"window_ev+2.jpg", "window_ev-2.jpg", "window_ev0.jpg"});
  EXPECT_EQ(differingPixels(shuffled.darkest, darkestFirst.darkest), 0);
  EXPECT_EQ(differingPixels(shuffled.middle, darkestFirst.middle), 0);
  EXPECT_EQ(differingPixels(shuffled.moved, darkestFirst.moved), 0);
  EXPECT_EQ(differingPixels(shuffled.merged, darkestFirst.merged), 0);
}

// A press that starts an update, then the drag and the release while that update still
// runs: the one gesture adds a curve's point and pulls it down, on every curve editor of the
// blending panels, and takes a slider's knob along.
TEST_F(ViewSession, APressAndDragMovesAtOnceWhileItsUpdateRuns) {
  openBracket();
  clickNow(app().windows->hdriCreationButton);
  ORXExposerUI& exposer = *app().windows->exposer;
  creativeBlendingUI& creative = *exposer.creative();
  separationBlendingUI& separation = *exposer.separation();
  slowDown();
  // Pressed at (fx, y0), dragged in four steps and released at (fx2, y1), as fractions.
  const auto gesture = [](Fl_Widget* widget, double x0, double y0, double x1, double y1) {
    const auto at = [widget](double fx, double fy, int& x, int& y) {
      return pointIn(widget, fx, fy, x, y);
    };
    Steps steps{{"press", Step::starting, [at, x0, y0] {
                   int x, y;
                   Fl_Window* window = at(x0, y0, x, y);
                   sendButton(window, x, y, Button1, true);
                 }}};
    for (int i = 1; i <= 4; ++i)
      steps.push_back({"drag", Step::busy, [at, x0, y0, x1, y1, i] {
                         int x, y;
                         Fl_Window* window = at(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, x, y);
                         sendMotion(window, x, y, Button1);
                       }});
    steps.push_back({"release", Step::busy, [at, x1, y1] {
                       int x, y;
                       Fl_Window* window = at(x1, y1, x, y);
                       sendButton(window, x, y, Button1, false);
                     }});
    return steps;
  };
  // The lowest middle point of a curve lies in the lower half of its range.
  const auto pulledDown = [](OrxCurves* curve) {
    const std::vector<TMarker> points = curve->points(true);
    double lowest = 1.0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) lowest = std::min(lowest, points[i].GetY());
    return points.size() > 2 && lowest < 0.5;
  };
  const struct {
    const char* name;
    Fl_Tabs* tabs;  // the tab group and page shown first
    Fl_Widget* page;
    Fl_Widget* widget;
    double x0, y0, x1, y1;
    std::function<bool()> moved;
  } cases[] = {
      {"Intensity", creative.curveTabs, creative.intensityTab, creative.intensityCurve(), 0.5, 0.1,
       0.5, 0.85, [&] { return pulledDown(creative.intensityCurve()); }},
      {"Saturation", creative.curveTabs, creative.saturationTab, creative.saturationCurve(), 0.4,
       0.1, 0.4, 0.85, [&] { return pulledDown(creative.saturationCurve()); }},
      {"Contrast", creative.curveTabs, creative.contrastTab, creative.contrastCurve(), 0.6, 0.1,
       0.6, 0.85, [&] { return pulledDown(creative.contrastCurve()); }},
      {"a row's weighting curve", exposerTabs(), exposerPage("Average"),
       exposer.average()->row(1)->weightingCurve, 0.5, 0.1, 0.5, 0.85,
       [&] { return pulledDown(exposer.average()->row(1)->weightingCurve); }},
      {"Exposure Transition Range", exposerTabs(), exposerPage("Separation"),
       separation.transitionRangeSlider->slider, 0.2, 0.5, 0.8, 0.5,
       [&] { return separation.transitionRange() > 0.6; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tabs == creative.curveTabs && !creative.visible_r())
      clickTabNow(exposerTabs(), exposerPage("Creative"));
    clickTabNow(c.tabs, c.page);
    ASSERT_TRUE(c.widget->visible_r());
    play({gesture(c.widget, c.x0, c.y0, c.x1, c.y1)});
    EXPECT_TRUE(c.moved());
  }
  EXPECT_EQ(taskState.load(), taskIdle);
  expectFreshRender();
}

// The window manager's resize of the Navigator, to a larger size and back: once it has
// settled, the picture is drawn fitted to the new canvas, its edges on the screen and the
// margins beside it plain background.
TEST_F(ViewSession, ANavigatorResizeShowsThePictureFittedToTheNewSize) {
  openBracket();
  navigatorUI& v = views();
  OrxImageNavigator* canvas = v.navigator;
  unsigned char background[3];
  Fl::get_color(canvas->color(), background[0], background[1], background[2]);
  // As drawn into the window's back buffer, which other windows cannot cover.
  const auto isBackground = [&](int x, int y) {
    const std::vector<unsigned char> p = xvfb::readPixels(&v, x, y, 1, 1);
    return p[0] == background[0] && p[1] == background[1] && p[2] == background[2];
  };
  for (const std::pair<int, int>& size : {std::pair{1000, 700}, std::pair{600, 420}}) {
    // Plain names: lambdas below capture them, which bindings allow only from C++20 on.
    const int w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    XResizeWindow(fl_display, fl_xid(&v), unsigned(w), unsigned(h));
    ASSERT_TRUE(waitUntil([&] { return v.w() == w && v.h() == h; }));
    quiet();
    // A 4:3 picture in a canvas 20 pixels lower than the window: full height, centred.
    ASSERT_EQ(canvas->drawHeight, h - 20);
    const int mid = canvas->drawY + canvas->drawHeight / 2;
    EXPECT_TRUE(isBackground(canvas->drawX - 3, mid));
    EXPECT_FALSE(isBackground(canvas->drawX + 3, mid));
    EXPECT_FALSE(isBackground(canvas->drawX + canvas->drawWidth - 4, mid));
    EXPECT_TRUE(isBackground(canvas->drawX + canvas->drawWidth + 2, mid));
  }
}

// A window moved or resized by the user while a bracket opens, the load done with eight
// workers: the Navigator must still show the merged picture once the move has ended. The
// window moves a pixel at every turn of the event loop during the open, as a drag would, so
// that the views are asked to rebuild in the middle of the burst; a move leaves the size as
// it was, and nothing but the rebuild itself may bring the picture.
TEST_F(ViewSession, ABracketOpenedWhileAWindowMovesOrResizesShowsTheMergedPicture) {
  struct Workers {
    Workers() { orx::setWorkerThreadCount(8); }
    ~Workers() { orx::setWorkerThreadCount(0); }
  } workers;
  struct Drag {
    Fl_Window* window;
    bool resize;
    int step = 0;
    static void turn(void* data) {
      Drag& d = *static_cast<Drag*>(data);
      const int by = ++d.step % 2;  // there and back, a pixel at a time
      if (d.resize)
        XResizeWindow(fl_display, fl_xid(d.window), unsigned(d.window->w() + by),
                      unsigned(d.window->h()));
      else
        XMoveWindow(fl_display, fl_xid(d.window), d.window->x() + 1 - 2 * by, d.window->y());
      XFlush(fl_display);
    }
  };
  const struct {
    const char* name;
    bool navigator;  // else the main window
    bool resize;
  } cases[] = {
      {"the main window moved", false, false},
      {"the Navigator moved", true, false},
      {"the Navigator resized", true, true},
  };
  std::vector<std::string> files;
  for (const char* f : {"window_ev-2.jpg", "window_ev0.jpg", "window_ev+2.jpg"})
    files.push_back(testData(std::string("bracketed-window-tripod/") + f));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    navigatorUI& v = views();
    Fl_Window* window = app().windows->mainWindow;
    if (c.navigator) window = &v;
    Drag drag{window, c.resize};
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (std::string& f : files) arguments.push_back(f.data());
    Fl::add_check(Drag::turn, &drag);
    app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
    Fl::remove_check(Drag::turn, &drag);
    ASSERT_EQ(app().images.size(), files.size());
    ASSERT_GT(drag.step, 0);

    OrxImageNavigator* canvas = v.navigator;
    unsigned char background[3];
    Fl::get_color(canvas->color(), background[0], background[1], background[2]);
    const auto pictureShown = [&] {
      if (v.session.navigatorGeometry().referenceSize.x <= 0 || taskState.load() != taskIdle ||
          canvas->drawWidth <= 0 || canvas->drawHeight <= 0)
        return false;
      const std::vector<unsigned char> p =
          xvfb::readPixels(&v, canvas->drawX + canvas->drawWidth / 2,
                           canvas->drawY + canvas->drawHeight / 2, 1, 1);
      return p[0] != background[0] || p[1] != background[1] || p[2] != background[2];
    };
    EXPECT_TRUE(waitUntil(pictureShown, xvfb::patience))
        << "reference size " << v.session.navigatorGeometry().referenceSize.x << " x "
        << v.session.navigatorGeometry().referenceSize.y;
    quiet();
    EXPECT_EQ(v.imagesLoaded, 1);
    EXPECT_FALSE(windowPixels(orx::baseLevelOf(v.session.navigatorSet().output)).empty());
  }
}

// Turning 360 Panorama off keeps what Zenith and Nadir were set to, and turning it on again
// applies them. Each toggle reduces the images' pyramids anew, with or without the wrap, and
// rebuilds the views on them.
TEST_F(ViewSession, PanoramaOffAndOnKeepsZenithAndNadirWithImagesLoaded) {
  openBracket();
  navigatorUI& v = views();
  OrxPSImageUI& switches = *v.panoramaSwitches;
  const orx::SceneState& state = v.scene;
  ASSERT_TRUE(switches.visible_r());
  ASSERT_TRUE(switches.panoramaSwitch->active_r());
  const orx::HalfPyramid& levels = app().windows->exposer->layerImage(0).data->levels;
  EXPECT_EQ(sideColumns(levels), Sides::repeated);

  clickNow(switches.panoramaSwitch);
  ASSERT_TRUE(state.pano360);
  EXPECT_EQ(sideColumns(levels), Sides::wrapped);
  clickNow(switches.zenithSwitch);
  ASSERT_TRUE(state.zenith);

  // Off, then on again: Zenith keeps the value it was given, and applies it only while on.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on again" : "off");
    clickNow(switches.panoramaSwitch);
    EXPECT_EQ(state.pano360, on);
    EXPECT_EQ(state.zenith, on);
    EXPECT_FALSE(state.nadir);
    EXPECT_EQ(switches.zenithSwitch->active() != 0, on);
    EXPECT_EQ(switches.nadirSwitch->active() != 0, on);
    EXPECT_EQ(switches.zenithSwitch->value(), 1);
    EXPECT_EQ(switches.nadirSwitch->value(), 0);
    EXPECT_EQ(sideColumns(levels), on ? Sides::wrapped : Sides::repeated);
    expectFreshRender();
  }
}
