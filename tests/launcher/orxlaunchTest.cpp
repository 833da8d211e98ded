// The launcher as the user starts it: a copy beside a stand-in orxgui that writes down the
// LANGUAGE and the arguments it was started with, under a temporary HOME.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "tests/permissionOverride.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text, fs::perms mode) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

// Every path under `folder`, to tell that the launcher made nothing there.
std::set<std::string> tree(const std::string& folder) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.insert(entry.path());
  return paths;
}

// A preferences file as the program writes it, whose group "parameter" holds
// `parameterLines` too.
std::string preferences(const std::string& parameterLines) {
  return readFile(ORX_DEFAULT_PREFERENCES) + "\n[./parameter]\n\n" + parameterLines;
}

// The stand-in renames its report into place, so a report that exists is complete.
const char* const standIn =
    "#!/bin/sh\n"
    "{ printf 'LANGUAGE=%s\\n' \"${LANGUAGE-(unset)}\"\n"
    "  for a; do printf '<%s>\\n' \"$a\"; done; } > \"$REPORT.part\"\n"
    "mv \"$REPORT.part\" \"$REPORT\"\n";

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    root = orx::makeTemporaryFolder("orxlaunchTest");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/install");
    fs::create_directories(root + "/home");
    fs::copy_file(ORXLAUNCH_PROGRAM, root + "/install/orxlaunch");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string preferencesFile() const { return root + "/home/.fltk/orx/orxgui 2.7.0beta1.prefs"; }
  std::string reportFile() const { return root + "/report"; }

  struct Run {
    int status = -1;     // exit status of the launcher
    std::string errors;  // what it wrote to standard error
  };

  // Runs the launcher with `arguments` after its name, `language` as the inherited LANGUAGE
  // (none when empty), and waits for the launcher only: one that has not ended within a
  // minute, generous for a busy machine, is killed and has status -1. `heldToPermissions`:
  // it may not read a file its permission bits keep from the user, also when the test runs
  // as root.
  Run launch(const std::vector<std::string>& arguments, std::optional<std::string> language,
             bool heldToPermissions = false) {
    std::vector<std::string> env = {"HOME=" + root + "/home", "PATH=/usr/bin:/bin",
                                    "REPORT=" + reportFile()};
    if (language) env.push_back("LANGUAGE=" + *language);
    // A sanitizer build's launcher runs under the options the test was given.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<std::string> args = {"orxlaunch"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const std::string errors = root + "/errors";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::string program = root + "/install/orxlaunch";
    pid_t pid = -1;
    Run run;
    const bool started =
        heldToPermissions
            ? (pid = orxtest::spawnWithoutPermissionOverride(program, pointers(args).data(),
                                                             pointers(env).data(), 2, errors)) > 0
            : posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers(args).data(),
                          pointers(env).data()) == 0;
    if (started) {
      int status = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.errors = readFile(errors);
    fs::remove(errors);
    return run;
  }

  // The stand-in's report, waited for under a deadline generous for a busy machine.
  std::string report() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(reportFile()) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string text = readFile(reportFile());
    fs::remove(reportFile());
    return text;
  }

  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
  }

  std::string root;
};

TEST_F(Launcher, SetsTheStoredLanguageAndPassesTheArgumentsOn) {
  const std::string damaged =
      preferences("param_language_:1\n") + "\n[./" + std::string(200, 'g') + "]\n";
  // The reader finds no group for "x", and would set "y" on none.
  const std::string unplaced = "; FLTK preferences file format 1.0\n; vendor: orx\n"
                               "; application: orxgui 2.7.0beta1\n\n[.]\nx:1\n[x]\ny:2\n";
  const struct {
    const char* label;
    std::optional<std::string> file;      // the preferences file; none when absent
    std::optional<std::string> inherited;  // LANGUAGE of the launcher; none when unset
    const char* expected;                  // LANGUAGE orxgui sees
    bool readable = true;                  // the user may read the file
  } cases[] = {
      {"German", preferences("param_language_:1\n"), "fr", "de"},
      {"English", preferences("param_language_:2\n"), std::nullopt, "en"},
      {"Italian", preferences("param_language_:3\n"), "fr", "it"},
      {"no choice keeps it", preferences("param_language_:0\n"), "fr", "fr"},
      {"no choice keeps it unset", preferences("param_language_:0\n"), std::nullopt, "(unset)"},
      {"no key", preferences("param_other_:1\n"), "fr", "fr"},
      {"an unknown choice removes it", preferences("param_language_:7\n"), "fr", "(unset)"},
      {"a negative choice removes it", preferences("param_language_:-1\n"), "fr", "(unset)"},
      {"no file", std::nullopt, "fr", "fr"},
      {"a file the toolkit cannot read", damaged, "fr", "fr"},
      {"an entry under a group the toolkit cannot place", unplaced, "fr", "fr"},
      {"a file that ends within the header", "param_language_:1\n", "fr", "fr"},
      {"a file cut inside its last line", preferences("param_language_:1\nparam_tool"), "fr",
       "fr"},
      {"a file that lacks a parameter set its count names",
       "; FLTK preferences file format 1.0\n; vendor: orx\n; application: orxgui 2.7.0beta1\n"
       "\n[.]\n\nmain_x:10\n\n[./parameter]\n\nparam_set_entries_:1\n"
       "param_set_last_value_:0\nparam_language_:1\n",
       "fr", "fr"},
      {"a file the user may not read", preferences("param_language_:1\n"), "fr", "fr", false},
  };
  writeFile(root + "/install/orxgui", standIn, fs::perms::owner_all);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.file)
      writeFile(preferencesFile(), *c.file,
                c.readable ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
    const std::set<std::string> before = tree(root + "/home");
    const Run run = launch({"a b.jpg", "--", "-x.jpg"}, c.inherited, !c.readable);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(report(),
              "LANGUAGE=" + std::string(c.expected) + "\n<a b.jpg>\n<-->\n<-x.jpg>\n");
    // Read, never written: the file is unchanged and nothing new lies under HOME.
    if (c.file) {
      EXPECT_EQ(readFile(preferencesFile()), *c.file);
    }
    EXPECT_EQ(tree(root + "/home"), before);
    fs::remove_all(root + "/home/.fltk");
  }
}

// A named pipe would keep the reader waiting and a device feed it for ever: such a file
// counts as missing, unread.
TEST_F(Launcher, APipeOrADeviceAsThePreferencesFileCountsAsMissing) {
  writeFile(root + "/install/orxgui", standIn, fs::perms::owner_all);
  fs::create_directories(fs::path(preferencesFile()).parent_path());
  const struct {
    const char* label;
    void (*make)(const std::string& path);
  } cases[] = {
      {"a named pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
      {"a link to /dev/zero", [](const std::string& path) { symlink("/dev/zero", path.c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.make(preferencesFile());
    const Run run = launch({"a.jpg"}, "fr");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(report(), "LANGUAGE=fr\n<a.jpg>\n");
    fs::remove(preferencesFile());
  }
}

TEST_F(Launcher, AnOrxguiThatCannotStartIsReported) {
  const std::string program = root + "/install/orxgui";
  const struct {
    const char* label;
    bool present;
    const char* reason;
  } cases[] = {
      {"missing", false, "No such file or directory"},
      {"not executable", true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(program);
    if (c.present) writeFile(program, standIn, fs::perms::owner_read | fs::perms::owner_write);
    const Run run = launch({}, std::nullopt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "orxlaunch: cannot start " + program + ": " + c.reason + "\n");
  }
}

}  // namespace
