/*
 * Checks that an Fl_TPad takes its size from its widget minus margins when it is prepared, becomes
 * the current pad when built and when the mouse enters it, defers drawing on Update, and shows
 * nothing when its margins exceed the widget.
 */
#include "plot/Fl_TPad.h"

#include <gtest/gtest.h>

#include "plot/TGFltk.h"
#include "plot/TH1D.h"
#include "plot/plotPainters.h"
#include "tests/plot/PlotFixture.h"

namespace {

// A pad that paints a histogram frame over its plot area and counts its draws.
class FramePad : public Fl_TPad {
public:
  using Fl_TPad::Fl_TPad;
  void draw() override {
    // Preparing first applies any new margins before the frame is painted.
    preparePad();
    ++draws;
    orx::paintHistogram(*this, histogram, "LF2");
  }
  TH1D histogram{"", "", 4, 0.0, 4.0};
  int draws = 0;
};

}  // namespace

TEST_F(PlotTest, PadTakesItsSizeFromThePlotArea) {
  auto* pad = new FramePad(20, 30, 275, 200);
  EXPECT_EQ(TPad::Pad(), pad);
  EXPECT_EQ(pad->GetWw(), 275);
  EXPECT_EQ(pad->GetWh(), 200);
  EXPECT_EQ(pad->topMargin() + pad->rightMargin() + pad->bottomMargin() + pad->leftMargin(), 0);

  // Margins alone change nothing until the next preparation.
  pad->setMargins(10, 20, 20, 20);
  EXPECT_EQ(pad->GetWw(), 275);
  show();
  // Margins are top, right, bottom, left: 275 - 20 - 20 = 235 wide, 200 - 10 - 20 = 170 high, plot
  // origin (20 + 20, 30 + 10).
  EXPECT_EQ(pad->GetWw(), 235);
  EXPECT_EQ(pad->GetWh(), 170);
  EXPECT_EQ(pad->plotX(), 40);
  EXPECT_EQ(pad->plotY(), 40);
  EXPECT_EQ(dynamic_cast<TGFltk*>(gVirtualX)->getTarget(), pad);

  // A resize re-sizes the pad at once.
  pad->resize(20, 30, 175, 100);
  // 175 - 40 = 135 and 100 - 30 = 70 with the same margins.
  EXPECT_EQ(pad->GetWw(), 135);
  EXPECT_EQ(pad->GetWh(), 70);
}

TEST_F(PlotTest, EventsMakeThePadCurrentWithoutUsingThem) {
  auto* first = new FramePad(0, 0, 200, 300);
  auto* second = new FramePad(200, 0, 200, 300);
  // The pad built last is current.
  EXPECT_EQ(TPad::Pad(), second);
  show();
  first->setMargins(0, 0, 50, 0);
  xvfb::mouseMove(window.get(), 100, 100);
  EXPECT_EQ(TPad::Pad(), first);
  EXPECT_EQ(first->GetWh(), 250);
  // The pad returns 0, leaving the push to other widgets.
  EXPECT_EQ(first->handle(FL_PUSH), 0);
}

TEST_F(PlotTest, UpdateOnlySchedulesARedraw) {
  auto* pad = new FramePad(0, 0, 200, 100);
  show();
  const int before = pad->draws;
  pad->Update();
  EXPECT_EQ(pad->draws, before);
  EXPECT_NE(pad->damage(), 0);
  // The draw comes later, from the event loop.
  xvfb::waitFor([&] { return pad->draws > before; });
}

TEST_F(PlotTest, MarginsLargerThanTheWidgetGiveAnEmptyPlot) {
  auto* pad = new FramePad(10, 10, 100, 80);
  pad->setMargins(50, 60, 50, 60);
  show();
  EXPECT_EQ(pad->GetWw(), 0);
  EXPECT_EQ(pad->GetWh(), 0);
  EXPECT_TRUE(pad->IsEmpty());
  EXPECT_GT(pad->draws, 0);
  // Nothing of the frame or its labels shows inside the widget.
  bool ink = false;
  // Every third pixel of the 100 x 80 widget area.
  for (int y = 10; y < 90; y += 3)
    for (int x = 10; x < 110; x += 3) ink = ink || pixel(x, y).dark();
  EXPECT_FALSE(ink);
}
