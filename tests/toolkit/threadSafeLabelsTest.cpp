#include "toolkit/threadSafeLabels.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/redrawRequests.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <string>
#include <thread>

// Every replaced copy is freed exactly once: the sanitizer build reports a double free or a
// use of a freed label, and the widget ends with one of the two texts.
TEST(ThreadSafeLabels, TwoThreadsCopyingLabelsLeaveOneOfTheTexts) {
  xvfb::initToolkit();
  Fl_Box box(0, 0, 10, 10);
  auto writer = [&box](const char* text) {
    for (int i = 0; i < 20000; ++i) orx::copyLabel(&box, text);
  };
  std::thread a(writer, "first");
  std::thread b(writer, "second");
  a.join();
  b.join();
  const std::string label = box.label();
  EXPECT_TRUE(label == "first" || label == "second") << label;
  EXPECT_TRUE(box.is_label_copied());
  orx::copyLabel(&box, nullptr);
  EXPECT_EQ(box.label(), nullptr);
  EXPECT_FALSE(box.is_label_copied());
  orx::forgetRedrawRequests(&box);
}

TEST(ThreadSafeLabels, TooltipPointers) {
  Fl_Box box(0, 0, 10, 10);
  orx::copyTooltip(&box, "copied text");
  const char* copy = box.tooltip();
  ASSERT_STREQ(copy, "copied text");
  orx::setTooltip(&box, copy);  // the same pointer again keeps the copy alive
  EXPECT_EQ(box.tooltip(), copy);
  EXPECT_STREQ(box.tooltip(), "copied text");
  static const char other[] = "owned by the caller";
  orx::setTooltip(&box, other);  // frees the copy (a leak or a double free shows in the sanitizer build)
  EXPECT_EQ(box.tooltip(), other);
  orx::copyTooltip(&box, nullptr);
  EXPECT_EQ(box.tooltip(), nullptr);
}

// A label set on a worker thread while the GUI thread dispatches events shows on the screen
// once the GUI thread has carried out the redraw the worker asked for.
TEST(ThreadSafeLabels, LabelSetByAWorkerShowsUp) {
  xvfb::initToolkit();
  Fl_Double_Window window(200, 40);
  Fl_Box* box = new Fl_Box(0, 0, 200, 40);
  box->box(FL_FLAT_BOX);
  box->labelsize(20);
  window.end();
  xvfb::showAndWait(&window);
  auto darkPixels = [&window] {
    const auto rgb = xvfb::readPixels(&window, 0, 0, 200, 40);
    int n = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) n += rgb[i] < 100 && rgb[i + 1] < 100 && rgb[i + 2] < 100;
    return n;
  };
  ASSERT_EQ(darkPixels(), 0);
  std::thread worker([box] { orx::copyLabel(box, "Aligning Images..."); });
  worker.join();
  EXPECT_TRUE(xvfb::waitFor([&] { return darkPixels() > 20; }));
  EXPECT_STREQ(box->label(), "Aligning Images...");
}
