#include "base/ExiftoolRedirector.h"
#include "base/temporaryFiles.h"
#include "tests/childOutput.h"
#include "tests/scopedGlobals.h"

#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
  void TearDown() override { std::filesystem::remove_all(dir); }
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

// An exiftool started ahead runs its stand-in command at once and the real one later, with
// runExiftool's output and result, whatever characters the file names hold: a name with a
// newline, a leading space, a "#" or a backslash stays one argument, and one with "$" or "@"
// (which the escaped lines cannot carry) still reaches exiftool whole.
TEST_F(ExiftoolFolder, CommandStartedAheadMatchesAPlainRun) {
  const std::string names[] = {"plain.jpg", "new\nline -all= .jpg", " #lead \\back.jpg",
                               "#hash.jpg", "$HOME @list.jpg", "-dash -o x.jpg"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string link = dir + "/" + name;
    ASSERT_EQ(symlink(absolute(fairy).c_str(), link.c_str()), 0);
    const std::vector<std::string> command = {"-S", "-Directory", "-FileName", "-Model",
                                              "-ExposureTime", "-ISO", link};
    std::string plain;
    ASSERT_TRUE(orx::runExiftool(command, plain));
    ASSERT_NE(plain.find(fairyTags), std::string::npos) << plain;
    orx::ExiftoolAhead ahead({"-ver"});
    std::string output = "kept:";
    EXPECT_TRUE(ahead.run(command, output));
    EXPECT_EQ(output, "kept:" + plain);
    EXPECT_EQ(entries(dir), (std::set<std::string>{".", "..", name}));
    unlink(link.c_str());
  }
}

// A failing command fails as runExiftool says, with exiftool's reason; one that was never
// given leaves nothing running or written.
TEST_F(ExiftoolFolder, CommandStartedAheadReportsFailureAndEndsWithoutACommand) {
  {
    orx::ExiftoolAhead ahead({"-ver"});
    std::string output;
    EXPECT_FALSE(ahead.run({"/nonexistent/orx.jpg"}, output));
    EXPECT_NE(output.find("Error: File not found - /nonexistent/orx.jpg"), std::string::npos)
        << output;
  }
  { orx::ExiftoolAhead unused({"-TagsFromFile", absolute(fairy), "-o", dir + "/stand-in.exif"}); }
  EXPECT_EQ(entries(dir), (std::set<std::string>{".", "..", "stand-in.exif"}));
  const orxtest::ScopedEnvironment path("PATH", dir.c_str());
  orx::ExiftoolAhead missing({"-ver"});
  std::string output = "unchanged";
  EXPECT_FALSE(missing.run({"-ver"}, output));
  EXPECT_EQ(output, "unchanged");
}

// A session's commands run in turn, each finished when run returns; a file exiftool cannot
// read ends its command only. An argument that no line of exiftool's input can carry (the
// escaped form turns "$" into "\$") gives exiftool nothing and leaves it running.
TEST_F(ExiftoolFolder, SessionFinishesEachCommandBeforeRunReturns) {
  orx::ExiftoolSession session;
  ASSERT_TRUE(session.running());
  for (const std::string name : {"first.exif", "second.exif"}) {
    EXPECT_TRUE(session.run({"-q", "/nonexistent/orx.jpg", "-execute", "-q", "-TagsFromFile",
                             absolute(fairy), "-o", dir + "/" + name, "-execute"}));
    EXPECT_EQ(entries(dir).count(name), 1u) << name;
  }
  EXPECT_FALSE(session.run({"-q", "-TagsFromFile", absolute(fairy), "-o", " $x.exif", "-execute"}));
  EXPECT_TRUE(session.running());
  EXPECT_EQ(entries(dir), (std::set<std::string>{".", "..", "first.exif", "second.exif"}));
}

// An answer is whole once the mark that ends it begins a line: a tag's value may end in
// the mark's characters (a photograph's comment), and the next command's answer stays its
// own.
TEST_F(ExiftoolFolder, SessionKeepsAnAnswerWholeWhoseValueEndsInTheEndMark) {
  const std::string photo = dir + "/c.jpg";
  std::filesystem::copy_file(fairy, photo);
  ASSERT_EQ(orxtest::runChild({"exiftool", "-q", "-overwrite_original", "-Comment=x{ready1}",
                               photo}).status,
            0);
  orx::ExiftoolSession session;
  std::string first, second;
  ASSERT_TRUE(session.run({"-S", "-Comment", "-FileName", photo}, &first));
  ASSERT_TRUE(session.run({"-S", "-FileName", photo}, &second));
  EXPECT_EQ(first, "Comment: x{ready1}\nFileName: c.jpg\n");
  EXPECT_EQ(second, "FileName: c.jpg\n");
}

// exiftool waiting for commands polls its ended input for ever: it goes with the thread that
// started it, also when that thread never ends the session.
TEST_F(ExiftoolFolder, SessionsExiftoolEndsWithTheThreadThatStartedIt) {
  const std::string standIn = dir + "/exiftool";
  std::ofstream(standIn) << "#!/bin/sh\necho $$ > '" << dir << "/pid'\nexec /usr/bin/exiftool \"$@\"\n";
  ASSERT_EQ(chmod(standIn.c_str(), 0755), 0);
  const std::string path = dir + ":" + std::getenv("PATH");
  const orxtest::ScopedEnvironment onPath("PATH", path.c_str());
  std::unique_ptr<orx::ExiftoolSession> session;
  std::thread([&] {
    session = std::make_unique<orx::ExiftoolSession>();
    session->run({});
  }).join();
  ASSERT_TRUE(session->running());
  pid_t pid = 0;
  std::ifstream(dir + "/pid") >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(orxtest::waitForProcessEnd(pid));
  EXPECT_FALSE(session->run({"-ver", "-execute"}));
  EXPECT_FALSE(session->running());
}

// A staging folder the session's commands write in goes once exiftool has finished them,
// not before: when a later run returns, or when the session has ended; at once with none
// pending. The second command reads what the first wrote in the folder.
TEST_F(ExiftoolFolder, SessionRemovesAStagingFolderOnceItsCommandsAreDone) {
  const orxtest::ScopedEnvironment temporaryFolder("TMPDIR", dir.c_str());
  const auto sendInto = [&](orx::ExiftoolSession& session, const std::string& copy) {
    const std::string folder = orx::makeStagingFolder("orxwarm");
    EXPECT_FALSE(folder.empty());
    EXPECT_TRUE(session.send({"-q", "-o", folder + "/made.exif", "-Make=orx", "-execute", "-q",
                              "-TagsFromFile", folder + "/made.exif", "-o", copy, "-execute"}));
    session.removeWhenDone(folder);
    return folder;
  };
  std::string second;
  {
    orx::ExiftoolSession session;
    ASSERT_TRUE(session.running());
    const std::string idle = orx::makeStagingFolder("orxwarm");
    session.removeWhenDone(idle);
    EXPECT_FALSE(std::filesystem::exists(idle));
    const std::string first = sendInto(session, dir + "/first.exif");
    std::string printed;
    EXPECT_TRUE(session.run({"-q", "-S", "-Make", dir + "/first.exif", "-execute"}, &printed));
    EXPECT_EQ(printed, "Make: orx\n");
    EXPECT_FALSE(std::filesystem::exists(first));
    second = sendInto(session, dir + "/second.exif");
  }
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(entries(dir), (std::set<std::string>{".", "..", "first.exif", "second.exif"}));
}

// The spare's warm-up runs before its next caller's commands; with no spare running, the
// warm-up's folder goes at once.
TEST_F(ExiftoolFolder, SpareRunsItsWarmUpBeforeItsNextCaller) {
  const orxtest::ScopedEnvironment temporaryFolder("TMPDIR", dir.c_str());
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  orx::startSpareExiftool();
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "spare running" : "spare ended");
    orx::SpareWarmUp warmUp;
    warmUp.folder = orx::makeStagingFolder("orxwarm");
    warmUp.commands = {"-q", "-TagsFromFile", absolute(fairy), "-o", dir + "/warm.exif",
                       "-execute"};
    orx::warmUpSpareExiftool(warmUp);
    std::unique_ptr<orx::ExiftoolSession> spare = orx::takeSpareExiftool();
    if (!running) {
      EXPECT_FALSE(spare);
      EXPECT_FALSE(std::filesystem::exists(warmUp.folder));
      break;
    }
    ASSERT_TRUE(spare);
    std::string printed;
    EXPECT_TRUE(spare->run({"-q", "-S", "-Model", dir + "/warm.exif", "-execute"}, &printed));
    EXPECT_EQ(printed, "Model: IN2023\n");
    EXPECT_FALSE(std::filesystem::exists(warmUp.folder));
    orx::returnSpareExiftool(std::move(spare));
    orx::endSpareExiftool();
  }
}

// The spare goes to one caller at a time and back; once ended, a returned one is ended too.
TEST(SpareExiftool, IsLentToOneCallerAtATime) {
  orx::startSpareExiftool();
  std::unique_ptr<orx::ExiftoolSession> lent = orx::takeSpareExiftool();
  ASSERT_TRUE(lent);
  EXPECT_FALSE(orx::takeSpareExiftool());
  orx::returnSpareExiftool(std::move(lent));
  lent = orx::takeSpareExiftool();
  ASSERT_TRUE(lent);
  EXPECT_TRUE(lent->run({"-ver", "-execute"}));
  orx::endSpareExiftool();
  orx::returnSpareExiftool(std::move(lent));
  EXPECT_FALSE(orx::takeSpareExiftool());
}

// With the spare free, a command started ahead runs in it, with a plain run's output and
// result (exiftool's messages left out); the warm-up's target is written before the command
// ends or, without one, before the command's owner goes; the spare comes back each time.
TEST_F(ExiftoolFolder, CommandStartedAheadRunsInTheSpareAndGivesItBack) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  orx::startSpareExiftool();
  {
    orx::ExiftoolAhead ahead({"-TagsFromFile", absolute(fairy), "-o", dir + "/ahead.exif"});
    EXPECT_FALSE(orx::takeSpareExiftool());
    std::string output = "kept:";
    EXPECT_TRUE(ahead.run({"-S", "-Model", "-ExposureTime", "-ISO", absolute(fairy)}, output));
    EXPECT_EQ(output, "kept:" + fairyTags);
    EXPECT_EQ(entries(dir).count("ahead.exif"), 1u);
  }
  {
    orx::ExiftoolAhead ahead({"-ver"});
    std::string output;
    EXPECT_FALSE(ahead.run({"/nonexistent/orx.jpg"}, output));
  }
  { orx::ExiftoolAhead unused({"-TagsFromFile", absolute(fairy), "-o", dir + "/unused.exif"}); }
  EXPECT_EQ(entries(dir).count("unused.exif"), 1u);
  std::unique_ptr<orx::ExiftoolSession> spare = orx::takeSpareExiftool();
  ASSERT_TRUE(spare);
  EXPECT_TRUE(spare->run({"-ver", "-execute"}));
  orx::returnSpareExiftool(std::move(spare));
}
