// The metadata files: exiftool's batches over real images and the parser of their text.
#include "projects/imageMetadata.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "base/ExiftoolRedirector.h"
#include "image/model/ImageData.h"
#include "tests/projects/projectsFixture.h"

using namespace orx;
using namespace orxtest;

namespace {

// A line as exiftool writes it, its name padded to the colon's column.
std::string padded(const std::string& name, const std::string& value, std::size_t column = 32) {
  return name + std::string(column - name.size(), ' ') + ": " + value;
}
// The same line in the information text: 11 characters of padding shorter.
std::string infoLine(const std::string& name, const std::string& value) {
  return padded(name, value, 21) + "\n";
}

class Parser : public ::testing::Test {
 protected:
  // Parses `text` as a metadata file into a fresh image.
  void parse(const std::string& text) {
    const std::string file = scratch.file("meta");
    writeText(file, text);
    parseMetadataFile(file, image);
  }
  ScratchFolder scratch;
  ImageData image{0, 0};
};

TEST_F(Parser, GroupHeadersAndToolLinesAndShortenedInfoLines) {
  parse("---- ExifTool ----\n" + padded("ExifTool Version Number", "12.57") + "\n" +
        "---- File ----\n" + padded("File Name", "a b.jpg") + "\n" +
        padded("Directory", "/photos") + "\n");
  EXPECT_EQ(image.exifText, "---- File ----\n" + infoLine("File Name", "a b.jpg") +
                                infoLine("Directory", "/photos"));
  EXPECT_EQ(image.infoText, infoLine("File Name", "a b.jpg"));
}

TEST_F(Parser, ValuesOfTheTagsTheImageKeeps) {
  image.whiteBalance = "old";
  image.orientation = 3;
  image.xResolution = 5;
  parse("---- EXIF ----\n" + padded("White Balance", "Auto") + "\n" +
        padded("X Resolution", "300") + "\n" + padded("Orientation", "Rotate 90 CW") + "\n" +
        padded("Light Value", "7.2") + "\n" + padded("Red Balance", "1.953125") + "\n" +
        padded("Blue Balance", "not a number") + "\n" + "---- MakerNotes ----\n" +
        padded("White Balance", "Daylight") + "\n" + padded("ISO", "100") + "\n");
  EXPECT_FLOAT_EQ(image.lightValue, 7.2f);
  EXPECT_FLOAT_EQ(image.redBalance, 1.953125f);
  EXPECT_FLOAT_EQ(image.blueBalance, 1.0f);  // reset, and the text reads as no number
  EXPECT_FLOAT_EQ(image.xResolution, 300.0f);
  EXPECT_EQ(image.orientation, 6);
  EXPECT_EQ(image.whiteBalance, "Daylight");  // the last line wins the field
  // No file name: an empty first line; the first white balance wins the information text.
  EXPECT_EQ(image.infoText, "\n" + infoLine("ISO", "100") + infoLine("White Balance", "Auto"));
}

// A value that is not a number or not plausible counts as absent: the light value stays
// FLT_MAX (no Exif exposures, as without the tag) and the balances stay 1.
TEST_F(Parser, ImplausibleValuesCountAsAbsent) {
  const struct {
    const char *lightValue, *balance;
  } cases[] = {{"nan", "inf"}, {"inf", "0"}, {"-inf", "-2"}, {"1e30", "1e30"}, {"41", "nan"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lightValue);
    parse(padded("Light Value", c.lightValue) + "\n" + padded("Red Balance", c.balance) + "\n" +
          padded("Blue Balance", c.balance) + "\n" + padded("X Resolution", c.balance) + "\n");
    EXPECT_EQ(image.lightValue, FLT_MAX);
    EXPECT_EQ(image.redBalance, 1.0f);
    EXPECT_EQ(image.blueBalance, 1.0f);
    EXPECT_EQ(image.xResolution, 0.0f);
  }
  parse(padded("Light Value", "-6.5") + "\n" + padded("Red Balance", "0.25") + "\n");
  EXPECT_EQ(image.lightValue, -6.5f);
  EXPECT_EQ(image.redBalance, 0.25f);
}

TEST_F(Parser, DefaultsWithoutTheTagsAndForAnEmptyFile) {
  image.lightValue = 3;
  image.redBalance = 2;
  image.orientation = 8;
  parse("");
  EXPECT_EQ(image.lightValue, FLT_MAX);
  EXPECT_EQ(image.redBalance, 1.0f);
  EXPECT_EQ(image.orientation, 8);  // kept: the file does not say
  EXPECT_EQ(image.exifText, "");
  EXPECT_EQ(image.infoText, "\n");
}

TEST_F(Parser, OrientationTexts) {
  const struct {
    const char* text;
    int code;
  } cases[] = {{"Horizontal (normal)", 1}, {"Mirror horizontal", 2},
               {"Rotate 180", 3},          {"Mirror vertical", 4},
               {"Mirror horizontal and rotate 270 CW", 5}, {"Rotate 90 CW", 6},
               {"Mirror horizontal and rotate 90 CW", 7},  {"Rotate 270 CW", 8},
               {"Rotate 90 CW ", 1},       {"Unknown (0)", 1}};
  for (const auto& c : cases) {
    parse(padded("Orientation", c.text) + "\n");
    EXPECT_EQ(image.orientation, c.code) << c.text;
  }
}

// A missing file reads as an empty one and is not made: an empty file would stand in the
// folder for no text. A link under the name is no metadata file of the program's: it is not
// read, whatever it leads to, and nothing is made at its end.
TEST_F(Parser, AMissingFileReadsAsEmptyAndALinkIsNotReadOrFollowed) {
  const std::string missing = scratch.file("missing");
  image.lightValue = 3;
  parseMetadataFile(missing, image);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(image.lightValue, FLT_MAX);
  EXPECT_EQ(image.infoText, "\n");

  const std::string text = scratch.file("text"), folder = scratch.file("folder"),
                    gone = scratch.file("gone");
  writeText(text, padded("Light Value", "7.2") + "\n");
  std::filesystem::create_directory(folder);
  for (const std::string& end : {text, folder, gone}) {
    SCOPED_TRACE(end);
    const std::string link = scratch.file("link");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(end, link);
    image.lightValue = 3;
    parseMetadataFile(link, image);
    EXPECT_EQ(image.lightValue, 3.0f);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

TEST(CaptureTime, FirstDateTimeOriginalOrTheUndatedText) {
  ScratchFolder scratch;
  const std::string file = scratch.file("meta");
  writeText(file, "---- Date/Time Original ----\n" + padded("Date/Time Original", "2011:05:03 10:20:30") +
                      "\n" + padded("Date/Time Original", "1999:01:01 00:00:00") + "\n");
  EXPECT_EQ(orx::readCaptureTime(file), "2011:05:03 10:20:30");
  writeText(file, padded("Create Date", "2011:05:03 10:20:30") + "\n");
  EXPECT_EQ(orx::readCaptureTime(file), "0000:00:00 00:00:00");
}

// exiftool counted by a wrapper put first on PATH.
class Batches : public ::testing::Test {
 protected:
  void SetUp() override { counter.install(); }
  ExiftoolCounter counter;
  ScratchFolder scratch;
};

TEST_F(Batches, TheFullBatchReadsTheSharedPhotographsInOneRun) {
  const std::vector<std::string> paths = {testData("bracketed-fairy-phone/fairy_ev-2.jpg"),
                                          testData("bracketed-fairy-phone/fairy_ev+2.jpg"),
                                          testData("bracketed-night-aeb-tiny/DSC08204.JPG"),
                                          testData("exif-orientation/Landscape_6.jpg"),
                                          testData("raw/IMG_5952.CR2")};
  runFullMetadataBatch(scratch.folder(), paths);
  EXPECT_EQ(counter.runs(), 1);
  ImageData images[5] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i)
    parseMetadataFile(scratch.file(metadataFileName(paths[i])), images[i]);

  EXPECT_NEAR(images[0].lightValue, 7.2, 0.05);
  EXPECT_NEAR(images[1].lightValue, 3.1, 0.05);
  EXPECT_NEAR(images[2].lightValue, 2.9, 0.05);
  EXPECT_EQ(images[3].orientation, 6);
  EXPECT_EQ(images[0].orientation, 1);
  EXPECT_EQ(images[0].whiteBalance, "Auto");
  // The camera raw carries its white-balance levels.
  EXPECT_NE(images[4].redBalance, 1.0f);
  EXPECT_NE(images[4].blueBalance, 1.0f);
  EXPECT_NEAR(images[4].lightValue, 14.9, 0.05);  // log2(22² x 400) - log2(640 / 100)

  const std::string& info = images[1].infoText;
  EXPECT_EQ(info.find(infoLine("File Name", "fairy_ev+2.jpg")), 0u) << info;
  EXPECT_NE(info.find(infoLine("ISO", "400")), std::string::npos) << info;
  EXPECT_NE(info.find(infoLine("Shutter Speed", "1/11")), std::string::npos) << info;
  EXPECT_NE(info.find(infoLine("Camera Model Name", "IN2023")), std::string::npos) << info;
  EXPECT_EQ(info.find("Directory"), std::string::npos) << info;
  EXPECT_NE(images[2].infoText.find(infoLine("ISO", "4000")), std::string::npos);
  EXPECT_NE(images[2].exifText.find("---- EXIF ----\n"), std::string::npos);
}

TEST_F(Batches, TheShortBatchAsksForFiveTagsAndReplacesStaleFiles) {
  const std::string photo = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string metadata = scratch.file(metadataFileName(photo));
  writeText(metadata, padded("Light Value", "99") + "\n");
  runShortMetadataBatch(scratch.folder(), {photo});
  EXPECT_EQ(counter.runs(), 1);
  ImageData image(0, 0);
  parseMetadataFile(metadata, image);
  EXPECT_NEAR(image.lightValue, 1.7, 0.05);
  EXPECT_NE(image.exifText.find("Date/Time Original"), std::string::npos) << image.exifText;
  EXPECT_EQ(image.exifText.find("ISO"), std::string::npos) << image.exifText;

  // A file exiftool cannot read leaves no stale text behind.
  const std::string gone = scratch.file("gone.jpg");
  writeText(scratch.file(metadataFileName(gone)), padded("Light Value", "99") + "\n");
  runShortMetadataBatch(scratch.folder(), {gone});
  ImageData none(0, 0);
  parseMetadataFile(scratch.file(metadataFileName(gone)), none);
  EXPECT_EQ(none.lightValue, FLT_MAX);
}

// Under a file-size limit below the text of an image (a raw file's, 10 KiB), the metadata
// file is not left cut short: it is whole or absent, whoever runs out of room.
TEST_F(Batches, AWriteCutShortByTheFileSizeLimitLeavesNoFile) {
  const std::string raw = testData("raw/IMG_5952.CR2");
  const std::string metadata = scratch.file(metadataFileName(raw));
  {
    const FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.limited);
    runFullMetadataBatch(scratch.folder(), {raw});
  }
  if (std::filesystem::exists(metadata)) {
    ImageData image(0, 0);
    parseMetadataFile(metadata, image);
    EXPECT_NE(image.exifText.find("---- Composite ----"), std::string::npos)
        << std::filesystem::file_size(metadata) << " bytes:\n" << image.exifText;
  }
  runFullMetadataBatch(scratch.folder(), {raw});
  EXPECT_GT(std::filesystem::file_size(metadata), 8192u);
}

TEST_F(Batches, NamesThatLookLikeOptionsOrHoldLineBreaksStayOneArgument) {
  // Relative names starting with '-' and names with line breaks or '%' reach exiftool whole;
  // so does one that no line of exiftool's input carries (a line break with "$" and "@"),
  // given to an exiftool of its own.
  const std::string folder = scratch.file("100%d");
  std::filesystem::create_directory(folder);
  const std::vector<std::string> names = {"-o.jpg", "a\n-b.jpg", " x.jpg ", "c\n$d@e.jpg"};
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::filesystem::copy_file(testData("bracketed-night-aeb-tiny/DSC08202.JPG"),
                               scratch.file(name));
    paths.push_back(scratch.file(name));
  }
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(scratch.folder());
  const std::vector<std::string> relative = {"-o.jpg"};
  runFullMetadataBatch(folder, relative);
  std::filesystem::current_path(cwd);
  runFullMetadataBatch(folder, paths);
  EXPECT_EQ(counter.runs(), 3);
  for (const std::string& path : std::vector<std::string>{"-o.jpg", paths[1], paths[2], paths[3]}) {
    ImageData image(0, 0);
    parseMetadataFile(folder + "/" + metadataFileName(path), image);
    EXPECT_NEAR(image.lightValue, 2.3, 0.05) << path;
  }
}

// The program's spare exiftool runs the batches without a start of its own and writes what
// a new exiftool writes, for names that need exiftool's escaped lines too; a spare that has
// ended leaves its batch to a new exiftool.
TEST_F(Batches, TheSpareExiftoolWritesWhatANewOneWrites) {
  struct EndSpare {
    ~EndSpare() { endSpareExiftool(); }
  } endSpare;
  std::vector<std::string> paths = {testData("bracketed-fairy-phone/fairy_ev-2.jpg"),
                                    testData("raw/IMG_5952.CR2")};
  for (const std::string name : {"a\n-b.jpg", " x.jpg "}) {
    std::filesystem::copy_file(testData("bracketed-night-aeb-tiny/DSC08202.JPG"),
                               scratch.file(name));
    paths.push_back(scratch.file(name));
  }
  // Everything but the file's access time, which a read may change.
  const auto written = [&](const std::string& folder) {
    std::vector<std::string> texts;
    for (const std::string& path : paths) {
      std::ifstream in(folder + "/" + metadataFileName(path));
      std::string text;
      for (std::string line; std::getline(in, line);)
        if (line.rfind("File Access Date/Time", 0) != 0) text += line + "\n";
      texts.push_back(text);
    }
    return texts;
  };
  const std::string folders[] = {"new-full", "new-short", "spare-full", "spare-short", "ended"};
  for (const std::string& folder : folders) std::filesystem::create_directory(scratch.file(folder));
  runFullMetadataBatch(scratch.file("new-full"), paths);
  runShortMetadataBatch(scratch.file("new-short"), paths);
  ASSERT_EQ(counter.runs(), 2);
  EXPECT_NE(written(scratch.file("new-full"))[3].find("Light Value"), std::string::npos);

  startSpareExiftool();
  runFullMetadataBatch(scratch.file("spare-full"), paths);
  runShortMetadataBatch(scratch.file("spare-short"), paths);
  EXPECT_EQ(counter.runs(), 3);
  EXPECT_EQ(written(scratch.file("spare-full")), written(scratch.file("new-full")));
  EXPECT_EQ(written(scratch.file("spare-short")), written(scratch.file("new-short")));

  // A spare started by a thread that has ended went with it.
  endSpareExiftool();
  std::thread([] {
    startSpareExiftool();
    std::unique_ptr<ExiftoolSession> started = takeSpareExiftool();
    ASSERT_TRUE(started && started->run({}));
    returnSpareExiftool(std::move(started));
  }).join();
  runFullMetadataBatch(scratch.file("ended"), paths);
  EXPECT_EQ(counter.runs(), 5);
  EXPECT_EQ(written(scratch.file("ended")), written(scratch.file("new-full")));
}

// The orientation of the embedded thumbnail's directory (IFD1) does not turn the picture:
// both batches give IFD0's, or 1 where IFD0 has none.
TEST(ThumbnailOrientation, OnlyIFD0TurnsThePicture) {
  const struct {
    const char* source;   // its IFD0 orientation is kept, or removed where `ifd0` is 1
    int ifd0, ifd1, expected;
  } cases[] = {{"exif-orientation/Landscape_1.jpg", 1, 6, 1},
               {"exif-orientation/Landscape_1.jpg", 1, 8, 1},
               {"exif-orientation/Landscape_3.jpg", 3, 6, 3}};
  ScratchFolder scratch;
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    const std::string path = scratch.file("ifd1-" + std::to_string(paths.size()) + ".jpg");
    std::filesystem::copy_file(testData(c.source), path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::string said;
    std::vector<std::string> arguments = {
        "-q", "-overwrite_original",
        "-ThumbnailImage<=" + testData("bracketed-window-tripod/window_ev-6.jpg"),
        "-IFD1:Orientation#=" + std::to_string(c.ifd1)};
    if (c.ifd0 == 1) arguments.push_back("-IFD0:Orientation=");
    arguments.push_back(path);
    ASSERT_TRUE(runExiftool(arguments, said)) << said;
    paths.push_back(path);
  }
  const struct {
    const char* name;
    void (*run)(const std::string&, const std::vector<std::string>&);
  } batches[] = {{"short", runShortMetadataBatch},
                 {"full", [](const std::string& d, const std::vector<std::string>& p) {
                    runFullMetadataBatch(d, p);
                  }}};
  for (const auto& batch : batches) {
    const std::string folder = scratch.file(batch.name);
    std::filesystem::create_directory(folder);
    batch.run(folder, paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      ImageData image(0, 0);
      parseMetadataFile(folder + "/" + metadataFileName(paths[i]), image);
      EXPECT_EQ(image.orientation, cases[i].expected)
          << batch.name << " batch, IFD0 " << cases[i].ifd0 << ", IFD1 " << cases[i].ifd1;
    }
  }
}

TEST_F(Batches, AnEmptyListRunsNothing) {
  runFullMetadataBatch(scratch.folder(), {});
  runShortMetadataBatch(scratch.folder(), {});
  EXPECT_EQ(counter.runs(), 0);
}

}  // namespace
