#include "image/colour/systemColour.h"
#include "tests/scopedGlobals.h"

#include "image/colour/ColourState.h"
#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/iccProfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with names in other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Only the two built-in colour spaces are listed here.
class NoColourFolders : public ::testing::Environment {
 public:
  void SetUp() override { setenv(orx::colourDirectoriesVariable, "", 1); }
};
const auto* const noFolders = ::testing::AddGlobalTestEnvironment(new NoColourFolders);

// Publishes a screen profile on the root window and takes it away again at the end.
class RootWindowProfile {
 public:
  explicit RootWindowProfile(Display* display)
      : display_(display),
        root_(DefaultRootWindow(display)),
        atom_(XInternAtom(display, "_ICC_PROFILE", False)) {}
  ~RootWindowProfile() { remove(); }
  void publish(const orx::IccBytes& bytes) {
    XChangeProperty(display_, root_, atom_, XA_CARDINAL, 8, PropModeReplace, bytes.data(),
                    int(bytes.size()));
    XSync(display_, False);
  }
  void remove() {
    XDeleteProperty(display_, root_, atom_);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window root_;
  Atom atom_;
};

}  // namespace

TEST(ColourDirectories, SystemAndUserFoldersOrTheOverride) {
  orxtest::ScopedEnvironment folders(orx::colourDirectoriesVariable, nullptr);
  const orxtest::ScopedEnvironment dataHome("XDG_DATA_HOME", "/elsewhere/");
  EXPECT_EQ(orx::colourDirectories(),
            (std::vector<std::string>{"/usr/share/color/icc", "/elsewhere/icc"}));

  struct Case {
    const char* value;
    std::vector<std::string> folders;
  } cases[] = {
      {"", {}},
      {"/a", {"/a"}},
      {"/a:/b c", {"/a", "/b c"}},
      {":/a::/b:", {"/a", "/b"}},
  };
  for (const Case& c : cases) {
    folders.set(c.value);
    EXPECT_EQ(orx::colourDirectories(), c.folders) << c.value;
  }
}

// The only test that touches the screen's profile: tests run side by side on one display.
TEST(DisplayProfile, ComesFromTheRootWindowWhenUsable) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) GTEST_SKIP() << "no X display";
  {
    RootWindowProfile screen(display);
    screen.remove();
    EXPECT_TRUE(orx::displayProfileBytes().empty());

    const orx::IccBytes adobe =
        orxtest::readBytes<orx::IccBytes>(orx::test::realProfileDirectory("colord") +
                                          "/AdobeRGB1998.icc");
    screen.publish(adobe);
    EXPECT_EQ(orx::displayProfileBytes(), adobe);

    orx::ColourSettings settings;  // sRGB input, sRGB display, the system profile wanted
    orx::ColourState state;
    EXPECT_TRUE(state.apply(settings).empty());
    EXPECT_EQ(orx::profileDescription(state.displayProfile()), "Compatible with Adobe RGB (1998)");
    EXPECT_NE(state.displayTransform(), nullptr);

    settings.useSystemDisplayProfile = false;
    EXPECT_TRUE(state.apply(settings).empty());
    EXPECT_EQ(orx::profileDescription(state.displayProfile()), "sRGB G2.2 D65");

    // Unusable screen profiles fall back to the chosen colour space without a word.
    orx::IccBytes cmyk;
    ASSERT_TRUE(orx::serializeProfile(
        orx::test::createLutProfile(cmsSigCmykData, 4).get(), cmyk));
    settings.useSystemDisplayProfile = true;
    for (const orx::IccBytes& bytes : {orx::IccBytes{'b', 'a', 'd'}, cmyk}) {
      screen.publish(bytes);
      EXPECT_TRUE(state.apply(settings).empty());
      EXPECT_EQ(orx::profileDescription(state.displayProfile()), "sRGB G2.2 D65");
      EXPECT_NE(state.displayTransform(), nullptr);
    }
  }
  XCloseDisplay(display);
}
