// The program itself, started as a child with an empty HOME on the test's X display.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Preferences.H>
#include <FL/filename.H>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ShellFixture.h"
#include "tests/childOutput.h"
#include "tests/image/exrFixture.h"
#include "tests/permissionOverride.h"
#include "tests/projects/storedCounts.h"
#include "base/folderLock.h"
#include "base/json.h"
#include "base/md5.h"
#include "base/paths.h"
#include "base/temporaryFiles.h"
#include "tests/scopedGlobals.h"

// Last: the X headers define macros that clash with the names above.
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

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

// The title of window `w`, empty when it has none.
std::string windowName(Window w) {
  char* name = nullptr;
  const bool named = XFetchName(fl_display, w, &name) && name;
  std::string text = named ? name : "";
  if (name) XFree(name);
  return text;
}

// Whether window `w` tells the window manager that it cannot be resized, as the toolkit's
// message boxes do (the main window can be made taller).
bool isFixedSize(Window w) {
  XSizeHints hints{};
  long supplied = 0;
  return XGetWMNormalHints(fl_display, w, &hints, &supplied) && (hints.flags & PMinSize) &&
         (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
         hints.min_height == hints.max_height;
}

// The toolkit's alerts and questions: windows of a fixed size titled as the program, or
// untitled (the toolkit's default).
bool isMessageBox(Window w, const std::string& name) {
  return (name == title || name.empty()) && isFixedSize(w);
}

// The first shown top-level window of process `pid` whose title (empty when it has none)
// and window `wanted` accepts, 0 when there is none. Other tests on the same display show
// windows of the same names.
template <class Wanted>
Window findShownWindow(pid_t pid, Wanted wanted) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a;
    if (windowProcess(children[i]) == pid && wanted(windowName(children[i]), children[i]) &&
        XGetWindowAttributes(fl_display, children[i], &a) && a.map_state == IsViewable &&
        !a.override_redirect)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// The shown top-level window called `name` of process `pid`, other than a message box.
Window findWindow(const char* name, pid_t pid) {
  return findShownWindow(pid, [&](const std::string& shown, Window w) {
    return shown == name && !isMessageBox(w, shown);
  });
}

// A shown alert or question of process `pid`.
Window findMessageBox(pid_t pid) {
  return findShownWindow(pid,
                         [](const std::string& name, Window w) { return isMessageBox(w, name); });
}

// A press and release of `key` with the modifiers `state` in window `w` of another process.
void pressKey(Window w, KeySym key, unsigned state) {
  for (const int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = fl_display;
    e.xkey.window = w;
    e.xkey.root = RootWindow(fl_display, fl_screen);
    e.xkey.keycode = XKeysymToKeycode(fl_display, key);
    e.xkey.state = state;
    e.xkey.same_screen = True;
    e.xkey.x = e.xkey.y = 1;
    XSendEvent(fl_display, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
  XFlush(fl_display);
}

// A press and release of the first button at (x, y) of window `w` of another process.
void clickAt(Window w, int x, int y) {
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = fl_display;
    e.xbutton.window = w;
    e.xbutton.root = RootWindow(fl_display, fl_screen);
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonPress ? 0 : Button1Mask;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.same_screen = True;
    XSendEvent(fl_display, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(fl_display);
  }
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

  // Starts orxgui with `arguments`, its standard output into the file `output` of HOME;
  // false when it could not be started. `heldToPermissions`: the program may not read a file
  // its permission bits keep from the user, also when the test runs as root.
  bool launch(std::vector<std::string> arguments, const char* program = ORXGUI_PROGRAM,
              bool heldToPermissions = false) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (heldToPermissions) {
      pid = spawnWithoutPermissionOverride(program, argv.data(), environ, 1, home + "/output");
      return pid > 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (home + "/output").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0;
  }

  // launch(), then waits for the main window titled `name`.
  Window start(std::vector<std::string> arguments = {}, const char* name = title,
               const char* program = ORXGUI_PROGRAM) {
    if (!launch(std::move(arguments), program)) return 0;
    Window w = 0;
    poll([&] { return (w = findWindow(name, pid)) != 0; }, 30);
    return w;
  }

  // After launch(): waits for the first box, which must be titled as the program and tell
  // `told` (an alert's text as the program prints it), then presses Return in it until the
  // main window titled `name` shows, and returns that; 0 after a failure, which it reports.
  Window mainWindowPastAlert(const std::string& told, const char* name = title) {
    int status = 0;
    Window box = 0, main = 0;
    poll(
        [&] {
          if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
          }
          return (box = findMessageBox(pid)) != 0;
        },
        30);
    if (!box) {
      ADD_FAILURE() << (pid > 0 ? std::string("no box came")
                        : WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                              : "ended with status " + std::to_string(status))
                    << "; the program printed:\n" << readFile(home + "/output");
      return 0;
    }
    // The toolkit may name a box just after it shows.
    EXPECT_TRUE(poll([&] { return windowName(box) == title; }, 30)) << '"' << windowName(box) << '"';
    EXPECT_TRUE(poll([&] { return readFile(home + "/output").find(told) != std::string::npos; }, 30))
        << readFile(home + "/output");
    int waited = 0;
    poll(
        [&] {
          if (waited++ % 50 == 0 && findMessageBox(pid)) pressKey(box, XK_Return, 0);
          return (main = findWindow(name, pid)) != 0;
        },
        30);
    if (!main) ADD_FAILURE() << "no main window once the box was answered";
    return main;
  }

  // After launch() with a preferences file that the start sets aside as "<file>.damaged":
  // mainWindowPastAlert for the alert that names the file, says `why` and names the copy.
  Window mainWindowPastSetAside(const std::string& why) {
    return mainWindowPastAlert("alert: \"" + prefsFile + "\" " + why +
                               "\nIt was set aside as \"" + prefsFile +
                               ".damaged\", and Kelvanta starts with new preferences.\n");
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

  // Save active (Ctrl+Shift+S) in the editor `editor` until the projects file names
  // `project` (the projects, images and thumbnail files are written); then the close, which
  // asks nothing and shows the manager, and the manager's close. A close while the images'
  // first work still runs is dropped: the user closes again. Returns the exit status, -1 when
  // a step did not come in time or the program did not end normally.
  int saveActiveAndQuit(Window editor, const std::string& project) {
    const std::string projectsFile = home + "/orxprojects/.orxprojects";
    int waited = 0;
    if (!poll(
            [&] {
              if (waited++ % 250 == 0) pressKey(editor, XK_S, ControlMask | ShiftMask);
              return readFile(projectsFile).find(project) != std::string::npos;
            },
            60))
      return -1;
    Window manager = 0;
    waited = 0;
    if (!poll(
            [&] {
              if (waited++ % 50 == 0) sendCloseRequest(editor);
              return (manager = findWindow(title, pid)) != 0;
            },
            60))
      return -1;
    int status = -1;
    waited = 0;
    const bool ended = poll(
        [&] {
          if (waited++ % 50 == 0) sendCloseRequest(manager);
          return waitpid(pid, &status, WNOHANG) == pid;
        },
        60);
    if (!ended) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Lowers the running program's file-size limit to `bytes`. Set once it runs, not handed
  // down through the start: the thread sanitizer's runtime writes a file of its own at start
  // and maps it whole, and a file cut short by the limit faults (SIGBUS) when read.
  bool limitFileSize(rlim_t bytes) {
    rlimit limit{};
    if (prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
    limit.rlim_cur = bytes;
    return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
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

class PreferencesWrite : public Program {
 protected:
  // A start and quit seeds the file; then it names another program folder, which every
  // start writes back, so that the next quit writes the file. Returns its bytes.
  std::string fileToRewrite() {
    const Window w = start({}, title, ORXGUI_PREFERENCES_STOPS);
    if (!w || closeAndWait(w) != 0) return "";
    std::string text = readFile(prefsFile);
    const std::string key = "\napplication_dir_:";
    const std::size_t value = text.find(key);
    if (value == std::string::npos) return "";
    const std::size_t end = text.find('\n', value + key.size());
    text.replace(value + key.size(), end - value - key.size(), home + "/elsewhere");
    writeFile(prefsFile, text);
    return text;
  }
  // Ctrl+Q in the main window `w` until the program has ended, or has closed its windows
  // and shows a box; the box, 0 once the program ended, with its status in `status`.
  Window quit(Window w, int& status) {
    Window box = 0;
    int waited = 0;
    poll(
        [&] {
          if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
          }
          if (findWindow(title, pid)) {
            if (waited++ % 50 == 0) pressKey(w, XK_q, ControlMask);
            return false;
          }
          box = findMessageBox(pid);
          return box != 0;
        },
        60);
    return box;
  }
  // The folder of the preferences file holds it alone: no temporary file of a write.
  std::vector<std::string> preferencesFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/.fltk/orx"))
      names.push_back(entry.path().filename());
    return names;
  }
};

// A kill -9 at any step of the quit's write of the preferences file (the file or its
// temporary file opened for writing, half of it written, all of it, its flush to the
// disk, the rename) leaves the old file byte for byte, and the next start goes on from it;
// past the last step the file is the new one, whole.
TEST_F(PreferencesWrite, AKillAtAnyStepOfTheWriteLeavesTheOldFileByteForByte) {
  const std::string old = fileToRewrite();
  ASSERT_FALSE(old.empty());
  const std::string program = ORXGUI_PREFERENCES_STOPS;
  const std::string written = "\napplication_dir_:" + program.substr(0, program.rfind('/')) + "\n";
  int killed = 0;
  for (int step = 1; step < 20; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    writeFile(prefsFile, old);
    Window main = 0;
    {
      const ScopedEnvironment stop("ORX_STOP_AT_PREFERENCES_STEP", std::to_string(step).c_str());
      main = start({}, title, ORXGUI_PREFERENCES_STOPS);
    }
    ASSERT_NE(main, 0u);
    int status = 0;
    ASSERT_EQ(quit(main, status), 0u) << readFile(home + "/output");
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      const std::string left = readFile(prefsFile);
      EXPECT_EQ(left, old) << left.size() << " bytes of " << old.size();
      ++killed;
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string expected = old;
    expected.replace(expected.find("\napplication_dir_:"), ("\napplication_dir_:" + home + "/elsewhere\n").size(), written);
    EXPECT_EQ(readFile(prefsFile), expected);
    break;
  }
  EXPECT_EQ(killed, 5);
  // The start after a kill removed the killed write's temporary file.
  EXPECT_EQ(preferencesFolder(), std::vector<std::string>{"orxgui 2.7.0beta1.prefs"});
}

// Under a file-size limit smaller than the preferences file (ulimit -f 4) the quit's write
// fails: the old file stays byte for byte, and a box titled as the program tells the user,
// naming the file and the cause; the program then ends normally.
TEST_F(PreferencesWrite, AWriteBeyondTheFileSizeLimitKeepsTheOldFileAndIsTold) {
  const std::string old = fileToRewrite();
  ASSERT_GT(old.size(), 4096u);
  ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS));
  Window main = 0;
  ASSERT_TRUE(poll([&] { return (main = findWindow(title, pid)) != 0; }, 30));
  ASSERT_TRUE(limitFileSize(4096));
  int status = 0;
  const Window box = quit(main, status);
  ASSERT_NE(box, 0u) << "ended with status " << status << " and told nothing";
  // The toolkit may name a box just after it shows.
  EXPECT_TRUE(poll([&] { return windowName(box) == title; }, 30)) << '"' << windowName(box) << '"';
  const std::string told = "alert: Can't write to \"" + prefsFile +
                           "\": the file would be larger than this system allows.\n"
                           "The settings were not stored; the file keeps those stored before.\n";
  EXPECT_TRUE(poll([&] { return readFile(home + "/output").find(told) != std::string::npos; }, 30))
      << readFile(home + "/output");
  EXPECT_EQ(readFile(prefsFile), old);
  int waited = 0;
  EXPECT_TRUE(poll(
      [&] {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        if (waited++ % 50 == 0) pressKey(box, XK_Return, 0);
        return false;
      },
      30));
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readFile(prefsFile), old);
  EXPECT_EQ(preferencesFolder(), std::vector<std::string>{"orxgui 2.7.0beta1.prefs"});
}

// A preferences file the user may not read, in a folder the user may not write, can be
// neither read nor set aside: the start used to end with a fatal error. Now a box titled as
// the program says why the settings of this run cannot be kept, the program starts from the
// defaults, and it ends normally without writing anything: the file keeps its bytes and
// mode, and no other file appears beside it. The program runs held to the files'
// permission bits, also when the test runs as root.
TEST_F(PreferencesWrite, AnUnreadableFileInAFolderThatCannotBeWrittenIsLeftAndTheProgramStarts) {
  ASSERT_EQ(closeAndWait(start()), 0);
  const std::string own = readFile(prefsFile);
  const std::string folder = home + "/.fltk/orx";
  ASSERT_EQ(chmod(prefsFile.c_str(), 0), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS, true));
  const Window main = mainWindowPastAlert(
      "alert: \"" + prefsFile + "\" could not be read: Permission denied.\nIt could not be set "
      "aside, and Kelvanta does not write over it: it starts with the default preferences, and "
      "the settings of this run cannot be kept.\n\"" + prefsFile + "\" could not be renamed to "
      "\"" + prefsFile + ".damaged\": Permission denied\n");
  const int status = main ? closeAndWait(main) : -1;
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_NE(main, 0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(preferencesFolder(), std::vector<std::string>{"orxgui 2.7.0beta1.prefs"});
  EXPECT_EQ(std::filesystem::status(prefsFile).permissions(), std::filesystem::perms::none);
  ASSERT_EQ(chmod(prefsFile.c_str(), 0600), 0);
  EXPECT_EQ(readFile(prefsFile), own);
}

// A preferences file on which the toolkit's reader would crash (an entry under a group line
// it cannot place) never stops a start: the file is set aside byte for byte before it is
// read, a box titled as the program names the file and its copy, and once it is closed the
// main window shows, the preferences seeded from the shipped defaults.
TEST_F(Program, ADamagedPreferencesFileIsSetAsideAndTheProgramStarts) {
  const std::string damaged = "; FLTK preferences file format 1.0\n; vendor: orx\n"
                              "; application: orxgui 2.7.0beta1\n\n[.]\nx:1\n[x]\ny:2\n";
  makeDirectories(home + "/.fltk/orx");
  writeFile(prefsFile, damaged);
  ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS));
  const std::string aside = prefsFile + ".damaged";
  const Window main = mainWindowPastSetAside(
      "is damaged: it holds lines that belong to no group or setting Kelvanta can read.");
  ASSERT_NE(main, 0u);
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_NE(readFile(prefsFile).find("save_exif_xresolution_:72"), std::string::npos);
  EXPECT_EQ(closeAndWait(main), 0);
  EXPECT_EQ(readFile(aside), damaged);
}

// The toolkit's reader skips a preferences file's first three lines unread, as its header:
// a file that ends within them, here two settings without the header, would be taken for an
// empty one and the shipped defaults copied over it. It is set aside byte for byte, a box
// titled as the program says so, the program starts from the defaults, and the quit writes a
// new file and leaves the set-aside one as it was.
TEST_F(Program, APreferencesFileThatEndsWithinItsHeaderIsSetAsideAndTheProgramStarts) {
  const std::string damaged = "orxgui_x:37\norxgui_y:12\n";
  makeDirectories(home + "/.fltk/orx");
  writeFile(prefsFile, damaged);
  ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS));
  const std::string aside = prefsFile + ".damaged";
  const Window main = mainWindowPastSetAside(
      "is damaged: it holds lines that belong to no group or setting Kelvanta can read.");
  ASSERT_NE(main, 0u);
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_EQ(closeAndWait(main), 0);
  EXPECT_EQ(readFile(aside), damaged);
  const std::string written = readFile(prefsFile);
  EXPECT_EQ(written.rfind("; FLTK preferences file format 1.0\n", 0), 0u) << written;
  EXPECT_NE(written.find("save_exif_xresolution_:72"), std::string::npos);
  EXPECT_NE(written.find("\norxgui_x:"), std::string::npos);
}

// A preferences file the user may not read would be taken for an empty one, and the quit
// would write the defaults over the user's settings. It is set aside unread, a box titled as
// the program says why, and the program starts from the shipped defaults; the quit writes a
// new file, which can be read, and leaves the set-aside one as it was. The program runs held
// to the files' permission bits, also when the test runs as root.
TEST_F(Program, AnUnreadablePreferencesFileIsSetAsideAndTheProgramStarts) {
  const std::string own = "; FLTK preferences file format 1.0\n; vendor: orx\n"
                          "; application: orxgui 2.7.0beta1\n\n[.]\n\norxgui_x:37\n";
  makeDirectories(home + "/.fltk/orx");
  writeFile(prefsFile, own);
  ASSERT_EQ(chmod(prefsFile.c_str(), 0), 0);
  ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS, true));
  const std::string aside = prefsFile + ".damaged";
  const Window main = mainWindowPastSetAside("could not be read: Permission denied.");
  ASSERT_NE(main, 0u);
  EXPECT_EQ(readFile(aside), own);
  EXPECT_EQ(closeAndWait(main), 0);
  EXPECT_EQ(readFile(aside), own);
  EXPECT_EQ(std::filesystem::status(aside).permissions(), std::filesystem::perms::none);
  EXPECT_NE(readFile(prefsFile).find("save_exif_xresolution_:72"), std::string::npos);
  EXPECT_NE(std::filesystem::status(prefsFile).permissions() & std::filesystem::perms::owner_read,
            std::filesystem::perms::none);
}

// The program's own preferences file cut short at a line end inside its third parameter set
// would be read with the stock values in place of what the cut took, and the quit would
// drop the sets after it for good. The start sets it aside byte for byte, a box titled as
// the program names the first setting it lacks, the program starts from the defaults, and
// the quit writes a new file and leaves the set-aside one as it was.
TEST_F(Program, APreferencesFileCutShortIsSetAsideWholeAndTheProgramStarts) {
  ASSERT_EQ(closeAndWait(start()), 0);
  const std::string written = readFile(prefsFile);
  const std::size_t set = written.find("[./parameter/param_set_2]");
  ASSERT_NE(set, std::string::npos) << written;
  const std::string cut = written.substr(0, written.find("param_set_stock_", set));
  writeFile(prefsFile, cut);
  ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS));
  const std::string aside = prefsFile + ".damaged";
  const Window main = mainWindowPastSetAside(
      "is damaged: its group \"parameter/param_set_2\" lacks the setting \"param_set_stock_\", "
      "which Kelvanta always writes.");
  ASSERT_NE(main, 0u);
  EXPECT_EQ(readFile(aside), cut);
  EXPECT_EQ(closeAndWait(main), 0);
  EXPECT_EQ(readFile(aside), cut);
  EXPECT_NE(readFile(prefsFile).find("[./parameter/param_set_4]"), std::string::npos);
}

// Without exiftool on PATH the program's spare exiftool does not start: the images named on
// the command line open, and a box titled as the program says that exiftool could not be
// started, why, and what is missing without it.
TEST_F(Program, WithoutExiftoolTheImagesOpenAndABoxSaysWhatIsMissing) {
  const std::string noPrograms = home + "/no-programs";
  makeDirectories(noPrograms);
  const ScopedEnvironment withoutExiftool("PATH", noPrograms.c_str());
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  ASSERT_TRUE(launch({night + "DSC08201.JPG", night + "DSC08202.JPG"}, ORXGUI_PREFERENCES_STOPS));
  EXPECT_NE(mainWindowPastAlert(
                "alert: exiftool could not be started: No such file or directory.\nWithout "
                "exiftool, the exposures cannot be determined from the images' Exif data, "
                "\"Create many\" cannot group the images by their capture time, and \"Copy "
                "metadata\" copies nothing into saved images. Kelvanta looks for exiftool on "
                "the program search path (PATH).\n",
                "DSC08201---DSC08202 - Kelvanta Studio"),
            0u);
}

// Writers killed inside a write left their temporary files in any folder: a start removes
// them and no other file, also none that only has the same form of name. A whole start with
// an image and quit frees what it made: in the sanitizer build, LeakSanitizer (switched on
// for the child) fails its exit status on a leak.
TEST_F(Program, AStartRemovesKilledWritersFilesAndAQuitWithAnImageLeavesNoLeak) {
  const std::vector<std::string> folders = {home + "/saves", home + "/Documents/projects"};
  std::vector<std::string> killed;
  for (const std::string& folder : folders) {
    std::filesystem::create_directories(folder);
    writeFile(folder + "/out.tif", "the user's picture");
    writeFile(folder + "/.out.tif.orxsave-AbC123.tif", "the user's own hidden file");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      const std::string temporary = orx::newTemporaryFile(folder + "/out.tif", error);
      writeFile(temporary, "half a picture");
      raise(SIGKILL);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().find(".orxsave-AbC123") == std::string::npos &&
          orx::isTemporaryName(entry.path().filename()))
        killed.push_back(entry.path());
  }
  ASSERT_EQ(killed.size(), 2u);
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string leaks = std::string(options ? options : "") + ":detect_leaks=1";
  const ScopedEnvironment withLeakCheck("ASAN_OPTIONS", leaks.c_str());
  const char* lsanOptions = std::getenv("LSAN_OPTIONS");
  const std::string suppressed =
      std::string(lsanOptions ? lsanOptions : "") + ":suppressions=" ORX_LEAK_SUPPRESSIONS;
  const ScopedEnvironment withSuppressions("LSAN_OPTIONS", suppressed.c_str());
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const Window editor = start({night + "DSC08201.JPG"}, "DSC08201 - Kelvanta Studio");
  ASSERT_NE(editor, 0u);
  for (const std::string& file : killed) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(saveActiveAndQuit(editor, "DSC08201"), 0) << readFile(home + "/output");
  EXPECT_TRUE(std::filesystem::exists(home + "/orxprojects/.orxprojects"));
  for (const std::string& folder : folders) {
    EXPECT_EQ(readFile(folder + "/out.tif"), "the user's picture");
    EXPECT_EQ(readFile(folder + "/.out.tif.orxsave-AbC123.tif"), "the user's own hidden file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
  }
}

// The first Save of every start shows the same chooser, the toolkit's own; on some starts
// it was a desktop chooser of another look and size.
TEST_F(Program, EveryStartShowsTheToolkitsOwnSaveChooser) {
  int toolkitW = 0, toolkitH = 0;
  {
    Fl_File_Chooser probe(".", "*", Fl_File_Chooser::CREATE, "probe");
    toolkitW = probe.newButton->window()->w();
    toolkitH = probe.newButton->window()->h();
  }
  const std::string image = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const Window editor = start({image}, "DSC08201 - Kelvanta Studio");
    ASSERT_NE(editor, 0u);
    // Save As (Ctrl+S) with no path chosen yet opens the chooser; a key while the image's
    // first work runs may be dropped, so it is pressed again now and then.
    Window dialog = 0;
    int waited = 0;
    ASSERT_TRUE(poll(
        [&] {
          if (waited++ % 250 == 0) pressKey(editor, XK_s, ControlMask);
          return (dialog = findWindow("Save Image", pid)) != 0;
        },
        60));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(fl_display, dialog, &a));
    EXPECT_EQ(a.width, toolkitW);
    EXPECT_EQ(a.height, toolkitH);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// Opening images stages their metadata (exiftool) and embedded profile in the temporary
// folder: a start that opens a bracket, makes a project of it (the images' short and full
// metadata, their thumbnails) and quits leaves nothing of it there.
TEST_F(Program, AQuitAfterOpeningImagesLeavesNothingInTheTemporaryFolder) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const Window editor = start({night + "DSC08202.JPG", night + "DSC08201.JPG"},
                              "DSC08201---DSC08202 - Kelvanta Studio");
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(saveActiveAndQuit(editor, "DSC08201"), 0) << readFile(home + "/output");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// A run killed while exiftool writes into a staging folder (the embedded profile's, or the
// metadata's and the folder that holds it until the images open) leaves them in the
// temporary folder: the next start removes them, and no folder it did not make, also none
// with the same form of name.
TEST_F(Program, AStartRemovesTheStagingFoldersOfAKilledRun) {
  std::string exiftool;
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; exiftool.empty() && std::getline(path, folder, ':');)
    if (access((folder + "/exiftool").c_str(), X_OK) == 0) exiftool = folder + "/exiftool";
  ASSERT_FALSE(exiftool.empty());
  // The stand-in stops for ever (until killed) in the call given the argument
  // $ORX_STOPPING_ARGUMENT, once it has written its process number, and fails at once in the
  // one given $ORX_REFUSED_ARGUMENT; other calls pass on.
  makeDirectories(home + "/bin");
  const std::string stopped = home + "/stopped";
  writeFile(home + "/bin/exiftool",
            "#!/bin/sh\n"
            "for a in \"$@\"; do\n"
            "  if [ -n \"$ORX_REFUSED_ARGUMENT\" ] && [ \"$a\" = \"$ORX_REFUSED_ARGUMENT\" ]; then\n"
            "    exit 1\n"
            "  fi\n"
            "  if [ -n \"$ORX_STOPPING_ARGUMENT\" ] && [ \"$a\" = \"$ORX_STOPPING_ARGUMENT\" ]; then\n"
            "    echo $$ > " + stopped + ".part && mv " + stopped + ".part " + stopped + "\n"
            "    exec sleep 600\n"
            "  fi\n"
            "done\n"
            "exec " + exiftool + " \"$@\"\n");
  std::filesystem::permissions(home + "/bin/exiftool", std::filesystem::perms::owner_all);
  const std::string searched = home + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  const ScopedEnvironment withStandIn("PATH", searched.c_str());
  const std::vector<std::string> lookAlikes = {".orxmeta.orxsave-AbC123", "orxmetaAbC123",
                                               ".orxicc.orxsave-AbC123"};
  for (const std::string& name : lookAlikes) {
    makeDirectories(temporaryFolder + "/" + name);
    writeFile(temporaryFolder + "/" + name + "/kept", "the user's own");
  }
  // The killed run's other exiftool calls go on writing into their staging folders for a
  // while; they come to this process once orphaned, so the run is over when they have ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto reapOrphans = [] {
    return poll([] {
      pid_t reaped;
      errno = 0;
      while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {}
      return reaped < 0 && errno == ECHILD;
    }, 60);
  };
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  // A JPEG's profile is read from its header, a PNG's by exiftool.
  makeDirectories(home + "/frames");
  std::vector<std::string> pngs;
  for (const char* name : {"DSC08202", "DSC08201"}) {
    pngs.push_back(home + "/frames/" + name + ".png");
    ASSERT_EQ(orxtest::runChild({"convert", night + name + ".JPG", pngs.back()}).status, 0);
  }
  // The profile read goes to the exiftool the program started with, which waits for
  // commands ("-stay_open"); without it, to an exiftool of its own ("-icc_profile").
  const struct {
    const char* argument;
    const char* refused;
  } cases[] = {{"-icc_profile", "-stay_open"}, {"-stay_open", ""}};
  const auto stagingFolders = [&] {
    std::vector<std::string> staged;
    for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder)) {
      const std::string name = entry.path().filename();
      if (entry.is_directory() &&
          std::find(lookAlikes.begin(), lookAlikes.end(), name) == lookAlikes.end())
        staged.push_back(entry.path());
    }
    return staged;
  };
  for (const auto& c : cases) {
    const char* argument = c.argument;
    SCOPED_TRACE(argument);
    std::vector<std::string> staged;
    {
      const ScopedEnvironment stopping("ORX_STOPPING_ARGUMENT", argument);
      const ScopedEnvironment refusing("ORX_REFUSED_ARGUMENT", c.refused);
      ASSERT_TRUE(launch(pngs));
      const bool stoppedInTime =
          poll([&] { return !readFile(stopped).empty() && !stagingFolders().empty(); }, 60);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
      const pid_t standIn = std::atoi(readFile(stopped).c_str());
      if (standIn > 0) kill(standIn, SIGKILL);
      std::filesystem::remove(stopped);
      ASSERT_TRUE(stoppedInTime) << readFile(home + "/output");
      ASSERT_TRUE(reapOrphans());
      staged = stagingFolders();
      ASSERT_FALSE(staged.empty());
    }
    ASSERT_NE(start(), 0u);
    for (const std::string& folder : staged)
      EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    // The new run's own staging folder goes once its spare exiftool has warmed up.
    std::set<std::string> left;
    poll([&] {
      left.clear();
      for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder))
        left.insert(entry.path().filename());
      return left == std::set<std::string>(lookAlikes.begin(), lookAlikes.end());
    }, 60);
    EXPECT_EQ(left, std::set<std::string>(lookAlikes.begin(), lookAlikes.end()));
    for (const std::string& name : lookAlikes)
      EXPECT_EQ(readFile(temporaryFolder + "/" + name + "/kept"), "the user's own");
    ASSERT_EQ(closeAndWait(findWindow(title, pid)), 0);
  }
}

// "--" ends the options by custom, also where the program has none: the names around it are
// the images, and nothing is said about "--" itself.
TEST_F(Program, ImagesNamedOnTheCommandLineOpenInTheEditor) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const std::vector<std::vector<std::string>> commandLines = {
      {night + "DSC08202.JPG", night + "DSC08201.JPG"},
      {night + "DSC08202.JPG", "--", night + "DSC08201.JPG"},
      {"--", night + "DSC08202.JPG", night + "DSC08201.JPG"},
  };
  for (const std::vector<std::string>& arguments : commandLines) {
    SCOPED_TRACE(arguments[1]);
    const Window w = start(arguments, "DSC08201---DSC08202 - Kelvanta Studio");
    ASSERT_NE(w, 0u) << readFile(home + "/output");
    EXPECT_EQ(findMessageBox(pid), 0u);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// A folder among the images named on the command line is refused before anything is made
// of it: the alert names it, the raw decoder never runs on it, and once the alert is
// closed the photograph after it opens alone.
TEST_F(Program, AFolderOnTheCommandLineIsRefusedAsAnImage) {
  const std::string folder = home + "/photos/fairy", photograph = folder + "/fairy_ev0.jpg";
  makeDirectories(folder);
  writeFile(photograph,
            readFile(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg"));
  const std::string bin = home + "/bin", runs = home + "/dcraw-runs";
  makeDirectories(bin);
  writeFile(bin + "/dcraw", "#!/bin/sh\necho \"$@\" >> '" + runs + "'\nexec /usr/bin/dcraw \"$@\"\n");
  ASSERT_EQ(chmod((bin + "/dcraw").c_str(), 0755), 0);
  const std::string path = bin + ":" + std::getenv("PATH");
  const ScopedEnvironment onPath("PATH", path.c_str());

  ASSERT_NE(start({folder, photograph}), 0u);
  const std::string said = "\"" + folder + "\" cannot be read: it is a folder, not a file.";
  EXPECT_TRUE(poll([&] { return readFile(home + "/output").find(said) != std::string::npos; }, 30))
      << readFile(home + "/output");
  Window alert = 0;
  ASSERT_TRUE(poll([&] { return (alert = findMessageBox(pid)) != 0; }, 30));
  pressKey(alert, XK_Return, 0);
  EXPECT_TRUE(poll([&] { return findWindow("fairy_ev0 - Kelvanta Studio", pid) != 0; }, 60));
  EXPECT_EQ(readFile(runs).find(folder + "\n"), std::string::npos) << readFile(runs);
}

// The program keeps an exiftool waiting for the images' metadata, and exiftool polls an
// ended input for ever: a killed program takes every exiftool it started along.
TEST_F(Program, AKilledProgramLeavesNoExiftoolRunning) {
  const std::string bin = home + "/bin";
  std::filesystem::create_directories(bin);
  writeFile(bin + "/exiftool", "#!/bin/sh\necho $$ >> '" + home +
                                   "/exiftool-runs'\nexec /usr/bin/exiftool \"$@\"\n");
  ASSERT_EQ(chmod((bin + "/exiftool").c_str(), 0755), 0);
  const std::string path = bin + ":" + std::getenv("PATH");
  const ScopedEnvironment onPath("PATH", path.c_str());
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  ASSERT_NE(start({night + "DSC08201.JPG"}, "DSC08201 - Kelvanta Studio"), 0u);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
  std::istringstream runs(readFile(home + "/exiftool-runs"));
  int count = 0;
  for (pid_t run; runs >> run; ++count) EXPECT_TRUE(waitForProcessEnd(run)) << run;
  EXPECT_GT(count, 0);
}

// A truncated JPEG, and files that never end or never open (a named pipe would keep every
// reader waiting, /dev/zero feed it for ever), are named in the alert and the program runs.
TEST_F(Program, AnUnreadableFileOnTheCommandLineIsReportedAndTheProgramRuns) {
  const std::string whole =
      readFile(std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string cut = home + "/cut.jpg", pipe = home + "/pipe.jpg";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string file;
    std::size_t length;  // of the JPEG written to `cut`
    std::string says;
  } cases[] = {
      // Inside the Exif block of the header and inside the scan data.
      {cut, 2000, cut + "\" is truncated"},
      {cut, 107000, cut + "\" is truncated"},
      {pipe, 0, pipe + "\" cannot be read: it is a named pipe, not a file."},
      {"/dev/zero", 0, "\"/dev/zero\" cannot be read: it is a device, not a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    if (c.length > 0) writeFile(cut, whole.substr(0, c.length));
    const Window w = start({c.file});
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(poll([&] { return readFile(home + "/output").find(c.says) != std::string::npos; },
                     30))
        << readFile(home + "/output");
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running behind the alert
    EXPECT_NE(findWindow(title, pid), 0u);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// A tiled OpenEXR file claiming 16384 x 16384 pixels in RLE tiles of 256 x 256, each present
// with the least bytes RLE packs a tile into (a 64th), all zero, so that each decodes to half
// its pixels: named on the command line, it is refused as damaged and the program runs behind
// the alert, where it went on loading a quarter of a gigapixel of whatever OpenEXR's buffers held.
TEST_F(Program, ATiledOpenExrWhoseTilesDecodeShortIsRefusedAndTheProgramRuns) {
  const std::string lie = home + "/tiles.exr";
  writeExrOfShortChunks(lie, Imath::Box2i({0, 0}, {16383, 16383}), Imf::RLE_COMPRESSION,
                        256 * 256 * 6 / 64, 256);
  const Window w = start({lie});
  ASSERT_NE(w, 0u);
  const std::string says =
      "\"" + lie + "\" is damaged: its header claims more pixels than the file can hold.";
  EXPECT_TRUE(poll([&] { return readFile(home + "/output").find(says) != std::string::npos; },
                   60))
      << readFile(home + "/output");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running behind the alert
  EXPECT_NE(findWindow(title, pid), 0u);
}

// A project of a bracket whose folder was moved since: the start asks where the folder went.
// However the question is closed, the start goes on to show the projects and the program
// quits normally, leaving no file for the images it could not find (their metadata jobs
// find no image to read); a second start asks again, as nothing was repaired.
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
      clickAt(dialog, 462, 347);  // the Cancel button, at its place in the dialog
    } else {
      sendCloseRequest(dialog);
    }
    ASSERT_TRUE(poll([&] { return findWindow("Missing paths recovery", pid) == 0; }, 30));
    // The close request is read by the main loop, after the projects were shown.
    EXPECT_EQ(closeAndWait(main), 0) << readFile(home + "/output");
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/orxprojects"))
      files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{".orximages", ".orxlock", ".orxprojects"}));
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

namespace {

orx::json::Object storedObject(const std::string& file) {
  orx::json::Value value;
  if (!orx::json::read(readFile(file), value) || value.type() != orx::json::Type::Object)
    return {};
  return value.getObj();
}

// Every regular file under `folders` with its bytes.
std::map<std::string, std::string> filesIn(const std::vector<std::string>& folders) {
  std::map<std::string, std::string> files;
  for (const std::string& folder : folders)
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) files[entry.path()] = readFile(entry.path());
  return files;
}

// How many different pixel values the area shows.
std::size_t distinctColours(Window w, int x, int y, int width, int height) {
  XImage* image = XGetImage(fl_display, w, x, y, unsigned(width), unsigned(height), AllPlanes,
                            ZPixmap);
  if (!image) return 0;
  std::set<unsigned long> colours;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) colours.insert(XGetPixel(image, column, row));
  XDestroyImage(image);
  return colours.size();
}

// How many pixels of the area are near black: the label of an active button (an inactive
// one is drawn grey).
std::size_t darkPixels(Window w, int x, int y, int width, int height) {
  XImage* image = XGetImage(fl_display, w, x, y, unsigned(width), unsigned(height), AllPlanes,
                            ZPixmap);
  if (!image) return 0;
  std::size_t dark = 0;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      bool below = true;
      for (const unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask}) {
        const unsigned long full = mask / (mask & ~(mask << 1));  // the channel's largest value
        below = below && (pixel & mask) / (mask & ~(mask << 1)) < full / 3;
      }
      if (below) ++dark;
    }
  XDestroyImage(image);
  return dark;
}

}  // namespace

namespace {

// What the projects folder holds besides the tables: the cache files that each image's
// record names.
class ProjectCaches : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    projects = home + "/orxprojects/";
    makeDirectories(home + "/img");
    makeDirectories(projects);
    for (const char* name : {"fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg"}) {
      images.push_back(home + "/img/" + name);
      writeFile(images.back(), readFile(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/" + name));
    }
  }

  // The name the stored record of `image` gives its cache file of `kind`; empty when none.
  std::string recorded(const std::string& image, const char* kind) {
    const orx::json::Object table = storedObject(projects + ".orximages");
    return orx::findMember(orx::findMember(table, image).getObj(), kind).getStr();
  }
  // Stores `name` as the cache file of `kind` that the record of `image` gives, as a hand
  // edit or a file of another HOME would.
  void storeName(const std::string& image, const char* kind, const std::string& name) {
    orx::json::Object table = storedObject(projects + ".orximages");
    for (orx::json::Pair& record : table)
      if (record.name == image)
        for (orx::json::Pair& field : record.value.getObj())
          if (field.name == kind) field.value = name;
    writeFile(projects + ".orximages", orx::json::writeFormatted(orx::json::Value(table)));
  }
  // The same, empty also while the file is not there.
  std::string named(const std::string& image, const char* kind) {
    const std::string name = recorded(image, kind);
    return !name.empty() && std::filesystem::is_regular_file(projects + name) ? name : std::string();
  }
  // Every image the stored projects name has its thumbnail and metadata file.
  bool cachesMade() {
    for (const orx::json::Pair& project : storedObject(projects + ".orxprojects")) {
      if (project.value.type() != orx::json::Type::Object) continue;
      for (const orx::json::Value& image : orx::findMember(project.value.getObj(), "Images").getArray())
        if (named(image.getStr(), "thumbnail").empty() || named(image.getStr(), "metadata").empty())
          return false;
    }
    return true;
  }
  // The files of the projects folder that are neither a table file nor named by a stored
  // record.
  std::vector<std::string> unnamedFiles() {
    std::set<std::string> kept = {".orximages", ".orxprojects", orx::folderLockName};
    for (const orx::json::Pair& record : storedObject(projects + ".orximages"))
      for (const char* kind : {"prepared", "thumbnail", "metadata"})
        kept.insert(orx::findMember(record.value.getObj(), kind).getStr());
    std::vector<std::string> unnamed;
    for (const auto& entry : std::filesystem::directory_iterator(projects))
      if (!kept.count(entry.path().filename())) unnamed.push_back(entry.path().filename());
    return unnamed;
  }
  // The three thumbnails of the first row, photographs among the list's plain widgets.
  bool thumbnailsShown(Window main) {
    return poll([&] { return distinctColours(main, 90, 130, 320, 120) > 400; }, 30);
  }
  // closeAndWait, and a kill of a program that does not end so (an alert waits, say), so
  // that a failed case leaves none behind.
  int quit(Window main) {
    const pid_t running = pid;
    const int status = closeAndWait(main);
    if (status == -1 && kill(running, SIGKILL) == 0) waitpid(running, nullptr, 0);
    return status;
  }
  Window messageBox() { return findMessageBox(pid); }
  // A projects file alone names the images in the project "three", which names the
  // parameter set `set` as the program writes it, or none as a file written by hand; a
  // start makes their records and cache files.
  void makeProject(const char* set) {
    std::string list;
    for (const std::string& image : images) list += std::string(list.empty() ? "" : ", ") + "\"" + image + "\"";
    writeFile(projects + ".orxprojects",
              "{\"Kelvanta Projects File\": 4, \"three\": {\"Collapsed\": false, " +
                  (set ? "\"ParameterSet\": \"" + std::string(set) + "\", " : std::string()) +
                  "\"Images\": [" + list + "]}}");
    const Window main = start();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(poll([&] { return cachesMade(); }, 60)) << readFile(projects + ".orximages");
    ASSERT_EQ(quit(main), 0);
  }

  std::string projects;
  std::vector<std::string> images;
};

// exiftool's text of a file, but for the time the file was last read, which reading it changes.
std::string withoutAccessTime(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("File Access Date/Time", 0) != 0) kept += line + "\n";
  return kept;
}

}  // namespace

// A projects file written by hand (or merged, or left by a kill between the two tables'
// renames) names three images that have no record, in a project that names no parameter
// set: the start gives them records with their thumbnails and metadata texts, and the next
// start shows the thumbnails.
TEST_F(ProjectCaches, AProjectsFileAloneGetsTheThumbnailsOfItsImages) {
  ASSERT_NO_FATAL_FAILURE(makeProject(nullptr));
  const Window main = start();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(thumbnailsShown(main)) << distinctColours(main, 90, 130, 320, 120);
  EXPECT_EQ(quit(main), 0);
  for (const std::string& image : images)
    EXPECT_EQ(named(image, "thumbnail"), orx::md5Hex(image + ".thumbnail")) << image;
}

// A start with a project in the tab leaves the keyboard focus in its row's name. Ctrl+Shift+M
// opens Create many's chooser all the same, and the name takes no character of the key.
TEST_F(ProjectCaches, CtrlShiftMWithTheFocusInARowsNameOpensCreateMany) {
  ASSERT_NO_FATAL_FAILURE(makeProject(nullptr));
  const Window main = start();
  ASSERT_NE(main, 0u);
  // The keyboard focus given to the shown window, as a window manager does; the program
  // then puts it into the first row's name.
  XSetInputFocus(fl_display, main, RevertToParent, CurrentTime);
  XFlush(fl_display);
  // A press before the window takes keys is lost: the user presses again.
  Window chooser = 0;
  int waited = 0;
  EXPECT_TRUE(poll(
      [&] {
        if (waited++ % 50 == 0) pressKey(main, XK_m, ControlMask | ShiftMask);
        return (chooser = findWindow("Open Images", pid)) != 0;
      },
      30));
  if (chooser) {
    pressKey(chooser, XK_Escape, 0);
    EXPECT_TRUE(poll([&] { return findWindow("Open Images", pid) == 0; }, 30));
  }
  EXPECT_EQ(quit(main), 0);
  const orx::json::Object stored = storedObject(projects + ".orxprojects");
  ASSERT_EQ(stored.size(), 2u) << readFile(projects + ".orxprojects");
  EXPECT_EQ(stored[1].name, "three");
}

// A metadata file lost after its thumbnail was made (deleted by a cleaner, emptied, or its
// record naming a file of no rule) is made again by one start, with the image's text, under
// the image's own name.
TEST_F(ProjectCaches, ALostMetadataTextIsMadeAgainUnderItsOwnName) {
  ASSERT_NO_FATAL_FAILURE(makeProject("Generic JPEG"));
  std::map<std::string, std::string> texts, names;
  for (const std::string& image : images) {
    names[image] = named(image, "metadata");
    texts[image] = withoutAccessTime(readFile(projects + names[image]));
    ASSERT_NE(texts[image].find("Camera Model Name"), std::string::npos) << image;
  }

  const struct {
    const char* how;
    std::function<void(const std::string& image)> lose;
  } losses[] = {
      {"deleted", [&](const std::string& image) { std::filesystem::remove(projects + names[image]); }},
      {"emptied", [&](const std::string& image) { writeFile(projects + names[image], ""); }},
      {"named otherwise", [&](const std::string& image) {
         std::filesystem::remove(projects + names[image]);
         storeName(image, "metadata", orx::md5Hex(image + ".elsewhere"));
       }},
  };
  for (const auto& loss : losses) {
    SCOPED_TRACE(loss.how);
    for (const std::string& image : images) loss.lose(image);
    const Window main = start();
    ASSERT_NE(main, 0u);
    const auto remade = [&] {
      for (const std::string& image : images)
        if (recorded(image, "metadata") != names[image] ||
            withoutAccessTime(readFile(projects + names[image])) != texts[image])
          return false;
      return true;
    };
    EXPECT_TRUE(poll(remade, 60)) << readFile(projects + ".orximages");
    EXPECT_EQ(quit(main), 0);
    EXPECT_TRUE(remade());
  }
}

// The record of image A names as its metadata file image C's: in another folder (a copy of
// C's from another HOME), in the projects folder, or under a name of no rule there that
// holds a copy of C's text; A's own file is gone. One start gives A its own metadata file
// holding A's text (light value 6.0, not C's 4.1), leaves C's files as they were, and no two
// records name one file.
TEST_F(ProjectCaches, ARecordNamingAnotherImagesMetadataGetsItsOwnText) {
  ASSERT_NO_FATAL_FAILURE(makeProject("Generic JPEG"));
  const std::string& a = images[0];
  const std::string& c = images[2];
  const std::string own = orx::md5Hex(a + ".metadata"), cs = orx::md5Hex(c + ".metadata");
  const std::string ownText = withoutAccessTime(readFile(projects + own));
  ASSERT_NE(ownText.find("Light Value                     : 6.0"), std::string::npos) << ownText;
  const std::string cText = readFile(projects + cs);
  const std::string elsewhere = home + "/elsewhere/";
  makeDirectories(elsewhere);
  writeFile(elsewhere + cs, cText);
  const std::string odd = orx::md5Hex(a + ".elsewhere");
  const struct {
    const char* shape;
    std::string name;
  } borrowed[] = {
      {"C's in another folder", elsewhere + cs},
      {"C's in the projects folder", cs},
      {"a name of no rule", odd},
  };
  for (const auto& b : borrowed) {
    SCOPED_TRACE(b.shape);
    std::filesystem::remove(projects + own);
    writeFile(projects + odd, cText);
    storeName(a, "metadata", b.name);
    const Window main = start();
    ASSERT_NE(main, 0u);
    const auto remade = [&] {
      return recorded(a, "metadata") == own &&
             withoutAccessTime(readFile(projects + own)) == ownText;
    };
    EXPECT_TRUE(poll(remade, 60)) << readFile(projects + ".orximages");
    EXPECT_EQ(quit(main), 0);
    EXPECT_TRUE(remade());
    EXPECT_EQ(recorded(c, "metadata"), cs);
    EXPECT_EQ(readFile(projects + cs), cText);
    EXPECT_EQ(readFile(elsewhere + cs), cText);
    std::set<std::string> names;
    for (const orx::json::Pair& record : storedObject(projects + ".orximages"))
      for (const char* kind : {"prepared", "thumbnail", "metadata"}) {
        const std::string name = orx::findMember(record.value.getObj(), kind).getStr();
        EXPECT_TRUE(name.empty() || names.insert(name).second) << name << " is named twice";
      }
  }
}

// A cache thumbnail replaced by a file that cannot be read (not a picture, or cut short) or
// by a picture of another size than the program writes (the thumbnail's own data under a
// header claiming 2000 x 1200) is made again from its image at the next start, without an
// alert, and shown.
TEST_F(ProjectCaches, ADamagedOrWrongSizeThumbnailIsMadeAgainWithoutAnAlert) {
  ASSERT_NO_FATAL_FAILURE(makeProject("Generic JPEG"));
  const std::string thumbnail = projects + named(images[0], "thumbnail");
  const std::string made = readFile(thumbnail);
  const std::size_t frame = made.find("\xFF\xC0");  // the baseline frame header
  ASSERT_NE(frame, std::string::npos);
  const struct {
    const char* how;
    std::string bytes;
  } damages[] = {
      {"not a picture", "not a picture"},
      {"cut short", made.substr(0, made.size() / 2)},
      // Length, precision, then height and width, each two bytes with the high one first.
      {"2000 x 1200", made.substr(0, frame + 5) + "\x04\xB0\x07\xD0" + made.substr(frame + 9)},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.how);
    writeFile(thumbnail, damage.bytes);
    const Window main = start();
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(poll([&] { return readFile(thumbnail) == made; }, 60));
    EXPECT_TRUE(thumbnailsShown(main));
    EXPECT_EQ(messageBox(), 0u);
    EXPECT_EQ(recorded(images[0], "thumbnail"), orx::md5Hex(images[0] + ".thumbnail"));
    EXPECT_EQ(quit(main), 0) << readFile(home + "/output");
  }
}

// The name of one of an image's cache files is held by a link, as a cleaner or a hand may
// leave it: to a photograph outside the projects folder, to no file, or to a folder. The
// start neither reads it nor writes through it: the photograph stays byte for byte, nothing
// new stands outside the folder, and the record gets a file of its own in the folder, a
// thumbnail or metadata text made again; a developed file is named by none until Prepare
// makes one.
TEST_F(ProjectCaches, CacheNamesHeldByLinksAreNeitherReadNorFollowed) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(makeProject("Generic JPEG"));
  const std::string& image = images[0];
  const std::string outside = home + "/outside/";
  const std::string photograph = outside + "photo.jpg";
  makeDirectories(outside + "folder");
  const std::string photographBytes =
      readFile(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev+2.jpg");
  writeFile(photograph, photographBytes);
  // Everything under the outside folder, with the bytes of its files; each case starts from
  // the same.
  const auto outsideFiles = [&] {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside))
      found[entry.path()] = entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
    return found;
  };
  const std::map<std::string, std::string> untouched = outsideFiles();
  const struct {
    const char* shape;
    std::string end;
  } links[] = {{"to a photograph", photograph},
               {"dangling", outside + "missing.jpg"},
               {"to a folder", outside + "folder"}};
  const struct {
    const char* key;
    const char* suffix;
  } kinds[] = {{"thumbnail", ".thumbnail"}, {"metadata", ".metadata"}, {"prepared", ".prepared"}};
  for (const auto& kind : kinds)
    for (const auto& link : links) {
      SCOPED_TRACE(std::string(kind.key) + " " + link.shape);
      fs::remove_all(outside);
      makeDirectories(outside + "folder");
      writeFile(photograph, photographBytes);
      const std::string own = orx::md5Hex(image + kind.suffix);
      const std::string cache = projects + own;
      fs::remove(cache);
      fs::create_symlink(link.end, cache);
      storeName(image, kind.key, own);
      const auto ownFile = [&] {
        return fs::is_regular_file(fs::symlink_status(cache)) && recorded(image, kind.key) == own;
      };
      const auto done = [&] {
        if (std::string(kind.key) == "prepared") return recorded(image, kind.key).empty();
        return ownFile() && cachesMade();
      };
      const Window main = start();
      ASSERT_NE(main, 0u);
      EXPECT_TRUE(poll(done, 60)) << readFile(projects + ".orximages");
      EXPECT_EQ(quit(main), 0) << readFile(home + "/output");
      EXPECT_TRUE(done());
      if (std::string(kind.key) == "metadata") {
        EXPECT_NE(readFile(cache).find("Camera Model Name"), std::string::npos);
      }
      EXPECT_TRUE(outsideFiles() == untouched);
    }
}

namespace {

// The processes whose parent is `parent`.
std::vector<pid_t> childProcesses(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Field 4 of /proc/<pid>/stat, after the name in parentheses that may hold blanks.
    const std::string stat = readFile(entry.path().string() + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 1));
    std::string state;
    long ppid = 0;
    if (fields >> state >> ppid && ppid == parent) children.push_back(pid_t(std::stol(name)));
  }
  return children;
}

}  // namespace

// Under a file-size limit (ulimit -f) below the full metadata text of the images (8,427
// bytes for the night frames), a Create many leaves no metadata file cut short: each is
// whole or absent, and the next start without the limit makes the missing ones whole.
TEST_F(ProjectCaches, AMetadataTextCutShortByTheFileSizeLimitIsNotKept) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  std::vector<std::string> frames;
  std::string chosen;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG"}) {
    frames.push_back(home + "/night/" + name);
    makeDirectories(home + "/night");
    writeFile(frames.back(), readFile(night + name));
    chosen += frames.back() + "\n";
  }
  // A text is whole when it holds the lines exiftool prints for the frame; an exiftool kept
  // running may give a group's tags in another order than a new one.
  const auto lines = [](const std::string& text) {
    std::multiset<std::string> found;
    std::istringstream in(withoutAccessTime(text));
    for (std::string line; std::getline(in, line);) found.insert(line);
    return found;
  };
  const auto whole = [&](const std::string& frame) {
    return lines(readFile(projects + orx::md5Hex(frame + ".metadata"))) ==
           lines(orxtest::runChild({"exiftool", "-q", "-g", frame}).output);
  };
  const auto present = [&](const std::string& frame) {
    return std::filesystem::exists(projects + orx::md5Hex(frame + ".metadata"));
  };
  Window main = 0;
  {
    const ScopedEnvironment files("ORX_CHOSEN_FILES", chosen.c_str());
    main = start({}, title, ORXGUI_REPAIR_STOPS);
  }
  ASSERT_NE(main, 0u);
  // The program and the exiftool it keeps running, as a limit set in the shell would.
  ASSERT_TRUE(limitFileSize(8192));
  for (const pid_t child : childProcesses(pid)) {
    rlimit limit{8192, RLIM_INFINITY};
    EXPECT_EQ(prlimit(child, RLIMIT_FSIZE, &limit, nullptr), 0);
  }
  // Create many stores its projects once the short batch has written its small texts. A
  // press before the window takes keys is lost: the user presses again, once a Create many
  // would have stored its projects.
  const auto created = [&] {
    return readFile(projects + ".orxprojects").find(frames[1]) != std::string::npos;
  };
  int waited = 0;
  ASSERT_TRUE(poll(
      [&] {
        if (waited++ % 250 == 0) pressKey(main, XK_M, ControlMask | ShiftMask);
        return created();
      },
      60));
  // The full batch, after the thumbnails, replaces or removes each short text.
  const auto fullBatchDone = [&] {
    for (const std::string& frame : frames)
      if (present(frame) && readFile(projects + orx::md5Hex(frame + ".metadata")).size() < 1000)
        return false;
    return true;
  };
  EXPECT_TRUE(poll(fullBatchDone, 60)) << readFile(projects + ".orximages");
  for (const std::string& frame : frames)
    EXPECT_TRUE(!present(frame) || whole(frame)) << frame;
  ASSERT_TRUE(limitFileSize(RLIM_INFINITY));
  EXPECT_EQ(quit(main), 0) << readFile(home + "/output");

  main = start();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(poll([&] { return whole(frames[0]) && whole(frames[1]); }, 60))
      << readFile(projects + ".orximages");
  EXPECT_EQ(quit(main), 0);
}

// Create many moves the new images' metadata files into the projects folder, then renames
// the projects file and the images file into place. Killed after each of these renames, it
// leaves files that no record names only until the next start, which removes them and
// makes the cache files of the images the stored projects name.
TEST_F(ProjectCaches, ACreateManyKilledAtEachRenameLeavesNoFileThatNoRecordNames) {
  std::string chosen;
  for (const std::string& image : images) chosen += image + "\n";
  const ScopedEnvironment files("ORX_CHOSEN_FILES", chosen.c_str());
  // Three metadata files, then the projects file and the images file.
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE("killed after rename " + std::to_string(step));
    for (const std::string& folder : {projects, home + "/orxtemplates/"}) {
      std::filesystem::remove_all(folder);
      makeDirectories(folder);
    }
    Window main = 0;
    {
      const ScopedEnvironment stop("ORX_STOP_AT_RENAME_STEP", std::to_string(step).c_str());
      const ScopedEnvironment folder("ORX_RENAME_FOLDER", (home + "/orxprojects").c_str());
      main = start({}, title, ORXGUI_REPAIR_STOPS);
    }
    ASSERT_NE(main, 0u);
    // A press before the window takes keys is lost: the user presses again.
    int status = 0, waited = 0;
    ASSERT_TRUE(poll(
        [&] {
          if (waited++ % 50 == 0) pressKey(main, XK_M, ControlMask | ShiftMask);
          return waitpid(pid, &status, WNOHANG) == pid;
        },
        60));
    pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << readFile(home + "/output");

    main = start();
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(poll([&] { return unnamedFiles().empty() && cachesMade(); }, 60))
        << ::testing::PrintToString(unnamedFiles());
    EXPECT_EQ(quit(main), 0);
    EXPECT_EQ(unnamedFiles(), std::vector<std::string>());
    EXPECT_TRUE(cachesMade()) << readFile(projects + ".orximages");
  }
}

// A start and a quit that change nothing leave the tables as they were: neither file is
// written again, so a program that ends later writes no table it did not change.
TEST_F(ProjectCaches, AStartAndAQuitThatChangeNothingLeaveTheTablesUntouched) {
  ASSERT_NO_FATAL_FAILURE(makeProject("Generic JPEG"));
  const std::string tables[] = {projects + ".orxprojects", projects + ".orximages"};
  const auto identity = [](const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return std::to_string(info.st_ino) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
  };
  std::map<std::string, std::string> bytes, identities;
  for (const std::string& table : tables) {
    bytes[table] = readFile(table);
    identities[table] = identity(table);
  }
  const Window main = start();
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(thumbnailsShown(main));
  EXPECT_EQ(quit(main), 0);
  for (const std::string& table : tables) {
    EXPECT_EQ(readFile(table), bytes[table]) << table;
    EXPECT_EQ(identity(table), identities[table]) << table << " was written again";
  }
  EXPECT_FALSE(std::filesystem::exists(home + "/orxtemplates/.orxtemplates"));
}

// The launcher clicked twice: the second program on the same HOME says that Kelvanta already
// runs with these projects and ends at once, writing nothing (neither the preferences nor the
// tables, and no cache file goes). The first goes on; a project it makes afterwards is
// stored whole when both have ended.
TEST_F(ProjectCaches, ASecondProgramOnTheSameProjectsIsRefusedAndTheFirstsWorkStaysWhole) {
  ASSERT_NO_FATAL_FAILURE(makeProject("Generic JPEG"));
  const Window main = start();
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(thumbnailsShown(main));
  const std::vector<std::string> folders = {home + "/.fltk/orx", projects, home + "/orxtemplates"};
  const std::map<std::string, std::string> before = filesIn(folders);

  // Its alerts printed, into an output of its own.
  pid_t second = -1;
  {
    const std::string output = home + "/second-output";
    char* argv[] = {const_cast<char*>(ORXGUI_PREFERENCES_STOPS), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&second, ORXGUI_PREFERENCES_STOPS, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  Window refusal = 0, secondMain = 0;
  ASSERT_TRUE(poll(
      [&] {
        refusal = findMessageBox(second);
        secondMain = findWindow(title, second);
        return refusal || secondMain;
      },
      30));
  EXPECT_NE(refusal, 0u) << "the second program started";
  int status = -1;
  if (refusal) {
    EXPECT_TRUE(poll(
        [&] {
          return readFile(home + "/second-output")
                     .find("alert: Kelvanta already runs with the projects in \"" + home +
                           "/orxprojects\".\nThis start ends without changing anything; go on "
                           "in the window that is open.\n") != std::string::npos;
        },
        30))
        << readFile(home + "/second-output");
    int waited = 0;
    EXPECT_TRUE(poll(
        [&] {
          if (waited++ % 50 == 0 && findMessageBox(second)) pressKey(refusal, XK_Return, 0);
          return waitpid(second, &status, WNOHANG) == second;
        },
        30));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(filesIn(folders), before);
  }

  clickAt(main, 50, 267);  // the first row's free area
  pressKey(main, XK_u, ControlMask);
  ASSERT_TRUE(poll([&] { return readFile(projects + ".orxprojects").find("three_1") != std::string::npos; }, 60));
  EXPECT_EQ(quit(main), 0);
  if (secondMain) {  // the user ends the other window too
    sendCloseRequest(secondMain);
    poll([&] { return waitpid(second, &status, WNOHANG) == second; }, 30);
  }
  if (waitpid(second, &status, WNOHANG) == 0) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }

  const orx::json::Object stored = storedObject(projects + ".orxprojects");
  std::vector<std::string> listed;
  for (const orx::json::Pair& project : stored) listed.push_back(project.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"Kelvanta Projects File", "three", "three_1"}));
  for (const std::string& image : images)
    EXPECT_EQ(orx::findMember(orx::findMember(storedObject(projects + ".orximages"), image).getObj(),
                              "count"),
              orx::json::Value(2))
        << image;
  EXPECT_TRUE(cachesMade());
}

// The folder of a project's two images moved; the start asks where, and the repair is
// stored. A kill after any file the repair makes, writes or removes loses nothing: the next
// start finds every record with its three cache files, under the old paths (and asks again)
// or under the new ones, shows the thumbnails once repaired, and leaves no file of the
// killed repair in the folders.
TEST_F(Program, ARepairOfAMovedFolderKilledAfterAnyStepLosesNoRecordAndLeavesNoFile) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const std::vector<std::string> names = {"DSC08201.JPG", "DSC08202.JPG"};
  const std::string old = home + "/photos/bracket/";
  // The dialog's first level ("tmp/" of /tmp/orxshell...) is given the folder "moved": the
  // levels after it follow there.
  const std::string first = home.substr(1, home.find('/', 1));
  const std::string moved = home + "/moved/" + home.substr(first.size() + 1) + "/photos/bracket/";
  const std::string projects = home + "/orxprojects/", templates = home + "/orxtemplates/";
  makeDirectories(old);
  makeDirectories(projects);
  std::string records, list, layers;
  for (const std::string& name : names) {
    writeFile(old + name, readFile(night + name));
    records += std::string(records.empty() ? "" : ",") + "\"" + old + name +
               "\": {\"count\": 1, \"prepared\": \"\", \"thumbnail\": \"\", \"metadata\": \"\"}";
    list += std::string(list.empty() ? "" : ",") + "\"" + old + name + "\"";
    layers += std::string(layers.empty() ? "" : ",") + "{\"Visibility\": 0, \"Path\": \"" + old +
              name + "\"}";
  }
  writeFile(projects + ".orximages", "{\"Kelvanta Project Images File\": 4, " + records + "}");
  // The Average layers name their images too: they move with the images or not at all.
  writeFile(projects + ".orxprojects", "{\"Kelvanta Projects File\": 4, \"night\": "
                                       "{\"ParameterSet\": \"Generic JPEG\", \"Images\": [" +
                                           list + "], \"Active\": \"ORXExposer\", \"ORXExposer\": "
                                           "{\"Average\": {\"Layers\": [" + layers + "]}}}}");
  const char* const kinds[] = {"thumbnail", "metadata", "prepared"};
  // The cache file a stored record names, empty while there is none.
  const auto named = [&](const std::string& path, const char* kind) {
    const orx::json::Object table = storedObject(projects + ".orximages");
    const orx::json::Value& record = orx::findMember(table, path);
    const std::string name = orx::findMember(record.getObj(), kind).getStr();
    return !name.empty() && std::filesystem::is_regular_file(projects + name) ? name
                                                                               : std::string();
  };
  // A first start makes the thumbnails and metadata; the prepared files stand in for those
  // Prepare writes.
  {
    const Window main = start();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(poll(
        [&] {
          for (const std::string& name : names)
            if (named(old + name, "thumbnail").empty() || named(old + name, "metadata").empty())
              return false;
          return true;
        },
        60));
    ASSERT_EQ(closeAndWait(main), 0);
  }
  orx::json::Object table = storedObject(projects + ".orximages");
  std::map<std::string, std::string> contents;  // image name and kind to the cache file's bytes
  for (orx::json::Pair& record : table) {
    if (record.value.type() != orx::json::Type::Object) continue;
    const std::string image = record.name.substr(old.size());
    const std::string prepared = orx::md5Hex(record.name + ".prepared");
    writeFile(projects + prepared, "developed " + image);
    for (orx::json::Pair& field : record.value.getObj())
      if (field.name == "prepared") field.value = prepared;
    for (const char* kind : kinds)
      contents[image + kind] = readFile(projects + orx::findMember(record.value.getObj(), kind).getStr());
  }
  writeFile(projects + ".orximages", orx::json::writeFormatted(orx::json::Value(table)));
  makeDirectories(templates);
  const std::map<std::string, std::string> before = filesIn({projects, templates});
  makeDirectories(moved.substr(0, moved.size() - 8));
  std::filesystem::rename(home + "/photos/bracket", moved.substr(0, moved.size() - 1));

  // Every record is stored under `folder` with its three cache files, named after its path,
  // as is every image of the project and every layer's image.
  const auto expectStoredUnder = [&](const std::string& folder) {
    const orx::json::Object images = storedObject(projects + ".orximages");
    EXPECT_EQ(images.size(), names.size() + 1) << readFile(projects + ".orximages");
    orx::json::Array paths;
    for (const std::string& image : names) {
      paths.push_back(folder + image);
      for (const char* kind : kinds) {
        SCOPED_TRACE(folder + image + " " + kind);
        const std::string name = named(folder + image, kind);
        EXPECT_EQ(name, orx::md5Hex(folder + image + "." + kind));
        EXPECT_EQ(readFile(projects + name), contents[image + kind]);
      }
    }
    const orx::json::Object list = storedObject(projects + ".orxprojects");
    const orx::json::Value& project = orx::findMember(list, "night");
    EXPECT_EQ(orx::findMember(project.getObj(), "Images"), orx::json::Value(paths))
        << readFile(projects + ".orxprojects");
    const orx::json::Value& average =
        orx::findMember(orx::findMember(project.getObj(), "ORXExposer").getObj(), "Average");
    orx::json::Array layerPaths;
    for (const orx::json::Value& layer : orx::findMember(average.getObj(), "Layers").getArray())
      layerPaths.push_back(orx::findMember(layer.getObj(), "Path"));
    EXPECT_EQ(orx::json::Value(layerPaths), orx::json::Value(paths));
  };
  // Only the tables' files and the cache files their records name.
  const auto expectNoStrayFile = [&] {
    for (const std::string& folder : {projects, templates}) {
      std::set<std::string> kept = {".orximages", ".orxprojects", ".orxtemplates",
                                    orx::folderLockName};
      const orx::json::Object table = storedObject(folder + ".orximages");
      for (const orx::json::Pair& record : table)
        for (const char* kind : kinds) kept.insert(orx::findMember(record.value.getObj(), kind).getStr());
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(kept.count(entry.path().filename())) << entry.path();
    }
  };
  const auto repaired = [&] {
    const std::string images = readFile(projects + ".orximages");
    const std::string list = readFile(projects + ".orxprojects");
    return images.find(old) == std::string::npos && images.find(moved) != std::string::npos &&
           list.find(old) == std::string::npos && list.find(moved) != std::string::npos &&
           !std::filesystem::exists(projects + ".orxrepair");
  };
  // The two thumbnails, photographs among the list's plain widgets.
  const auto expectThumbnailsShown = [&](Window main) {
    EXPECT_TRUE(poll([&] { return distinctColours(main, 90, 130, 320, 120) > 400; }, 30))
        << distinctColours(main, 90, 130, 320, 120);
  };
  const ScopedEnvironment chooser("ORX_CHOSEN_FOLDER", (home + "/moved").c_str());
  // Answers the question: the first level of the only row is given the folder "moved". The
  // row's buttons are made when it is first drawn: a click before that is clicked again.
  const auto answer = [&](Window dialog) {
    int waited = 0;
    return poll(
        [&] {
          if (!findWindow("Missing paths recovery", pid)) return true;
          if (waited++ % 25 == 0) clickAt(dialog, 12, 39);
          return false;
        },
        30);
  };

  int killed = 0;
  for (int step = 1; step < 100; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    for (const std::string& folder : {projects, templates}) {
      std::filesystem::remove_all(folder);
      makeDirectories(folder);
    }
    for (const auto& [path, bytes] : before) writeFile(path, bytes);
    Window main = 0, dialog = 0;
    {
      const ScopedEnvironment stop("ORX_STOP_AT_REPAIR_STEP", std::to_string(step).c_str());
      main = start({}, title, ORXGUI_REPAIR_STOPS);
    }
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(poll([&] { return (dialog = findWindow("Missing paths recovery", pid)) != 0; }, 30));
    ASSERT_TRUE(answer(dialog));
    int status = 0;
    bool ended = false;
    ASSERT_TRUE(poll([&] { return (ended = waitpid(pid, &status, WNOHANG) == pid) || repaired(); }, 60))
        << readFile(home + "/output");
    if (!ended) {
      // Past the repair's last step.
      expectStoredUnder(moved);
      expectNoStrayFile();
      expectThumbnailsShown(main);
      EXPECT_EQ(closeAndWait(main), 0);
      break;
    }
    pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << readFile(home + "/output");
    ++killed;

    main = start({}, title, ORXGUI_REPAIR_STOPS);
    ASSERT_NE(main, 0u);
    dialog = 0;
    ASSERT_TRUE(poll([&] { return (dialog = findWindow("Missing paths recovery", pid)) || repaired(); }, 30));
    if (dialog) {
      expectStoredUnder(old);
      expectNoStrayFile();
      ASSERT_TRUE(answer(dialog));
    }
    ASSERT_TRUE(poll(repaired, 60));
    expectStoredUnder(moved);
    expectNoStrayFile();
    expectThumbnailsShown(main);
    EXPECT_EQ(closeAndWait(main), 0);
  }
  // A record, six links, the mark, the Projects tab's two table files (the Templates tab's
  // did not change and are not written) and six old names.
  EXPECT_EQ(killed, 16);
}

namespace {

// `text` typed into window `w` of another process, key by key, with Shift where the key
// needs it.
void typeText(Window w, const std::string& text) {
  for (const char c : text) {
    const KeySym key = KeySym(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(fl_display, key);
    const bool shifted = XkbKeycodeToKeysym(fl_display, code, 0, 0) != key;
    pressKey(w, key, shifted ? ShiftMask : 0);
  }
}

// The height of window `w`: the editor's window fits its height to the panel shown.
int heightOf(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(fl_display, w, &a) ? a.height : -1;
}

// An area of a top-level window, and the pixels it showed once.
struct Area {
  int x, y, w, h;
  std::vector<unsigned long> seen = {};
};

// The pixels that window `w` shows in `area`, empty while another window (of any program
// on the display, or a menu) lies over it; `w` is then raised.
std::vector<unsigned long> pixelsOf(Window w, const Area& area) {
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(fl_display, w, RootWindow(fl_display, fl_screen), area.x, area.y,
                        &rootX, &rootY, &child);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  bool above = false, covered = false;
  XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !covered; ++i) {  // from the bottom up
    XWindowAttributes a;
    if (children[i] == w) above = true;
    else if (above && XGetWindowAttributes(fl_display, children[i], &a) && a.map_state == IsViewable)
      covered = a.x < rootX + area.w && rootX < a.x + a.width + 2 * a.border_width &&
                a.y < rootY + area.h && rootY < a.y + a.height + 2 * a.border_width;
  }
  if (children) XFree(children);
  std::vector<unsigned long> pixels;
  if (covered) {
    XRaiseWindow(fl_display, w);
    XFlush(fl_display);
    return pixels;
  }
  XImage* image = XGetImage(fl_display, w, area.x, area.y, unsigned(area.w), unsigned(area.h),
                            AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int row = 0; row < area.h; ++row)
    for (int column = 0; column < area.w; ++column) pixels.push_back(XGetPixel(image, column, row));
  XDestroyImage(image);
  return pixels;
}

}  // namespace

// A session a photographer has: the tripod bracket opened from the command line and saved,
// a response curve measured into the user's curves, which lists it, the save panel shown
// again, that curve picked for the set's output there, and Quit. The run rebuilds the sets
// and their curve list while the save panel holds the set's output controls.
TEST_F(Program, ASaveAfterAProfilingRunShowsTheNewCurveAndQuitStoresItsPick) {
  const std::string data = home + "/data";
  const std::string curves = data + "/orxgui/profiles";
  makeDirectories(curves);
  const ScopedEnvironment withData("XDG_DATA_HOME", data.c_str());
  // The output TRC list: "none", "(i) linear", the program's curves, then the user's.
  const std::string program = ORXGUI_PROGRAM;
  const std::string programCurves = program.substr(0, program.rfind('/')) + "/profiles";
  int listedBefore = 2;
  for (const auto& entry : std::filesystem::directory_iterator(programCurves))
    listedBefore += fl_filename_match(entry.path().filename().c_str(), "*.trc") ? 1 : 0;
  ASSERT_FALSE(std::filesystem::exists(programCurves + "/mine.trc"));

  const std::string tripod = std::string(ORX_TESTDATA_DIR) + "/bracketed-window-tripod/";
  const Window editor =
      start({tripod + "window_ev0.jpg", tripod + "window_ev-2.jpg", tripod + "window_ev-4.jpg"},
            "window_ev-2---window_ev0 - Kelvanta Studio");
  ASSERT_NE(editor, 0u) << readFile(home + "/output");
  // An area of the editor's window as it shows now, or whether it shows something else.
  const auto see = [&](Area& area) {
    return poll([&] { return !(area.seen = pixelsOf(editor, area)).empty(); }, 30);
  };
  const auto changed = [&](const Area& area) {
    const std::vector<unsigned long> pixels = pixelsOf(editor, area);
    return !pixels.empty() && pixels != area.seen;
  };
  // Clicks at (x, y) of `w` until `done` holds, again after `every` seconds: a click while
  // the images' work runs is dropped. A toggle is clicked again only once it surely was.
  const auto clickUntil = [&](Window w, int x, int y, auto done, int every = 5) {
    int waited = 0;
    return poll(
        [&] {
          if (done()) return true;
          if (waited++ % (every * 50) == 0) clickAt(w, x, y);
          return false;
        },
        90);
  };
  int status = 0;  // once ended
  const auto running = [&] {
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid > 0;
  };
  const auto ending = [&] {
    return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                               : "ended with status " + std::to_string(WEXITSTATUS(status));
  };

  // The toolbar's Save: the chooser, where the path is typed, then the panel's Save.
  const int hdrHeight = heightOf(editor);  // with the HDR creation panel
  Window chooser = 0;
  ASSERT_TRUE(clickUntil(editor, 365, 47, [&] { return (chooser = findWindow("Save Image", pid)) != 0; }));
  const int saveHeight = heightOf(editor);
  ASSERT_NE(saveHeight, hdrHeight);
  const std::string saved = home + "/merged.tif";
  typeText(chooser, saved);
  pressKey(chooser, XK_Return, 0);
  ASSERT_TRUE(poll([&] { return findWindow("Save Image", pid) == 0; }, 30));
  ASSERT_TRUE(clickUntil(editor, 370, 607, [&] { return std::filesystem::exists(saved); }));
  Area outputTrc{45, 267, 160, 20};  // the panel's output TRC choice, at "none"
  ASSERT_TRUE(see(outputTrc));

  // "@>", the profiling row's Save, the Profile window's Browse, the curve's name typed.
  ASSERT_TRUE(clickUntil(editor, 10, 47, [&] {
    return findWindow("TRC", pid) != 0 && heightOf(editor) != saveHeight;
  }, 30));
  ASSERT_NE(heightOf(editor), hdrHeight);  // the profiling panel's
  Window profile = 0;
  ASSERT_TRUE(clickUntil(editor, 160, 47, [&] { return (profile = findWindow("Profile", pid)) != 0; }));
  ASSERT_TRUE(clickUntil(profile, 385, 40, [&] { return (chooser = findWindow("Save Profile", pid)) != 0; }));
  typeText(chooser, curves + "/mine");
  pressKey(chooser, XK_Return, 0);
  ASSERT_TRUE(poll([&] { return findWindow("Save Profile", pid) == 0; }, 30));
  // Run, until the curve is written whole and the program that wrote it has ended.
  const std::string curve = curves + "/mine.trc";
  const auto profilerRuns = [&] {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::istringstream stat(readFile(entry.path().string() + "/stat"));
      std::string number, name, state;
      pid_t parent = 0;
      if (stat >> number >> name >> state >> parent && parent == pid && name == "(orxprofiler)")
        return true;
    }
    return false;
  };
  ASSERT_TRUE(clickUntil(profile, 325, 272, [&] {
    return profilerRuns() || std::filesystem::exists(curve);
  }));
  ASSERT_TRUE(poll(
      [&] {
        std::error_code error;
        return std::filesystem::file_size(curve, error) == 524288u && !profilerRuns();
      },
      90))
      << readFile(home + "/output");
  ASSERT_TRUE(clickUntil(profile, 390, 272, [&] { return findWindow("Profile", pid) == 0; }));

  // "@>" back to the HDR creation panel, and the toolbar's Save again.
  ASSERT_TRUE(clickUntil(editor, 10, 47, [&] { return heightOf(editor) == hdrHeight; }, 30));
  EXPECT_TRUE(clickUntil(editor, 365, 47, [&] { return !running() || heightOf(editor) == saveHeight; }));
  ASSERT_TRUE(running()) << "after the second Save the program " << ending();

  // The output TRC choice lists the new curve after the program's: picked with the keys
  // in the list it pulls down, until the choice shows another item than before.
  bool picked = false;
  for (int attempt = 0; attempt < 3 && !picked && running(); ++attempt) {
    clickAt(editor, 125, 277);
    for (int i = 0; i < listedBefore; ++i) pressKey(editor, XK_Down, 0);
    pressKey(editor, XK_Return, 0);
    picked = poll([&] { return !running() || changed(outputTrc); }, 15) && running();
  }
  ASSERT_TRUE(running()) << "after the pick the program " << ending();
  EXPECT_TRUE(picked);

  // Quit (Ctrl+Q) stores the pick for the current set.
  int waited = 0;
  ASSERT_TRUE(poll(
      [&] {
        if (!running()) return true;
        if (waited++ % 250 == 0) pressKey(editor, XK_q, ControlMask);
        return false;
      },
      60));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "at Quit the program " << ending();
  Fl_Preferences root(Fl_Preferences::USER, orx::preferencesVendor, orx::preferencesApplication);
  Fl_Preferences parameter(root, "parameter");
  int current = -1;
  parameter.get("param_set_last_value_", current, -1);
  ASSERT_GE(current, 0);
  Fl_Preferences set(parameter, ("param_set_" + std::to_string(current)).c_str());
  char* stored = nullptr;
  set.get("param_output_trc_", stored, "");
  EXPECT_STREQ(stored, "mine.trc") << readFile(prefsFile);
  std::free(stored);
}

// A copy of a project, made by Duplicate (the row clicked, Ctrl+U) or by Save active of the
// same images named on the command line (Ctrl+Shift+S), killed after each file its save
// renames into place (the projects and images files of each tab). The next start shows
// the tables agreeing, and a Delete of the copy (its row clicked, the toolbar's Delete,
// Return in the question) leaves the first project's records and cache files: the start
// after it shows the first project's thumbnails with its Prepare, Edit and Render active.
TEST_F(Program, ACopyOfAProjectKilledAtEachRenameOfItsSaveLeavesTheOriginalWhole) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const std::string photos = home + "/photos/";
  const std::string projects = home + "/orxprojects/", templates = home + "/orxtemplates/";
  makeDirectories(photos);
  std::vector<std::string> images;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG"}) {
    images.push_back(photos + name);
    writeFile(images.back(), readFile(night + name));
  }
  const std::string original = "DSC08201---DSC08202", copy = original + "_1";
  const char* const kinds[] = {"thumbnail", "metadata"};
  // Started with `arguments`, the main window once its title names what it shows: the
  // images of the editor, or nothing in the project manager.
  const auto startShowing = [&](const std::vector<std::string>& arguments, const char* program) {
    Window w = 0;
    if (launch(arguments, program))
      poll([&] {
        return (w = findShownWindow(pid, [&](const std::string& name, Window shown) {
                  if (isMessageBox(shown, name)) return false;
                  return arguments.empty() ? name == title
                                           : name.size() > std::strlen(title) + 3 &&
                                                 name.compare(name.size() - std::strlen(title) - 3,
                                                              std::string::npos,
                                                              std::string(" - ") + title) == 0;
                })) != 0;
      }, 30);
    return w;
  };
  // The images' records as stored, each naming its cache files, which are all there.
  const auto storedWhole = [&] {
    const orx::json::Object table = storedObject(projects + ".orximages");
    for (const std::string& image : images)
      for (const char* kind : kinds) {
        const std::string name =
            orx::findMember(orx::findMember(table, image).getObj(), kind).getStr();
        if (name.empty() || !std::filesystem::is_regular_file(projects + name)) return false;
      }
    return true;
  };
  // The project, made of the images in the editor, and its thumbnails, which a second start
  // finishes when the first one's quit came before them.
  {
    const Window editor = startShowing(images, ORXGUI_PROGRAM);
    ASSERT_NE(editor, 0u);
    ASSERT_EQ(saveActiveAndQuit(editor, original), 0) << readFile(home + "/output");
    const Window main = start();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(poll(storedWhole, 60)) << readFile(projects + ".orximages");
    ASSERT_EQ(closeAndWait(main), 0);
  }
  const std::map<std::string, std::string> before = filesIn({projects, templates});
  // The thumbnails of the first row, photographs among the list's plain widgets.
  const auto thumbnailsShown = [&](Window main) {
    return poll([&] { return distinctColours(main, 90, 130, 320, 120) > 400; }, 30);
  };
  // The first project alone, and each image's record counting its one use and naming its
  // cache files, which are there.
  const auto expectTheOriginalWhole = [&] {
    const orx::json::Object list = storedObject(projects + ".orxprojects");
    const orx::json::Object table = storedObject(projects + ".orximages");
    std::vector<std::string> listed;
    for (const orx::json::Pair& project : list) listed.push_back(project.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Kelvanta Projects File", original}));
    EXPECT_EQ(table.size(), images.size() + 1) << readFile(projects + ".orximages");
    for (const std::string& image : images) {
      SCOPED_TRACE(image);
      const orx::json::Value& record = orx::findMember(table, image);
      EXPECT_EQ(orx::findMember(record.getObj(), "count"), orx::json::Value(1));
      for (const char* kind : kinds) {
        const std::string name = orx::findMember(record.getObj(), kind).getStr();
        ASSERT_EQ(name, orx::md5Hex(image + "." + kind)) << kind;
        // Opening the images in the editor writes their metadata files anew.
        if (std::string(kind) == "thumbnail")
          EXPECT_EQ(readFile(projects + name), before.at(projects + name));
        else
          EXPECT_FALSE(readFile(projects + name).empty());
      }
    }
  };

  // The first row's Prepare, Edit and Render, which a row shows greyed without images.
  const auto imageButtonsActive = [&](Window main) {
    return [main] {
      const int rowTop = 126;
      for (const int buttonTop : {65, 90, 115})
        if (darkPixels(main, 27, rowTop + buttonTop + 2, 60, 16) < 20) return false;
      return true;
    };
  };

  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } operations[] = {{"Duplicate", {}}, {"Save active", images}};
  // Below the projects file of two projects, above the images file and the cache files.
  const rlim_t sizeLimit = before.at(projects + ".orxprojects").size() * 3 / 2;
  for (const auto& [path, bytes] : before)
    ASSERT_TRUE(path == projects + ".orxprojects" || bytes.size() < sizeLimit) << path;
  const auto messageBox = [&] { return findMessageBox(pid); };
  const auto mainWindow = [&] {
    return findShownWindow(pid, [](const std::string& name, Window w) {
      return name.size() >= std::strlen(title) && !isMessageBox(w, name) &&
             name.compare(name.size() - std::strlen(title), std::string::npos, title) == 0;
    });
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    // The projects and images files of the Projects tab (the Templates tab's tables did not
    // change and are not written); then, as step 3, a run whose writes the file-size limit
    // refuses.
    for (int step = 1; step <= 3; ++step) {
      const bool limited = step == 3;
      SCOPED_TRACE(limited ? "under a file-size limit" : "killed after step " + std::to_string(step));
      for (const std::string& folder : {projects, templates}) {
        std::filesystem::remove_all(folder);
        makeDirectories(folder);
      }
      for (const auto& [path, bytes] : before) writeFile(path, bytes);
      Window main = 0;
      {
        const ScopedEnvironment stop("ORX_STOP_AT_SAVE_STEP", limited ? "0" : std::to_string(step).c_str());
        main = startShowing(operation.arguments, ORXGUI_REPAIR_STOPS);
      }
      ASSERT_NE(main, 0u);
      if (limited) {
        ASSERT_TRUE(limitFileSize(sizeLimit));
      }
      int status = 0;
      // Killed, or told that the files could not be written.
      const auto stopped = [&] {
        return limited ? messageBox() != 0 : waitpid(pid, &status, WNOHANG) == pid;
      };
      if (operation.arguments.empty()) {
        ASSERT_TRUE(thumbnailsShown(main));
        clickAt(main, 50, 267);  // the first row's free area
        pressKey(main, XK_u, ControlMask);
        ASSERT_TRUE(poll(stopped, 60)) << readFile(home + "/output");
      } else {
        // A press while the images' first work runs is dropped: the user presses again.
        int waited = 0;
        ASSERT_TRUE(poll(
            [&] {
              if (waited++ % 250 == 0) pressKey(main, XK_S, ControlMask | ShiftMask);
              return stopped();
            },
            60))
            << readFile(home + "/output");
      }
      if (limited) {
        // Every alert answered, the editor and the manager closed.
        int waited = 0;
        ASSERT_TRUE(poll(
            [&] {
              if (waitpid(pid, &status, WNOHANG) == pid) return true;
              if (waited++ % 50 == 0) {
                if (const Window alert = messageBox()) {
                  pressKey(alert, XK_Return, 0);
                } else if (const Window shown = mainWindow()) {
                  sendCloseRequest(shown);
                }
              }
              return false;
            },
            60))
            << readFile(home + "/output");
        ASSERT_TRUE(WIFEXITED(status)) << readFile(home + "/output");
      } else {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << readFile(home + "/output");
      }
      pid = -1;

      main = start();
      ASSERT_NE(main, 0u);
      ASSERT_TRUE(thumbnailsShown(main));
      if (!limited) {
        clickAt(main, 50, 417);  // the second row's free area
        clickAt(main, 374, 49);  // the toolbar's Delete
        Window question = 0;
        ASSERT_TRUE(poll([&] { return (question = messageBox()) != 0; }, 30));
        pressKey(question, XK_Return, 0);  // Confirm
        ASSERT_TRUE(poll(
            [&] { return readFile(projects + ".orxprojects").find(copy) == std::string::npos; }, 30));
        EXPECT_EQ(closeAndWait(main), 0);
        main = start();
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(thumbnailsShown(main));
      }
      EXPECT_TRUE(poll(imageButtonsActive(main), 30));
      EXPECT_EQ(closeAndWait(main), 0);
      expectTheOriginalWhole();
    }
  }
}

// A project listing an image twice (edited by hand or merged), opened with its row's Edit
// and saved active (Ctrl+Shift+S), which stores each image once, killed after each file the
// save renames into place (the projects and images files of each tab). The next start
// stores counts that are the uses the projects list, whichever files the kill left; so
// does the save that is not stopped.
TEST_F(Program, ASaveActiveKilledAtEachRenameLeavesCountsThatTheNextStartStoresRight) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const std::string photos = home + "/photos/";
  const std::string projects = home + "/orxprojects/", templates = home + "/orxtemplates/";
  makeDirectories(photos);
  makeDirectories(projects);
  std::vector<std::string> images;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG"}) {
    images.push_back(photos + name);
    writeFile(images.back(), readFile(night + name));
  }
  const std::string& a = images[0];
  std::string list, records;
  for (const std::string& image : {a, images[1], images[2], a})
    list += std::string(list.empty() ? "" : ", ") + "\"" + image + "\"";
  for (const std::string& image : images)
    records += ", \"" + image + "\": {\"count\": " + (image == a ? "2" : "1") +
               ", \"prepared\": \"\", \"thumbnail\": \"\", \"metadata\": \"\"}";
  writeFile(projects + ".orxprojects", "{\"Kelvanta Projects File\": 4, \"repeated\": "
                                       "{\"ParameterSet\": \"Generic JPEG\", \"Images\": [" +
                                           list + "]}}");
  writeFile(projects + ".orximages", "{\"Kelvanta Project Images File\": 4" + records + "}");
  const auto disagreement = [&] {
    return storedCountsDisagreement(projects, ".orxprojects") +
           storedCountsDisagreement(templates, ".orxtemplates");
  };
  // The first start makes the thumbnails and metadata files, so that no job of theirs
  // stores the tables during the runs below.
  const auto cacheFilesStored = [&] {
    const orx::json::Object table = storedObject(projects + ".orximages");
    for (const std::string& image : images)
      for (const char* kind : {"thumbnail", "metadata"}) {
        const std::string name =
            orx::findMember(orx::findMember(table, image).getObj(), kind).getStr();
        if (name.empty() || !std::filesystem::is_regular_file(projects + name)) return false;
      }
    return true;
  };
  {
    const Window main = start();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(poll(cacheFilesStored, 60)) << readFile(projects + ".orximages");
    ASSERT_EQ(closeAndWait(main), 0);
    ASSERT_EQ(disagreement(), "");
  }
  const std::map<std::string, std::string> before = filesIn({projects, templates});
  const auto messageBox = [&] { return findMessageBox(pid); };
  const auto editor = [&] { return findWindow(("repeated - " + std::string(title)).c_str(), pid); };
  const auto savedOnce = [&] {
    const orx::json::Object list = storedObject(projects + ".orxprojects");
    const orx::json::Value& stored = orx::findMember(list, "repeated");
    return orx::findMember(stored.getObj(), "Images").getArray().size() == images.size();
  };
  // Not stopped (0), then killed after each of the save's four renames.
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE(step == 0 ? "not stopped" : "killed after step " + std::to_string(step));
    for (const std::string& folder : {projects, templates}) {
      std::filesystem::remove_all(folder);
      makeDirectories(folder);
    }
    for (const auto& [path, bytes] : before) writeFile(path, bytes);
    Window main = 0;
    {
      const ScopedEnvironment stop("ORX_STOP_AT_SAVE_STEP", std::to_string(step).c_str());
      main = start({}, title, ORXGUI_REPAIR_STOPS);
    }
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(poll([&] { return distinctColours(main, 90, 130, 320, 120) > 400; }, 30));
    // The row's Edit, and its word on the repeated image answered; then Save active, pressed
    // again while the images' first work drops it, until the process ends or has saved.
    int waited = 0;
    ASSERT_TRUE(poll(
        [&] {
          if (editor() && !messageBox()) return true;
          if (waited++ % 50 == 0) {
            if (const Window alert = messageBox()) pressKey(alert, XK_Return, 0);
            else if (!editor()) clickAt(main, 57, 126 + 90 + 8);  // the first row's Edit
          }
          return false;
        },
        60))
        << readFile(home + "/output");
    int status = 0;
    bool ended = false;
    waited = 0;
    const bool done = poll(
        [&] {
          if ((ended = waitpid(pid, &status, WNOHANG) == pid)) return true;
          if (step == 0 && savedOnce() && disagreement().empty()) return true;
          if (waited++ % 250 == 0) {
            if (const Window alert = messageBox()) pressKey(alert, XK_Return, 0);
            else if (const Window shown = editor()) pressKey(shown, XK_S, ControlMask | ShiftMask);
          }
          return false;
        },
        60);
    if (step == 0) {
      EXPECT_TRUE(done && !ended) << disagreement() << readFile(home + "/output");
      EXPECT_TRUE(savedOnce());
      ASSERT_EQ(saveActiveAndQuit(editor(), "repeated"), 0);
      continue;
    }
    ASSERT_TRUE(done && ended) << readFile(home + "/output");
    pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << readFile(home + "/output");
    main = start();
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(poll([&] { return disagreement().empty(); }, 30)) << disagreement();
    EXPECT_EQ(closeAndWait(main), 0);
  }
}

// Photographs copied from an older archive carry names that are no UTF-8 (Latin-1, broken
// sequences) beside names that are. Three of one name opened from the command line, saved
// active and the program quit: the next start takes the projects and images files whole
// (no alert, nothing set aside), the row shows the photographs' thumbnails and its Edit
// opens them by their true bytes, and the files and the preferences keep every path byte
// for byte. A project named after such photographs takes '_' for each byte that is no text.
TEST_F(Program, PhotographsOfAnyNameAreStoredByteForByteAndOpenAgainAtTheNextStart) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/";
  const std::string projects = home + "/orxprojects/";
  const struct {
    const char* what;
    std::string name;     // of the photographs' folder, and of each photograph before "_<n>"
    std::string project;  // the name of the project saved active
  } cases[] = {
      {"Latin-1", "f\xe9te", "f_te_1---f_te_3"},
      {"lone continuation byte", "a\x80z", "a_z_1---a_z_3"},
      {"overlong form of '/'", "x\xc0\xafy", "x__y_1---x__y_3"},
      {"cut multi-byte sequence", "euro\xe2\x82", "euro___1---euro___3"},
      {"valid non-ASCII", "f\xc3\xaate", "f\xc3\xaate_1---f\xc3\xaate_3"},
      {"ASCII", "party", "party_1---party_3"},
  };
  const std::string suffix = std::string(" - ") + title;
  const auto editor = [&] {
    return findShownWindow(pid, [&](const std::string& name, Window w) {
      return name.size() > suffix.size() &&
             name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
             !isMessageBox(w, name);
    });
  };
  const auto alerts = [&] {
    const std::string output = readFile(home + "/output");
    return output.find("alert: ") == std::string::npos ? std::string() : output;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(projects);
    std::filesystem::remove_all(home + "/photos");
    const std::string folder = home + "/photos/" + c.name;
    makeDirectories(folder);
    std::vector<std::string> images;
    for (const char* n : {"1", "2", "3"}) {
      images.push_back(folder + "/" + c.name + "_" + n + ".jpg");
      writeFile(images.back(), readFile(night + "DSC0820" + n + ".JPG"));
    }
    ASSERT_TRUE(launch(images, ORXGUI_PREFERENCES_STOPS));
    ASSERT_TRUE(poll([&] { return editor() != 0; }, 60)) << readFile(home + "/output");
    // The projects file holds the one project, of the photographs' paths.
    const auto expectStored = [&] {
      const orx::json::Object stored = storedObject(projects + ".orxprojects");
      EXPECT_EQ(stored.size(), 2u) << readFile(projects + ".orxprojects");
      if (stored.size() != 2) return;
      EXPECT_EQ(stored[1].name, c.project);
      EXPECT_EQ(orx::findMember(stored[1].value.getObj(), "Images"),
                orx::json::Value(orx::json::Array(images.begin(), images.end())));
    };
    // When the project was stored last, by the row's date.
    const auto stored = [&] {
      const orx::json::Object list = storedObject(projects + ".orxprojects");
      return list.size() == 2 ? orx::findMember(list[1].value.getObj(), "ModificationDate").getReal()
                              : 0.0;
    };
    ASSERT_EQ(saveActiveAndQuit(editor(), "\"Images\""), 0);
    expectStored();
    const double firstStore = stored();

    // The next start: the row's thumbnails drawn, then its Edit, and Save active again.
    ASSERT_TRUE(launch({}, ORXGUI_PREFERENCES_STOPS));
    Window main = 0;
    ASSERT_TRUE(poll([&] { return (main = findWindow(title, pid)) != 0; }, 30));
    EXPECT_TRUE(poll([&] { return distinctColours(main, 90, 130, 320, 120) > 400; }, 60))
        << readFile(home + "/output");
    int waited = 0;
    EXPECT_TRUE(poll(
        [&] {
          if (waited++ % 50 == 0 && !editor()) clickAt(main, 57, 126 + 90 + 8);
          return editor() != 0;
        },
        60));
    EXPECT_EQ(alerts(), "");
    // Save active is dropped while the images' first work runs: pressed until it stored.
    waited = 0;
    EXPECT_TRUE(poll(
        [&] {
          if (waited++ % 250 == 0 && editor()) pressKey(editor(), XK_S, ControlMask | ShiftMask);
          return stored() != firstStore;
        },
        60));
    ASSERT_EQ(saveActiveAndQuit(editor(), "\"Images\""), 0);

    expectStored();
    std::vector<std::string> recorded;
    for (const orx::json::Pair& record : storedObject(projects + ".orximages"))
      recorded.push_back(record.name);
    EXPECT_EQ(recorded, (std::vector<std::string>{"Kelvanta Project Images File", images[0],
                                                  images[1], images[2]}));
    for (const auto& entry : std::filesystem::directory_iterator(projects))
      EXPECT_EQ(entry.path().string().find(".damaged"), std::string::npos) << entry.path();
    Fl_Preferences root(Fl_Preferences::USER, orx::preferencesVendor, orx::preferencesApplication);
    char chooser[4096] = "";
    root.get("input_file_chooser_dir_", chooser, "", sizeof chooser);
    EXPECT_EQ(std::string(chooser).rfind(folder, 0), 0u) << chooser;
  }
}
