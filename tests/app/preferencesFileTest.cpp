#include "app/preferencesFile.h"
#include "tests/childOutput.h"
#include "tests/scopedGlobals.h"

#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/savePanelUI.h"
#include "image/params/OrxParameterSet.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/permissionOverride.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Value_Input.h"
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

// The shipped defaults from their group "parameter" on: what a file of this version
// always holds beside its root group.
std::string shippedSets() {
  const std::string shipped = readFile(dataDirectory() + "/default.prefs");
  return shipped.substr(shipped.find("[./parameter]\n"));
}

// The names in `folder`, in byte order.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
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
  // A whole file of this version: `rootLines` in its root group, then the shipped
  // parameter sets.
  static std::string prefsText(const std::string& rootLines) {
    return "; FLTK preferences file format 1.0\n; vendor: orx\n; application: x\n\n[.]\n\n" +
           rootLines + "\n" + shippedSets();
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

// A first run copies an earlier file onto this version's: a file there that holds settings
// in its groups but none in its root would be taken for a first run's and lost. It is set
// aside, byte for byte and told, before the copy.
TEST_F(Migration, ATargetWithSettingsButNoneInItsRootIsSetAsideBeforeTheCopy) {
  const std::string earlier = prefsText("from:\"2.6.0\"\n");
  const std::string own = prefsText("\n[./projects]\n\nkept:1\n");
  writeFile(folder + "orxgui 2.6.0.prefs", earlier);
  setModificationTime(folder + "orxgui 2.6.0.prefs", 1000);
  writeFile(folder + target, own);
  ScriptedDialogs dialogs;
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
  EXPECT_EQ(origin, PreferencesOrigin::OlderVersion);
  EXPECT_EQ(readFile(folder + target), earlier);
  EXPECT_EQ(readFile(folder + target + ".damaged"), own);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("is damaged: its first group holds no settings"),
            std::string::npos)
      << dialogs.texts[0];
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
    EXPECT_EQ(preferencesFileIsSound(folder + target, PreferencesWriter::thisVersion), c.sound);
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
      {"a header of other comments, then settings", "# a\n;\r\n\norxgui_x:17\n" + shippedSets(),
       "", PreferencesOrigin::Existing},
      {"a header with carriage returns", "; FLTK preferences file format 1.0\r\n; vendor: orx\r\n"
       "; application: x\r\n\r\n[.]\r\n\r\norxgui_x:17\r\n" + shippedSets(), "",
       PreferencesOrigin::Existing},
      {"settings without a root group line", header + "orxgui_x:17\n" + shippedSets(), "",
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

// A file of this version cut short, or lacking a group or a key that this version always
// writes, would be read with defaults in place of what it lacks, and the next write would
// drop the rest of the user's settings for good. It is set aside byte for byte and told,
// and the launcher reads no language from it; what this version writes, in any order and
// with more sets than the count names, is read.
TEST_F(Migration, AFileCutShortOrLackingWhatThisVersionWritesIsSetAside) {
  const std::string whole = prefsText("orxgui_x:17\n") + "\n[./parameter]\n\nparam_language_:3\n";
  const auto without = [&](const std::string& line, const std::string& after = "") {
    std::string text = whole;
    return text.erase(text.find(line, text.find(after)), line.size());
  };
  const auto replaced = [&](const std::string& line, const std::string& by) {
    std::string text = whole;
    return text.replace(text.find(line), line.size(), by);
  };
  const std::string lacks = "which Kelvanta always writes.";
  const struct {
    const char* label;
    std::string text;
    std::string damage;  // after the file's name; empty when the file is read
  } cases[] = {
      {"its last line without its line feed", whole.substr(0, whole.size() - 1),
       "is damaged: it ends inside a line, as a file that was cut short does."},
      {"cut after its root group", whole.substr(0, whole.find("[./parameter]")),
       "is damaged: it lacks the group \"parameter\", " + lacks},
      {"cut inside a parameter set, at a line end",
       whole.substr(0, whole.find("param_output_format_", whole.find("[./parameter/param_set_2]"))),
       "is damaged: its group \"parameter/param_set_2\" lacks the setting "
       "\"param_output_format_\", " + lacks},
      {"the count names a set it lacks", replaced("param_set_entries_:5", "param_set_entries_:6"),
       "is damaged: it lacks the group \"parameter/param_set_5\", " + lacks},
      {"a set without one key", without("param_input_trc_:none\n", "[./parameter/param_set_3]"),
       "is damaged: its group \"parameter/param_set_3\" lacks the setting \"param_input_trc_\", " +
           lacks},
      {"no selected set", without("param_set_last_value_:0\n"),
       "is damaged: its group \"parameter\" lacks the setting \"param_set_last_value_\", " +
           lacks},
      {"settings, none in its root", replaced("orxgui_x:17\n", ""),
       "is damaged: its first group holds no settings, though Kelvanta always writes some "
       "there."},
      {"more sets than the count names", replaced("param_set_entries_:5", "param_set_entries_:3"),
       ""},
      {"lines ending in a carriage return and a line feed",
       replaced("orxgui_x:17\n", "orxgui_x:17\r\n"), ""},
      {"the whole file", whole, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(folder + target, c.text);
    EXPECT_EQ(storedLanguage(), c.damage.empty() ? 3 : 0);
    expectStart(c.text, c.damage);
  }
}

// Every group line of the shipped defaults damaged one character at a time (its line feed
// too), each replaced in turn by '[', ']', '/', '.', 'x', a line feed and a zero byte: the
// launcher and the start read each file without harm (here, in this process), or the start
// sets it aside, byte for byte and told, and then either the toolkit's reader, let at it in
// a child, ends that process, or the file lacks what this version always writes.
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
          EXPECT_EQ(readFile(aside), text) << label;
          ASSERT_EQ(dialogs.texts.size(), 1u) << label;
          if (dialogs.texts[0].find("Kelvanta always writes") == std::string::npos) {
            EXPECT_TRUE(readerCrashes(home, text)) << label;
          }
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
      {"a file cut inside a line",
       prefsText("orxgui_x:17\n").substr(0, prefsText("orxgui_x:17\n").find("Generic TIFF")),
       true},
      {"a file whose count names a set it lacks",
       prefsText("orxgui_x:17\n").substr(0, prefsText("orxgui_x:17\n").find("[./parameter/")),
       true},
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

// The application on a temporary HOME, started and quit as the user does.
class PreferencesRoundTrip : public ParameterApp {
 protected:
  // What the Quit command stores, short of ending the process.
  void quitAsTheUserDoes() {
    app().saveWindowGeometry();
    app().hideAllWindows();
    app().parameters->savePreferences();
    delete application;
  }

  // The file the program writes after a first start in which the user added the parameter
  // set "Studio" with a maximum green response of 0.5, chose Italiano and a JPEG quality of
  // 90 in the Preferences window and saved them, switched off the metadata copy of the save
  // panel, and quit.
  std::string writtenByTheProgram() {
    start();
    struct Naming : ScriptedDialogs {
      bool input(const std::string& label, std::string& text) override {
        texts.push_back(label);
        text = "Studio";
        return true;
      }
    };
    app().parameters->showPreferences();
    {
      Naming naming;
      app().parameters->addParameterSet();
    }
    orx::setDialogs(&dialogs);
    set(5).maxResponse[1]->value(0.5);
    window().languageChoice->value(3);
    window().jpegQualitySlider->input->value(90);
    app().parameters->onPreferencesSave();
    savePanelUI& panel = *app().windows->savePanel;
    panel.copyMetadataCheck->value(0);
    panel.copyMetadataCheck->do_callback();
    quitAsTheUserDoes();
    return readFile(preferencesPath());
  }
};

// Each setting of a preferences file as "group|key:value", a continued value whole.
std::set<std::string> settingsOf(const std::string& file) {
  std::vector<std::string> entries;
  std::string group = ".";
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < file.size(); ++lineNumber) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(start, end - start);
    start = end + 1;
    if (lineNumber < 3 || line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') group = line.substr(1, line.find(']') - 1);
    else if (line[0] == '+' && !entries.empty()) entries.back() += line.substr(1);
    else entries.push_back(group + "|" + line);
  }
  return {entries.begin(), entries.end()};
}

// Where a file's parameter sets end: past the last line with text in a group of
// "parameter". All before it is what this version always writes.
std::size_t setsEnd(const std::string& file) {
  std::size_t end = 0;
  bool inParameter = false;
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t next = file.find('\n', start) + 1;
    if (file[start] == '[') inParameter = file.compare(start, 12, "[./parameter") == 0;
    else if (file[start] != '\n' && inParameter) end = next;
    start = next;
  }
  return end;
}

// The file the program wrote, cut inside each of its lines and at the end of each: a start
// either reads the cut file with every setting it holds, which the quit stores again, or
// sets it aside whole and told, which the quit leaves as it is. A cut that holds a setting
// is set aside when it ends inside a line or before the last parameter set is whole, as the
// cut at 120 bytes that used to lose every parameter set; a cut that holds none may go
// either way. The launcher reads the language only from a file the start reads.
TEST_F(PreferencesRoundTrip, EveryCutOfTheProgramsFileIsReadWholeOrSetAsideWhole) {
  const std::string written = writtenByTheProgram();
  ASSERT_NE(written.find("param_set_text_:Studio\n"), std::string::npos) << written;
  ASSERT_NE(written.find("param_language_:3\n"), std::string::npos) << written;
  ASSERT_NE(written.find("save_write_metadata_:0\n"), std::string::npos) << written;
  ASSERT_EQ(written.back(), '\n');
  const std::size_t complete = setsEnd(written);
  ASSERT_LT(complete, written.size());
  std::vector<std::pair<std::size_t, std::string>> cuts = {{120, "at 120 bytes"}};
  for (std::size_t start = 0, line = 1; start < written.size(); ++line) {
    const std::size_t end = written.find('\n', start);
    const std::string where = "line " + std::to_string(line) + " (" +
                              written.substr(start, end - start) + ")";
    if (end > start) cuts.push_back({start + (end - start) / 2, "inside " + where});
    cuts.push_back({end + 1, "at the end of " + where});
    start = end + 1;
  }
  const std::string path = preferencesPath(), aside = path + ".damaged";
  for (const auto& [length, label] : cuts) {
    SCOPED_TRACE(label);
    const std::string cut = written.substr(0, length);
    const bool whole = cut.back() == '\n' && length >= complete;
    const bool holdsNothing = settingsOf(cut).empty();
    std::filesystem::remove(aside);
    writeFile(path, cut);
    EXPECT_EQ(storedLanguage(), whole && !holdsNothing ? 3 : 0);
    dialogs.texts.clear();
    start();
    const bool setAside = std::filesystem::exists(aside);
    if (!holdsNothing) {
      ASSERT_EQ(setAside, !whole);
    }
    if (!setAside) {
      EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
    } else {
      EXPECT_EQ(readFile(aside), cut);
      ASSERT_EQ(dialogs.texts.size(), 1u);
      const std::string& told = dialogs.texts[0];
      EXPECT_EQ(told.rfind("\"" + path + "\" is damaged: ", 0), 0u) << told;
      EXPECT_NE(told.find("\nIt was set aside as \"" + aside + "\""), std::string::npos) << told;
    }
    quitAsTheUserDoes();
    if (!setAside) {
      const std::set<std::string> stored = settingsOf(readFile(path));
      for (const std::string& setting : settingsOf(cut))
        EXPECT_EQ(stored.count(setting), 1u) << setting;
    } else {
      EXPECT_EQ(readFile(aside), cut);
    }
  }
}

TEST(PreferencesCopy, TwoNamesOfOneFileCopyNothing) {
  char pattern[] = "/tmp/orxcopyXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  writeFile(dir + "/a.prefs", "content");
  ASSERT_EQ(symlink((dir + "/a.prefs").c_str(), (dir + "/b.prefs").c_str()), 0);
  std::string failed, why;
  EXPECT_TRUE(copyPreferencesFile(dir + "/b.prefs", dir + "/a.prefs", failed, why));
  EXPECT_EQ(readFile(dir + "/a.prefs"), "content");
  EXPECT_FALSE(copyPreferencesFile(dir + "/missing", dir + "/c.prefs", failed, why));
  EXPECT_EQ(failed, dir + "/missing");
  EXPECT_EQ(why, "\"" + dir + "/missing\" could not be read: No such file or directory.");
  std::filesystem::remove_all(dir);
}

// A preferences file this user may not read, in a folder the user may not write, can be
// neither read nor set aside. The start goes on from the defaults, leaves the file as it is
// and says why the settings of this run cannot be kept: nothing is written, also when a
// setting changes.
TEST_F(Migration, AnUnreadableFileThatCannotBeSetAsideIsLeftAndNothingIsWritten) {
  const std::string path = folder + target;
  const std::string own = prefsText("orxgui_x:17\n");
  writeFile(path, own);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ScriptedDialogs dialogs;
  {
    const WithoutPermissionOverride heldToPermissions;
    PreferencesOrigin origin;
    std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
    EXPECT_EQ(origin, PreferencesOrigin::Defaults);
    EXPECT_EQ(stored(*root, "from_defaults"), "1");
    EXPECT_EQ(stored(*root, "input_file_chooser_dir_"), home + "/Documents");
    root->set("orxgui_x", 99);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(listing(folder), std::vector<std::string>{target});
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::none);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(readFile(path), own);
  EXPECT_EQ(readFile(defaults), prefsText("from_defaults:1\n"));
  EXPECT_EQ(dialogs.texts,
            std::vector<std::string>{
                "\"" + path + "\" could not be read: Permission denied.\nIt could not be set "
                "aside, and Kelvanta does not write over it: it starts with the default "
                "preferences, and the settings of this run cannot be kept.\n\"" + path +
                "\" could not be renamed to \"" + path + ".damaged\": Permission denied"});
}

// A first run whose copy cannot be written, into a folder the user may not write or where
// no folder can be made, goes on from what it would have copied, says that the settings of
// this run cannot be kept, and writes nothing.
TEST_F(Migration, AFirstRunThatCannotWriteItsCopyStartsFromTheSourceAndWritesNothing) {
  const std::string earlier = folder + "orxgui 2.6.0.prefs";
  writeFile(earlier, prefsText("from:\"2.6.0\"\n"));
  const std::string fileHome = home + "/plainfile";
  writeFile(fileHome, "");
  const struct {
    const char* label;
    const char* home;  // HOME during the start; the test's when null
    std::string source, failed, told;
    PreferencesOrigin origin;
    const char* key;  // a key the source holds
  } cases[] = {
      {"a folder the user may not write", nullptr, earlier, folder + target,
       ".\nMake sure you have permission to write to the file.", PreferencesOrigin::OlderVersion,
       "from"},
      {"HOME a plain file", fileHome.c_str(), defaults,
       fileHome + "/.fltk/orx/" + target, ": its folder does not exist.",
       PreferencesOrigin::Defaults, "from_defaults"},
  };
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ScopedEnvironment withHome("HOME", c.home ? c.home : home.c_str());
    ScriptedDialogs dialogs;
    {
      const WithoutPermissionOverride heldToPermissions;
      PreferencesOrigin origin;
      std::unique_ptr<Fl_Preferences> root = openPreferencesFile(defaults, origin);
      EXPECT_EQ(origin, c.origin);
      EXPECT_NE(stored(*root, c.key), "");
      root->set("orxgui_x", 99);
    }
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{
                                 "Can't write to \"" + c.failed + "\"" + c.told +
                                 "\nKelvanta starts with the preferences of \"" + c.source +
                                 "\", and the settings of this run cannot be kept."});
  }
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(listing(folder), std::vector<std::string>{"orxgui 2.6.0.prefs"});
  EXPECT_EQ(readFile(fileHome), "");
}

// Shipped defaults that cannot be read leave the first run its built-in settings, told; the
// file of this version is still made when the run ends.
TEST_F(Migration, DefaultsThatCannotBeReadLeaveTheBuiltInSettings) {
  ScriptedDialogs dialogs;
  PreferencesOrigin origin;
  std::unique_ptr<Fl_Preferences> root = openPreferencesFile(home + "/none.prefs", origin);
  EXPECT_EQ(origin, PreferencesOrigin::Defaults);
  EXPECT_EQ(root->groups(), 0);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{"\"" + home + "/none.prefs\" could not be "
                                                    "read: No such file or directory.\nKelvanta "
                                                    "starts with its built-in settings."});
  root.reset();
  EXPECT_NE(readFile(folder + target).find("input_file_chooser_dir_:" + home + "/Documents"),
            std::string::npos);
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
