#include "Progress.h"

#include "GuiFixture.h"
#include "paths.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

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
  orxtest::initToolkit();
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
  orxtest::initToolkit();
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
  orxtest::pump(0.05);  // carry out the redraws the workers requested before p goes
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
  orxtest::initToolkit();
  Fl_Double_Window window(300, 20);
  auto* p = new orx::Progress(0, 0, 284, 14);
  window.end();
  orxtest::showAndWait(&window);

  // FL_DARK3 as the screen shows it, taken from a box filled with it.
  uchar dr, dg, db;
  Fl::get_color(FL_DARK3, dr, dg, db);
  const auto emptyBar = orxtest::readPixels(&window, 3, 3, 78, 8);
  EXPECT_EQ(countPixels(emptyBar, dr, dg, db), 0);

  p->total = 4;
  p->ticks = 4;
  p->label = "Loading Image";
  std::thread worker([p] {
    p->start();
    p->step();
  });
  worker.join();
  orxtest::pump(0.1);
  // Inner width 78 (80 minus the thin frame): a quarter fills int(78 * 0.25 + 0.5) = 20
  // columns, 8 rows high.
  const auto bar = orxtest::readPixels(&window, 3, 3, 78, 8);
  EXPECT_EQ(countPixels(bar, dr, dg, db), 20 * 8);
  const auto textArea = orxtest::readPixels(&window, 82, 1, 200, 12);
  EXPECT_GT(countDarkPixels(textArea), 10);

  p->finish();
  orxtest::pump(0.1);
  EXPECT_EQ(countPixels(orxtest::readPixels(&window, 3, 3, 78, 8), dr, dg, db), 0);
  EXPECT_EQ(countDarkPixels(orxtest::readPixels(&window, 82, 1, 200, 12)), 0);
}

TEST(Progress, InstanceIsCreatedOnce) {
  orx::Progress* p = orx::Progress::instance();
  EXPECT_EQ(p, orx::Progress::instance());
  EXPECT_EQ(p->w(), 284);
  EXPECT_EQ(p->h(), 14);
  EXPECT_EQ(p->label, "");
}
