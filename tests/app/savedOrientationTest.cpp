// A saved picture shows what the editor shows, upright, whatever Exif orientation its source
// carries or the Orientation menu gave it: opened, turned and saved through the program's
// own roads under Xvfb (the Open command, the menu, the save panel, Render marked), each file
// read back by ImageMagick and exiftool. The source is a small photograph of four coloured
// quarters, so that each turn and mirror puts other colours in the corners.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ApplicationProjectEditor.h"
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "base/ExiftoolRedirector.h"
#include "image/model/ImageData.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/image/jpegFixture.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxImageNavigator.h"
#include "views/navigatorUI.h"

// Last: the X headers they bring define macros that clash with the names above.
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/keysym.h>

using namespace orxtest;

namespace {

// The colour that dominates a corner of the picture; what each quarter of the source holds.
enum class Hue { red, green, blue, grey, unclear };

const char* name(Hue h) {
  switch (h) {
    case Hue::red: return "red";
    case Hue::green: return "green";
    case Hue::blue: return "blue";
    case Hue::grey: return "grey";
    case Hue::unclear: return "unclear";
  }
  return "?";
}

// Top left, top right, bottom left, bottom right, as seen.
struct Corners {
  Hue topLeft, topRight, bottomLeft, bottomRight;
  bool operator==(const Corners& o) const {
    return topLeft == o.topLeft && topRight == o.topRight && bottomLeft == o.bottomLeft &&
           bottomRight == o.bottomRight;
  }
};

std::ostream& operator<<(std::ostream& out, const Corners& c) {
  return out << name(c.topLeft) << " " << name(c.topRight) << " / " << name(c.bottomLeft) << " "
             << name(c.bottomRight);
}

Hue hueOf(int r, int g, int b) {
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  if (high - low < 24) return Hue::grey;
  const int second = r + g + b - high - low;
  if (high - second < 24) return Hue::unclear;
  return high == r ? Hue::red : high == g ? Hue::green : Hue::blue;
}

// The source as stored: 96 x 64, red, green / blue, grey.
constexpr int storedWidth = 96, storedHeight = 64;

// A JPEG of the four quarters from camera "Testcam", tagged with Exif orientation
// `orientation`.
void writeQuarters(const std::string& path, int orientation) {
  orx::jpegtest::Samples s;
  s.width = storedWidth;
  s.height = storedHeight;
  s.components = 3;
  s.data.resize(std::size_t(s.width) * s.height * 3);
  const unsigned char quarters[4][3] = {{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {128, 128, 128}};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const unsigned char* c = quarters[(y < s.height / 2 ? 0 : 2) + (x < s.width / 2 ? 0 : 1)];
      std::copy(c, c + 3, &s.data[(std::size_t(y) * s.width + x) * 3]);
    }
  orx::jpegtest::writeJpeg(path, s);
  std::string said;
  ASSERT_TRUE(orx::runExiftool({"-q", "-overwrite_original", "-n", "-Make=Testcam",
                                "-Orientation=" + std::to_string(orientation), path},
                               said))
      << said;
}

// The quarters, upright in IFD0 (no tag there), with an embedded thumbnail whose own
// directory (IFD1) carries Exif orientation `orientation`.
void writeQuartersWithTurnedThumbnail(const std::string& path, int orientation) {
  const std::string thumbnail = path + ".thumbnail.jpg";
  writeQuarters(thumbnail, 1);
  std::filesystem::copy_file(thumbnail, path);
  std::string said;
  ASSERT_TRUE(orx::runExiftool({"-q", "-overwrite_original", "-ThumbnailImage<=" + thumbnail,
                                "-IFD0:Orientation=",
                                "-IFD1:Orientation#=" + std::to_string(orientation), path},
                               said))
      << said;
  ASSERT_EQ(output({"exiftool", "-s3", "-IFD1:Orientation#", path}),
            std::to_string(orientation));
}

// A picture as ImageMagick reads it, without colour management: its size and 8-bit RGB.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
};

Picture readPicture(const std::string& path) {
  Picture p;
  std::istringstream size(output({"identify", "-format", "%w %h", path}));
  size >> p.width >> p.height;
  p.rgb = output({"convert", path, "-depth", "8", "rgb:-"});
  return p;
}

// The hues at the middles of the four quarters, each a mean over a square of 5 x 5 pixels.
Corners cornersOf(const std::function<void(int x, int y, int rgb[3])>& pixel, int width,
                  int height) {
  const auto hueAt = [&](int cx, int cy) {
    int sum[3] = {0, 0, 0};
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) {
        int rgb[3];
        pixel(x, y, rgb);
        for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
      }
    return hueOf(sum[0] / 25, sum[1] / 25, sum[2] / 25);
  };
  const int left = width / 4, right = 3 * width / 4, top = height / 4, bottom = 3 * height / 4;
  return {hueAt(left, top), hueAt(right, top), hueAt(left, bottom), hueAt(right, bottom)};
}

Corners cornersOf(const Picture& p) {
  if (p.width < 8 || p.height < 8 || p.rgb.size() != std::size_t(p.width) * p.height * 3)
    return {Hue::unclear, Hue::unclear, Hue::unclear, Hue::unclear};
  return cornersOf(
      [&](int x, int y, int rgb[3]) {
        for (int c = 0; c < 3; ++c)
          rgb[c] = static_cast<unsigned char>(p.rgb[(std::size_t(y) * p.width + x) * 3 + c]);
      },
      p.width, p.height);
}

// A file that a viewer shows as it is stored: without an orientation tag, or with the
// one a TIFF writer puts in itself.
void expectNoTurn(const std::string& path) {
  const std::string tag = output({"exiftool", "-s3", "-Orientation", path});
  EXPECT_TRUE(tag.empty() || tag == "Horizontal (normal)") << path << ": " << tag;
}

// How each Exif orientation shows the stored quarters, worked out from the tag's meaning:
// 2 mirrors left to right, 3 turns half round, 4 mirrors top to bottom, 6 turns a quarter
// clockwise and 8 counter-clockwise (the stored top left becomes the top right, or the bottom
// left), 5 mirrors across the main diagonal and 7 across the other.
struct Shown {
  int orientation;
  int width, height;
  Corners corners;
};
const Shown shownOrientations[] = {
    {1, 96, 64, {Hue::red, Hue::green, Hue::blue, Hue::grey}},
    {2, 96, 64, {Hue::green, Hue::red, Hue::grey, Hue::blue}},
    {3, 96, 64, {Hue::grey, Hue::blue, Hue::green, Hue::red}},
    {4, 96, 64, {Hue::blue, Hue::grey, Hue::red, Hue::green}},
    {5, 64, 96, {Hue::red, Hue::blue, Hue::green, Hue::grey}},
    {6, 64, 96, {Hue::blue, Hue::red, Hue::grey, Hue::green}},
    {7, 64, 96, {Hue::grey, Hue::green, Hue::blue, Hue::red}},
    {8, 64, 96, {Hue::green, Hue::grey, Hue::red, Hue::blue}},
};

const Shown& shown(int orientation) { return shownOrientations[orientation - 1]; }

// The file holds the picture as `expected` describes it, with no orientation tag to turn it
// again.
void expectFileShows(const std::string& file, const Shown& expected) {
  const Picture picture = readPicture(file);
  EXPECT_EQ(picture.width, expected.width);
  EXPECT_EQ(picture.height, expected.height);
  EXPECT_EQ(cornersOf(picture), expected.corners) << "in " << file;
  expectNoTurn(file);
}

class SavedOrientation : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }
  void TearDown() override {
    orx::FileChooser::instance()->setDialog(nullptr);
    ParameterApp::TearDown();
  }
  Fl_Window* mainWindow() { return app().windows->mainWindow; }
  void idle() {
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180));
    quiet();
  }
  // Ctrl+O with the chooser answering `path`.
  void open(const std::string& path) {
    orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(std::vector{path}));
    sendKey(mainWindow(), 'o', controlMask);
    ASSERT_TRUE(waitUntil([&] { return app().images.size() == 1; }, 120));
    idle();
  }
  // Ctrl+Shift+W, the changes discarded.
  void closeImages() {
    dialogs.choiceAnswers = {orx::Answer::discard};
    sendKey(mainWindow(), 'w', controlMask | ShiftMask);
    ASSERT_TRUE(waitUntil([&] { return app().images.empty(); }));
    dialogs.choiceAnswers.clear();
    idle();
  }
  // Images > Orientation > Rotate 90 degrees CW, by the keys that a user would press: Alt+I
  // opens the Images menu, then the underlined letters of the submenu and of its entry, each
  // once the menu before it is on the screen.
  void rotateClockwiseFromTheMenu() {
    struct MenuKeys {
      Fl_Window* window;
      std::vector<unsigned long> keys{'r', 'c'};
      int menusShown = 0;
      static int shownMenus() {
        int count = 0;
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
          count += dynamic_cast<Fl_Menu_Window*>(w) && w->shown() ? 1 : 0;
        return count;
      }
      static void poll(void* data) {
        auto* typing = static_cast<MenuKeys*>(data);
        const int shown = shownMenus();
        if (shown > typing->menusShown) {
          typing->menusShown = shown;
          queueKey(typing->window, typing->keys.front());
          typing->keys.erase(typing->keys.begin());
          if (typing->keys.empty()) return;
        }
        Fl::repeat_timeout(0.02, poll, data);
      }
    } typing{mainWindow()};
    const int before = app().images.front().data->orientation;
    Fl::add_timeout(0.02, MenuKeys::poll, &typing);
    queueKey(mainWindow(), 'i', Mod1Mask);
    const bool turned =
        waitUntil([&] { return app().images.front().data->orientation != before; }, 30);
    Fl::remove_timeout(MenuKeys::poll, &typing);
    ASSERT_TRUE(turned) << "the menu left " << typing.keys.size() << " keys untyped";
    idle();
  }
  // Save As, a name typed in the chooser that Browse opens, and Save, each clicked.
  void save(const std::string& path) {
    savePanelUI& panel = *app().windows->savePanel;
    panel.saveImageAsOutput->value(path.c_str());  // Save As opens no chooser then
    app().saveRoad->saveAs();
    ASSERT_TRUE(panel.visible_r());
    auto typed = std::make_unique<TypedNames>();
    typed->names = {path};
    orx::FileChooser::instance()->setDialog(std::move(typed));
    press(panel.saveBrowseButton);
    ASSERT_EQ(panel.saveImageAsOutput->value(), path);
    panel.copyMetadataCheck->value(1);
    press(panel.saveImageButton);
    idle();
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  void press(Fl_Widget* widget) {
    click(mainWindow(), widget->x() + 8, widget->y() + widget->h() / 2);
    settle();
  }
  // The Navigator's picture as drawn on the screen: its displayed size and its corners. The
  // window is moved clear of the main window, which the screen would show over it.
  Corners shownInNavigator(int& width, int& height) {
    navigatorUI& navigator = *app().windows->navigator;
    navigator.position(100, 560);
    quiet();
    OrxImageNavigator& canvas = *navigator.navigator;
    width = canvas.imageWidth;
    height = canvas.imageHeight;
    navigator.redraw();
    Fl::flush();
    navigator.make_current();
    std::vector<unsigned char> pixels(std::size_t(canvas.drawWidth) * canvas.drawHeight * 3);
    fl_read_image(pixels.data(), canvas.drawX, canvas.drawY, canvas.drawWidth, canvas.drawHeight);
    return cornersOf(
        [&](int x, int y, int rgb[3]) {
          for (int c = 0; c < 3; ++c) rgb[c] = pixels[(std::size_t(y) * canvas.drawWidth + x) * 3 + c];
        },
        canvas.drawWidth, canvas.drawHeight);
  }
  // The file holds the picture as the Navigator shows it, which `expected` describes, with
  // no orientation tag to turn it again.
  void expectSavedAsShown(const std::string& file, const Shown& expected) {
    int shownWidth = 0, shownHeight = 0;
    const Corners inNavigator = shownInNavigator(shownWidth, shownHeight);
    EXPECT_EQ(shownWidth, expected.width);
    EXPECT_EQ(shownHeight, expected.height);
    EXPECT_EQ(inNavigator, expected.corners) << "in the Navigator";
    expectFileShows(file, expected);
  }
};

}  // namespace

TEST_F(SavedOrientation, ASavedPictureIsUprightAsTheEditorShowsItForEveryExifOrientation) {
  for (const Shown& c : shownOrientations) {
    SCOPED_TRACE("Exif orientation " + std::to_string(c.orientation));
    const std::string source = home + "/quarters-" + std::to_string(c.orientation) + ".jpg";
    writeQuarters(source, c.orientation);
    open(source);
    ASSERT_EQ(app().images.front().data->orientation, c.orientation);
    const std::string saved = home + "/saved-" + std::to_string(c.orientation) + ".jpg";
    save(saved);
    expectSavedAsShown(saved, c);
    EXPECT_EQ(output({"exiftool", "-s3", "-Make", saved}), "Testcam");  // the copy was made
    closeImages();
  }
}

// Rotate 90 degrees CW turns the picture the editor shows, and so the file saved next.
TEST_F(SavedOrientation, ARotationFromTheMenuTurnsTheSavedPicture) {
  const std::string source = home + "/quarters.jpg";
  writeQuarters(source, 1);
  open(source);
  rotateClockwiseFromTheMenu();
  EXPECT_EQ(app().images.front().data->orientation, 6);
  const std::string saved = home + "/turned.jpg";
  save(saved);
  expectSavedAsShown(saved, shown(6));
}

// The orientation of the embedded thumbnail's directory does not turn the picture: it
// opens, shows and saves as stored.
TEST_F(SavedOrientation, AThumbnailsOrientationDoesNotTurnThePicture) {
  for (const int orientation : {6, 8}) {
    SCOPED_TRACE("thumbnail orientation " + std::to_string(orientation));
    const std::string source = home + "/thumbnail-" + std::to_string(orientation) + ".jpg";
    writeQuartersWithTurnedThumbnail(source, orientation);
    open(source);
    EXPECT_EQ(app().images.front().data->orientation, 1);
    const std::string saved = home + "/saved-thumbnail-" + std::to_string(orientation) + ".jpg";
    save(saved);
    expectSavedAsShown(saved, shown(1));
    closeImages();
  }
}

namespace {

// The project manager as the program starts it, over the same application.
class RenderedOrientation : public SavedOrientation {
 protected:
  void SetUp() override {
    SavedOrientation::SetUp();
    manager().loadImagesFiles();
    manager().validateImagePaths();
    manager().loadProjectsFiles();
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  void clickButton(const Fl_Widget* button) {
    click(mainWindow(), button->x() + button->w() / 2, button->y() + button->h() / 2);
  }
  // One project of the photograph by the toolbar's Many, its chooser answering `path`.
  OrxProject* makeProject(const std::string& path) {
    orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(std::vector{path}));
    clickButton(manager().manyButton);
    const std::vector<OrxProject*>& rows = manager().projectsBrowser->rows();
    if (!waitUntil([&] { return rows.size() == 1; }, 120)) return nullptr;
    return rows.front();
  }
  // Render marked, confirmed (and the file an earlier one wrote overwritten), until the
  // row's mark is gone; the file it wrote.
  std::string renderMarked(OrxProject* row) {
    row->setRenderInclude(true);
    dialogs.choiceAnswers = {orx::Answer::confirm, orx::Answer::overwrite};
    clickButton(manager().renderButton);
    EXPECT_TRUE(waitUntil([&] { return !row->renderInclude() && taskState == taskIdle; }, 180));
    dialogs.choiceAnswers.clear();
    return manager().projectsBrowser->tab().directory() + "/" + row->name() +
           app().projectEditor->outputExtension();
  }
};

}  // namespace

// Render marked writes a project as the editor would show it: in its photograph's own
// orientation, and once the project was stored turned, in the stored one.
TEST_F(RenderedOrientation, RenderMarkedWritesTheProjectUprightAsTheEditorShowsIt) {
  const std::string source = home + "/quarters.jpg";
  writeQuarters(source, 6);
  OrxProject* row = makeProject(source);
  ASSERT_TRUE(row);
  {
    SCOPED_TRACE("as made");
    expectFileShows(renderMarked(row), shown(6));
  }
  clickButton(row->editButton);
  ASSERT_TRUE(waitUntil([&] { return app().images.size() == 1 && taskState == taskIdle; }, 120));
  idle();
  rotateClockwiseFromTheMenu();
  ASSERT_EQ(app().images.front().data->orientation, 3);  // a quarter turn on from 6
  sendKey(mainWindow(), 's', controlMask | ShiftMask);    // Save active
  sendKey(mainWindow(), 'w', controlMask | ShiftMask);    // Close active
  ASSERT_TRUE(waitUntil([&] { return app().images.empty(); }));
  idle();
  {
    SCOPED_TRACE("stored turned");
    expectFileShows(renderMarked(row), shown(3));
  }
}

// A project of a photograph whose thumbnail alone is tagged turned renders it as stored.
TEST_F(RenderedOrientation, RenderMarkedLeavesAPictureUnturnedByItsThumbnailsOrientation) {
  const std::string source = home + "/thumbnail-6.jpg";
  writeQuartersWithTurnedThumbnail(source, 6);
  OrxProject* row = makeProject(source);
  ASSERT_TRUE(row);
  expectFileShows(renderMarked(row), shown(1));
}
