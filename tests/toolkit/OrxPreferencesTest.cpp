#include "toolkit/OrxPreferences.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/Dialogs.h"

namespace {

class PreferencesFile : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orxprefsXXXXXX";
    dir = mkdtemp(tmpl);
    file = dir + "/orxgui.prefs";
    std::ofstream out(file);
    out << "; FLTK preferences file format 1.0\n; vendor: orx\n; application: orxgui\n\n"
           "[.]\n\nlanguage:de\nwidth:640\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string contents() const { return read(file); }
  // The value of `key` as the toolkit's reader takes it from the file.
  std::string stored(const char* key) const {
    Fl_Preferences reader(dir.c_str(), "orx", "orxgui");
    char* value = nullptr;
    reader.get(key, value, "");
    const std::string text = value;
    std::free(value);
    return text;
  }
  std::vector<std::string> names(const std::string& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string dir, file;
};

// Groups, a nested group, a value the writer continues over several lines, a real and
// characters beyond ASCII: what the program's own file holds.
void fill(Fl_Preferences& root) {
  root.set("width", 800);
  root.set("long", (std::string(150, 'x') + "\u00e9 \\n end").c_str());
  Fl_Preferences parameter(root, "parameter");
  parameter.set("param_jpeg_compression_quality_", 90.5);
  Fl_Preferences set(parameter, "param_set_0");
  set.set("param_set_name_", "Generic JPEG");
  Fl_Preferences projects(root, "projects");
  projects.set("projects_directory_", "/home/u/my projects");
}

// Keeps the alerts, and writes each to `fd` when one is given (a child's pipe).
class KeptAlerts : public orx::Dialogs {
 public:
  explicit KeptAlerts(int fd = -1) : fd_(fd) { orx::setDialogs(this); }
  ~KeptAlerts() override { orx::setDialogs(nullptr); }
  void alert(const std::string& text) override {
    alerts.push_back(text);
    if (fd_ >= 0 && ::write(fd_, (text + "\n").data(), text.size() + 1) < 0) std::_Exit(9);
  }
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return orx::Answer::cancel;
  }
  bool input(const std::string&, std::string&) override { return false; }
  std::vector<std::string> alerts;

 private:
  int fd_;
};

}  // namespace

// The launcher's road: open, read, clear the flag; even a changed value is not written,
// neither by a save, which a run that keeps nothing may still ask for, nor at the end.
TEST_F(PreferencesFile, WithoutWriteBackTheFileStaysByteForByte) {
  const std::string before = contents();
  {
    OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
    prefs.disable_write_back();
    char language[16];
    prefs.get("language", language, "en", sizeof language);
    EXPECT_STREQ(language, "de");
    prefs.set("width", 800);
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(contents(), before);
  }
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(names(dir), std::vector<std::string>{"orxgui.prefs"});
}

TEST_F(PreferencesFile, WithWriteBackAChangedValueIsWritten) {
  {
    OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
    EXPECT_TRUE(prefs.write_back);
    prefs.set("width", 800);
  }
  OrxPreferences reread(dir.c_str(), "orx", "orxgui");
  int width = 0;
  reread.get("width", width, 0);
  EXPECT_EQ(width, 800);
}

// The program's writer gives the toolkit's own file: the same bytes as the toolkit's
// writer for the same tree, which the toolkit's reader takes back.
TEST_F(PreferencesFile, SaveWritesTheToolkitsOwnFormat) {
  const std::string other = dir + "/other";
  std::filesystem::create_directory(other);
  std::filesystem::copy_file(file, other + "/orxgui.prefs");
  {
    OrxPreferences toolkit(dir.c_str(), "orx", "orxgui");
    fill(toolkit);
    static_cast<Fl_Preferences&>(toolkit).flush();
  }
  {
    OrxPreferences ours(other.c_str(), "orx", "orxgui");
    fill(ours);
    EXPECT_EQ(ours.file(), other + "/orxgui.prefs");
    EXPECT_TRUE(ours.save());
  }
  const std::string written = read(other + "/orxgui.prefs");
  EXPECT_EQ(written, contents());
  EXPECT_NE(written.find("[./parameter/param_set_0]"), std::string::npos) << written;
  Fl_Preferences reread(other.c_str(), "orx", "orxgui");
  char* text = nullptr;
  reread.get("long", text, "");
  EXPECT_EQ(std::string(text), std::string(150, 'x') + "\u00e9 \\n end");
  std::free(text);
  EXPECT_EQ(names(other), std::vector<std::string>{"orxgui.prefs"});
}

// The user's root lies where the toolkit puts it, with or without a slash after HOME.
TEST_F(PreferencesFile, TheUsersFileIsWhereTheToolkitKeepsIt) {
  const char* saved = std::getenv("HOME");
  const std::string home = saved ? saved : "";
  for (const std::string& value : {dir, dir + "/"}) {
    setenv("HOME", value.c_str(), 1);
    OrxPreferences root(Fl_Preferences::USER, "orx", "user");
    EXPECT_EQ(root.file(), dir + "/.fltk/orx/user.prefs");
    root.set("a", 1);
    static_cast<Fl_Preferences&>(root).flush();
    EXPECT_TRUE(std::filesystem::exists(root.file())) << value;
  }
  setenv("HOME", home.c_str(), 1);
}

// A changed root writes a new file renamed over the old one: a second name of the old file
// (a hard link) keeps the old bytes, which a write in place would have changed too, and no
// temporary file is left.
TEST_F(PreferencesFile, AChangedRootIsWrittenThroughARenamedFileNeverInPlace) {
  const std::string before = contents();
  ASSERT_EQ(::link(file.c_str(), (dir + "/second name").c_str()), 0);
  {
    OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
    prefs.set("width", 800);
  }
  EXPECT_NE(contents().find("width:800"), std::string::npos) << contents();
  EXPECT_EQ(read(dir + "/second name"), before);
  EXPECT_EQ(names(dir), (std::vector<std::string>{"orxgui.prefs", "second name"}));
}

// Under a file-size limit (SIGXFSZ ignored, as the program does) the write fails: the old
// file stays byte for byte, the user is told which file and why, and no temporary file is
// left. A later save writes what the failed one could not, though nothing changed since.
TEST_F(PreferencesFile, AFailedWriteKeepsTheOldFileAndTellsTheUser) {
  const std::string before = contents();
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{512, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) std::_Exit(3);
    KeptAlerts dialogs(pipe[1]);
    {
      OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
      prefs.set("long", std::string(4000, 'y').c_str());
    }
    if (read(file) != before || dialogs.alerts.size() != 1) std::_Exit(4);
    OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
    prefs.set("long", std::string(4000, 'z').c_str());
    if (prefs.save() || read(file) != before) std::_Exit(5);
    const rlimit large{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &large) != 0) std::_Exit(3);
    if (!prefs.save() || stored("long") != std::string(4000, 'z')) std::_Exit(6);
    prefs.disable_write_back();
    std::_Exit(0);
  }
  ::close(pipe[1]);
  std::string told;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) told.append(buffer, std::size_t(n));
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << told;
  EXPECT_NE(told.find("Can't write to \"" + file + "\": the file would be larger than this "
                      "system allows.\nThe settings were not stored; the file keeps those "
                      "stored before.\n"),
            std::string::npos)
      << told;
  EXPECT_EQ(stored("long"), std::string(4000, 'z'));
  EXPECT_EQ(names(dir), std::vector<std::string>{"orxgui.prefs"});
}
