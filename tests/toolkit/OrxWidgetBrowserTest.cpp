/*
 * Tests where a dropped file list lands in the widget browser. On empty space the browser's
 * signal_drop fires with the text. On a row that takes drops, the row gets the paste and the
 * signal stays silent. A paste with the pointer outside the browser's area fires nothing.
 * dropFiles imitates the display's drop by setting the toolkit's event globals and dispatching the
 * events.
 */
#include "toolkit/OrxWidgetBrowser.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Double_Window.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row that takes drops of its own.
class DropRow : public Orx_Box {
public:
  using Orx_Box::Orx_Box;
  int handle(int event) override {
    // Accepting enter, drag and release is what makes this row, rather than the browser behind it,
    // receive the paste.
    if (event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_RELEASE) return 1;
    if (event == FL_PASTE) {
      pasted = Fl::event_text();
      return 1;
    }
    return Orx_Box::handle(event);
  }
  std::string pasted;
};

// The display's drag and drop as the toolkit delivers it: enter and release go through the
// dispatch, the dropped text arrives as a paste at the widget that accepted the release.
void dropFiles(Fl_Window* window, int x, int y, const char* files) {
  // The dispatch reads the pointer position from these globals, so they must be set before any
  // event is sent.
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
  Fl::handle(FL_DND_ENTER, window);
  Fl::handle(FL_DND_DRAG, window);
  Fl::handle(FL_DND_RELEASE, window);
  // The text and its length are set only after the release, just before the paste handler reads
  // them through Fl::event_text.
  Fl::e_text = const_cast<char*>(files);
  Fl::e_length = int(std::string(files).size());
  // No widget under the pointer means no paste at all.
  if (Fl_Widget* target = Fl::belowmouse()) target->handle(FL_PASTE);
}

}  // namespace

TEST(WidgetBrowser, DropsOnEmptySpaceReachTheBrowserAndDropsOnARowTheRow) {
  xvfb::initToolkit();
  Orx_Double_Window window(200, 200);
  OrxWidgetBrowser* browser = new OrxWidgetBrowser(0, 0, 200, 200);
  DropRow* row = new DropRow(0, 0, 180, 40);
  browser->end();
  window.end();
  int drops = 0;
  std::string droppedText;
  browser->signal_drop.connect([&] {
    ++drops;
    droppedText = Fl::event_text();
  });
  xvfb::showAndWait(&window);

  dropFiles(&window, 90, 150, "/images/a.tif\n/images/b.tif\n");
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(droppedText, "/images/a.tif\n/images/b.tif\n");

  // y = 20 lies inside the row (0 to 40), so the row takes the drop and the browser's count stays
  // at 1.
  dropFiles(&window, 90, 20, "/images/c.tif\n");
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(row->pasted, "/images/c.tif\n");
}

TEST(WidgetBrowser, APasteWithThePointerOutsideIsTheScrollAreas) {
  xvfb::initToolkit();
  Orx_Double_Window window(200, 200);
  OrxWidgetBrowser* browser = new OrxWidgetBrowser(0, 0, 100, 100);
  browser->end();
  window.end();
  int drops = 0;
  browser->signal_drop.connect([&] { ++drops; });
  // (150, 150) lies outside the 100 x 100 browser.
  Fl::e_x = 150;
  Fl::e_y = 150;
  browser->handle(FL_PASTE);
  EXPECT_EQ(drops, 0);
}
