#include "base/ExiftoolRedirector.h"
#include "tests/scopedGlobals.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Values from the test-data README: fairy_ev+1.jpg is the phone frame at 1/11 s, ISO 200.
const std::string fairy = std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev+1.jpg";
const std::string fairyTags = "Model: IN2023\nExposureTime: 1/11\nISO: 200\n";

std::string absolute(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  const std::string result = resolved ? resolved : path;
  std::free(resolved);
  return result;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) names.insert(e->d_name);
  if (d) closedir(d);
  return names;
}

class ExiftoolFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orxexifXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    for (const std::string& n : entries(dir))
      if (n != "." && n != "..") unlink((dir + "/" + n).c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
};

}  // namespace

TEST(ExiftoolRedirector, ReadsExifOfAJpeg) {
  std::string output = "kept:";
  EXPECT_TRUE(orx::runExiftool({"-S", "-Model", "-ExposureTime", "-ISO", absolute(fairy)}, output));
  EXPECT_EQ(output, "kept:" + fairyTags);
}

// A link to the shared JPEG under a name that a shell would split, expand or run. The
// child runs in the folder, so any command smuggled in would leave a file there.
TEST_F(ExiftoolFolder, FileNameWithShellCharactersReachesExiftoolUnchanged) {
  const std::string name = "-it's \"a\" $HOME $(touch pwned) `touch pwned2`; touch pwned3 .jpg";
  const std::string link = dir + "/" + name;
  ASSERT_EQ(symlink(absolute(fairy).c_str(), link.c_str()), 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string output;
  const bool ok =
      orx::runExiftool({"-S", "-FileName", "-Model", "-ExposureTime", "-ISO", link}, output);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(output, "FileName: " + name + "\n" + fairyTags);
  EXPECT_EQ(entries(dir), (std::set<std::string>{".", "..", name}));
}

// The project manager's batches pass their arguments in a file, one per line.
TEST_F(ExiftoolFolder, ReadsArgumentsFromAnArgumentFile) {
  const std::string arguments = dir + "/arguments.txt";
  std::ofstream(arguments) << "-S\n-Model\n-ExposureTime\n-ISO\n" << absolute(fairy) << "\n";
  std::string output;
  EXPECT_TRUE(orx::runExiftool({"-@", arguments}, output));
  EXPECT_EQ(output, fairyTags);
}

// exiftool exits with status 1 and says why on standard error, which is collected too.
TEST(ExiftoolRedirector, MissingFileReportsFailure) {
  std::string output;
  EXPECT_FALSE(orx::runExiftool({"/nonexistent/orx.jpg"}, output));
  EXPECT_NE(output.find("Error: File not found - /nonexistent/orx.jpg"), std::string::npos)
      << output;
}

TEST_F(ExiftoolFolder, MissingExiftoolLeavesOutputUnchanged) {
  const orxtest::ScopedEnvironment path("PATH", dir.c_str());
  std::string output = "unchanged";
  const bool ok = orx::runExiftool({"-ver"}, output);
  EXPECT_FALSE(ok);
  EXPECT_EQ(output, "unchanged");
}

// The text that once marked the end of output, printed back by exiftool, stays in it.
TEST(ExiftoolRedirector, OutputContainingTheOldEndMarkerIsKeptWhole) {
  std::string output;
  EXPECT_TRUE(orx::runExiftool({"-echo", "x CRedirector::Close()\r\ny", "-echo", "z"}, output));
  EXPECT_EQ(output, "x CRedirector::Close()\r\ny\nz\n");
}

// The GUI thread and background tasks may each run exiftool at the same time.
TEST(ExiftoolRedirector, ConcurrentRunsKeepTheirOwnOutput) {
  constexpr int runs = 4;
  std::vector<std::string> outputs(runs);
  std::vector<char> ok(runs, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < runs; ++i)
    threads.emplace_back([&, i] {
      ok[i] = orx::runExiftool({"-echo", "run " + std::to_string(i)}, outputs[i]);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < runs; ++i) {
    EXPECT_TRUE(ok[i]);
    EXPECT_EQ(outputs[i], "run " + std::to_string(i) + "\n");
  }
}
