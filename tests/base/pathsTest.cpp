#include "base/paths.h"
#include "tests/scopedGlobals.h"
#include "base/parallel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string workingFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// A temporary HOME with no XDG variables, removed afterwards.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orxhomeXXXXXX";
    home = mkdtemp(tmpl);
    saved.push_back(std::make_unique<orxtest::ScopedEnvironment>("HOME", home.c_str()));
    for (const char* v : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      saved.push_back(std::make_unique<orxtest::ScopedEnvironment>(v, nullptr));
  }
  void TearDown() override {
    saved.clear();
    std::string cmd = "rm -rf '" + home + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string home;
  std::vector<std::unique_ptr<orxtest::ScopedEnvironment>> saved;  // restored after the test
};

}  // namespace

TEST(Paths, SlashConversions) {
  std::string p = "C:/a b/c.jpg";
  orx::toBackslashes(p);
  EXPECT_EQ(p, "C:\\a b\\c.jpg");
  orx::toForwardSlashes(p);
  EXPECT_EQ(p, "C:/a b/c.jpg");
  orx::toNativePath(p);
  EXPECT_EQ(p, "C:/a b/c.jpg");
  orx::toQuotedNativePath(p);
  EXPECT_EQ(p, "\"C:/a b/c.jpg\"");
}

TEST_F(TempHome, ShortPathCreatesTheFileOnlyWhenAsked) {
  std::string p = home + "/new file.tif";
  EXPECT_FALSE(orx::toShortPath(p, false));
  EXPECT_FALSE(exists(p));
  EXPECT_TRUE(orx::toShortPath(p, true));
  EXPECT_EQ(p, home + "/new file.tif");
  EXPECT_TRUE(exists(p));
  std::string bad = home + "/no/such/dir/x";
  EXPECT_FALSE(orx::toShortPath(bad, true));
}

TEST_F(TempHome, DocumentsAndProjectFolders) {
  EXPECT_EQ(orx::documentsDirectory(), home + "/Documents");
  EXPECT_EQ(orx::defaultProjectsDirectory(), home + "/orxprojects");
  EXPECT_TRUE(exists(home + "/orxprojects"));
  EXPECT_EQ(orx::defaultTemplatesDirectory(), home + "/orxtemplates");

  mkdir((home + "/.config").c_str(), 0755);
  std::ofstream(home + "/.config/user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
  EXPECT_EQ(orx::documentsDirectory(), home + "/Papiere");

  // A trailing '/' gives the same projects folder.
  setenv("XDG_DOCUMENTS_DIR", (home + "/docs/").c_str(), 1);
  EXPECT_EQ(orx::defaultProjectsDirectory(), home + "/orxprojects");
}

// The folders stay inside HOME whatever the documents folder says: HOME itself (what
// xdg-user-dirs writes for a disabled folder), the root, a relative path or a folder
// outside HOME would put them where the user cannot write or find them.
TEST_F(TempHome, ProjectFoldersStayInsideHome) {
  const std::string working = workingFolder();
  ASSERT_EQ(chdir(home.c_str()), 0);  // where a relative folder would land
  const struct {
    std::string documents;
    std::string projects;
  } cases[] = {
      {home, home + "/orxprojects"},
      {home + "/", home + "/orxprojects"},
      {home + "/./", home + "/orxprojects"},
      {"Documents", home + "/orxprojects"},
      {home + "-outside/docs", home + "/orxprojects"},
      {home + "/../elsewhere/docs", home + "/orxprojects"},
      {home + "/Work/Papers", home + "/Work/orxprojects"},
      {home + "/Work/../Papers", home + "/orxprojects"},
  };
  for (const auto& c : cases) {
    setenv("XDG_DOCUMENTS_DIR", c.documents.c_str(), 1);
    mkdir((home + "/Work").c_str(), 0755);
    EXPECT_EQ(orx::defaultProjectsDirectory(), c.projects) << c.documents;
    EXPECT_EQ(orx::defaultTemplatesDirectory(), orx::folderOfPath(c.projects) + "/orxtemplates")
        << c.documents;
  }
  EXPECT_EQ(chdir(working.c_str()), 0);
}

// The user's folder list is read at every start: a named pipe in its place must not hold
// the start, a device not feed it for ever.
TEST_F(TempHome, AFolderListThatIsNoFileIsNotRead) {
  alarm(120);  // a read that hangs fails here rather than at the suite's limit
  mkdir((home + "/.config").c_str(), 0755);
  const std::string list = home + "/.config/user-dirs.dirs";
  ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
  EXPECT_EQ(orx::documentsDirectory(), home + "/Documents");
  unlink(list.c_str());
  ASSERT_EQ(symlink("/dev/zero", list.c_str()), 0);
  EXPECT_EQ(orx::documentsDirectory(), home + "/Documents");
  alarm(0);
}

TEST_F(TempHome, PreferencesAndDataFolders) {
  EXPECT_EQ(orx::preferencesDirectory(), home + "/.fltk/" + orx::preferencesVendor);
  EXPECT_EQ(orx::userDataDirectory(), home + "/.local/share");
  setenv("XDG_DATA_HOME", "/elsewhere/", 1);
  EXPECT_EQ(orx::userDataDirectory(), "/elsewhere");
  const std::string program = orx::programDirectory();
  EXPECT_TRUE(exists(program + "/pathsTest")) << program;
  EXPECT_EQ(orx::profilesDirectory(), program + "/profiles");
}

// The program's own profiles folder takes no file here (the test's folder has none): new
// curves go to the user's data folder, and the TRC list shows both folders' curves.
TEST_F(TempHome, CurvesOfTheProgramAndOfTheUser) {
  const std::string program = orx::profilesDirectory();
  const std::string user = home + "/.local/share/orxgui/profiles";
  EXPECT_EQ(orx::userProfilesDirectory(), user);
  EXPECT_EQ(orx::trcDirectories(program), (std::vector<std::string>{program, user}));
  EXPECT_EQ(orx::trcDirectories(program + "/"), (std::vector<std::string>{program + "/", user}));
  EXPECT_EQ(orx::trcDirectories(home), (std::vector<std::string>{home}));
  EXPECT_FALSE(exists(user));
  EXPECT_EQ(orx::trcTargetDirectory(program), user);
  EXPECT_TRUE(orx::isDirectory(user));
  EXPECT_EQ(orx::trcTargetDirectory(home), home);
}

TEST_F(TempHome, AbsolutePathsAgainstTheWorkingFolder) {
  const std::string cwd = workingFolder();
  ASSERT_EQ(chdir(home.c_str()), 0);
  const struct {
    std::string path, absolute;
  } cases[] = {
      {"-photo.jpg", home + "/-photo.jpg"},  // would read as an option
      {"a b/c.jpg", home + "/a b/c.jpg"},
      {"/x/y.tif", "/x/y.tif"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orx::absolutePath(c.path), c.absolute) << c.path;
  // A working folder that is gone gives no absolute path.
  const std::string gone = home + "/gone";
  mkdir(gone.c_str(), 0700);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  rmdir(gone.c_str());
  EXPECT_EQ(orx::absolutePath("photo.jpg"), "");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// Where a chooser starts when its stored folder is gone: the nearest folder above it that
// exists, HOME when only the root is left, the root when HOME is gone too.
TEST_F(TempHome, TheNearestFolderThatExists) {
  const std::string cwd = workingFolder();
  ASSERT_EQ(chdir(home.c_str()), 0);
  const std::string photos = home + "/photos";
  mkdir(photos.c_str(), 0700);
  std::ofstream(photos + "/fairy.jpg") << "x";
  const struct {
    std::string folder, started;
  } cases[] = {
      {photos, photos},
      {photos + "/", photos},
      {home + "/Documents", home},
      {photos + "/a/b/c", photos},
      {photos + "/fairy.jpg", photos},  // a file, not a folder
      {photos + "/../gone/x", home},
      {"photos/gone", photos},  // against the working folder
      {"/", "/"},
      {"/no-such-folder-of-orx/x", home},
  };
  for (const auto& c : cases) EXPECT_EQ(orx::nearestExistingFolder(c.folder), c.started) << c.folder;
  const orxtest::ScopedEnvironment gone("HOME", (home + "/gone").c_str());
  EXPECT_EQ(orx::nearestExistingFolder("/no-such-folder-of-orx/x"), "/");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST_F(TempHome, TemporaryFoldersArePrivateAndNeverUnderAPercentSign) {
  const std::string percent = home + "/100%";
  mkdir(percent.c_str(), 0700);
  const std::string missing = home + "/missing";
  const struct {
    const char* tmpdir;
    std::string folder;
  } cases[] = {
      {home.c_str(), home}, {percent.c_str(), "/tmp"}, {missing.c_str(), "/tmp"}, {nullptr, "/tmp"}};
  for (const auto& c : cases) {
    orxtest::ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(orx::temporaryDirectory(), c.folder);
    const std::string a = orx::makeTemporaryFolder("orxtest"), b = orx::makeTemporaryFolder("orxtest");
    EXPECT_EQ(a.rfind(c.folder + "/orxtest", 0), 0u) << a;
    EXPECT_NE(a, b);
    struct stat st;
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    rmdir(a.c_str());
    rmdir(b.c_str());
  }
}

TEST(Paths, WorkerThreadCountIsAtLeastTwoAndCanBePinned) {
  EXPECT_GE(orx::workerThreadCount(), 2);
  orx::setWorkerThreadCount(1);
  EXPECT_EQ(orx::workerThreadCount(), 1);
  orx::setWorkerThreadCount(0);
  EXPECT_GE(orx::workerThreadCount(), 2);
}
