#include "profiler/profilerProgram.h"

#include "base/parallel.h"
#include "bracketFixture.h"
#include "image/colour/ResponseTables.h"
#include "image/colour/trcFormat.h"
#include "profiler/frameSamples.h"
#include "tests/standInDevice.h"
#include "tests/sanitizers.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <tiffio.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string out;
  std::string errors;
};

RunResult run(const std::string& format, double step, const std::string& outFile,
              const std::vector<std::string>& images) {
  orx::ProfilerOptions options;
  options.format = format;
  options.step = step;
  options.outFile = outFile;
  options.images = images;
  std::ostringstream out, errors;
  const int status = orx::runResponseMeasurement(options, out, errors);
  return {status, out.str(), errors.str()};
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The written curve as the loaders' table: 65536 linear responses.
std::vector<float> readCurve(const std::string& path) {
  orx::ResponseTables tables;
  std::string warning;
  EXPECT_TRUE(orx::readTrcFile(path, tables, warning)) << warning;
  return std::vector<float>(tables[1], tables[1] + 65536);
}

// The largest and the rms difference of two log2 curves once their mean difference is
// removed (a response has no fixed origin).
std::pair<double, double> offsetRemoved(const std::vector<double>& a, const std::vector<double>& b) {
  double mean = 0;
  for (std::size_t i = 0; i < a.size(); ++i) mean += a[i] - b[i];
  mean /= double(a.size());
  double worst = 0, squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = a[i] - b[i] - mean;
    worst = std::max(worst, std::abs(d));
    squares += d * d;
  }
  return {worst, std::sqrt(squares / double(a.size()))};
}

// The largest log2 difference between the curve and the truth at `positions`, offset removed.
double worstOffsetRemoved(const std::vector<float>& curve, const std::vector<int>& positions,
                          const std::vector<double>& truthLog2) {
  std::vector<double> g;
  for (int i : positions) g.push_back(std::log2(double(curve[std::size_t(i)])));
  return offsetRemoved(g, truthLog2).first;
}

// The six frames of the real tripod bracket, most exposed first, 2 EV apart.
std::vector<std::string> windowFrames() {
  const std::string folder = std::string(ORX_TESTDATA_DIR) + "/bracketed-window-tripod/";
  std::vector<std::string> frames;
  for (const char* name : {"window_ev+4.jpg", "window_ev+2.jpg", "window_ev0.jpg",
                           "window_ev-2.jpg", "window_ev-4.jpg", "window_ev-6.jpg"})
    frames.push_back(folder + name);
  return frames;
}

// Whether `program` is an executable file in a folder of PATH.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs `arguments` (the program sought on PATH) with standard input from `in` and standard
// output into `out` (empty: unchanged), standard error too with `errorsToo`, and this
// process's environment with `variables` ("NAME=value") set; its exit status, -1 when it
// did not end normally.
int runTool(std::vector<std::string> arguments, const std::string& in, const std::string& out,
            bool errorsToo = false, std::vector<std::string> variables = {}) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const auto named = [&](const std::string& v) {
      return entry.substr(0, entry.find('=') + 1) == v.substr(0, v.find('=') + 1);
    };
    if (std::none_of(variables.begin(), variables.end(), named)) environment.push_back(*e);
  }
  for (std::string& v : variables) environment.push_back(v.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errorsToo) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The green response of a saved calibration: level -> relative exposure, 256 levels. The
// file holds per channel a commented header and rows "log10(response) level response".
std::vector<double> readGreenResponse(const std::string& path) {
  std::ifstream file(path);
  std::vector<double> response;
  bool green = false;
  for (std::string line; std::getline(file, line) && response.size() < 256;) {
    if (line.rfind("# name:", 0) == 0) green = line == "# name: IG";
    if (line.rfind("#", 0) == 0) continue;
    std::istringstream row(line);
    double log10Response, level, value;
    if (green && row >> log10Response >> level >> value) response.push_back(value);
  }
  return response;
}

// Copies a TIFF of 8-bit or 16-bit RGB strips without its SampleFormat tag, which libtiff
// allows and the codecs always write.
void copyWithoutSampleFormat(const std::string& from, const std::string& to) {
  TIFF* in = TIFFOpen(from.c_str(), "r");
  TIFF* out = TIFFOpen(to.c_str(), "w");
  ASSERT_TRUE(in && out);
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
  std::vector<unsigned char> row(std::size_t(TIFFScanlineSize(in)));
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(in, row.data(), y), 1);
    ASSERT_EQ(TIFFWriteScanline(out, row.data(), y), 1);
  }
  TIFFClose(in);
  TIFFClose(out);
}

// What the program itself shows when run as the profiling run starts it: standard output and
// error in one, under a file-size limit of `blocks` blocks of 512 bytes (0: none).
struct ProgramRun {
  int status;
  std::string shown;
};
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& folder,
                      int blocks = 0) {
  std::vector<std::string> command{"sh", "-c",
                                   blocks > 0 ? "ulimit -f " + std::to_string(blocks) +
                                                    "; exec \"$0\" \"$@\""
                                              : "exec \"$0\" \"$@\"",
                                   ORXPROFILER_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<std::string> variables;
#if defined(ORX_THREAD_SANITIZER)
  // As a program starts, the thread sanitizer's runtime writes half a megabyte to a file in
  // $TMPDIR and maps it over the shadow of code; under a smaller file-size limit the short
  // file ends the program with SIGBUS when that shadow is touched. Where it cannot make the
  // file, the runtime does without; the program itself does not use $TMPDIR.
  if (blocks > 0) variables.push_back("TMPDIR=" + folder + "/no-such-folder");
#endif
  const std::string shown = folder + "/shown.txt";
  const int status = runTool(command, "", shown, true, variables);
  ProgramRun run{status, bytesOf(shown)};
  fs::remove(shown);
  return run;
}

class ProfilerProgram : public ::testing::Test {
 protected:
  void SetUp() override { directory = orxtest::makeTemporaryDirectory(); }
  void TearDown() override { fs::remove_all(directory); }
  std::string directory;
};

TEST(ProfilerArguments, AcceptsTheOptionsInAnyOrderAndStepsAsFractions) {
  orx::ProfilerOptions o;
  std::string message;
  ASSERT_TRUE(orx::parseProfilerArguments(
      {"-ev", "1/3", "-outfile", "/t/r.trc", "-infmt", "TIFF", "/a.tif", "/b.tif"}, o, message));
  EXPECT_EQ(o.format, "TIFF");
  EXPECT_DOUBLE_EQ(o.step, 1.0 / 3.0);
  EXPECT_EQ(o.outFile, "/t/r.trc");
  EXPECT_EQ(o.images, (std::vector<std::string>{"/a.tif", "/b.tif"}));

  const struct { const char* text; double step; } steps[] = {
      {"1", 1}, {"0.5", 0.5}, {"2", 2}, {"1/2", 0.5}, {"2/3", 2.0 / 3}, {"0.1", 0.1}, {"8", 8}};
  for (const auto& s : steps) {
    double step = 0;
    EXPECT_TRUE(orx::parseExposureStep(s.text, step)) << s.text;
    EXPECT_DOUBLE_EQ(step, s.step) << s.text;
  }
}

TEST(ProfilerArguments, RefusesWhatCannotBeProfiled) {
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"-infmt", "JPEG", "-outfile", "r.trc", "a", "b"}, "-ev is missing"},
      {{"-infmt", "JPEG", "-ev", "0", "-outfile", "r.trc", "a", "b"}, "-ev 0 is no exposure step"},
      {{"-infmt", "JPEG", "-ev", "-1", "-outfile", "r.trc", "a", "b"}, "-ev -1 is no"},
      {{"-infmt", "JPEG", "-ev", "1/0", "-outfile", "r.trc", "a", "b"}, "-ev 1/0 is no"},
      {{"-infmt", "JPEG", "-ev", "one", "-outfile", "r.trc", "a", "b"}, "-ev one is no"},
      {{"-infmt", "JPEG", "-ev", "1e-300", "-outfile", "r.trc", "a", "b"}, "from 0.1 to 8"},
      {{"-infmt", "JPEG", "-ev", "1/11", "-outfile", "r.trc", "a", "b"}, "-ev 1/11 is no"},
      {{"-infmt", "JPEG", "-ev", "8.5", "-outfile", "r.trc", "a", "b"}, "-ev 8.5 is no"},
      {{"-infmt", "JPEG", "-ev", "40", "-outfile", "r.trc", "a", "b"}, "-ev 40 is no"},
      {{"-infmt", "JPEG", "-ev", "1e308", "-outfile", "r.trc", "a", "b"}, "-ev 1e308 is no"},
      {{"-infmt", "JPEG", "-ev", "nan", "-outfile", "r.trc", "a", "b"}, "-ev nan is no"},
      {{"-infmt", "JPEG", "-ev", "1", "-outfile", "r.trc", "a", "b", "-ev"}, "-ev needs a value"},
      {{"-infmt", "RGBE", "-ev", "1", "-outfile", "r.trc", "a", "b"}, "floating-point frames"},
      {{"-infmt", "OpenEXR", "-ev", "1", "-outfile", "r.trc", "a", "b"}, "floating-point"},
      {{"-infmt", "PNG", "-ev", "1", "-outfile", "r.trc", "a", "b"}, "-infmt PNG is not known"},
      {{"-infmt", "JPEG", "-ev", "1", "-o", "r.trc", "a", "b"}, "-o is not an option"},
      {{"-infmt", "JPEG", "-ev", "1", "a", "b"}, "-outfile is missing"},
      {{"-infmt", "JPEG", "-ev", "1", "-outfile", "r.trc", "a"}, "At least two images"},
      {{"-ev", "1", "-outfile", "r.trc", "a", "b"}, "-infmt is missing"},
  };
  for (const auto& c : cases) {
    orx::ProfilerOptions o;
    std::string message;
    EXPECT_FALSE(orx::parseProfilerArguments(c.arguments, o, message)) << c.says;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// Brackets of a known scene through the sRGB curve: the written curve is a valid response
// file that follows the inverse sRGB curve over the well-exposed levels.
TEST_F(ProfilerProgram, RecoversTheSrgbCurveFromKnownBrackets) {
  const struct {
    orxtest::BracketSpec spec;
    const char* format;
  } cases[] = {
      {{".tif", "UINT8", 1.0, 5}, "TIFF"},
      {{".tif", "UINT8", 1.0 / 3.0, 13}, "TIFF"},
      {{".jpg", "UINT8", 1.0, 5}, "JPEG"},
      {{".jpg", "UINT8", 1.0 / 3.0, 13}, "JPEG"},
      {{".tif", "UINT16", 1.0, 5}, "TIFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.spec.pixelType + " step " +
                 std::to_string(c.spec.step));
    const std::string sub = directory + "/" + std::to_string(&c - cases);
    fs::create_directory(sub);
    const std::vector<std::string> frames = orxtest::writeBracket(sub, c.spec);
    const std::string out = sub + "/camera.trc";
    const RunResult r = run(c.format, c.spec.step, out, frames);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(fs::file_size(out), orx::trcFileSize);
    // A line per frame, one for the fit, one naming the file.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.spec.frames + 2) << r.out;
    EXPECT_NE(r.out.find("Wrote \"" + out + "\"."), std::string::npos) << r.out;

    const std::vector<float> curve = readCurve(out);
    EXPECT_EQ(curve[65535], 65535.0f);
    EXPECT_EQ(std::adjacent_find(curve.begin() + 1, curve.end(), std::greater_equal<float>()),
              curve.end());
    std::vector<int> positions;
    std::vector<double> truth;
    if (c.spec.pixelType == "UINT8") {
      for (int s = 10; s <= 245; ++s) {
        positions.push_back(256 * s);
        truth.push_back(std::log2(orxtest::srgbDecode(s / 255.0)));
      }
    } else {
      for (int v = 655; v <= 64880; v += 64) {
        positions.push_back(v);
        truth.push_back(std::log2(orxtest::srgbDecode(v / 65535.0)));
      }
    }
    EXPECT_LT(worstOffsetRemoved(curve, positions, truth), 0.08);

    // Given from the least exposed up, the frames give the same file.
    const std::vector<std::string> reversed(frames.rbegin(), frames.rend());
    const std::string backwards = sub + "/reversed.trc";
    ASSERT_EQ(run(c.format, c.spec.step, backwards, reversed).status, 0);
    EXPECT_TRUE(bytesOf(backwards) == bytesOf(out));
  }
}

// The frames are read side by side: the lines and the file are the same whatever the number
// of threads.
TEST_F(ProfilerProgram, WritesTheSameCurveOnAnyNumberOfThreads) {
  orxtest::BracketSpec spec;
  spec.extension = ".jpg";
  spec.frames = 7;
  const std::vector<std::string> frames = orxtest::writeBracket(directory, spec);
  const std::string out = directory + "/camera.trc";
  RunResult first{};
  std::string firstBytes;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    orx::setWorkerThreadCount(threads);
    const RunResult r = run("JPEG", spec.step, out, frames);
    orx::setWorkerThreadCount(0);
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string bytes = bytesOf(out);
    if (threads == 1) {
      first = r;
      firstBytes = bytes;
      continue;
    }
    EXPECT_EQ(r.out, first.out);
    EXPECT_TRUE(bytes == firstBytes);
  }
}

// Whatever is wrong with the input, the run names the file, fails with status 1 and
// leaves an existing output file as it was.
TEST_F(ProfilerProgram, RefusesUnusableFramesAndKeepsTheOldFile) {
  orxtest::BracketSpec spec;
  spec.frames = 3;
  const std::vector<std::string> good = orxtest::writeBracket(directory, spec);
  const std::string small = directory + "/small.tif";
  orxtest::writeImage(small, 32, 24, 3, "UINT8", std::vector<double>(32 * 24 * 3, 40));
  const std::string deep = directory + "/deep.tif";
  orxtest::writeImage(deep, spec.width, spec.height, 3, "UINT16",
                      std::vector<double>(std::size_t(spec.width) * spec.height * 3, 4000));
  const std::string grey = directory + "/grey.tif";
  orxtest::writeImage(grey, spec.width, spec.height, 1, "UINT8",
                      std::vector<double>(std::size_t(spec.width) * spec.height, 40));
  const std::string floating = directory + "/float.tif";
  orxtest::writeImage(floating, spec.width, spec.height, 3, "FLOAT",
                      std::vector<double>(std::size_t(spec.width) * spec.height * 3, 0.2));
  const std::string white = directory + "/white.tif";
  orxtest::writeImage(white, spec.width, spec.height, 3, "UINT8",
                      std::vector<double>(std::size_t(spec.width) * spec.height * 3, 255));
  const std::string black = directory + "/black.tif";
  orxtest::writeImage(black, spec.width, spec.height, 3, "UINT8",
                      std::vector<double>(std::size_t(spec.width) * spec.height * 3, 0));
  const std::string missing = directory + "/missing.tif";

  const struct {
    std::vector<std::string> frames;
    std::string named;
    const char* says;
  } cases[] = {
      {{good[0], small, good[2]}, small, "same size"},
      {{good[0], good[1], deep}, deep, "same depth"},
      {{good[0], grey}, grey, "only RGB"},
      {{good[0], floating}, floating, "only 8-bit and 16-bit integer"},
      {{good[0], missing}, missing, ""},
      {{good[0], good[2], good[1]}, good[1], "ordered by exposure"},
      {{white, black}, white, "no well-exposed pixels in common"},
  };
  const std::string out = directory + "/kept.trc";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    { std::ofstream(out) << "old"; }
    const RunResult r = run("TIFF", 1.0, out, c.frames);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("\"" + c.named + "\""), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_EQ(bytesOf(out), "old");
  }
  // A JPEG where TIFF frames were announced.
  orxtest::BracketSpec jpeg;
  jpeg.extension = ".jpg";
  jpeg.frames = 2;
  fs::create_directory(directory + "/j");
  const std::vector<std::string> jpegs = orxtest::writeBracket(directory + "/j", jpeg);
  const RunResult r = run("TIFF", 1.0, out, jpegs);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("is a JPEG file"), std::string::npos) << r.errors;
  // Nothing but the kept file is left in the folder: no temporary file remains.
  for (const auto& entry : fs::directory_iterator(directory))
    EXPECT_EQ(entry.path().string().find(".trc."), std::string::npos) << entry.path();
}

// An output that is one of the frames, by its own name, a link or a second name of the same
// file, is refused before anything is read, and the frame is left as it was.
TEST_F(ProfilerProgram, RefusesToWriteTheCurveOverAFrame) {
  orxtest::BracketSpec spec;
  spec.frames = 2;
  const std::vector<std::string> frames = orxtest::writeBracket(directory, spec);
  const std::string link = directory + "/link.trc", second = directory + "/second.trc";
  fs::create_symlink(frames[1], link);
  fs::create_hard_link(frames[1], second);
  const std::string bytes = bytesOf(frames[1]);
  for (const std::string& out : {frames[1], link, second}) {
    SCOPED_TRACE(out);
    const RunResult r = run("TIFF", 1.0, out, frames);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("-outfile \"" + out + "\" is the image \"" + frames[1] + "\""),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(bytesOf(frames[1]) == bytes);
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// The output is written only over a regular file or a new one: a named pipe, a link to one
// or a folder is refused, naming it, before any frame is read, and stays what it was. A link
// to a regular file stays a link, and the file it leads to receives the curve.
TEST_F(ProfilerProgram, WritesTheCurveOnlyOverARegularFile) {
  orxtest::BracketSpec spec;
  spec.frames = 3;
  const std::vector<std::string> frames = orxtest::writeBracket(directory, spec);
  const std::string pipe = directory + "/pipe.trc", pipeLink = directory + "/pipelink.trc",
                    folder = directory + "/folder.trc";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, pipeLink);
  fs::create_directory(folder);
  const struct {
    std::string out;
    const char* says;
  } cases[] = {{pipe, "named pipe, not a file"},
               {pipeLink, "named pipe, not a file"},
               {folder, "folder, not a file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const RunResult r = run("TIFF", 1.0, c.out, frames);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("Can't write to \"" + c.out + "\": "), std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_symlink(pipeLink));
  EXPECT_TRUE(fs::is_directory(folder));

  const std::string target = directory + "/target.trc", link = directory + "/link.trc";
  { std::ofstream(target) << "old"; }
  fs::create_symlink("target.trc", link);
  const RunResult r = run("TIFF", 1.0, link, frames);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::file_size(target), orx::trcFileSize);
}

// A frame that is no regular file is refused at once, without a wait on a pipe or a read of
// a device without end; a frame whose header claims more than the image loaders take is
// refused before it is decoded. Each is named with the reason.
TEST_F(ProfilerProgram, RefusesFramesThatAreNoFilesOrTooLargeBeforeReadingThem) {
  orxtest::BracketSpec spec;
  spec.extension = ".jpg";
  spec.frames = 2;
  const std::vector<std::string> frames = orxtest::writeBracket(directory, spec);
  const std::string pipe = directory + "/pipe.jpg", device = directory + "/zero.jpg";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const bool haveDevice = orxtest::makeZeroDevice(device);
  // A frame whose start-of-frame marker claims 46340 x 46340 pixels, 2.1 gigapixels.
  std::string bytes = bytesOf(frames[0]);
  std::size_t sof = 2;
  while (sof + 9 < bytes.size() &&
         !(bytes[sof] == char(0xFF) && (bytes[sof + 1] & 0xF0) == 0xC0 &&
           bytes[sof + 1] != char(0xC4) && bytes[sof + 1] != char(0xC8) &&
           bytes[sof + 1] != char(0xCC)))
    ++sof;
  ASSERT_LT(sof + 9, bytes.size());
  for (int at : {5, 7}) {
    bytes[sof + at] = char(46340 >> 8);
    bytes[sof + at + 1] = char(46340 & 0xFF);
  }
  const std::string huge = directory + "/huge.jpg";
  std::ofstream(huge, std::ios::binary) << bytes;

  alarm(120);  // a read that hangs fails here rather than at the suite's limit
  const struct {
    const char* format;
    std::vector<std::string> frames;
    std::string named;
    const char* says;
  } cases[] = {{"JPEG", {frames[0], pipe}, pipe, "named pipe, not a file"},
               {"JPEG", {pipe, frames[1]}, pipe, "named pipe, not a file"},
               {"JPEG", {frames[0], device}, device, "device, not a file"},
               {"TIFF", {device, frames[1]}, device, "device, not a file"},
               {"DCRAW", {pipe, frames[1]}, pipe, "named pipe, not a file"},
               {"JPEG", {huge, frames[1]}, huge, "more than a gigapixel"}};
  for (const auto& c : cases) {
    if (c.named == device && !haveDevice) continue;
    SCOPED_TRACE(c.named + " as " + c.format);
    const RunResult r = run(c.format, 1.0, directory + "/camera.trc", c.frames);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("\"" + c.named + "\""), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
  }
  alarm(0);
  EXPECT_FALSE(fs::exists(directory + "/camera.trc"));
}

// The decoders' warnings stay out of what the program shows: 16-bit TIFFs without a
// SampleFormat tag make the TIFF decoder guess their sample type on every read. A frame that
// cannot be read is still named with the reason.
TEST_F(ProfilerProgram, TheProgramShowsItsOwnLinesAndRealFailures) {
  orxtest::BracketSpec spec;
  spec.pixelType = "UINT16";
  spec.frames = 3;
  std::vector<std::string> frames;
  for (const std::string& written : orxtest::writeBracket(directory, spec)) {
    frames.push_back(written + ".bare.tif");
    copyWithoutSampleFormat(written, frames.back());
  }
  const std::string out = directory + "/camera.trc";
  std::vector<std::string> arguments{"-infmt", "TIFF", "-ev", "1", "-outfile", out};
  arguments.insert(arguments.end(), frames.begin(), frames.end());
  ProgramRun r = runProgram(arguments, directory);
  EXPECT_EQ(r.status, 0) << r.shown;
  EXPECT_EQ(r.shown.find("arning"), std::string::npos) << r.shown;
  EXPECT_EQ(r.shown.find("guess"), std::string::npos) << r.shown;
  // A line per frame, one for the fit, one naming the file, and nothing else.
  EXPECT_EQ(std::count(r.shown.begin(), r.shown.end(), '\n'), spec.frames + 2) << r.shown;

  const std::string bytes = bytesOf(frames[1]);
  std::ofstream(frames[1], std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
  r = runProgram(arguments, directory);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.shown.find("\"" + frames[1] + "\""), std::string::npos) << r.shown;
}

// Under a file-size limit the write fails with its reason instead of the limit's signal
// ending the program; the old file stays, and no temporary file is left.
TEST_F(ProfilerProgram, AFileSizeLimitFailsTheWriteWithItsReason) {
  orxtest::BracketSpec spec;
  spec.frames = 3;
  const std::vector<std::string> frames = orxtest::writeBracket(directory, spec);
  const std::string out = directory + "/camera.trc";
  { std::ofstream(out) << "old"; }
  std::vector<std::string> arguments{"-infmt", "TIFF", "-ev", "1", "-outfile", out};
  arguments.insert(arguments.end(), frames.begin(), frames.end());
  const ProgramRun r = runProgram(arguments, directory, 100);  // 51,200 bytes
  EXPECT_EQ(r.status, 1) << r.shown;
  EXPECT_NE(r.shown.find("Can't write to \"" + out +
                         "\": the file would be larger than this system allows."),
            std::string::npos)
      << r.shown;
  EXPECT_EQ(bytesOf(out), "old");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(directory)) left.push_back(entry.path());
  EXPECT_EQ(left.size(), frames.size() + 1);
}

// The six frames of a real tripod bracket, 2 EV apart: through the written curve,
// neighbouring frames differ by 2 EV at the pixels both expose well.
TEST_F(ProfilerProgram, RealBracketFramesComeOutTwoEvApart) {
  const std::vector<std::string> frames = windowFrames();
  const std::string out = directory + "/window.trc";
  const RunResult r = run("JPEG", 2.0, out, frames);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<float> curve = readCurve(out);

  std::vector<std::vector<std::uint16_t>> green(frames.size());
  for (std::size_t j = 0; j < frames.size(); ++j) {
    std::string message;
    ASSERT_TRUE(orx::scanFrame(
        frames[j], "JPEG", [](const orx::FrameHeader&, std::string&) { return true; },
        [&](int, const orx::FrameRow& row) {
          for (int x = 0; x < 1024; ++x) green[j].push_back(std::uint16_t(row.level(x, 1)));
        },
        message))
        << message;
  }
  for (std::size_t j = 0; j + 1 < frames.size(); ++j) {
    std::vector<double> differences;
    for (std::size_t p = 0; p < green[j].size(); ++p) {
      const int a = green[j][p], b = green[j + 1][p];
      if (a < 16 || a > 240 || b < 16 || b > 240) continue;
      differences.push_back(std::log2(double(curve[256 * a]) / double(curve[256 * b])));
    }
    ASSERT_GT(differences.size(), 1000u);
    std::nth_element(differences.begin(), differences.begin() + differences.size() / 2,
                     differences.end());
    EXPECT_NEAR(differences[differences.size() / 2], 2.0, 0.15) << frames[j];
  }
}

// The green curve of a written file at 8-bit codes 16-240, log2.
std::vector<double> codeCurve(const std::string& path) {
  const std::vector<float> curve = readCurve(path);
  std::vector<double> g;
  for (int code = 16; code <= 240; ++code) g.push_back(std::log2(double(curve[256 * code])));
  return g;
}

// The tripod bracket's frames widened to 16-bit TIFFs (level v becomes 257 v): a bracket
// that fills a quarter of its bins.
std::vector<std::string> widenedWindowFrames(const std::string& folder) {
  std::vector<std::string> widened;
  for (const std::string& frame : windowFrames()) {
    std::vector<double> samples;
    std::string message;
    EXPECT_TRUE(orx::scanFrame(
        frame, "JPEG", [](const orx::FrameHeader&, std::string&) { return true; },
        [&](int, const orx::FrameRow& row) {
          for (int x = 0; x < row.width; ++x)
            for (int c = 0; c < 3; ++c) samples.push_back(257.0 * row.level(x, c));
        },
        message))
        << message;
    widened.push_back(folder + "/" + fs::path(frame).stem().string() + ".tif");
    orxtest::writeImage(widened.back(), 1024, 768, 3, "UINT16", samples);
  }
  return widened;
}

// The real tripod bracket gives one file whichever way round its frames come (the profiling
// run passes them from the least exposed up, a script may pass them the other way), and that
// curve rises at every code 16-240. Widened to 16 bits the frames give the same curve.
TEST_F(ProfilerProgram, RealBracketGivesOneRisingCurveInEitherOrderAndDepth) {
  const std::vector<std::string> frames = windowFrames();
  const std::string forwards = directory + "/forwards.trc", backwards = directory + "/backwards.trc";
  ASSERT_EQ(run("JPEG", 2.0, forwards, frames).status, 0);
  ASSERT_EQ(run("JPEG", 2.0, backwards, {frames.rbegin(), frames.rend()}).status, 0);
  EXPECT_TRUE(bytesOf(forwards) == bytesOf(backwards));
  const std::vector<double> g = codeCurve(forwards);
  EXPECT_EQ(std::adjacent_find(g.begin(), g.end(), std::greater_equal<double>()), g.end());

  const std::string deep = directory + "/deep.trc";
  const RunResult r = run("TIFF", 2.0, deep, widenedWindowFrames(directory));
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.out.find("1024 levels"), std::string::npos) << r.out;
  const auto [worst, rms] = offsetRemoved(codeCurve(deep), g);
  EXPECT_LT(worst, 0.05);
  EXPECT_LT(rms, 0.02);
}

// The same real frames calibrated by an independent tool (pfstools' Robertson fit): the
// green curves agree within 0.10 EV at every code 16-240 and 0.045 EV rms, once the mean
// log2 difference is removed, from the 8-bit frames and from their 16-bit widening.
TEST_F(ProfilerProgram, RealBracketFitAgreesWithAnIndependentCalibration) {
  if (!onPath("pfsinhdrgen") || !onPath("pfshdrcalibrate"))
    GTEST_SKIP() << "pfstools is not installed";
  const std::vector<std::string> frames = windowFrames();
  // The tool's exposure list: file, 1/time, aperture, ISO, 0; the least exposed is 1/1024 s.
  const std::string script = directory + "/window.hdrgen";
  {
    std::ofstream s(script);
    for (std::size_t j = 0; j < frames.size(); ++j)
      s << frames[j] << " " << (1 << (2 * j)) << " 1 100 0\n";
  }
  const std::string stream = directory + "/window.pfs", saved = directory + "/response.m";
  ASSERT_EQ(runTool({"pfsinhdrgen", script}, "", stream), 0);
  ASSERT_EQ(runTool({"pfshdrcalibrate", "-s", saved}, stream, "/dev/null"), 0);
  const std::vector<double> theirs = readGreenResponse(saved);
  ASSERT_EQ(theirs.size(), 256u);
  std::vector<double> peer;
  for (int code = 16; code <= 240; ++code) peer.push_back(std::log2(theirs[std::size_t(code)]));

  const struct {
    const char* name;
    const char* format;
    std::vector<std::string> frames;
  } cases[] = {{"8-bit", "JPEG", frames}, {"16-bit", "TIFF", widenedWindowFrames(directory)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = directory + "/window.trc";
    const RunResult r = run(c.format, 2.0, out, c.frames);
    ASSERT_EQ(r.status, 0) << r.errors;
    const auto [worst, rms] = offsetRemoved(codeCurve(out), peer);
    EXPECT_LT(worst, 0.10);
    EXPECT_LT(rms, 0.045);
    std::printf("%s green fit against the independent calibration: worst %.3f EV, rms %.3f EV\n",
                c.name, worst, rms);
  }
}

}  // namespace
