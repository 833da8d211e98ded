#include "app/preferencesFile.h"
#include "tests/childOutput.h"
#include "tests/scopedGlobals.h"

#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/ShellFixture.h"
#include "tests/permissionOverride.h"
#include "base/paths.h"
#include "launcher/storedLanguage.h"

using namespace orx;
using namespace orxtest;

TEST(PreferencesFile, VersionCharacters) {
  struct Case {
    const char* name;
    const char* version;
  } cases[] = {
      {"orxgui 2.7.0beta1.prefs", "270b1"},  // "eta" skipped after the b
      {"orxgui 2.6.1alpha2.prefs", "261a2"},  // "lpha" skipped after the a
      {"orxgui 2.6.0.prefs", "260"},
      {"orxgui.prefs", ""},                  // no version at all
      {"orxgui 10.prefs", "10"},
      {"orxgui b.prefs", "b"},               // ".pre" skipped, then "fs" has none
  };
  for (const Case& c : cases) EXPECT_EQ(preferencesVersionCharacters(c.name), c.version) << c.name;
}

namespace {

const std::string target = "orxgui 2.7.0beta1.prefs";

struct FileAge {
  const char* name;
  long mtime;
};

}  // namespace

class MigrationScan : public TempHome {};

TEST_F(MigrationScan, PicksTheNewestOlderFile) {
  struct Case {
    const char* label;
    std::vector<FileAge> files;
    const char* expected;
  } cases[] = {
      {"empty folder", {}, ""},
      {"only the modification time counts",
       {{"orxgui 2.6.1.prefs", 1000}, {"orxgui 2.6.0.prefs", 2000}}, "orxgui 2.6.0.prefs"},
      {"equal times: the first in numeric order (2 before 10)",
       {{"orxgui 2.6.10.prefs", 3000}, {"orxgui 2.6.2.prefs", 3000}}, "orxgui 2.6.2.prefs"},
      {"the target is never its own source",
       {{target.c_str(), 9000}, {"orxgui 2.6.0.prefs", 1000}}, "orxgui 2.6.0.prefs"},
      {"other names are ignored",
       {{"orxgui 2.6.0.prefs.bak", 9000}, {"other.prefs", 9000}, {"orxgui 2.5.prefs", 10}},
       "orxgui 2.5.prefs"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = home + "/case" + std::to_string(n++) + "/";
    makeDirectories(dir);
    for (const FileAge& f : c.files) {
      writeFile(dir + f.name, "x");
      setModificationTime(dir + f.name, f.mtime);
    }
    EXPECT_EQ(findMigrationCandidate(dir, target).name, c.expected) << c.label;
  }
}

// First runs against a real preferences folder under the temporary HOME.
class Migration : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    folder = home + "/.fltk/orx/";
    makeDirectories(folder);
    defaults = home + "/default.prefs";
    writeFile(defaults, prefsText("from_defaults:1\n"));
  }
  static std::string prefsText(const std::string& rootLines) {
    return "; FLTK preferences file format 1.0\n; vendor: orx\n; application: x\n\n[.]\n\n" +
           rootLines;
  }
  std::string stored(Fl_Preferences& root, const char* key) {
    char* value = nullptr;
    root.get(key, value, "");
    std::string text = value;
    std::free(value);
    return text;
  }
  // A start with this version's file holding `text`. With `damage` empty, the file is read as
  // it is, the start's origin is `readAs`, and nothing is told; else the alert says `damage`
  // after the file's name, and where the file went, which is set aside byte for byte, and the
  // start goes on from the defaults.
  void expectStart(const std::string& text, const std::string& damage,
                   PreferencesOrigin readAs = PreferencesOrigin::Existing) {
    writeFile(folder + target, text);
    ScriptedDialogs dialogs;
    PreferencesOrigin origin;
    std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
    const std::string aside = folder + target + ".damaged";
    if (damage.empty()) {
      EXPECT_EQ(origin, readAs);
      EXPECT_TRUE(dialogs.texts.empty());
      EXPECT_FALSE(std::filesystem::exists(aside));
      return;
    }
    EXPECT_EQ(origin, PreferencesOrigin::Defaults);
    EXPECT_EQ(stored(*root, "from_defaults"), "1");
    EXPECT_EQ(readFile(aside), text);
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{"\"" + folder + target + "\" " + damage +
                                                      "\nIt was set aside as \"" + aside +
                                                      "\", and Kelvanta starts with new "
                                                      "preferences."});
    root.reset();
    std::filesystem::remove(aside);
  }
  std::string folder, defaults;
};

TEST_F(Migration, NoEarlierFileCopiesTheDefaults) {
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
  EXPECT_EQ(origin, PreferencesOrigin::Defaults);
  EXPECT_EQ(readFile(folder + target), readFile(defaults));
  EXPECT_EQ(stored(*root, "input_file_chooser_dir_"), home + "/Documents");
  EXPECT_EQ(stored(*root, "output_file_chooser_dir_"), home + "/Documents");
}

TEST_F(Migration, TheNewestEarlierFileWins) {
  const std::string older = prefsText("from:\"2.6.1\"\n"), newer = prefsText("from:\"2.6.0\"\n");
  writeFile(folder + "orxgui 2.6.1.prefs", older);
  writeFile(folder + "orxgui 2.6.0.prefs", newer);
  setModificationTime(folder + "orxgui 2.6.1.prefs", 1000);
  setModificationTime(folder + "orxgui 2.6.0.prefs", 2000);
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
  EXPECT_EQ(origin, PreferencesOrigin::OlderVersion);
  EXPECT_EQ(readFile(folder + target), newer);
  EXPECT_EQ(readFile(folder + "orxgui 2.6.1.prefs"), older);  // other versions untouched
}

TEST_F(Migration, ANewestFileWithoutVersionFallsBackToTheDefaults) {
  writeFile(folder + "orxgui 2.6.0.prefs", prefsText("a:1\n"));
  writeFile(folder + "orxgui.prefs", prefsText("b:1\n"));
  setModificationTime(folder + "orxgui 2.6.0.prefs", 1000);
  setModificationTime(folder + "orxgui.prefs", 2000);
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
  EXPECT_EQ(origin, PreferencesOrigin::Defaults);
  EXPECT_EQ(readFile(folder + target), readFile(defaults));
}

TEST_F(Migration, TheTargetWithoutRootEntriesIsNeverCopiedOntoItself) {
  // The file of this version holds a group but no root entry, and is the newest file.
  const std::string earlier = prefsText("from:\"2.6.0\"\n");
  writeFile(folder + target, prefsText("\n[./projects]\n\nkept:1\n"));
  writeFile(folder + "orxgui 2.6.0.prefs", earlier);
  setModificationTime(folder + "orxgui 2.6.0.prefs", 1000);
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
  EXPECT_EQ(origin, PreferencesOrigin::OlderVersion);
  EXPECT_EQ(readFile(folder + target), earlier);
}

TEST_F(Migration, ASecondStartCopiesNothing) {
  const std::string own = prefsText("orxgui_x:17\n");
  writeFile(folder + target, own);
  writeFile(folder + "orxgui 2.6.0.prefs", prefsText("from:1\n"));
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
  EXPECT_EQ(origin, PreferencesOrigin::Existing);
  root.reset();  // nothing changed, so nothing is written
  EXPECT_EQ(readFile(folder + target), own);
}

// The toolkit's reader copies group paths into a 128-byte buffer and reads lines through a
// 1024-byte one: a file past either would abort or corrupt this very test process.
TEST_F(Migration, AFileTheToolkitCannotReadIsSetAsideAndTheStartIsAFirstRun) {
  std::string longPath;
  while (longPath.size() < 5000) longPath += "/p";
  const struct {
    const char* label;
    std::string text;
    bool sound;
  } cases[] = {
      {"a group name of 200 characters", prefsText("a:1\n\n[./" + std::string(200, 'g') + "]\n"),
       false},
      {"a group path of 5000 characters", prefsText("a:1\n\n[." + longPath + "]\n"), false},
      {"a line of 2000 characters", prefsText("a:" + std::string(2000, 'v') + "\n"), false},
      {"a group path of 127 characters", prefsText("a:1\n\n[./" + std::string(125, 'g') + "]\n"),
       true},
      {"a line of 1022 characters", prefsText("a:" + std::string(1020, 'v') + "\n"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(folder + target, c.text);
    EXPECT_EQ(preferencesFileIsSound(folder + target), c.sound);
    expectStart(c.text, c.sound ? "" : "is damaged: it holds a group name or a line longer than "
                                       "Kelvanta writes.");
  }
}

// A named pipe would keep the reader waiting and a device feed it for ever: such a file is
// set aside unread (a link stays a link), as the other files the reader cannot take.
TEST_F(Migration, APipeOrADeviceAsThePreferencesFileIsSetAsideUnread) {
  alarm(120);  // a start that hangs fails here rather than at the suite's limit
  const struct {
    const char* label;
    void (*make)(const std::string& path);
    const char* kind;
  } cases[] = {
      {"a named pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "named pipe"},
      {"a link to /dev/zero", [](const std::string& path) { symlink("/dev/zero", path.c_str()); },
       "device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.make(folder + target);
    ScriptedDialogs dialogs;
    PreferencesOrigin origin;
    std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
    EXPECT_EQ(origin, PreferencesOrigin::Defaults);
    EXPECT_EQ(stored(*root, "from_defaults"), "1");
    const std::string aside = folder + target + ".damaged";
    struct stat info;
    ASSERT_EQ(lstat(aside.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_NE(dialogs.texts[0].find(std::string(c.kind) + ", not a file"), std::string::npos)
        << dialogs.texts[0];
    EXPECT_NE(dialogs.texts[0].find("It was set aside as \"" + aside + "\""), std::string::npos);
    root.reset();
    std::filesystem::remove(aside);
    std::filesystem::remove(folder + target);
  }
  alarm(0);
}

// Whether the toolkit's reader, left alone with a preferences file of `text`, ends its
// process. The file lies in `folder`, and the reader reads it in a new process.
bool readerCrashes(const std::string& folder, const std::string& text) {
  writeFile(folder + "/probe.prefs", text);
  const ChildRun run = runChild({PREFERENCES_READER_PROBE, folder, preferencesVendor, "probe"});
  EXPECT_NE(run.status, CRedirector::notStarted) << "could not start the probe";
  return run.status != 0;
}

// The toolkit's reader files each line under the group line before it. A group path it
// cannot place (neither "." nor below "./") leaves it no group, and the next entry, or the
// continuation of the entry set before, writes through that; a continuation of a comment
// line extends a value that is not there. Such a file is set aside byte for byte before the
// reader sees it and the start goes on from the defaults; the launcher reads no language
// from it and leaves it in place. The look-alikes that the reader takes are read as they are.
TEST_F(Migration, AFileWhoseLinesTheReaderCannotPlaceIsSetAsideBeforeItIsRead) {
  const std::string language = "\n[./parameter]\n\nparam_language_:3\n";
  const struct {
    const char* label;
    std::string rootLines;  // after "[.]"
    bool sound;
  } cases[] = {
      {"an entry under a group the reader cannot place", "x:1\n[x]\ny:2\n", false},
      {"a parameter set's group line with one bit flipped",
       "x:1\n[//parameter/param_set_2]\nparam_set_text_:Mine\n", false},
      {"a zero byte as the group path", std::string("x:1\n[") + '\0' + "./parameter]\ny:2\n",
       false},
      {"a group line broken before its path", "x:1\n[\n./parameter]\ny:2\n", false},
      {"a group path closed before it starts", "x:1\n[]./a]\ny:2\n", false},
      {"a continuation under a group the reader cannot place", "x:1\n[x]\n+more\n", false},
      {"a continuation of a comment", "x:1\n[./a]\n;note\n+more\n", false},
      {"a group line without its ']'", "x:1\n[./a\ny:2\n", true},
      {"under a group the reader cannot place: an empty continuation, a carriage return, "
       "a line after a zero byte",
       std::string("x:1\n[x]\n+\n\r\n") + '\0' + "y:2\n", true},
      {"a comment, then an entry and its continuation", "x:1\n[./a]\n;note\ny:2\n+more\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = prefsText(c.rootLines) + language;
    EXPECT_EQ(readerCrashes(home, text), !c.sound);
    writeFile(folder + target, text);
    EXPECT_EQ(storedLanguage(), c.sound ? 3 : 0);
    EXPECT_EQ(readFile(folder + target), text);
    expectStart(text, c.sound ? "" : "is damaged: it holds lines that belong to no group or "
                                     "setting Kelvanta can read.");
  }
}

// The toolkit's reader skips a file's first three lines unread, as the header it writes, and
// takes a file that ends there for an empty one: the start would copy the defaults over it.
// Such a file is set aside byte for byte and told, and the start goes on from the defaults;
// the launcher reads no language from it and leaves it in place. A file whose first lines
// hold only comments, and an empty one, lose nothing and are read.
TEST_F(Migration, AFileThatEndsWithinItsHeaderIsSetAsideUnlessItHoldsNothing) {
  const std::string header = "; FLTK preferences file format 1.0\n; vendor: orx\n"
                             "; application: orxgui 2.7.0beta1\n";
  const std::string unreadLines =
      "is damaged: it holds lines that belong to no group or setting Kelvanta can read.";
  const std::string noGroup = "is damaged: it ends before its first group of settings.";
  const char someBytes[] = "\x8f\x03\xd1 q\x00\xff\xfe;\t\x7f[x]\xc3(+\x1b\x92";
  const std::string bytes(someBytes, sizeof someBytes - 1);
  const struct {
    const char* label;
    std::string text;
    std::string damage;  // after the file's name; empty when the file is read
    PreferencesOrigin readAs;
  } cases[] = {
      {"one line of garbage", "Kelvanta Studio\n", unreadLines, {}},
      {"two lines of settings without the header", "orxgui_x:17\norxgui_y:4\n", unreadLines, {}},
      {"bytes without a line break", bytes, unreadLines, {}},
      {"garbage in the header's place, then a setting", "a\nb\nc\norxgui_x:17\n", unreadLines, {}},
      {"the header cut after its first line", header.substr(0, 35), noGroup, {}},
      {"the header cut inside its second line", header.substr(0, 40), noGroup, {}},
      {"the header only", header, noGroup, {}},
      {"the header and empty lines", header + "\n\r\n\n", noGroup, {}},
      {"an empty file", "", "", PreferencesOrigin::Defaults},
      {"the header and the root group, as an empty tree is written", header + "\n[.]\n\n", "",
       PreferencesOrigin::Defaults},
      {"a header of other comments, then a setting", "# a\n;\r\n\norxgui_x:17\n", "",
       PreferencesOrigin::Existing},
      {"a header with carriage returns", "; FLTK preferences file format 1.0\r\n; vendor: orx\r\n"
       "; application: x\r\n\r\n[.]\r\n\r\norxgui_x:17\r\n", "", PreferencesOrigin::Existing},
      {"a setting without a group line", header + "orxgui_x:17\n", "",
       PreferencesOrigin::Existing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(folder + target, c.text);
    EXPECT_EQ(storedLanguage(), 0);
    EXPECT_EQ(readFile(folder + target), c.text);
    expectStart(c.text, c.damage, c.readAs);
  }
}

// Every group line of the shipped defaults damaged one character at a time (its line feed
// too), each replaced in turn by '[', ']', '/', '.', 'x', a line feed and a zero byte: the
// launcher and the start read each file without harm (here, in this process), or the start
// sets it aside, byte for byte and told, and then the toolkit's reader, let at it in a
// child, ends that process.
TEST_F(Migration, EveryDamagedGroupLineOfTheDefaultsIsReadOrSetAside) {
  const std::string shipped = readFile(dataDirectory() + "/default.prefs");
  ASSERT_NE(shipped.find("\n[./parameter/param_set_4]\n"), std::string::npos);
  ASSERT_EQ(shipped.back(), '\n');
  const std::string aside = folder + target + ".damaged";
  const char replacements[] = {'[', ']', '/', '.', 'x', '\n', '\0'};
  int setAside = 0, taken = 0;
  for (std::size_t start = 0; start < shipped.size(); start = shipped.find('\n', start) + 1) {
    if (shipped[start] != '[') continue;
    const std::size_t end = shipped.find('\n', start);
    for (std::size_t at = start; at <= end; ++at)
      for (const char replacement : replacements) {
        if (shipped[at] == replacement) continue;
        std::string text = shipped;
        text[at] = replacement;
        const std::string label = shipped.substr(start, end - start) + ", character " +
                                  std::to_string(at - start) + " as code " +
                                  std::to_string(int(replacement));
        writeFile(folder + target, text);
        storedLanguage();
        EXPECT_EQ(readFile(folder + target), text) << label;
        ScriptedDialogs dialogs;
        PreferencesOrigin origin;
        std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
        const bool moved = std::filesystem::exists(aside);
        if (moved) {
          ++setAside;
          EXPECT_TRUE(readerCrashes(home, text)) << label;
          EXPECT_EQ(readFile(aside), text) << label;
          ASSERT_EQ(dialogs.texts.size(), 1u) << label;
          EXPECT_NE(dialogs.texts[0].find("\"" + folder + target + "\" is damaged"),
                    std::string::npos)
              << dialogs.texts[0];
          EXPECT_NE(dialogs.texts[0].find("set aside as \"" + aside + "\""), std::string::npos)
              << dialogs.texts[0];
        } else {
          ++taken;
          EXPECT_TRUE(dialogs.texts.empty()) << label;
        }
        root.reset();
        std::filesystem::remove(aside);
        std::filesystem::remove(folder + target);
      }
  }
  EXPECT_GT(setAside, 0);
  EXPECT_GT(taken, 0);
}

// A file this user may not read would be taken for an empty one, and the start would write
// the defaults over it. It is renamed aside unread, its bytes and mode kept, the alert says
// why, and the start goes on from the defaults into a new file that can be read. The launcher
// reads no language from it and leaves it in place.
TEST_F(Migration, AFileThatCannotBeReadIsSetAsideUnread) {
  const std::string path = folder + target, aside = path + ".damaged";
  const std::string own = prefsText("orxgui_x:17\n") + "\n[./parameter]\n\nparam_language_:3\n";
  writeFile(path, own);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ScriptedDialogs dialogs;
  {
    const WithoutPermissionOverride heldToPermissions;
    const int probe = open(path.c_str(), O_RDONLY);
    if (probe >= 0) close(probe);
    ASSERT_LT(probe, 0) << "this test cannot make a file it may not read";
    EXPECT_EQ(storedLanguage(), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(aside));
    PreferencesOrigin origin;
    std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
    EXPECT_EQ(origin, PreferencesOrigin::Defaults);
    EXPECT_EQ(stored(*root, "from_defaults"), "1");
    root.reset();  // writes the new file, as the quit does
    EXPECT_NE(readFile(path).find("from_defaults:1"), std::string::npos);
  }
  EXPECT_EQ(readFile(aside), own);
  EXPECT_EQ(std::filesystem::status(aside).permissions(), std::filesystem::perms::none);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{"\"" + path + "\" could not be read: "
                                                    "Permission denied.\nIt was set aside as \"" +
                                                    aside + "\", and Kelvanta starts with new "
                                                    "preferences."});
}

// An earlier version's file that the reader cannot take, or that this user may not read, is
// left as it is and not used: the start goes on from the defaults and says so.
TEST_F(Migration, ADamagedEarlierFileIsNeitherCopiedNorChanged) {
  const std::string earlier = folder + "orxgui 2.6.0.prefs";
  const struct {
    const char* label;
    std::string damaged;
    bool readable;
  } cases[] = {
      {"a group name of 300 characters",
       prefsText("a:1\n\n[./" + std::string(300, 'g') + "]\n"), true},
      {"one line of garbage", "Kelvanta Studio\n", true},
      {"a sound file this user may not read", prefsText("orxgui_x:17\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(earlier, c.damaged);
    ASSERT_EQ(chmod(earlier.c_str(), c.readable ? 0644 : 0), 0);
    ScriptedDialogs dialogs;
    PreferencesOrigin origin;
    std::unique_ptr<Fl_Preferences> root;
    {
      const WithoutPermissionOverride heldToPermissions;
      root = openPreferencesFile(defaults, origin);
    }
    EXPECT_EQ(origin, PreferencesOrigin::Defaults);
    EXPECT_EQ(readFile(folder + target), readFile(defaults));
    ASSERT_EQ(chmod(earlier.c_str(), 0644), 0);
    EXPECT_EQ(readFile(earlier), c.damaged);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_NE(dialogs.texts[0].find("It is not used"), std::string::npos) << dialogs.texts[0];
    root.reset();
    std::filesystem::remove(folder + target);
  }
}

TEST(PreferencesCopy, TwoNamesOfOneFileCopyNothing) {
  char pattern[] = "/tmp/orxcopyXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  writeFile(dir + "/a.prefs", "content");
  ASSERT_EQ(symlink((dir + "/a.prefs").c_str(), (dir + "/b.prefs").c_str()), 0);
  std::string failed;
  EXPECT_TRUE(copyPreferencesFile(dir + "/b.prefs", dir + "/a.prefs", failed));
  EXPECT_EQ(readFile(dir + "/a.prefs"), "content");
  EXPECT_FALSE(copyPreferencesFile(dir + "/missing", dir + "/c.prefs", failed));
  EXPECT_EQ(failed, dir + "/missing");
  std::filesystem::remove_all(dir);
}

using MigrationDeathTest = Migration;

TEST_F(MigrationDeathTest, AnUnwritableFolderIsFatal) {
  // HOME is a plain file: the preferences folder cannot exist, so the copy cannot be
  // written (a permission bit would not stop a test run as root).
  const std::string fileHome = home + "/plainfile";
  writeFile(fileHome, "");
  const orxtest::ScopedEnvironment fileAsHome("HOME", fileHome.c_str());
  EXPECT_EXIT(
      {
        ScriptedDialogs dialogs;
        PreferencesOrigin origin;
        openPreferencesFile(defaults, origin);
      },
      ::testing::ExitedWithCode(1),
      "alert: Fatal Error: Can't access preferences file  \\| " + fileHome +
          "/.fltk/orx/orxgui 2.7.0beta1.prefs");
}

TEST_F(MigrationDeathTest, AMissingDefaultsFileIsFatal) {
  EXPECT_EXIT(
      {
        ScriptedDialogs dialogs;
        PreferencesOrigin origin;
        openPreferencesFile(home + "/none.prefs", origin);
      },
      ::testing::ExitedWithCode(1),
      "alert: Fatal Error: Can't access preferences file  \\| " + home + "/none.prefs");
}

class TempHomeDeathTest : public TempHome {};

// The threadsafe style's child runs the test from its start, SetUp included, and ends without
// TearDown: its home must lie in the parent's, which goes with the parent's.
TEST_F(TempHomeDeathTest, AChildRunFromTheStartMakesItsHomeInsideTheParents) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::filesystem::path parentHome =
            std::filesystem::path(home).parent_path().parent_path();
        std::_Exit(parentHome.filename().string().rfind("orxshell", 0) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class FolderRepair : public TempHome {};

TEST_F(FolderRepair, MissingFoldersAreReplacedAndExistingOnesKept) {
  makeDirectories(home + "/kept");
  Fl_Preferences root(Fl_Preferences::USER, preferencesVendor, preferencesApplication);
  root.set("input_file_chooser_dir_", (home + "/removed drive").c_str());
  root.set("output_file_chooser_dir_", (home + "/kept").c_str());
  repairPreferenceFolders(root);
  char* value = nullptr;
  root.get("input_file_chooser_dir_", value, "");
  EXPECT_STREQ(value, (home + "/Documents").c_str());
  std::free(value);
  root.get("output_file_chooser_dir_", value, "");
  EXPECT_STREQ(value, (home + "/kept").c_str());
  std::free(value);
  root.get("application_dir_", value, "");
  EXPECT_STREQ(value, programDirectory().c_str());
  std::free(value);
  Fl_Preferences parameter(root, "parameter");
  parameter.get("param_trc_directory_", value, "");
  EXPECT_STREQ(value, profilesDirectory().c_str());
  std::free(value);
}
