#include "modules/ORXAlignerUI.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image/model/ImageData.h"
#include "modules/HandheldAlignmentUI.h"
#include "modules/Orx_HandheldAlignment_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/refreshHistograms.h"
#include "tests/modules/alignmentFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxImageDisplay.h"

namespace {

// Textured 64 x 48 images, each `ev` brighter than the last, so that the order of the rows
// (darkest first) is known; histograms counted as the shell leaves them.
std::vector<orx::Image> series(int count) {
  std::vector<orx::Image> images;
  for (int i = 0; i < count; ++i)
    images.push_back(alignment::makeImage(64, 48, [i](int x, int y, int) {
      return alignment::texture(x, y) + float(i);
    }));
  orx::refreshHistograms(images);
  return images;
}

class AlignerTest : public ToolkitTest {
 public:
  void SetUp() override {
    ToolkitTest::SetUp();
    window->size(416, 520);
    aligner = new ORXAlignerUI(0, 0, 416, 510);
  }

  // Wires the panel as the application does, with an 8-bit camera's response, and shows it.
  void showAligner() {
    aligner->connectSignals();
    aligner->setMinResponse(-6.6);
    aligner->setMaxResponse(-0.15);
    aligner->setDisplayRange(8);
    aligner->signal_defaults.connect([this] { log.push_back("defaults"); });
    aligner->signal_alignment_changed.connect([this] { log.push_back("alignment"); });
    aligner->signal_include_changed.connect([this] { log.push_back("include"); });
    show();
  }

  Orx_TripodAlignment_Layer* row(int index) const { return aligner->tripod()->row(index); }

  // What a user does to set a slider: the value typed into its field, then Enter.
  void enter(Orx_Input_Slider* slider, int value) {
    click(slider->input);
    xvfb::pressKey(window.get(), FL_End);
    for (int i = 0; i < 8; ++i) xvfb::pressKey(window.get(), FL_BackSpace);
    type(std::to_string(value).c_str());
    xvfb::pressKey(window.get(), FL_Enter, "\r");
  }

  ORXAlignerUI* aligner = nullptr;
};

TEST_F(AlignerTest, OnlyTheTripodTabShows) {
  showAligner();
  Orx_Tabs* tabs = dynamic_cast<Orx_Tabs*>(aligner->child(0));
  ASSERT_NE(tabs, nullptr);
  std::vector<std::string> labels;
  for (int i = 0; i < tabs->children(); ++i) labels.push_back(tabs->child(i)->label());
  EXPECT_EQ(labels, std::vector<std::string>{"Tripod"});
  for (int mode : {1, 0, 5}) {
    aligner->setActiveMode(mode);
    EXPECT_EQ(aligner->activeMode(), 0) << mode;
    EXPECT_TRUE(aligner->tripodShown());
    EXPECT_TRUE(aligner->tripod()->visible());
    EXPECT_FALSE(aligner->handheld()->visible());
    EXPECT_EQ(aligner->visibleLayerList(), aligner->tripod()->layerList());
  }
  EXPECT_TRUE(log.empty());  // only the user's tab switch reports
}

// Rows come darkest first, in both modes, with the panel's display range; the first row
// holds the reference image, so its sliders are inactive, after new images and after
// Defaults.
TEST_F(AlignerTest, RowsDarkestFirstWithTheReferenceRowFixed) {
  showAligner();
  const std::vector<orx::Image> images = series(3);
  aligner->setImages({images[1], images[2], images[0]});
  ASSERT_EQ(aligner->imageCount(), 3);
  ASSERT_EQ(aligner->handheld()->rowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(row(i)->image.data, images[std::size_t(i)].data) << i;
    EXPECT_EQ(aligner->handheld()->row(i)->image.data, images[std::size_t(i)].data) << i;
    const DisplayLut& lut = row(i)->thumbnail->lut;
    EXPECT_DOUBLE_EQ(lut.whiteLevel / lut.blackLevel, 256.0) << i;  // 2^8
  }
  EXPECT_TRUE(aligner->tripod()->alignButton->active());
  EXPECT_TRUE(aligner->tripod()->defaultsButton->active());
  for (bool afterDefaults : {false, true}) {
    if (afterDefaults) click(aligner->tripod()->defaultsButton);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(row(i)->horizontal->active(), i > 0) << i << " " << afterDefaults;
      EXPECT_EQ(row(i)->vertical->active(), i > 0) << i << " " << afterDefaults;
    }
  }
  // The render engine's sources: in the order given, with each image's own pyramid.
  images[2].data->tripodShiftX = 4;
  const std::vector<orx::AlignmentSource> sources = aligner->tripodSources();
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].pyramid, &images[1].data->levels);
  EXPECT_EQ(sources[1].pyramid, &images[2].data->levels);
  EXPECT_EQ(sources[1].shiftX, 4);
  EXPECT_EQ(sources[2].pyramid, &images[0].data->levels);

  aligner->setImages({});
  EXPECT_FALSE(aligner->tripod()->alignButton->active());
  EXPECT_FALSE(aligner->tripod()->defaultsButton->active());
}

// Every orientation shows the stored (3, -2) turned as the image is displayed; entering the
// shown values in the fields stores (3, -2) again. Orientation 6 shows H 2, V 3.
TEST_F(AlignerTest, SlidersShowAndStoreShiftsInTheDisplayOrientation) {
  showAligner();
  const std::vector<orx::Image> images = series(2);
  aligner->setImages(images);
  orx::Image& moving = row(1)->image;
  const struct {
    int orientation, h, v;
  } cases[] = {{1, 3, -2}, {2, -3, -2}, {3, -3, 2}, {4, 3, 2},
               {5, -2, 3}, {6, 2, 3},   {7, 2, -3}, {8, -2, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    moving.data->orientation = c.orientation;
    moving.data->tripodShiftX = 3;
    moving.data->tripodShiftY = -2;
    aligner->showShifts();
    EXPECT_EQ(row(1)->horizontal->input->value(), c.h);
    EXPECT_EQ(row(1)->vertical->input->value(), c.v);
    moving.data->tripodShiftX = moving.data->tripodShiftY = 0;
    row(1)->showValues(0, 0);  // the fields report only a changed value
    aligner->tripod()->setShiftsChanged(false);
    log.clear();
    enter(row(1)->horizontal, c.h);
    enter(row(1)->vertical, c.v);
    EXPECT_EQ(moving.data->tripodShiftX, 3);
    EXPECT_EQ(moving.data->tripodShiftY, -2);
    EXPECT_TRUE(aligner->tripod()->shiftsChanged());
    EXPECT_EQ(log, (std::vector<std::string>{"alignment", "alignment"}));
  }
}

// Defaults zeroes every shift and includes every row again; it always reports, first the
// defaults, then the alignment, but marks the shifts changed only when one was not zero.
TEST_F(AlignerTest, DefaultsZeroTheShiftsAndAlwaysReport) {
  showAligner();
  const std::vector<orx::Image> images = series(3);
  aligner->setImages(images);
  const struct {
    int shiftX;
    bool changedBefore, changedAfter;
  } cases[] = {{0, false, false}, {0, true, true}, {-7, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shiftX);
    images[2].data->tripodShiftX = c.shiftX;
    aligner->showShifts();
    aligner->tripod()->setShiftsChanged(c.changedBefore);
    click(row(1)->includeCheck);
    ASSERT_FALSE(row(1)->isIncluded());
    log.clear();
    click(aligner->tripod()->defaultsButton);
    EXPECT_EQ(log, (std::vector<std::string>{"defaults", "alignment"}));
    EXPECT_EQ(aligner->tripod()->shiftsChanged(), c.changedAfter);
    EXPECT_EQ(images[2].data->tripodShiftX, 0);
    EXPECT_EQ(row(2)->horizontal->input->value(), 0);
    EXPECT_TRUE(row(1)->isIncluded());
  }
  // A reset returns both modes to their defaults and shows the Tripod mode.
  aligner->handheld()->row(0)->setIncluded(false);
  aligner->reset();
  EXPECT_TRUE(aligner->handheld()->row(0)->isIncluded());
  EXPECT_TRUE(aligner->tripodShown());
}

// The Tripod include commands report once per command, whatever the rows; the Handheld ones
// never report. Selected images come last row first.
TEST_F(AlignerTest, ImageMenuCommandsGoToTheVisibleMode) {
  showAligner();
  const std::vector<orx::Image> images = series(3);
  aligner->setImages(images);
  click(row(0));
  click(row(2));
  std::vector<orx::Image> selected;
  aligner->selectedImages(selected);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].data, images[2].data);
  EXPECT_EQ(selected[1].data, images[0].data);

  log.clear();
  aligner->excludeSelected();
  EXPECT_EQ(log, std::vector<std::string>{"include"});
  EXPECT_FALSE(row(0)->isIncluded());
  EXPECT_TRUE(row(1)->isIncluded());
  EXPECT_FALSE(row(2)->isIncluded());
  aligner->includeAll();
  EXPECT_EQ(log, (std::vector<std::string>{"include", "include"}));
  EXPECT_TRUE(row(0)->isIncluded());

  log.clear();
  HandheldAlignmentUI* handheld = aligner->handheld();
  handheld->selectAll();
  handheld->excludeSelected();
  handheld->includeAll();
  handheld->excludeAll();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(handheld->row(1)->isIncluded());
  EXPECT_TRUE(row(1)->isIncluded());
}

// Align finds the shift of the brighter image, recounts the histograms over the overlap
// and shows the result; the reference row stays at zero.
TEST_F(AlignerTest, AlignFindsTheShiftsAndShowsThem) {
  showAligner();
  const orx::Image darker = alignment::makeImage(256, 256, [](int x, int y, int) {
    return alignment::texture(x, y);
  });
  const orx::Image brighter = alignment::movedCopy(darker, 5, -3, 2.0f);
  std::vector<orx::Image> images = {brighter, darker};
  orx::refreshHistograms(images);
  aligner->setImages(images);
  aligner->showShifts();
  log.clear();
  click(aligner->tripod()->alignButton);
  EXPECT_EQ(brighter.data->tripodShiftX, 5);
  EXPECT_EQ(brighter.data->tripodShiftY, -3);
  EXPECT_EQ(darker.data->tripodShiftX, 0);
  EXPECT_EQ(row(1)->horizontal->input->value(), 5);
  EXPECT_EQ(row(1)->vertical->input->value(), -3);
  // 251 x 253 pixels of each image lie in the overlap.
  EXPECT_EQ(darker.data->histograms[1].Integral(0, 4096), 251.0 * 253.0);
  EXPECT_EQ(log, std::vector<std::string>{"alignment"});
  EXPECT_FALSE(aligner->tripod()->shiftsChanged());
}

// A slider edit or a Defaults click made while Align's alignment task runs is held, not
// written beside the worker; the task's re-run then replaces it. Once the tasks have ended,
// edits are stored at once again.
TEST_F(AlignerTest, EditsDuringTheAlignmentAreHeldAndReplaced) {
  showAligner();
  const orx::Image darker = alignment::makeImage(512, 512, [](int x, int y, int) {
    return alignment::texture(x, y);
  });
  const orx::Image brighter = alignment::movedCopy(darker, 2, 1, 2.0f);
  std::vector<orx::Image> images = {darker, brighter};
  orx::refreshHistograms(images);
  aligner->setImages(images);

  // Checked in every wait of the event loop; acts once, in the first wait during the task.
  struct Edit {
    AlignerTest* test;
    bool done = false, heldDuringTask = false;
  } edit{this};
  auto during = [](void* data) {
    auto* e = static_cast<Edit*>(data);
    if (e->done || taskState.load() == taskIdle) return;
    e->done = true;
    e->test->enter(e->test->row(1)->horizontal, 30);
    e->test->click(e->test->aligner->tripod()->defaultsButton);
    e->heldDuringTask = e->test->row(1)->shiftEditHeld();
  };
  Fl::add_check(during, &edit);
  click(aligner->tripod()->alignButton);
  Fl::remove_check(during, &edit);
  ASSERT_TRUE(edit.done);
  EXPECT_TRUE(edit.heldDuringTask);
  EXPECT_FALSE(row(1)->shiftEditHeld());
  EXPECT_EQ(brighter.data->tripodShiftX, 2);
  EXPECT_EQ(brighter.data->tripodShiftY, 1);
  EXPECT_EQ(row(1)->horizontal->input->value(), 2);

  enter(row(1)->horizontal, 4);
  EXPECT_EQ(brighter.data->tripodShiftX, 4);
}

}  // namespace
