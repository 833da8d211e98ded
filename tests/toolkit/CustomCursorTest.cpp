#include "toolkit/CustomCursor.h"

#include "tests/toolkit/DisplayFixture.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <gtest/gtest.h>

TEST(CustomCursor, TheEyedropperIsMadeOnceAndItsHotSpotIsTheTip) {
  xvfb::initToolkit();
  Fl_Double_Window window(100, 100);
  window.end();
  orx::setWindowCursor(&window, orx::eyedropperCursor);  // not shown yet: nothing happens
  xvfb::showAndWait(&window);
  const orx::CustomCursor& first = orx::CustomCursor::instance();
  orx::setWindowCursor(&window, orx::eyedropperCursor);
  orx::setWindowCursor(&window, orx::eyedropperCursor);
  EXPECT_EQ(&orx::CustomCursor::instance(), &first);
  EXPECT_EQ(orx::CustomCursor::instance().image, first.image);

  const Fl_RGB_Image* image = first.image;
  ASSERT_EQ(image->w(), 32);
  ASSERT_EQ(image->h(), 32);
  ASSERT_EQ(image->d(), 4);
  // The tip: the lowest opaque pixels lie on row 29 next to the hot spot (3, 29), and
  // nothing below it is opaque.
  const unsigned char* px = reinterpret_cast<const unsigned char*>(image->data()[0]);
  auto alpha = [px](int x, int y) { return px[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(first.hotX, 3);
  EXPECT_EQ(first.hotY, 29);
  EXPECT_EQ(alpha(4, 29), 255);
  for (int y = 30; y < 32; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(alpha(x, y), 0);
  orx::setWindowCursor(&window, FL_CURSOR_DEFAULT);
}
