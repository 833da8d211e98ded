// The program itself, started as a child with an empty HOME on the test's X display.
#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ShellFixture.h"
#include "base/json.h"
#include "base/paths.h"
#include "tests/scopedGlobals.h"

// Last: the X headers define macros that clash with the names above.
#include <FL/x.H>
#include <X11/Xatom.h>

extern char** environ;

using namespace orxtest;

namespace {

const char* const title = "Kelvanta Studio";

// The process that made window `w` (the toolkit sets _NET_WM_PID), -1 when unknown.
long windowProcess(Window w) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  long pid = -1;
  const Atom property = XInternAtom(fl_display, "_NET_WM_PID", False);
  if (XGetWindowProperty(fl_display, w, property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) == Success &&
      data && items == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// The shown top-level window called `name` of process `pid`, 0 when there is none. Other
// tests on the same display show windows of the same name.
Window findWindow(const char* name, pid_t pid) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !found; ++i) {
    char* windowName = nullptr;
    XWindowAttributes a;
    if (XFetchName(fl_display, children[i], &windowName) && windowName &&
        std::string(windowName) == name && windowProcess(children[i]) == pid &&
        XGetWindowAttributes(fl_display, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (windowName) XFree(windowName);
  }
  if (children) XFree(children);
  return found;
}

// Asks `done` every 20 ms until it answers true (once) or `seconds` have passed.
template <class Done>
bool poll(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class Program : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    fl_open_display();
    prefsFile = home + "/.fltk/orx/" + orx::preferencesApplication + ".prefs";
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    TempHome::TearDown();
  }

  // Starts orxgui with `arguments`, its standard output into the file `output` of HOME, and
  // waits for its main window titled `name`.
  Window start(std::vector<std::string> arguments = {}, const char* name = title) {
    arguments.insert(arguments.begin(), ORXGUI_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (home + "/output").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&pid, ORXGUI_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return 0;
    Window w = 0;
    poll([&] { return (w = findWindow(name, pid)) != 0; }, 30);
    return w;
  }

  // Closes the main window as a window manager would and returns the exit status, -1 when
  // the program did not end normally in time.
  int closeAndWait(Window w) {
    sendCloseRequest(w);
    int status = 0;
    const bool ended = poll([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30);
    pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int storedInt(const char* key) {
    Fl_Preferences root(Fl_Preferences::USER, orx::preferencesVendor, orx::preferencesApplication);
    int value = -1;
    root.get(key, value, -1);
    return value;
  }

  pid_t pid = -1;
  std::string prefsFile;
};

}  // namespace

TEST_F(Program, FirstStartSeedsThePreferencesAndClosingStoresTheGeometry) {
  const Window w = start();
  ASSERT_NE(w, 0u) << "no window titled " << title;
  // The file was copied from default.prefs (its "save_" keys) and fixed up.
  const std::string seeded = readFile(prefsFile);
  EXPECT_NE(seeded.find("save_exif_xresolution_:72"), std::string::npos) << seeded;
  ASSERT_EQ(closeAndWait(w), 0);
  const std::string stored = readFile(prefsFile);
  EXPECT_NE(stored.find("input_file_chooser_dir_:" + home + "/Documents"), std::string::npos);
  EXPECT_EQ(storedInt("orxgui_w"), 416);
  EXPECT_GT(storedInt("orxgui_h"), 600);
  EXPECT_NE(storedInt("orxgui_x"), -1);
  EXPECT_EQ(storedInt("navigator_show"), 4);
  // The response-curve folder is the program's "profiles" folder, which the build made.
  Fl_Preferences root(Fl_Preferences::USER, orx::preferencesVendor, orx::preferencesApplication);
  Fl_Preferences parameter(root, "parameter");
  char* trc = nullptr;
  parameter.get("param_trc_directory_", trc, "");
  const std::string program = ORXGUI_PROGRAM;
  EXPECT_EQ(trc, program.substr(0, program.rfind('/')) + "/profiles");
  EXPECT_TRUE(orx::isDirectory(trc)) << trc;
  std::free(trc);
}

TEST_F(Program, ASecondStartRestoresTheStoredPosition) {
  ASSERT_EQ(closeAndWait(start()), 0);
  {
    Fl_Preferences root(Fl_Preferences::USER, orx::preferencesVendor, orx::preferencesApplication);
    root.set("orxgui_x", 37);
    root.set("orxgui_y", 41);
    root.set("navigator_show", 0);
  }
  const Window w = start();
  ASSERT_NE(w, 0u);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(fl_display, w, RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 37);
  EXPECT_EQ(y, 41);
  EXPECT_EQ(findWindow("Navigator", pid), 0u);  // stored as hidden
  ASSERT_EQ(closeAndWait(w), 0);
  EXPECT_EQ(storedInt("orxgui_x"), 37);
  EXPECT_EQ(storedInt("orxgui_y"), 41);
}

// Saves killed before they finished left their temporary files in the last save folder: a
// start removes them and no other file. A whole start and quit frees what it made: in the
// sanitizer build, LeakSanitizer (switched on for the child) fails its exit status on a leak.
TEST_F(Program, AStartRemovesKilledSavesFilesAndAQuitLeavesNoLeak) {
  ASSERT_EQ(closeAndWait(start()), 0);
  const std::string saves = home + "/saves";
  std::filesystem::create_directories(saves);
  {
    Fl_Preferences root(Fl_Preferences::USER, orx::preferencesVendor, orx::preferencesApplication);
    root.set("output_file_chooser_dir_", saves.c_str());
  }
  const std::string killed = saves + "/.out.tif.orxsave-AbC123.tif";
  writeFile(killed, "half a picture");
  writeFile(saves + "/out.tif", "the user's picture");
  writeFile(saves + "/.out.tif.AbC123.tif", "another program's");
  const auto rested = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const auto& entry : std::filesystem::directory_iterator(saves))
    std::filesystem::last_write_time(entry.path(), rested);
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string leaks = std::string(options ? options : "") + ":detect_leaks=1";
  const ScopedEnvironment withLeakCheck("ASAN_OPTIONS", leaks.c_str());
  const char* lsanOptions = std::getenv("LSAN_OPTIONS");
  const std::string suppressed =
      std::string(lsanOptions ? lsanOptions : "") + ":suppressions=" ORX_LEAK_SUPPRESSIONS;
  const ScopedEnvironment withSuppressions("LSAN_OPTIONS", suppressed.c_str());
  const Window w = start();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(poll([&] { return !std::filesystem::exists(killed); }, 30));
  EXPECT_EQ(closeAndWait(w), 0) << readFile(home + "/output");
  EXPECT_EQ(readFile(saves + "/out.tif"), "the user's picture");
  EXPECT_TRUE(std::filesystem::exists(saves + "/.out.tif.AbC123.tif"));
}

TEST_F(Program, ImagesNamedOnTheCommandLineOpenInTheEditor) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const Window w = start({night + "DSC08202.JPG", night + "DSC08201.JPG"},
                         "DSC08201---DSC08202 - Kelvanta Studio");
  EXPECT_NE(w, 0u);
}

TEST_F(Program, ATruncatedJpegOnTheCommandLineIsReportedAndTheProgramRuns) {
  const std::string whole =
      readFile(std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string cut = home + "/cut.jpg";
  // Inside the Exif block of the header and inside the scan data.
  for (std::size_t length : {std::size_t(2000), std::size_t(107000)}) {
    SCOPED_TRACE(length);
    writeFile(cut, whole.substr(0, length));
    const Window w = start({cut});
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(poll([&] { return readFile(home + "/output").find(cut + "\" is truncated") !=
                                  std::string::npos; },
                     30))
        << readFile(home + "/output");
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running behind the alert
    EXPECT_NE(findWindow(title, pid), 0u);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// A project of a bracket whose folder was moved since: the start asks where the folder went.
// However the question is closed, the start goes on to show the projects and the program
// quits normally; a second start asks again, as nothing was repaired.
TEST_F(Program, AStartAfterTheImagesFolderMovedSurvivesTheRecoveryQuestion) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const std::string bracket = home + "/photos/bracket/";
  makeDirectories(bracket);
  std::string images, list;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG"}) {
    writeFile(bracket + name, readFile(night + name));
    images += std::string(images.empty() ? "" : ",") + "\"" + bracket + name +
              "\": {\"count\": 1, \"prepared\": \"\", \"thumbnail\": \"\", \"metadata\": \"\"}";
    list += std::string(list.empty() ? "" : ",") + "\"" + bracket + name + "\"";
  }
  makeDirectories(home + "/orxprojects");
  writeFile(home + "/orxprojects/.orximages",
            "{\"Kelvanta Project Images File\": 4, " + images + "}");
  writeFile(home + "/orxprojects/.orxprojects",
            "{\"Kelvanta Projects File\": 4, \"night\": {\"Images\": [" + list + "]}}");
  std::filesystem::rename(home + "/photos/bracket", home + "/photos/moved");

  const struct {
    const char* how;
    bool cancel;  // else the close box
  } closings[] = {{"Cancel", true}, {"close box", false}};
  for (const auto& closing : closings) {
    SCOPED_TRACE(closing.how);
    const Window main = start();
    ASSERT_NE(main, 0u);
    Window dialog = 0;
    ASSERT_TRUE(poll([&] { return (dialog = findWindow("Missing paths recovery", pid)) != 0; }, 30));
    if (closing.cancel) {
      // The Cancel button, at its place in the dialog.
      for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = fl_display;
        e.xbutton.window = dialog;
        e.xbutton.root = RootWindow(fl_display, fl_screen);
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonPress ? 0 : Button1Mask;
        e.xbutton.x = 462;
        e.xbutton.y = 347;
        e.xbutton.same_screen = True;
        XSendEvent(fl_display, dialog, True,
                   type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XFlush(fl_display);
      }
    } else {
      sendCloseRequest(dialog);
    }
    ASSERT_TRUE(poll([&] { return findWindow("Missing paths recovery", pid) == 0; }, 30));
    // The close request is read by the main loop, after the projects were shown.
    EXPECT_EQ(closeAndWait(main), 0) << readFile(home + "/output");
  }
}

// A project stored while its image jobs were still to run (a quit, a crash) has a record
// without thumbnail or metadata: the next start makes both and names them in the table.
TEST_F(Program, AStartMakesTheCacheFilesThatARecordLacks) {
  const std::string image = home + "/DSC08201.JPG";
  writeFile(image, readFile(std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG"));
  const std::string folder = home + "/orxprojects/";
  makeDirectories(folder);
  writeFile(folder + ".orximages", "{\"Kelvanta Project Images File\": 4, \"" + image +
                                       "\": {\"count\": 1, \"prepared\": \"\", \"thumbnail\": \"\", "
                                       "\"metadata\": \"\"}}");
  writeFile(folder + ".orxprojects", "{\"Kelvanta Projects File\": 4, \"night\": "
                                     "{\"ParameterSet\": \"Generic JPEG\", \"Images\": [\"" +
                                         image + "\"]}}");
  // The file that the stored record names, empty while there is none.
  const auto stored = [&](const char* field) {
    orx::json::Value table;
    if (!orx::json::read(readFile(folder + ".orximages"), table) ||
        table.type() != orx::json::Type::Object)
      return std::string();
    const orx::json::Value& record = orx::findMember(table.getObj(), image);
    if (record.type() != orx::json::Type::Object) return std::string();
    const std::string name = orx::findMember(record.getObj(), field).getStr();
    return !name.empty() && std::filesystem::is_regular_file(folder + name) ? name : std::string();
  };
  const Window main = start();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(poll([&] { return !stored("thumbnail").empty() && !stored("metadata").empty(); }, 60))
      << readFile(folder + ".orximages");
  EXPECT_EQ(closeAndWait(main), 0);
}
