// The whole road in the program, as a user takes it: a bracket opened from the command line,
// aligned, merged, tone-mapped, shown and saved, and the saved files read back by tools
// that share no code with the program.
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"

#include <FL/Fl.H>
#include <FL/Fl_Tabs.H>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image/export/saveJob.h"
#include "app/savePanelUI.h"
#include "base/ExiftoolRedirector.h"
#include "engine/render/renderPasses.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/Orx_Separation_Layer.h"
#include "modules/creativeBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "plot/OrxCurves.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/childOutput.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/receptorMappingUI.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/Preview.h"
#include "views/navigatorUI.h"

// Last: the X headers it brings define macros that clash with the names above.
#include <FL/fl_draw.H>

using namespace orxtest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Mean and standard deviation, in 0..1, of the colour values a widget shows on the screen.
struct ScreenStatistics {
  double mean = 0, spread = 0;
};
ScreenStatistics screenStatistics(Fl_Widget* widget) {
  Fl_Window* window = widget->window();
  window->make_current();
  std::vector<unsigned char> pixels(std::size_t(widget->w()) * widget->h() * 3);
  fl_read_image(pixels.data(), widget->x(), widget->y(), widget->w(), widget->h());
  double sum = 0, squares = 0;
  for (unsigned char v : pixels) {
    sum += v / 255.0;
    squares += (v / 255.0) * (v / 255.0);
  }
  const double n = double(pixels.size());
  ScreenStatistics s;
  s.mean = sum / n;
  s.spread = std::sqrt(std::max(0.0, squares / n - s.mean * s.mean));
  return s;
}

// How many stored green values the darkest quarter of a file's pixels takes.
int darkestQuarterLevels(const std::string& file) {
  std::string green =
      runChild({"convert", file, "-channel", "G", "-separate", "-depth", "8", "gray:-"},
               CRedirector::ErrorOutput::apart)
          .output;
  std::sort(green.begin(), green.end(),
            [](char a, char b) { return (unsigned char)a < (unsigned char)b; });
  green.resize(green.size() / 4);
  return int(std::unique(green.begin(), green.end()) - green.begin());
}

// An RGB image of 16-bit samples, interleaved, row by row.
struct Image16 {
  int width = 0, height = 0;
  std::vector<std::uint16_t> rgb;
  std::uint16_t& at(int x, int y, int c) { return rgb[(std::size_t(y) * width + x) * 3 + c]; }
};

// `file` decoded to linear light by ImageMagick, as 16-bit samples.
Image16 linearImage(const std::string& file, const std::string& folder) {
  const std::string ppm = folder + "/linear.ppm";
  EXPECT_EQ(runChild({"convert", file, "-strip", "-colorspace", "RGB", "-depth", "16", ppm}).status, 0);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Image16 image;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maximum, 65535);
  std::vector<unsigned char> bytes(std::size_t(image.width) * image.height * 6);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  image.rgb.resize(bytes.size() / 2);
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = std::uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  fs::remove(ppm);
  return image;
}

// A 16-bit linear DNG of three samples per pixel, neutral and unscaled, tagged with the
// exposure by exiftool.
void writeLinearDng(const std::string& path, const Image16& image, const char* exposureTime) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr) << path;
  static const std::uint8_t version[4] = {1, 4, 0, 0};
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static const float neutral[3] = {1, 1, 1};
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 34892);  // linear raw
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, image.height);
  TIFFSetField(t, TIFFTAG_MAKE, "Orx");
  TIFFSetField(t, TIFFTAG_MODEL, "Synthetic");
  TIFFSetField(t, TIFFTAG_DNGVERSION, version);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Orx Synthetic");
  TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, identity);
  TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  for (int y = 0; y < image.height; ++y) {
    std::vector<std::uint16_t> row(image.rgb.begin() + std::ptrdiff_t(y) * image.width * 3,
                                   image.rgb.begin() + std::ptrdiff_t(y + 1) * image.width * 3);
    TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
  }
  TIFFClose(t);
  std::string out;
  ASSERT_TRUE(orx::runExiftool({"-q", "-overwrite_original", std::string("-ExposureTime=") +
                                    exposureTime, "-FNumber=8", "-ISO=100", path},
                               out))
      << out;
}

// A textured mid-tone block, the same in every frame that holds it: 12-pixel squares
// alternating between half and one and a half times 18 % grey.
constexpr int blockWidth = 72, blockHeight = 56, blockTop = 690;
void pasteBlock(Image16& image, int left) {
  for (int y = 0; y < blockHeight; ++y)
    for (int x = 0; x < blockWidth; ++x) {
      const double v = ((x / 12 + y / 12) % 2 ? 1.5 : 0.5) * 0.18 * 65535.0;
      for (int c = 0; c < 3; ++c) image.at(left + x, blockTop + y, c) = std::uint16_t(v);
    }
}

// Mean absolute difference, in 0..1, of two saved pictures over a block's place.
double differenceAt(const Image16& a, const Image16& b, int left) {
  double sum = 0;
  for (int y = blockTop; y < blockTop + blockHeight; ++y)
    for (int x = left; x < left + blockWidth; ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(double(a.rgb[(std::size_t(y) * a.width + x) * 3 + c]) -
                        double(b.rgb[(std::size_t(y) * b.width + x) * 3 + c]));
  return sum / (65535.0 * blockWidth * blockHeight * 3);
}

class FirstLight : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }

  void open(const std::vector<std::string>& files) {
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (const std::string& f : files) arguments.push_back(const_cast<char*>(f.c_str()));
    app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
    ASSERT_TRUE(app().windows->editorShown());
    ASSERT_EQ(app().images.size(), files.size());
    idle();
  }

  void idle() { ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180)); settle(); }

  // A click in the middle of a widget, as the user makes it, sent to its top-level window.
  void press(Fl_Widget* widget) {
    Fl_Window* window = widget->window();
    int x = widget->x() + widget->w() / 2, y = widget->y() + widget->h() / 2;
    while (window->window()) {
      x += window->x();
      y += window->y();
      window = window->window();
    }
    click(window, x, y);
    settle();
    idle();
  }

  // The tab header of `page` in `tabs`, found by the toolkit's own hit test, then clicked.
  void selectTab(Fl_Tabs* tabs, Fl_Widget* page) {
    for (int x = tabs->x() + 2; x < tabs->x() + tabs->w(); x += 4)
      for (int y = tabs->y() + 2; y < page->y(); y += 4)
        if (tabs->which(x, y) == page) {
          click(tabs->window(), x, y);
          settle();
          idle();
          ASSERT_EQ(tabs->value(), page);
          return;
        }
    FAIL() << "no header for the tab";
  }

  // Types `text` into a value field and confirms it with Enter.
  void typeInto(Fl_Input_* input, const char* text) {
    Fl_Window* window = input->window();
    click(window, input->x() + input->w() / 2, input->y() + input->h() / 2);
    settle();
    input->position(0, input->size());  // the user's drag over the old text
    for (const char* c = text; *c; ++c) sendKey(window, (unsigned char)*c, 0);
    sendKey(window, 0xff0d /* Return */, 0);
    settle();
    idle();
  }

  // Picks the output format in the current parameter set, as the save panel shows it.
  void chooseFormat(const char* format) {
    Orx_Choice* formats = app().parameters->currentParameterSet()->outputFormatChoice;
    const int index = formats->find_index(format);
    ASSERT_GE(index, 0) << format;
    formats->value(index);
  }

  void save(const std::string& path) {
    app().windows->savePanel->saveImageAsOutput->value(path.c_str());
    app().windows->savePanel->copyMetadataCheck->value(1);
    ASSERT_TRUE(app().saveRoad->startSaveImage())
        << (dialogs.texts.empty() ? "" : dialogs.texts.back());
    ASSERT_TRUE(fs::exists(path));
  }

  // The saved picture is a real tone-mapped one: neither black, nor flat, nor clipped white.
  void expectPicture(const std::string& file, int depth) {
    EXPECT_EQ(output({"identify", "-format", "%w %h %z", file}),
              std::to_string(app().windows->exposer->imageWidth()) + " " +
                  std::to_string(app().windows->exposer->imageHeight()) + " " +
                  std::to_string(depth));
    std::istringstream statistics(
        output({"identify", "-format", "%[fx:mean] %[fx:standard_deviation]", file}));
    double mean = 0, spread = 0;
    statistics >> mean >> spread;
    EXPECT_GT(mean, 0.1) << file;
    EXPECT_LT(mean, 0.9) << file;
    EXPECT_GT(spread, 0.05) << file;
    EXPECT_FALSE(output({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", file}).empty());
  }

  void expectShown(Fl_Widget* canvas) {
    const ScreenStatistics s = screenStatistics(canvas);
    EXPECT_GT(s.mean, 0.05);
    EXPECT_LT(s.mean, 0.95);
    EXPECT_GT(s.spread, 0.05);
  }
};

TEST_F(FirstLight, ATripodBracketIsAlignedMergedToneMappedShownAndSaved) {
  const std::vector<std::string> frames =
      filesIn(testData("bracketed-window-tripod"), ".jpg");
  ASSERT_EQ(frames.size(), 6u);
  open(frames);

  press(app().windows->alignmentButton);
  ASSERT_TRUE(app().windows->aligner->visible());
  press(app().windows->aligner->tripod()->alignButton);

  press(app().windows->hdriCreationButton);
  EXPECT_EQ(app().windows->exposer->activeMode(), 0);  // Average
  averageBlendingUI* average = app().windows->exposer->average();
  ASSERT_EQ(average->rowCount(), 6);
  for (int i = 1; i < 6; ++i)  // darkest first: each row needs less gain than the one above
    EXPECT_GT(average->row(i - 1)->relativeEv(1), average->row(i)->relativeEv(1)) << i;

  press(app().windows->toneMappingButton);
  ORXCompressorUI* compressor = app().windows->compressor;
  selectTab(compressor->tabs, compressor->receptorTab);
  EXPECT_EQ(compressor->activeOperator(), orx::receptorOperator);
  typeInto(&compressor->receptor->exposure->input->input, "1.5");
  EXPECT_DOUBLE_EQ(compressor->receptor->exposure->input->value(), 1.5);

  expectShown(app().windows->navigator->navigator);
  press(app().windows->navigator->zoomButton);
  ASSERT_TRUE(app().windows->navigator->preview->visible());
  expectShown(app().windows->navigator->preview->scroll);

  const std::string tiff = home + "/first-light.tif";
  chooseFormat("TIFF 16");
  save(tiff);
  expectPicture(tiff, 16);

  const std::string exr = home + "/first-light.exr";
  chooseFormat("OpenEXR");
  save(exr);
  EXPECT_EQ(output({"identify", "-format", "%w %h", exr}),
            std::to_string(app().windows->exposer->imageWidth()) + " " +
                std::to_string(app().windows->exposer->imageHeight()));
  EXPECT_EQ(output({"exiftool", "-s3", "-Channels", exr}), "B half 1 1, G half 1 1, R half 1 1");
}

// The phone's bracket merged in the gradient domain: the Navigator shows a picture, and the
// save renders it for real (the merge once left the tiles unfilled and saved a flat file).
TEST_F(FirstLight, APhoneBracketMergedByCreativeIsShownAndSaved) {
  open(filesIn(testData("bracketed-fairy-phone"), ".jpg"));
  press(app().windows->hdriCreationButton);
  Fl_Widget* creativePage = exposerPage("Creative");
  ASSERT_NE(creativePage, nullptr);
  selectTab(exposerTabs(), creativePage);
  EXPECT_EQ(app().windows->exposer->activeMode(), orx::blendCreativeMode);
  creativeBlendingUI* creative = app().windows->exposer->creative();
  EXPECT_EQ(creative->rowCount(), 5);
  selectTab(creative->curveTabs, creative->contrastTab);
  EXPECT_TRUE(creative->contrastCurve()->visible());

  expectShown(app().windows->navigator->navigator);
  const std::string tiff = home + "/creative.tif";
  chooseFormat("TIFF 16");
  save(tiff);
  expectPicture(tiff, 16);
}

// xDOF has no merged image: a save in that mode is refused with its message before the
// user's file is touched, and leaves no temporary file beside it.
TEST_F(FirstLight, AnXdofSaveShowsItsMessageAndLeavesTheTarget) {
  open(filesIn(testData("bracketed-night-aeb-tiny"), ".JPG"));
  const std::string target = home + "/xdof.tif";
  const std::string before = "the user's earlier file";
  { std::ofstream(target) << before; }
  // No tab leads to xDOF: the save's snapshot is taken as the exposer would give it there.
  orx::RenderSettings settings = app().windows->navigator->renderSettings();
  settings.blendMode = orx::blendXdofMode;
  app().saveRoad->saveRenderer = [settings](std::vector<orx::SaveLevel>& output,
                                            const orx::PreviewGeometry& tiles,
                                            std::string& error) {
    return orx::renderImage(settings, output, tiles, error);
  };
  chooseFormat("TIFF 16");
  app().windows->savePanel->saveImageAsOutput->value(target.c_str());
  const std::size_t alerts = dialogs.texts.size();
  EXPECT_FALSE(app().saveRoad->startSaveImage());
  ASSERT_EQ(dialogs.texts.size(), alerts + 1);
  EXPECT_EQ(dialogs.texts.back(), "The xDOF blending mode has no merged image to save.");
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), before);
  EXPECT_EQ(filesIn(home, ".tif"), std::vector<std::string>{target});  // no temporary file
  app().saveRoad->saveRenderer = nullptr;
}

// A phone's bracket and a camera raw file opened alone, each saved as JPEG with the camera's
// make copied from the source, in the profile the save panel names (the raw decoder's linear
// working space once reached the file, its darkest quarter in some 18 stored values).
TEST_F(FirstLight, APhoneBracketAndARawFileAreSavedAsJpeg) {
  const struct {
    std::vector<std::string> files;
    const char* make;
  } cases[] = {
      {filesIn(testData("bracketed-fairy-phone"), ".jpg"), "OnePlus"},
      {{testData("raw/IMG_5952.CR2")}, "Canon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    open(c.files);
    expectShown(app().windows->navigator->navigator);
    const std::string jpeg = home + "/" + c.make + ".jpg";
    chooseFormat("JPEG");
    save(jpeg);
    expectPicture(jpeg, 8);
    EXPECT_EQ(output({"exiftool", "-s3", "-Make", jpeg}), c.make);
    EXPECT_EQ(output({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", jpeg}),
              "sRGB G2.2 D65");  // the panel's "(i) sRGB G2.2"
    EXPECT_GT(darkestQuarterLevels(jpeg), 40) << jpeg;
    dialogs.choiceAnswers = {orx::Answer::discard};  // close without keeping changes
    app().closeProject();
    idle();
  }
}

// A moving object in a tripod bracket: each frame holds the block at a place of its own, 200
// pixels apart. Separation alone takes the brightest frame's block where the floor is dark;
// with the middle frame as the anchor its smooth floor replaces that ghost. Against the same
// bracket without blocks, saved with the same settings, the ghosts' places differ with the
// anchor by at most a quarter of what they differ without it.
TEST_F(FirstLight, TheAnchorFrameRemovesAMovingObjectsGhosts) {
  const struct {
    const char* jpeg;
    const char* exposureTime;
    int left;  // of the frame's block
  } frames[] = {{"window_ev-2.jpg", "1/400", 440},
                {"window_ev0.jpg", "1/100", 240},
                {"window_ev+2.jpg", "1/25", 40}};
  const std::string folder = home + "/moving";
  fs::create_directories(folder);
  std::vector<std::string> plainFiles, movingFiles;
  for (const auto& f : frames) {
    Image16 image = linearImage(testData(std::string("bracketed-window-tripod/") + f.jpeg), folder);
    ASSERT_EQ(image.width, 1024);
    const std::string name = fs::path(f.jpeg).stem().string();
    plainFiles.push_back(folder + "/" + name + "-plain.dng");
    writeLinearDng(plainFiles.back(), image, f.exposureTime);
    pasteBlock(image, f.left);
    movingFiles.push_back(folder + "/" + name + "-moving.dng");
    writeLinearDng(movingFiles.back(), image, f.exposureTime);
  }

  // Saves the bracket merged by Separation under Exif exposure, with and without the middle
  // frame as the anchor.
  const auto saveBoth = [&](const std::vector<std::string>& files, const std::string& stem) {
    open(files);
    press(app().windows->hdriCreationButton);
    auto* exposerTabs = dynamic_cast<Fl_Tabs*>(app().windows->exposer->child(0));
    ASSERT_NE(exposerTabs, nullptr);
    Fl_Widget* separationPage = nullptr;
    for (int i = 0; i < exposerTabs->children(); ++i)
      if (exposerTabs->child(i)->label() &&
          std::string(exposerTabs->child(i)->label()) == "Separation")
        separationPage = exposerTabs->child(i);
    ASSERT_NE(separationPage, nullptr);
    selectTab(exposerTabs, separationPage);
    ASSERT_EQ(app().windows->exposer->activeMode(), orx::blendSeparationMode);
    separationBlendingUI* separation = app().windows->exposer->separation();
    ASSERT_EQ(separation->rowCount(), 3);
    press(separation->exifButton);
    ASSERT_TRUE(separation->exifButton->value());
    chooseFormat("TIFF 16");
    save(folder + "/" + stem + "-separated.tif");
    auto* middle = dynamic_cast<Orx_Separation_Layer*>(separation->row(1));
    ASSERT_NE(middle, nullptr);
    ASSERT_TRUE(middle->anchorToggle->active());
    press(middle->anchorToggle);
    ASSERT_TRUE(separation->isAnchor(middle));
    save(folder + "/" + stem + "-anchored.tif");
    dialogs.choiceAnswers = {orx::Answer::discard};  // close without keeping changes
    app().closeProject();
    idle();
  };
  saveBoth(plainFiles, "plain");
  saveBoth(movingFiles, "moving");

  const auto saved = [&](const std::string& name) {
    return linearImage(folder + "/" + name + ".tif", folder);
  };
  const Image16 plainSeparated = saved("plain-separated"), plainAnchored = saved("plain-anchored");
  const Image16 movingSeparated = saved("moving-separated"),
                movingAnchored = saved("moving-anchored");
  ASSERT_EQ(movingAnchored.width, plainAnchored.width);
  double without = 0, with = 0;
  for (int left : {frames[0].left, frames[2].left}) {
    without += differenceAt(movingSeparated, plainSeparated, left);
    with += differenceAt(movingAnchored, plainAnchored, left);
  }
  EXPECT_GT(without, 0.02) << "Separation alone shows no ghost";
  EXPECT_LE(with, without / 4) << "with the anchor " << with << ", without " << without;
}

}  // namespace
