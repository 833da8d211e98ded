#include "toolkit/Progress.h"

#include "tests/toolkit/DisplayFixture.h"
#include "base/paths.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

struct TickCase {
  const char* name;
  double total, ticks, stepSize;
  std::vector<float> valuesAfterEachStep;
};

}  // namespace

// Expected fills by hand: a tick adds total / ticks units and the fill is done / total.
TEST(Progress, BarMovesInTicks) {
  const std::vector<TickCase> cases = {
      {"tenths", 10, 10, 1, {.1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f, .9f, 1.f}},
      {"quarters", 4, 4, 1, {.25f, .5f, .75f, 1.f}},
      // Each step makes at most one tick although it stands for three tick sizes: the
      // countdown stays negative and the bar is full after 10 steps, not after 4.
      {"step size above a tick", 10, 10, 3, {.1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f, .9f, 1.f}},
      // 2.5 units per tick with 1-unit steps: the countdown 2.5 falls to -0.5 on step 3 and
      // carries over as 2.0, reaches 0 on step 5 and restarts at 2.5, and so on.
      {"fractional tick", 10, 4, 1, {0, 0, .25f, .25f, .5f, .5f, .5f, .75f, .75f, 1.f}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    orx::Progress p(0, 0, 284, 14);
    p.total = c.total;
    p.ticks = c.ticks;
    p.step_size = c.stepSize;
    p.start();
    EXPECT_EQ(p.value(), 0.f);
    for (size_t i = 0; i < c.valuesAfterEachStep.size(); ++i) {
      p.step();
      EXPECT_NEAR(p.value(), c.valuesAfterEachStep[i], 1e-6) << "after step " << i + 1;
    }
  }
}

// A caller may change the step size between steps: the bar follows the units reported.
// Total 20 in 10 ticks of 2 units: one 10-unit step makes one tick (at most one per step),
// then each 1-unit step makes the next tick due at 4, 6, ..., 20 units until the bar has
// caught up at 18; 19 units are short of the tenth tick, 20 fill the bar.
TEST(Progress, StepSizeMayChangeBetweenSteps) {
  orx::Progress p(0, 0, 284, 14);
  p.total = 20;
  p.ticks = 10;
  p.step_size = 10;
  p.start();
  p.step();
  EXPECT_NEAR(p.value(), .1f, 1e-6);
  p.step_size = 1;
  const std::vector<float> expected = {.2f, .3f, .4f, .5f, .6f, .7f, .8f, .9f, .9f, 1.f};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    p.step();
    EXPECT_NEAR(p.value(), expected[i], 1e-6) << "after unit " << 11 + i;
  }
}

// Totals whose tick is no whole number of units: tick i of 10 is due at step
// ceil(i x total / 10), so the bar moves on these steps and is full exactly at the last.
// Summing 1.1-unit ticks in floating point falls short of 11 and left the bar at 0.9.
TEST(Progress, FractionalTicksStillEndFull) {
  struct Case {
    double total;
    std::vector<int> movingSteps;
  } cases[] = {
      {11, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},    // 1.1, 2.2, ..., 9.9, 11
      {13, {2, 3, 4, 6, 7, 8, 10, 11, 12, 13}},  // 1.3, 2.6, 3.9, 5.2, 6.5, ...
      {16, {2, 4, 5, 7, 8, 10, 12, 13, 15, 16}},  // 1.6, 3.2, 4.8, 6.4, 8, ...
      {21, {3, 5, 7, 9, 11, 13, 15, 17, 19, 21}},  // 2.1, 4.2, 6.3, ...
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    orx::Progress p(0, 0, 284, 14);
    p.total = c.total;
    p.ticks = 10;
    p.start();
    std::vector<int> moving;
    for (int i = 1; i <= int(c.total); ++i) {
      const float before = p.value();
      p.step();
      if (p.value() != before) moving.push_back(i);
    }
    EXPECT_EQ(moving, c.movingSteps);
    EXPECT_EQ(p.value(), 1.f);
  }
}

// For every total up to 1000 with the callers' ticks (the smaller of the total and 10), the
// bar moves exactly `ticks` times and is full after `total` steps.
TEST(Progress, EveryWholeTotalEndsFull) {
  orx::Progress p(0, 0, 284, 14);
  for (int total = 1; total <= 1000; ++total) {
    p.total = total;
    p.ticks = std::min(total, 10);
    p.start();
    int moves = 0;
    for (int i = 0; i < total; ++i) {
      const float before = p.value();
      p.step();
      moves += p.value() != before;
    }
    ASSERT_EQ(moves, p.ticks) << "total " << total;
    ASSERT_EQ(p.value(), 1.f) << "total " << total;
  }
}

TEST(Progress, HundredUnitsMoveTheBarEveryTenthStep) {
  orx::Progress p(0, 0, 284, 14);
  p.total = 100;
  p.ticks = 10;
  p.start();
  for (int i = 1; i <= 100; ++i) {
    const float before = p.value();
    p.step();
    EXPECT_EQ(p.value() != before, i % 10 == 0) << "step " << i;
  }
  EXPECT_NEAR(p.value(), 1.f, 1e-6);
}

TEST(Progress, ZeroTotalOnlyShowsAndClearsTheLabel) {
  xvfb::initToolkit();
  orx::Progress p(0, 0, 284, 14);
  Fl_Box* text = static_cast<Fl_Box*>(p.child(1));
  p.label = "Refreshing Histograms...";
  p.total = 0;
  p.start();
  EXPECT_STREQ(text->label(), "Refreshing Histograms...");
  for (int i = 0; i < 5; ++i) p.step();
  EXPECT_EQ(p.value(), 0.f);
  p.finish();
  EXPECT_EQ(text->label(), nullptr);
}

TEST(Progress, FinishAfterAnAbortedOperationEmptiesTheBar) {
  orx::Progress p(0, 0, 284, 14);
  p.label = "Saving Image (1 of 2)";
  p.start();
  for (int i = 0; i < 4; ++i) p.step();
  EXPECT_GT(p.value(), 0.f);
  p.finish();
  EXPECT_EQ(p.value(), 0.f);
  EXPECT_EQ(p.child(1)->label(), nullptr);
  p.start();  // the next operation counts from zero again
  p.step();
  EXPECT_NEAR(p.value(), .1f, 1e-6);
}

// 12000 steps of 1 over 8 threads; one tick per 1200 units, so every step must be counted
// for the bar to end exactly full with nothing left over.
TEST(Progress, CountsStepsFromSeveralThreads) {
  xvfb::initToolkit();
  orx::Progress p(0, 0, 284, 14);
  p.total = 12000;
  p.ticks = 10;
  p.label = "Loading";
  p.start();
#pragma omp parallel for num_threads(8) schedule(dynamic, 7)
  for (int i = 0; i < 11999; ++i) p.step();
  EXPECT_NEAR(p.value(), .9f, 1e-6);
  p.step();
  EXPECT_NEAR(p.value(), 1.f, 1e-6);
  xvfb::pump(0.05);  // carry out the redraws the workers requested before p goes
}

TEST(Progress, ResizeKeepsTheHeight) {
  orx::Progress p(0, 0, 284, 14);
  p.resize(5, 600, 900, 40);
  EXPECT_EQ(p.x(), 5);
  EXPECT_EQ(p.y(), 600);
  EXPECT_EQ(p.w(), 900);
  EXPECT_EQ(p.h(), 14);
  // The bar stays where it was relative to the group.
  EXPECT_EQ(p.child(0)->x(), 7);
  EXPECT_EQ(p.child(0)->w(), 80);
  EXPECT_EQ(p.child(1)->x(), 87);
}

namespace {

int countPixels(const std::vector<unsigned char>& rgb, unsigned char r, unsigned char g,
                unsigned char b) {
  int n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    n += rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b;
  return n;
}

// Text pixels: the label is drawn antialiased in black on the light background.
int countDarkPixels(const std::vector<unsigned char>& rgb) {
  int n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] < 100 && rgb[i + 1] < 100 && rgb[i + 2] < 100;
  return n;
}

}  // namespace

// Steps come from worker threads while the GUI thread keeps dispatching events; the screen
// then shows the fill and the operation's name.
TEST(Progress, DrawsTheFillAndTheLabelPostedFromWorkers) {
  xvfb::initToolkit();
  Fl_Double_Window window(300, 20);
  auto* p = new orx::Progress(0, 0, 284, 14);
  window.end();
  xvfb::showAndWait(&window);

  // FL_DARK3 as the screen shows it, taken from a box filled with it.
  uchar dr, dg, db;
  Fl::get_color(FL_DARK3, dr, dg, db);
  const auto emptyBar = xvfb::readPixels(&window, 3, 3, 78, 8);
  EXPECT_EQ(countPixels(emptyBar, dr, dg, db), 0);

  p->total = 4;
  p->ticks = 4;
  p->label = "Loading Image";
  std::thread worker([p] {
    p->start();
    p->step();
  });
  worker.join();
  // Inner width 78 (80 minus the thin frame): a quarter fills int(78 * 0.25 + 0.5) = 20
  // columns, 8 rows high.
  const auto fill = [&] { return countPixels(xvfb::readPixels(&window, 3, 3, 78, 8), dr, dg, db); };
  const auto text = [&] { return countDarkPixels(xvfb::readPixels(&window, 82, 1, 200, 12)); };
  EXPECT_TRUE(xvfb::waitFor([&] { return fill() == 20 * 8 && text() > 10; }))
      << fill() << " fill pixels, " << text() << " text pixels";

  p->finish();
  EXPECT_TRUE(xvfb::waitFor([&] { return fill() == 0 && text() == 0; }))
      << fill() << " fill pixels, " << text() << " text pixels";
}

// The owner (the application's main window) deletes the instance; the next call makes a
// fresh one instead of handing out the deleted bar.
TEST(Progress, InstanceIsCreatedOnceAndAgainAfterItsDeletion) {
  orx::Progress* p = orx::Progress::instance();
  EXPECT_EQ(p, orx::Progress::instance());
  p->label = "Saving Image (1 of 2)";
  p->start();
  p->step();
  delete p;
  orx::Progress* fresh = orx::Progress::instance();
  EXPECT_EQ(fresh, orx::Progress::instance());
  EXPECT_EQ(fresh->w(), 284);
  EXPECT_EQ(fresh->h(), 14);
  EXPECT_EQ(fresh->label, "");
  EXPECT_EQ(fresh->value(), 0.f);
  delete fresh;
}

// Asked for while a window is being built, the instance stays on its own and the window
// goes on collecting the widgets made after it.
TEST(Progress, InstanceStaysOutOfAGroupBeingBuilt) {
  xvfb::initToolkit();
  Fl_Double_Window window(300, 20);
  orx::Progress* p = orx::Progress::instance();
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(Fl_Group::current(), &window);
  auto* box = new Fl_Box(0, 0, 10, 10);
  window.end();
  EXPECT_EQ(box->parent(), &window);
  EXPECT_EQ(window.children(), 1);
  delete p;
}
