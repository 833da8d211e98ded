/*
 * Tests the rows of the exposer's Average list as the user handles them: drag-and-drop reordering,
 * with the list scrolled or not, left-click selection, the include check box and each row's copy
 * of the image metadata. RowTest builds rows from synthetic images that differ only in light
 * value, so the list order, brightest first, names each row. dragRow and the click helpers send
 * real pointer events. expectStacked checks the layout the rows must keep after a drop.
 */
#include "modules/Orx_Image_Layer.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "image/model/ImageData.h"
#include "modules/Orx_Expose_Layer.h"
#include "toolkit/OrxInfoBox.h"
#include "modules/averageBlendingUI.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "tests/modules/panelFixture.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Check_Button.h"

namespace {

using orxtest::syntheticImage;

class RowTest : public ExposerTest {
 public:
  // Images whose light values name them; the rows come out brightest value first.
  void showRows(std::initializer_list<float> lightValues) {
    // Every image gets the same green range (-10 .. -2), so only the light value tells the rows
    // apart and decides their order.
    std::vector<orx::Image> images;
    for (float lv : lightValues) images.push_back(syntheticImage(-10, -2, lv));
    // The window is shown only on the first call, so a loop of cases reuses one exposer and only
    // swaps its images.
    if (!window->shown()) showExposer();
    exposer->setImages(images);
    // Events are pumped so that layout and redraws settle before the tests read row positions.
    xvfb::pump();
  }
  // Drags the row by a point where it has no child and drops it on the same point of the
  // target row.
  void dragRow(int from, int to) {
    const Fl_Widget* a = averageRow(from);
    const Fl_Widget* b = averageRow(to);
    // All three points share one x. The pressed point and the drop point sit at the same offset
    // (40, 50) inside their rows.
    const int x = a->x() + 40, y = a->y() + 50, targetY = b->y() + 50;
    push(x, y);
    // A motion halfway between the rows comes before the one over the target, so the drop is
    // reached by two drag events.
    drag(x, (y + targetY) / 2);
    drag(x, targetY);
    release(x, targetY);
  }
  void expectStacked(int top) {
    const int rows = exposer->average()->rowCount();
    for (int j = 0; j < rows; ++j) {
      // Rows are 85 pixels apart: with top 100, row 2 must sit at 100 + 170 = 270, aligned to the
      // list's left edge.
      EXPECT_EQ(averageRow(j)->y(), top + 85 * j) << "row " << j;
      EXPECT_EQ(averageRow(j)->x(), exposer->average()->layerList()->x());
    }
  }
};

TEST_F(RowTest, DropMovesTheRowToTheTargetsPlace) {
  const struct {
    int from, to;
    std::vector<float> order;
  } cases[] = {
      {0, 2, {10, 8, 12}},  // A onto C: B, C, A
      {2, 0, {8, 12, 10}},  // C onto A: C, A, B
      {1, 1, {12, 10, 8}},  // onto itself: unchanged
  };
  // Each case calls showRows again, which resets the order to 12, 10, 8 before dragging.
  for (const auto& k : cases) {
    showRows({12, 10, 8});
    dragRow(k.from, k.to);
    EXPECT_EQ(averageLightValues(), k.order) << k.from << " onto " << k.to;
    expectStacked(exposer->average()->layerList()->y());
    // The release must clear the dragging state, or the next press would continue a stale drag.
    EXPECT_FALSE(averageRow(0)->dragging);
  }
}

TEST_F(RowTest, DropInAScrolledListKeepsTheScrollPosition) {
  showRows({16, 14, 12, 10, 8, 6});
  OrxWidgetBrowser* list = exposer->average()->layerList();
  list->scroll_to(0, 100);
  xvfb::pump();
  dragRow(2, 4);
  EXPECT_EQ(averageLightValues(), (std::vector<float>{16, 14, 10, 8, 12, 6}));
  // After dragging 12 from index 2 onto index 4, the list is still scrolled 100 pixels down. The
  // rows then start 100 pixels above the list's top.
  EXPECT_EQ(list->yposition(), 100);
  expectStacked(list->y() - 100);
}

TEST_F(RowTest, ClicksToggleTheSelectionAndOtherButtonsChangeNothing) {
  showRows({12, 10});
  Orx_Expose_Layer* row = averageRow(0);
  std::vector<bool> reported;
  row->signal_selected.connect([&](bool on) { reported.push_back(on); });
  const int x = row->x() + 40, y = row->y() + 50;
  // Right (3) and middle (2) clicks come first. They must neither select the row nor emit
  // signal_selected, as `reported` later shows.
  for (int button : {3, 2}) {
    push(x, y, button);
    release(x, y, button);
  }
  EXPECT_FALSE(row->selected);
  push(x, y);
  release(x, y);
  EXPECT_TRUE(row->selected);
  // The selected and unselected states are told apart by the two colour values checked here.
  EXPECT_EQ(row->color(), 15u);
  push(x, y);
  release(x, y);
  EXPECT_FALSE(row->selected);
  EXPECT_EQ(row->color(), 49u);
  EXPECT_EQ(reported, (std::vector<bool>{true, false}));
  // Clicks that toggle selection leave the row order untouched.
  EXPECT_EQ(averageLightValues(), (std::vector<float>{12, 10}));
}

TEST_F(RowTest, IncludeClickReportsOnceAndCodeNever) {
  showRows({12, 10});
  Orx_Expose_Layer* row = averageRow(1);
  int changes = 0;
  row->signal_changed.connect([&] { ++changes; });
  click(row->includeCheck);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(row->isIncluded());
  // An excluded Average row hides its curve and its bars vanish into the background.
  EXPECT_FALSE(row->weightingCurve->visible());
  EXPECT_EQ(row->histogramDisplay->barColor, row->histogramDisplay->color());
  row->setIncluded(true);
  // setIncluded called from code changes the row but emits nothing, so the count stays at the one
  // click.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(row->weightingCurve->visible());
  EXPECT_NE(row->histogramDisplay->barColor, row->histogramDisplay->color());
}

TEST_F(RowTest, MetadataTextsAreTheRowsOwnCopies) {
  orx::Image image = syntheticImage(-10, -2, 12);
  image.data->infoText = "ISO 100";
  showExposer();
  exposer->setImages({image});
  // The source text is changed after setImages. The row must still show the text it had when the
  // image was set.
  image.data->infoText = "rewritten";
  ASSERT_NE(averageRow(0)->infoBox->hoverText, nullptr);
  EXPECT_EQ(*averageRow(0)->infoBox->hoverText, "ISO 100");
}

}  // namespace
