// The save job below the widgets: a synthetic merged image rendered into every output format
// and read back by independent tools, the progress of the render, metadata copying, and the
// rule that the user's file is replaced only by a complete new one.
#include "image/export/saveJob.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "base/ExiftoolRedirector.h"
#include "base/formatTables.h"
#include "base/temporaryFiles.h"
#include "image/codecs/codecErrors.h"
#include "image/colour/colourTransforms.h"
#include "image/colour/iccProfiles.h"
#include "tests/app/ShellFixture.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"
#include "views/DisplayLut.h"

namespace fs = std::filesystem;
using namespace orxtest;

namespace {

// The output of a command, without its last line feed.
std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The samples of an RGB file as ImageMagick reads them at `depth` bits, without colour
// management, row by row.
std::vector<int> samples(const std::string& file, int depth) {
  const std::string command =
      "convert '" + file + "' -depth " + std::to_string(depth) + " -endian MSB rgb:-";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<int> values;
  const int bytes = depth / 8;
  for (int c; (c = std::fgetc(pipe.get())) != EOF;) {
    int v = c;
    for (int i = 1; i < bytes; ++i) v = v << 8 | std::fgetc(pipe.get());
    values.push_back(v);
  }
  return values;
}

std::string tag(const std::string& file, const std::string& name) {
  std::string out;
  orx::runExiftool({"-s3", "-" + name, file}, out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A render pass stand-in: a smooth ramp of log2 values from `low` to `high` EV along x + y
// with a colour tilt, one progress step per tile, and what the progress bar was set to.
struct RampRenderer {
  double total = -1, ticks = -1;
  int tiles = 0;
  float low = 4.0f, high = 15.5f;
  std::function<void()> duringRender;
  static vigra::RGBValue<half> pixel(float v) {
    return vigra::RGBValue<half>(half(v), half(v - 0.5f), half(v - 1.0f));
  }
  float value(int x, int y, const vigra::Diff2D& size) const {
    return low + (high - low) * float(x + y) / float(size.x + size.y);
  }
  bool operator()(std::vector<orx::SaveLevel>& output, const orx::PreviewGeometry& g,
                  std::string&) {
    total = orx::Progress::instance()->total;
    ticks = orx::Progress::instance()->ticks;
    orx::SaveLevel& level = output.at(0);
    for (int y = 0; y < g.fullSize.y; ++y) {
      vigra::RGBValue<half>* row = &*level.locate(0, y);
      for (int x = 0; x < g.fullSize.x; ++x) row[x] = pixel(value(x, y, g.fullSize));
    }
    for (int y = 0; y < g.fullSize.y; y += g.window.y)
      for (int x = 0; x < g.fullSize.x; x += g.window.x) {
        if (orx::isRerunRequested()) continue;
        ++tiles;
        orx::Progress::instance()->step();
        if (duringRender) duringRender();
      }
    return true;
  }
};

// How a save is made to fail, in a child process of its own: its mounts, privileges and
// file-size limit end with it.
enum class Failure { missingFolder, noPermission, readOnlyMount, fullDisk, fileSizeLimit };

// Gives the child a mount namespace of its own and mounts a tmpfs of `bytes` on `folder`,
// read-only or not; the reason when it cannot (no privilege for mounts here).
std::string mountTmpfs(const fs::path& folder, bool readOnly, int bytes) {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("no mount namespace of its own: ") + std::strerror(errno);
  const std::string size = "size=" + std::to_string(bytes);
  if (mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, size.c_str()) != 0)
    return std::string("no tmpfs mount: ") + std::strerror(errno);
  return "";
}

// Makes `failure` for saves into `folder`; the reason when it cannot be made.
std::string makeFailure(Failure failure, const fs::path& folder) {
  switch (failure) {
    case Failure::missingFolder:
      return "";
    case Failure::noPermission:
      chmod(folder.c_str(), 0555);
      // Root writes anywhere: the child gives its privileges up for good.
      if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return "cannot become an ordinary user";
      return access(folder.c_str(), W_OK) == 0 ? "the folder stays writable" : "";
    case Failure::readOnlyMount:
      return mountTmpfs(folder, true, 65536);
    case Failure::fullDisk:
      return mountTmpfs(folder, false, 8192);
    case Failure::fileSizeLimit: {
      signal(SIGXFSZ, SIG_DFL);  // as a program starts; the save ignores it itself
      struct rlimit small;
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 8192;
      return setrlimit(RLIMIT_FSIZE, &small) == 0 ? "" : "no file-size limit";
    }
  }
  return "no such failure";
}

// The saves that must fail run in a child process of their own, a fresh run of this program
// (a threadsafe death test): a bare fork would keep the parent's thread pools without their
// threads, and the save's teams would wait for them for ever. That child runs the test again
// from its start, so it finds the test's folder in the environment instead of making its own.
constexpr const char* folderVariable = "ORX_SAVE_TEST_FOLDER";

class SaveJob : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* parents = std::getenv(folderVariable)) {
      folder = parents;
    } else {
      folder = fs::temp_directory_path() / ("orx-save-" + std::to_string(getpid()));
      fs::create_directories(folder);
      sharedFolder.emplace(folderVariable, folder.c_str());
    }
    input = orx::createSrgbProfile();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override {
    taskState = 0;
    if (sharedFolder) fs::remove_all(folder);
    sharedFolder.reset();
  }
  // Settings of a save of `width` x `height` in `format` to `name` in the folder, with its
  // temporary file made as the application makes it.
  orx::SaveSettings settings(const std::string& format, const std::string& name, int width = 1000,
                             int height = 700) {
    orx::SaveSettings s;
    s.path = (folder / name).string();
    std::string error;
    EXPECT_TRUE(orx::createTemporaryFile(s.path, s.temporaryPath, error)) << error;
    s.format = format;
    s.outputColourSpace = 1;  // the built-in sRGB
    s.outputProfileBytes = orx::listedProfileBytes(1);
    s.width = width;
    s.height = height;
    return s;
  }
  orx::SaveOutcome save(const orx::SaveSettings& s, RampRenderer& renderer) {
    std::string error;
    const orx::SaveOutcome outcome =
        orx::renderAndWriteImage(s, input.get(), std::ref(renderer), error);
    lastError = error;
    orx::removeTemporaryFile(s.temporaryPath);  // as the application does after the task
    return outcome;
  }
  std::string failedSave(Failure failure, const char* format, const char* file,
                         std::string& path);
  [[noreturn]] void saveWithFailure(Failure failure, const char* format, const fs::path& caseFolder,
                                    const std::string& path, const fs::path& report);
  // A TIFF 16 saved with a camera JPEG's metadata holds the shot's tags and none of the
  // source's own image structure.
  void expectCopiedShotOnly();
  fs::path folder;
  std::optional<ScopedEnvironment> sharedFolder;  // set by the test that made the folder
  orx::Profile input;
  std::string lastError;
  int caseCount = 0;
};

struct FormatCase {
  const char* format;
  const char* compression;
  const char* depth;        // ImageMagick's %z
  const char* sampleTag;    // an exiftool tag that tells the sample format, or ""
  const char* sampleValue;
  const char* compressionTag;
  const char* compressionValue;
  bool icc;                 // the format carries the profile
};

}  // namespace

TEST_F(SaveJob, EveryOutputFormatIsReadBackByIndependentTools) {
  const FormatCase cases[] = {
      {"RGBE", "RLE", "", "", "", "", "", false},
      {"OpenEXR", "PIZ", "", "Channels", "B half 1 1, G half 1 1, R half 1 1", "Compression", "PIZ", false},
      {"TIFF FP", "NONE", "32", "SampleFormat", "Float; Float; Float", "Compression", "Uncompressed", true},
      {"TIFF 32", "NONE", "32", "SampleFormat", "Unsigned; Unsigned; Unsigned", "Compression", "Uncompressed", true},
      {"TIFF 16", "LZW", "16", "BitsPerSample", "16 16 16", "Compression", "LZW", true},
      {"TIFF 8", "DEFLATE", "8", "BitsPerSample", "8 8 8", "Compression", "Deflate", true},
      {"PNG 16", "LOSSLESS", "16", "BitDepth", "16", "", "", true},
      {"PNG 8", "LOSSLESS", "8", "BitDepth", "8", "", "", true},
      {"PPM 16", "RAW", "16", "", "", "", "", false},
      {"PPM 8", "RAW", "8", "", "", "", "", false},
      {"BMP", "RLE", "8", "", "", "", "", false},
      {"JPEG", "80", "8", "", "", "", "", true},
  };
  ASSERT_EQ(std::size(cases), orx::outputFormats.size());
  const std::string description = orx::profileDescription(orx::openListedProfile(1).get());
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    // A misleading extension: the format, not the name, decides the file type.
    orx::SaveSettings s = settings(c.format, std::string("out-") + c.format + ".img");
    s.compression = c.compression;
    RampRenderer renderer;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    EXPECT_EQ(renderer.tiles, 12);
    const std::string file = s.path;
    EXPECT_EQ(run("identify -format '%w %h' '" + file + "'"), "1000 700");
    if (*c.depth) {
      EXPECT_EQ(run("identify -format '%z' '" + file + "'"), c.depth);
    }
    if (*c.sampleTag) {
      EXPECT_EQ(tag(file, c.sampleTag), c.sampleValue);
    }
    if (*c.compressionTag) {
      EXPECT_EQ(tag(file, c.compressionTag), c.compressionValue);
    }
    if (c.icc) {
      EXPECT_EQ(tag(file, "ICC_Profile:ProfileDescription"), description);
    }
    EXPECT_FALSE(fs::exists(s.temporaryPath));
  }
}

// A set's output choice: an embedded profile is written only where it was preserved and is
// no raw decoder's working space, for which the input device's colour space stands.
TEST(OutputChoice, TheSetsFormatAndTheProfileItPreserves) {
  const std::vector<unsigned char> embedded{1, 2, 3}, none;
  const int srgb = 0, adobe = 1, raw = 2, jpeg = 0;
  const struct {
    const char* what;
    orx::OutputChoice choice;
    const std::vector<unsigned char>& embedded;
    const char* format;
    int colourSpace;
    bool linear, preserved;
  } cases[] = {
      {"listed", {"JPEG", adobe, 0, false, jpeg, srgb}, embedded, "JPEG", adobe, false, false},
      {"linear TIFF", {"TIFF 16", srgb, 1, false, jpeg, adobe}, none, "TIFF 16", srgb, true, false},
      {"unknown format", {"XYZ", srgb, 0, false, jpeg, srgb}, none, "TIFF 16", srgb, false, false},
      {"no set", {}, none, "TIFF 16", 0, false, false},
      {"preserved", {"JPEG", srgb, 0, true, jpeg, adobe}, embedded, "JPEG", srgb, false, true},
      {"nothing to preserve", {"JPEG", srgb, 0, true, jpeg, adobe}, none, "JPEG", srgb, false,
       false},
      {"raw input", {"JPEG", srgb, 0, true, raw, adobe}, embedded, "JPEG", adobe, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orx::SaveSettings s;
    orx::applyOutputChoice(s, c.choice, c.embedded);
    EXPECT_EQ(s.format, c.format);
    EXPECT_EQ(s.outputColourSpace, c.colourSpace);
    EXPECT_EQ(s.linearOutput, c.linear);
    EXPECT_EQ(s.preserveInputProfile, c.preserved);
    // A built-in profile is made anew for each call, and its header carries the second it was
    // made in (bytes 24 to 35): that much may differ.
    const auto undated = [](std::vector<unsigned char> profile) {
      if (profile.size() >= 36) std::fill(profile.begin() + 24, profile.begin() + 36, 0);
      return profile;
    };
    EXPECT_EQ(undated(s.outputProfileBytes),
              undated(c.preserved ? embedded : orx::listedProfileBytes(c.colourSpace)));
  }
}

TEST_F(SaveJob, ProgressCountsTilesOfThreeHundredPixels) {
  const struct { int w, h, total, ticks; } cases[] = {{1000, 700, 12, 10}, {200, 200, 1, 1},
                                                      {300, 301, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(orx::saveTileCount(c.w, c.h), c.total);
    RampRenderer renderer;
    ASSERT_EQ(save(settings("TIFF 8", "p.tif", c.w, c.h), renderer), orx::SaveOutcome::written);
    EXPECT_EQ(renderer.total, c.total);
    EXPECT_EQ(renderer.ticks, c.ticks);
  }
  EXPECT_EQ(orx::saveTileCount(0, 700), 0);
}

TEST_F(SaveJob, AStopDuringTheRenderLeavesTheOldFileAsItWas) {
  const std::string old = "the user's old picture";
  writeFile((folder / "keep.tif").string(), old);
  RampRenderer renderer;
  renderer.duringRender = [] { taskState = 2; };  // the close box during the render
  const orx::SaveSettings s = settings("TIFF 16", "keep.tif");
  EXPECT_EQ(save(s, renderer), orx::SaveOutcome::cancelled);
  EXPECT_EQ(renderer.tiles, 1);
  EXPECT_EQ(readFile(s.path), old);
}

// The save runs in a child process as the program runs it, with the signal disposition a
// program starts with: a write past the file-size limit must fail the save, not kill it.
TEST_F(SaveJob, AWriteThatRunsOutOfSpaceFailsAndLeavesTheOldFile) {
  const std::string old = "the user's old picture";
  writeFile((folder / "full.tif").string(), old);
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_DFL);
        // Files of this process may not grow past 64 KiB: the 4 MB image cannot be written.
        struct rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) std::_Exit(3);
        const orx::SaveSettings s = settings("TIFF 16", "full.tif");
        RampRenderer renderer;
        const orx::SaveOutcome outcome = save(s, renderer);
        const bool saysWhy = lastError.find("Can't write to") != std::string::npos;
        std::_Exit(outcome == orx::SaveOutcome::failed ? (saysWhy ? 0 : 2) : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile((folder / "full.tif").string()), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A save killed outright leaves its temporary file; the next save (or start) removes it and
// no other file: not a running save's, nor a user's file that only has the same form of name.
TEST_F(SaveJob, TemporaryFilesOfKilledSavesAreRemovedAndNoOtherFile) {
  const std::string old = "the user's old picture";
  writeFile((folder / "out.tif").string(), old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string temporary, error;
    if (!orx::createTemporaryFile((folder / "out.tif").string(), temporary, error)) _exit(1);
    writeFile(temporary, std::string(100000, 'x'));  // half written
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const fs::path users = folder / ".holiday.jpg.orxsave-abc123.jpg";
  writeFile(users.string(), "the user's own");
  fs::last_write_time(users, fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::vector<std::string> killed;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".out.tif.orxsave-", 0) == 0 && name.size() == 27) killed.push_back(name);
  }
  ASSERT_EQ(killed.size(), 1u);
  // The next save into the folder removes it.
  std::string running, error;
  ASSERT_TRUE(orx::createTemporaryFile((folder / "other.png").string(), running, error)) << error;
  EXPECT_FALSE(fs::exists(folder / killed[0]));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(readFile(users.string()), "the user's own");
  EXPECT_EQ(readFile((folder / "out.tif").string()), old);
  EXPECT_EQ(orx::removeStaleTemporaryFiles(folder.string()), 0);
  EXPECT_TRUE(fs::exists(running));
  orx::removeTemporaryFile(running);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(SaveJob, AFolderThatTakesNoFileIsRefusedBeforeAnythingIsWritten) {
  std::string temporary, error;
  EXPECT_FALSE(orx::createTemporaryFile("/proc/orx-save/out.tif", temporary, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(orx::createTemporaryFile(folder.string(), temporary, error));  // a folder
  // An existing file is not truncated by the test.
  writeFile((folder / "a.tif").string(), "abc");
  ASSERT_TRUE(orx::createTemporaryFile((folder / "a.tif").string(), temporary, error));
  EXPECT_EQ(readFile((folder / "a.tif").string()), "abc");
  EXPECT_EQ(fs::path(temporary).parent_path(), folder);
  EXPECT_EQ(fs::path(temporary).extension(), ".tif");
}

// What a save of a 1000 x 700 image in `format` to `file`, in a folder of its own whose
// path it leaves in `path`, said when `failure` was made in a child process; "written" when
// it was not refused, "skip: " and the reason when the failure could not be made.
std::string SaveJob::failedSave(Failure failure, const char* format, const char* file,
                                std::string& path) {
  const std::string name = "case-" + std::to_string(++caseCount);
  const fs::path caseFolder = folder / name;
  fs::create_directories(caseFolder);
  path = (caseFolder / file).string();
  const fs::path report = folder / (name + ".said");
  EXPECT_EXIT(saveWithFailure(failure, format, caseFolder, path, report),
              ::testing::ExitedWithCode(0), "");
  std::error_code unseen;
  return fs::is_regular_file(report, unseen) ? readFile(report.string()) : "no report";
}

// The child of failedSave. Its report is opened before the failure is made: a child that
// gives its privileges up could not create it after.
void SaveJob::saveWithFailure(Failure failure, const char* format, const fs::path& caseFolder,
                              const std::string& path, const fs::path& report) {
  FILE* out = std::fopen(report.c_str(), "w");
  if (!out) std::_Exit(1);
  setenv("HOME", folder.c_str(), 1);  // the temporary files' records stay in the test's folder
  unsetenv("XDG_STATE_HOME");
  std::string said = makeFailure(failure, caseFolder);
  if (!said.empty()) {
    said = "skip: " + said;
  } else {
    orx::SaveSettings s;
    if (orx::createTemporaryFile(path, s.temporaryPath, said)) {
      s.path = path;
      s.format = format;
      s.outputColourSpace = 1;
      s.outputProfileBytes = orx::listedProfileBytes(1);
      s.width = 1000;
      s.height = 700;
      RampRenderer renderer;
      if (orx::renderAndWriteImage(s, input.get(), std::ref(renderer), said) !=
          orx::SaveOutcome::failed)
        said = "written";
      orx::removeTemporaryFile(s.temporaryPath);
    }
    std::error_code unseen;
    if (fs::exists(path, unseen)) said += " (and the file exists)";
  }
  const bool sent = std::fwrite(said.data(), 1, said.size(), out) == said.size();
  std::_Exit(std::fclose(out) == 0 && sent ? 0 : 1);
}

// Each cause of a failed save is said as it is, naming the file the user chose once, never
// the temporary file; only a refused permission asks the user to check it.
TEST_F(SaveJob, AFailedSaveSaysWhyAndNamesTheUsersFileOnce) {
  const struct {
    const char* name;
    Failure failure;
    const char* format;
    const char* file;
    const char* reason;  // after "Can't write to \"<file>\""
  } cases[] = {
      {"missing folder", Failure::missingFolder, "TIFF 16", "gone/out.tif",
       ": its folder does not exist."},
      {"no permission", Failure::noPermission, "TIFF 16", "out.tif",
       ".\nMake sure you have permission to write to the file."},
      {"file-size limit", Failure::fileSizeLimit, "TIFF 16", "out.tif",
       ": the file would be larger than this system allows."},
      {"file-size limit, OpenEXR", Failure::fileSizeLimit, "OpenEXR", "out.exr",
       ": the file would be larger than this system allows."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    const std::string said = failedSave(c.failure, c.format, c.file, path);
    EXPECT_EQ(said, "Can't write to \"" + path + "\"" + c.reason);
  }
}

// A full or read-only file system needs a tmpfs mount of the child's own.
TEST_F(SaveJob, AFullOrReadOnlyDiskIsSaidSo) {
  const struct {
    const char* name;
    Failure failure;
    const char* format;
    const char* file;
    const char* reason;
  } cases[] = {
      {"read-only mount", Failure::readOnlyMount, "TIFF 16", "out.tif",
       ": the file system is read-only."},
      {"full disk, TIFF", Failure::fullDisk, "TIFF 16", "out.tif", ": the disk is full."},
      {"full disk, OpenEXR", Failure::fullDisk, "OpenEXR", "out.exr", ": the disk is full."},
      {"full disk, PNG", Failure::fullDisk, "PNG 16", "out.png", ": the disk is full."},
      {"full disk, RGBE", Failure::fullDisk, "RGBE", "out.hdr", ": the disk is full."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    const std::string said = failedSave(c.failure, c.format, c.file, path);
    if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said.substr(6);
    EXPECT_EQ(said, "Can't write to \"" + path + "\"" + c.reason);
  }
}

TEST_F(SaveJob, MetadataOfTheSourceIsCopiedWithoutOrientationAndColourSpace) {
  const std::string source = (folder / "source.jpg").string();
  ASSERT_EQ(std::system(("convert -size 32x24 gradient:red-blue '" + source + "'").c_str()), 0);
  std::string out;
  ASSERT_TRUE(orx::runExiftool({"-overwrite_original", "-n", "-Make=Testcam", "-Orientation=6",
                                "-ColorSpace=1", source},
                               out));
  writeFile((folder / "out.tif_original").string(), "the user's own file");
  // The picture saved over keeps the permissions the user gave it.
  writeFile((folder / "out.tif").string(), "an earlier picture");
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(folder / "out.tif", shared);
  const struct { bool override; const char* x; bool overridden; } cases[] = {
      {false, "300", false}, {true, "300", true}, {true, "-3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    orx::SaveSettings s = settings("TIFF 8", "out.tif", 40, 30);
    s.copyMetadata = true;
    s.metadataSource = source;
    s.overrideResolution = c.override;
    s.xResolution = c.x;
    s.yResolution = c.x;
    RampRenderer renderer;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    EXPECT_EQ(tag(s.path, "Make"), "Testcam");
    EXPECT_NE(tag(s.path, "Orientation"), "Rotate 90 CW");  // the writer's own, if any
    EXPECT_EQ(tag(s.path, "ColorSpace"), "");
    EXPECT_EQ(tag(s.path, "XResolution") == "300", c.overridden);
    EXPECT_EQ(fs::status(s.path).permissions(), shared);
  }
  EXPECT_EQ(readFile((folder / "out.tif_original").string()), "the user's own file");
  const auto files = [&] {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      (void)entry;
      ++count;
    }
    return count;
  };
  EXPECT_EQ(files(), 3u);  // source, out.tif and the user's own file: nothing left behind

  // A copy that fails keeps the picture and says that its metadata is missing.
  orx::SaveSettings s = settings("TIFF 8", "bare.tif", 40, 30);
  s.copyMetadata = true;
  s.metadataSource = (folder / "gone.jpg").string();
  RampRenderer renderer;
  ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
  EXPECT_TRUE(fs::exists(s.path));
  EXPECT_NE(lastError.find("without the metadata"), std::string::npos) << lastError;
  EXPECT_NE(lastError.find(orx::quoted(s.path)), std::string::npos) << lastError;
  EXPECT_EQ(files(), 4u);

  // exiftool would read "%d" in the name of a new file as a code: the copy lands in place.
  fs::create_directory(folder / "100%d");
  s = settings("TIFF 8", "100%d/out.tif", 40, 30);
  s.copyMetadata = true;
  s.metadataSource = source;
  ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
  EXPECT_EQ(lastError, "");
  EXPECT_EQ(tag(s.path, "Make"), "Testcam");
  EXPECT_EQ(files(), 5u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "100%d"), fs::directory_iterator()), 1);
}

// A batch starts the copy's exiftool before it knows which frame is darkest, from any frame
// of the project: the save's own source gives the tags all the same, and a save told not to
// copy leaves the early exiftool unused.
TEST_F(SaveJob, ACopyStartedAheadFromAnotherFrameTakesTheSavesSource) {
  const std::string source = (folder / "source.jpg").string(),
                    other = (folder / "other.jpg").string();
  for (const auto& [file, make] : {std::pair{source, "Testcam"}, std::pair{other, "Othercam"}}) {
    ASSERT_EQ(std::system(("convert -size 32x24 gradient:red-blue '" + file + "'").c_str()), 0);
    std::string out;
    ASSERT_TRUE(orx::runExiftool({"-overwrite_original", std::string("-Make=") + make, file}, out));
  }
  const struct { bool copy; const char* make; } cases[] = {{true, "Testcam"}, {false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    orx::SaveSettings s = settings("TIFF 8", "out.tif", 40, 30);
    s.copyMetadata = c.copy;
    s.metadataSource = source;
    s.copyAhead = orx::startMetadataCopy(other);
    RampRenderer renderer;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    EXPECT_EQ(lastError, "");
    EXPECT_EQ(tag(s.path, "Make"), c.make);
  }
}

// What a camera's JPEG says of its own storage must not reach a 16-bit TIFF (exiftool keeps
// such tags as XMP when the target has no place for them); what it says of the shot stays.
// The program's spare exiftool, when it is free, makes the same copy, and a copy it cannot
// make is told as one of a new exiftool.
TEST_F(SaveJob, CopiedMetadataKeepsTheShotAndDropsTheSourcesImageStructure) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  for (const bool spare : {false, true}) {
    SCOPED_TRACE(spare ? "the spare exiftool" : "a new exiftool");
    if (spare) orx::startSpareExiftool();
    expectCopiedShotOnly();
    orx::SaveSettings s = settings("TIFF 8", "bare.tif", 40, 30);
    s.copyMetadata = true;
    s.metadataSource = (folder / "gone.jpg").string();
    RampRenderer renderer;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    EXPECT_NE(lastError.find("without the metadata"), std::string::npos) << lastError;
    std::unique_ptr<orx::ExiftoolSession> back = orx::takeSpareExiftool();
    EXPECT_EQ(back != nullptr, spare);
    orx::returnSpareExiftool(std::move(back));
  }
}

// A copy that cannot be made says why after the sentence that the metadata is missing (a
// source that is no file is found before exiftool is asked), in plain words where the reason
// is known, naming the user's file and never a temporary one; the spare exiftool tells the
// same as a new one.
TEST_F(SaveJob, AFailedMetadataCopySaysWhy) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  const std::string source = (folder / "source.jpg").string(),
                    gone = (folder / "gone.jpg").string();
  ASSERT_EQ(std::system(("convert -size 32x24 gradient:red-blue '" + source + "'").c_str()), 0);
  const struct {
    const char* name;
    const char* format;
    const char* file;
    std::string source;
    std::string reason;
  } cases[] = {
      {"a JPEG under a .tif name", "JPEG", "out.tif", source,
       orx::quoted((folder / "out.tif").string()) + " holds JPEG data, while its name says TIFF."},
      {"a source that is gone", "TIFF 8", "bare.tif", gone,
       orx::quoted(gone) + " could not be read: No such file or directory."},
  };
  for (const bool spare : {false, true}) {
    SCOPED_TRACE(spare ? "the spare exiftool" : "a new exiftool");
    if (spare) orx::startSpareExiftool();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      orx::SaveSettings s = settings(c.format, c.file, 40, 30);
      s.copyMetadata = true;
      s.metadataSource = c.source;
      RampRenderer renderer;
      ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
      EXPECT_TRUE(fs::exists(s.path));
      EXPECT_EQ(lastError, orx::quoted(s.path) + " was saved without the metadata of " +
                               orx::quoted(c.source) + ": the metadata could not be copied.\n" +
                               c.reason);
    }
  }
}

// Without exiftool on PATH no copy can be made: the picture is saved, and after the sentence
// that its metadata is missing the alert says that exiftool could not be started and why,
// whether the program's spare exiftool was tried at the start or not.
TEST_F(SaveJob, ACopyWithoutExiftoolSaysThatItCouldNotBeStarted) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  const std::string source = (folder / "source.jpg").string();
  ASSERT_EQ(std::system(("convert -size 32x24 gradient:red-blue '" + source + "'").c_str()), 0);
  const fs::path noPrograms = folder / "no-programs";
  fs::create_directory(noPrograms);
  const ScopedEnvironment withoutExiftool("PATH", noPrograms.c_str());
  for (const bool spare : {false, true}) {
    SCOPED_TRACE(spare ? "the spare exiftool tried" : "no spare exiftool");
    if (spare) orx::startSpareExiftool();
    orx::SaveSettings s = settings("TIFF 8", "out.tif", 40, 30);
    s.copyMetadata = true;
    s.metadataSource = source;
    RampRenderer renderer;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    EXPECT_TRUE(fs::exists(s.path));
    EXPECT_EQ(lastError, orx::quoted(s.path) + " was saved without the metadata of " +
                             orx::quoted(source) + ": the metadata could not be copied.\n"
                             "exiftool could not be started: No such file or directory.");
  }
}

// The spare exiftool's warm-up makes the copy from a stand-in source of its own: a command
// exiftool refused would load none of the copy's modules.
TEST_F(SaveJob, TheSparesWarmUpCopiesTheTagsOfItsStandInSource) {
  const ScopedEnvironment temporaryFolder("TMPDIR", folder.c_str());
  const orx::SpareWarmUp warmUp = orx::metadataCopyWarmUp();
  ASSERT_FALSE(warmUp.commands.empty());
  ASSERT_EQ(fs::path(warmUp.folder).parent_path(), folder);
  orx::ExiftoolSession session;
  EXPECT_TRUE(session.run(warmUp.commands));
  const std::string standIn = warmUp.folder + "/stand-in.exif";
  EXPECT_EQ(tag(standIn, "Model"), "orx");
  EXPECT_EQ(tag(standIn, "ISO"), "100");
  orx::removeStagingFolder(warmUp.folder);
}

void SaveJob::expectCopiedShotOnly() {
  const std::string source =
      std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg";
  orx::SaveSettings s = settings("TIFF 16", "out.tif", 40, 30);
  s.copyMetadata = true;
  s.metadataSource = source;
  RampRenderer renderer;
  ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
  const struct { const char* tag; const char* value; } cases[] = {
      {"ExposureTime", "1/11"},         // the shot, as the source has it
      {"ISO", "100"},
      {"Model", "IN2023"},
      {"BitsPerSample", "16 16 16"},    // the file's own, not the source's 8
      {"XMP-tiff:BitsPerSample", ""},
      {"YCbCrSubSampling", ""},         // 4:2:0 in the source
      {"XMP-tiff:ImageWidth", ""},
      {"ExifImageWidth", ""},           // 1440 in the source
      {"ComponentsConfiguration", ""},  // Y, Cb, Cr
      {"InteropIndex", ""},             // "R98 - DCF basic file (sRGB)"
  };
  for (const auto& c : cases) EXPECT_EQ(tag(s.path, c.tag), c.value) << c.tag;
}

// The embedded profile says how the samples are encoded; 8-bit samples never hold linear
// light. Index 0 of the profile list is the linear wide-gamut built-in, 1 the built-in sRGB.
TEST_F(SaveJob, TheEmbeddedProfileDescribesTheSamplesAndEightBitsAreNeverLinear) {
  const struct {
    const char* format;
    int colourSpace;
    bool linearTrc;
    const char* description;
    bool linear;
  } cases[] = {
      {"JPEG", 0, false, "WideGamut RGB G1.0 D65 (sRGB tone curve)", false},
      {"PNG 8", 0, true, "WideGamut RGB G1.0 D65 (sRGB tone curve)", false},
      {"JPEG", 1, true, "sRGB G2.2 D65", false},
      {"TIFF 16", 0, false, "WideGamut RGB G1.0 D65", true},
      {"TIFF 16", 1, true, "sRGB G2.2 D65 (linear)", true},
      {"TIFF 16", 1, false, "sRGB G2.2 D65", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.colourSpace) +
                 (c.linearTrc ? " linear" : ""));
    orx::SaveSettings s = settings(c.format, "profile.img", 40, 30);
    s.outputColourSpace = c.colourSpace;
    s.outputProfileBytes = orx::listedProfileBytes(c.colourSpace);
    s.linearOutput = c.linearTrc;
    RampRenderer renderer;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    const std::string icc = (folder / "profile.icc").string();
    std::string out;
    fs::remove(icc);
    ASSERT_TRUE(orx::runExiftool({"-b", "-icc_profile", s.path, "-o", icc}, out));
    const orx::Profile profile(cmsOpenProfileFromFile(icc.c_str(), "r"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(orx::profileDescription(profile.get()), c.description);
    // Half-way in code values: 0.5 stays 0.5 on a linear curve, 0.214 on the sRGB curve.
    const auto* red = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(red, 0.5f), c.linear ? 0.5 : 0.214, 0.002);
  }
}

// Integer files show what the Preview shows: the display's black (2^9, the bottom of the
// default 7 EV range below white 2^16) becomes code 0, its white the top code, and each pixel
// has the code that the display lookup draws for it through the same sRGB profile. The lookup
// keeps the high byte k of its 16-bit output o = 256 k + r (0 <= r < 256) where an 8-bit file
// rounds o / 257 = k + (r - k) / 257, so they differ by at most one code; a 16-bit file's
// high byte is the lookup's. Before, nothing was subtracted for black: 2^9 / 65504 went through the sRGB
// curve to code 22, and codes 0-21 were never used. Floating-point files keep linear light:
// a channel of 2^9 is 2^9 / 65504 = 0.0078 there, as before.
TEST_F(SaveJob, IntegerFilesHaveTheCodesTheDisplayShows) {
  const orx::Profile srgb = orx::openListedProfile(1);
  const orx::Transform display = orx::createDisplayTransform(input.get(), srgb.get());
  ASSERT_TRUE(display);
  DisplayLut lut;
  lut.whiteLevel = 65536.0;
  lut.blackLevel = 512.0;
  lut.rebuild();
  lut.transform = display.get();
  const int width = 90, height = 60;
  const struct {
    const char* format;
    int top;  // the file's largest code
  } cases[] = {{"PNG 8", 255}, {"TIFF 16", 65535}, {"PPM 16", 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    orx::SaveSettings s = settings(c.format, "codes.img", width, height);
    RampRenderer renderer;
    renderer.low = 8.5f;  // from below the display's black to above its white
    renderer.high = 16.5f;
    ASSERT_EQ(save(s, renderer), orx::SaveOutcome::written) << lastError;
    const std::vector<int> codes = samples(s.path, c.top == 255 ? 8 : 16);
    ASSERT_EQ(codes.size(), std::size_t(width) * height * 3);
    EXPECT_EQ(*std::min_element(codes.begin(), codes.end()), 0);
    EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), c.top);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const vigra::RGBValue<half> p = RampRenderer::pixel(renderer.value(x, y, {width, height}));
        const float logs[3] = {p.red(), p.green(), p.blue()};
        unsigned char shown[3];
        lut.toRgb8(logs, shown);
        for (int ch = 0; ch < 3; ++ch) {
          const int sample = codes[(std::size_t(y) * width + x) * 3 + ch];
          const int code = c.top == 255 ? sample : sample >> 8;
          ASSERT_NEAR(code, shown[ch], 1) << x << "," << y << " channel " << ch;
        }
      }
  }
}

TEST(SaveNames, TheDefaultExtensionIsAddedOnlyWithoutADotInTheName) {
  const struct { const char* chosen; const char* expected; } cases[] = {
      {"out", "out.tif"},
      {"/home/u/my.dir/out", "/home/u/my.dir/out.tif"},
      {"/home/u/out.png", "/home/u/out.png"},
      {"/home/u/.hidden", "/home/u/.hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(orx::withDefaultExtension(c.chosen, ".tif"), c.expected);
}

TEST(SaveNames, ResolutionOverridesAreSeparateArgumentsOfPositiveIntegers) {
  const struct { const char* text; bool valid; } cases[] = {
      {"300", true}, {"72", true}, {"0", false}, {"", false}, {"-1", false}, {"3e2", false},
      {"300 -all=", false}, {"300\n-all=", false}, {"99999999999", false}};
  for (const auto& c : cases) EXPECT_EQ(orx::isPositiveInteger(c.text), c.valid) << c.text;
  const std::vector<std::string> args =
      orx::metadataCopyArguments("/a/-src.jpg", "/b/out.tif", "/b/copy.tif", true, "300",
                                 "300\n-all=");
  EXPECT_EQ(args, (std::vector<std::string>{"-TagsFromFile", "/a/-src.jpg", "--Orientation",
                                            "--ModifyDate", "--FileModifyDate", "-ColorSpace=",
                                            "-o", "/b/copy.tif", "/b/out.tif"}));
  EXPECT_EQ(orx::metadataCopyArguments("/a/src.jpg", "/b/out.tif", "", false, "", ""),
            (std::vector<std::string>{"-TagsFromFile", "/a/src.jpg", "--Orientation",
                                      "--ModifyDate", "--FileModifyDate", "-ColorSpace=",
                                      "-overwrite_original", "/b/out.tif"}));
}

TEST(SaveNames, OpenWithStartsTheProgramWithTheFileAsItsOneArgument) {
  const fs::path folder = fs::temp_directory_path() / ("orx-open-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string script = (folder / "viewer").string();
  const std::string mark = (folder / "seen").string();
  writeFile(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + mark + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  const std::string file = "/tmp/a b $(touch x) 'q'.tif";
  std::string why;
  ASSERT_TRUE(orx::openWithApplication(script, file, why));
  EXPECT_TRUE(waitUntil([&] { return fs::exists(mark) && !readFile(mark).empty(); }));
  EXPECT_EQ(readFile(mark), "1|" + file);
  const std::string missing = (folder / "missing").string();
  EXPECT_FALSE(orx::openWithApplication(missing, file, why));
  // The reason names the program, for the alert that follows the save.
  EXPECT_NE(why.find("\"" + missing + "\""), std::string::npos) << why;
  fs::remove_all(folder);
}
