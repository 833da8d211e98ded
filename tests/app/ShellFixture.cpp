/*
 * Shared helpers for the application tests. ScriptedDialogs and TypedNames stand in for message
 * boxes and the file chooser: they record what was asked and hand back queued answers. TempHome
 * gives each test a fresh HOME and TMPDIR and removes them afterwards. The event helpers build X
 * events, send them with XSendEvent to the window's own X id and flush; settle and waitUntil then
 * pump the toolkit loop until the events are handled. whenChooserIsUp places an action in the
 * toolkit's check hook, so that keys reach a file dialog from inside its own nested event loop.
 */
#include "tests/app/ShellFixture.h"

// Before the X headers, whose macros clash with names in these.
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "base/paths.h"
#include "tests/childOutput.h"
#include "toolkit/JoinedMinimizeWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <X11/keysym.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orxtest {

namespace {

// One line per box, line feeds shown as " | ", so that death-test patterns stay simple.
void echo(const char* kind, std::string text) {
  // The search resumes at the inserted space, which is never a line feed, so "a\nb" becomes "a |
  // b" in one pass.
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i))
    text.replace(i, 1, " | ");
  std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
}

}  // namespace

void ScriptedDialogs::alert(const std::string& text) {
  texts.push_back(text);
  echo("alert", text);
}

// With nothing scripted, the first offered answer is taken; at(0) throws when no choices are
// offered. Scripted answers are used oldest first. An answer the box does not offer fails the
// test, yet it is still returned.
orx::Answer ScriptedDialogs::choice(const std::string& question,
                                    const std::vector<orx::Choice>& choices) {
  texts.push_back(question);
  echo("choice", question);
  if (choiceAnswers.empty()) return choices.at(0).answer;
  const orx::Answer answer = choiceAnswers.front();
  choiceAnswers.pop_front();
  const bool offered = std::any_of(choices.begin(), choices.end(),
                                   [answer](const orx::Choice& c) { return c.answer == answer; });
  EXPECT_TRUE(offered) << "the scripted answer is not offered by: " << question;
  return answer;
}

// Records the label and reports a cancelled input, leaving the text untouched.
bool ScriptedDialogs::input(const std::string& label, std::string&) {
  texts.push_back(label);
  return false;
}

// With no names left, the default answer is returned. Otherwise the oldest name is chosen and the
// request's filter index is echoed back.
orx::FileChooserAnswer TypedNames::show(const orx::FileChooserRequest& request) {
  orx::FileChooserAnswer answer;
  if (names.empty()) return answer;
  answer.result = orx::FileChoice::chosen;
  answer.paths = {names.front()};
  answer.filterIndex = request.filterIndex;
  names.pop_front();
  return answer;
}

void TempHome::SetUp() {
  // Under TMPDIR: a death test's child that runs the test again from its start makes its
  // home inside the parent's temporary folder, which the parent's TearDown removes.
  std::string pattern = (std::filesystem::temp_directory_path() / "orxshellXXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` becomes the folder's path. The ASSERT ends
  // SetUp early when it fails.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  home = pattern;
  savedEnvironment.push_back(std::make_unique<ScopedEnvironment>("HOME", home.c_str()));
  // These variables are given null through ScopedEnvironment, so that the program's folders follow
  // only the new HOME.
  for (const char* v : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    savedEnvironment.push_back(std::make_unique<ScopedEnvironment>(v, nullptr));
  // What the program stages in the temporary folder stays in the test's own folder and
  // goes with it, also when a test ends the program by a kill.
  temporaryFolder = home + "/tmp";
  // mkdir fails when the folder already exists, which a fresh mkdtemp folder rules out.
  ASSERT_EQ(mkdir(temporaryFolder.c_str(), 0700), 0);
  savedEnvironment.push_back(std::make_unique<ScopedEnvironment>("TMPDIR", temporaryFolder.c_str()));
}

void TempHome::TearDown() {
  // The environment is given back before the folder goes. A failed removal is reported as a
  // failure, and the test still ends.
  savedEnvironment.clear();
  std::error_code error;
  std::filesystem::remove_all(home, error);
  EXPECT_FALSE(error) << error.message();
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces any earlier content. A stream error fails the calling test at this point.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

void setModificationTime(const std::string& path, long secondsSinceEpoch) {
  // Both the access time and the modification time are set to the given second.
  struct timeval times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

void makeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  ASSERT_FALSE(error) << path << ": " << error.message();
}

void seedUserPreferences() {
  makeDirectories(orx::preferencesDirectory());
  writeFile(orx::preferencesDirectory() + "/" + orx::preferencesApplication + ".prefs",
            readFile(orx::dataDirectory() + "/default.prefs"));
}

// Each extension gives two names, lower and upper case as file and extension: "tif" gives
// "tif.tif" and "TIF.TIF". The set merges them when the extension is already upper case.
std::set<std::string> namesOfExtensions(const std::vector<std::string>& extensions) {
  std::set<std::string> names;
  for (const std::string& extension : extensions) {
    std::string upper = extension;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    names.insert(extension + "." + extension);
    names.insert(upper + "." + upper);
  }
  return names;
}

void writeFilesOfExtensions(const std::string& folder, const std::vector<std::string>& extensions) {
  makeDirectories(folder);
  for (const std::string& name : namesOfExtensions(extensions)) writeFile(folder + "/" + name, name);
}

std::string installStandInOpener(const std::string& home) {
  const std::string record = home + "/opened";
  makeDirectories(home + "/bin");
  // The copy is written under ".part" and then renamed, so a test that waits for `record` to exist
  // never reads it half-written.
  writeFile(home + "/bin/xdg-open", "#!/bin/sh\ncp \"$1\" \"" + record + ".part\" && mv \"" +
                                        record + ".part\" \"" + record + "\"\n");
  std::filesystem::permissions(home + "/bin/xdg-open", std::filesystem::perms::owner_all);
  return record;
}

std::string output(const std::vector<std::string>& arguments) {
  // Only standard output is kept, minus one trailing line feed.
  std::string text = runChild(arguments, CRedirector::ErrorOutput::apart).output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

namespace {

XEvent eventFor(Fl_Window* window, int type) {
  // Zero-initialized, so the fields a caller leaves unset are 0.
  XEvent e{};
  XAnyEvent& any = e.xany;
  any.type = type;
  any.display = fl_display;
  any.window = fl_xid(window);
  return e;
}

void send(XEvent& e, long mask) {
  // Sent with propagation on and flushed at once, so the server has the event before the next
  // toolkit wait.
  XSendEvent(fl_display, e.xany.window, True, mask, &e);
  XFlush(fl_display);
}

void keyEvent(Fl_Window* window, int type, unsigned long keysym, unsigned modifierMask) {
  XEvent e = eventFor(window, type);
  e.xkey.root = RootWindow(fl_display, fl_screen);
  e.xkey.state = modifierMask;
  e.xkey.keycode = XKeysymToKeycode(fl_display, keysym);
  e.xkey.same_screen = True;
  e.xkey.x = e.xkey.y = 1;
  send(e, type == KeyPress ? KeyPressMask : KeyReleaseMask);
}

}  // namespace

// Each press and each release is handled before the next is sent.
void sendKey(Fl_Window* window, unsigned long keysym, unsigned modifierMask) {
  for (int type : {KeyPress, KeyRelease}) {
    keyEvent(window, type, keysym, modifierMask);
    settle();
  }
}

// Nothing is handled here. A menu or dialog opened by an earlier key finds these waiting in its
// own loop.
void queueKey(Fl_Window* window, unsigned long keysym, unsigned modifierMask) {
  for (int type : {KeyPress, KeyRelease}) keyEvent(window, type, keysym, modifierMask);
}

void queueText(Fl_Window* window, const std::string& text) {
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only these punctuation marks are mapped. For letters and digits the character code is the
    // key symbol, and upper case adds Shift.
    if (c == '/') queueKey(window, XK_slash);
    else if (c == '.') queueKey(window, XK_period);
    else if (c == '-') queueKey(window, XK_minus);
    else if (c == '_') queueKey(window, XK_underscore, ShiftMask);
    else if (c == ' ') queueKey(window, XK_space);
    else if (std::isupper(u)) queueKey(window, u, ShiftMask);
    else queueKey(window, u);  // the key symbol of a letter or digit is its code
  }
}

void sendButton(Fl_Window* window, int x, int y, unsigned button, bool press) {
  const int type = press ? ButtonPress : ButtonRelease;
  XEvent e = eventFor(window, type);
  e.xbutton.root = RootWindow(fl_display, fl_screen);
  e.xbutton.button = button;
  // X reports the state from before the event, so a release still carries its button: button 3
  // gives Button1Mask << 2, Button3Mask.
  e.xbutton.state = press ? 0 : Button1Mask << (button - 1);
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.x_root = window->x_root() + x;
  e.xbutton.y_root = window->y_root() + y;
  e.xbutton.same_screen = True;
  send(e, press ? ButtonPressMask : ButtonReleaseMask);
}

void sendMotion(Fl_Window* window, int x, int y, unsigned button) {
  XEvent e = eventFor(window, MotionNotify);
  e.xmotion.root = RootWindow(fl_display, fl_screen);
  // Button 0 means a plain move, with no button state and only the pointer-motion mask.
  e.xmotion.state = button ? Button1Mask << (button - 1) : 0;
  e.xmotion.x = x;
  e.xmotion.y = y;
  e.xmotion.x_root = window->x_root() + x;
  e.xmotion.y_root = window->y_root() + y;
  e.xmotion.same_screen = True;
  send(e, button ? ButtonMotionMask | PointerMotionMask : PointerMotionMask);
}

void movePointer(Fl_Window* window, int x, int y) {
  // Moves the real pointer to (x, y) in the window's coordinates.
  XWarpPointer(fl_display, None, fl_xid(window), 0, 0, 0, 0, x, y);
  XFlush(fl_display);
}

// The press is handled before the release is sent.
void click(Fl_Window* window, int x, int y) {
  for (bool press : {true, false}) {
    sendButton(window, x, y, Button1, press);
    settle();
  }
}

// The widget's centre, in its window's coordinates.
void click(Fl_Widget* widget) {
  click(widget->window(), widget->x() + widget->w() / 2, widget->y() + widget->h() / 2);
}

// The same WM_DELETE_WINDOW message a window manager sends for the close box. With NoEventMask it
// goes to the client that made the window.
void sendCloseRequest(unsigned long xid) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = fl_display;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, xid, False, NoEventMask, &e);
  XFlush(fl_display);
}

void sendCloseRequest(Fl_Window* window) { sendCloseRequest(fl_xid(window)); }

bool waitUntil(const std::function<bool()>& done, double seconds) {
  // Steps are counted, not timed, so the real wait may exceed `seconds`. The condition is checked
  // once more at the end.
  for (double waited = 0; !done() && waited < seconds; waited += 0.01) Fl::wait(0.01);
  return done();
}

void settle() {
  // XSync makes the server process everything sent so far. The 20 short waits let the toolkit
  // handle what results.
  XSync(fl_display, False);
  for (int i = 0; i < 20; ++i) Fl::wait(0.005);
}

// The display is opened and the lock taken only once per process, however many tests call this.
void openDisplay() {
  static bool done = false;
  if (done) return;
  fl_open_display();
  Fl::lock();
  done = true;
}

}  // namespace orxtest

namespace orxtest {

// As in main: the GUI thread holds the toolkit lock, which waiting for events releases and
// a task's job thread takes.
void ShownApplication::startApplication() {
  fl_open_display();
  Fl::lock();
  new OrxApplication;
  application->windows->showMainWindow();
  ASSERT_TRUE(waitUntil([] { return application->windows->mainWindow->shown() != 0; }));
  settle();
}

void ShownApplication::TearDown() {
  if (application) {
    application->hideAllWindows();
    delete application;
  }
  settle();
  // Releases the lock that startApplication took.
  Fl::unlock();
  TempHome::TearDown();
}

}  // namespace orxtest

namespace orxtest {

namespace {

std::function<void(Fl_Window*)> chooserAction;

// Runs before every wait for events, nested ones included, so the action comes at the
// dialog's first wait once its window is shown: keys a hand types the moment the dialog
// appears. Keys sent with XSendEvent go to the window named, whatever holds the X focus;
// the toolkit hands them to the widget holding its own focus.
void tryChooserAction(void*) {
  // Looks for a shown window that contains a file browser. Until one appears, each check returns
  // without acting.
  if (!chooserAction) return;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->shown() && findIn<Fl_File_Browser>(w)) {
      // The action is taken and the check removed before it runs. An action that calls
      // whenChooserIsUp therefore registers afresh instead of being cleared.
      const std::function<void(Fl_Window*)> act = std::move(chooserAction);
      chooserAction = nullptr;
      Fl::remove_check(tryChooserAction);
      act(w);
      // What the action sent is queued before the dialog waits again.
      XSync(fl_display, False);
      return;
    }
}

}  // namespace

// An empty action cancels a pending one. has_check keeps the hook from being added twice.
void whenChooserIsUp(std::function<void(Fl_Window* dialog)> act) {
  chooserAction = std::move(act);
  if (!chooserAction) Fl::remove_check(tryChooserAction);
  else if (!Fl::has_check(tryChooserAction)) Fl::add_check(tryChooserAction);
}

bool pickChoiceItem(Fl_Choice* choice, int index) {
  Fl_Window* window = choice->window();
  const int x = choice->x() + choice->w() / 2, y = choice->y() + choice->h() / 2;
  // Press and release are queued unhandled, so the menu that the click opens finds the keys that
  // follow already waiting.
  sendButton(window, x, y, Button1, true);
  sendButton(window, x, y, Button1, false);
  // The menu opens on the item shown.
  for (int i = choice->value(); i < index; ++i) queueKey(window, XK_Down);
  for (int i = choice->value(); i > index; --i) queueKey(window, XK_Up);
  queueKey(window, XK_Return);
  settle();  // the click runs the menu, which takes the keys, before the choice is read
  // Done once the choice shows `index` and the menu has released its grab, within 30 s.
  return waitUntil([&] { return choice->value() == index && !Fl::grab(); }, 30);
}

void pickEachFilter(Fl_Window* dialog, const std::function<void(int, const std::string&)>& visit) {
  Fl_Choice* show = findIn<Fl_Choice>(dialog);
  // Stops at the first filter that cannot be picked, so later ones are not visited.
  for (int i = 0; i < show->size() - 1; ++i) {  // size() counts the closing empty item
    if (!pickChoiceItem(show, i)) {
      ADD_FAILURE() << "filter " << i << " was not picked";
      return;
    }
    visit(i, show->text(i));
  }
}

std::set<std::string> listedFiles(Fl_Window* dialog) {
  std::set<std::string> files;
  Fl_File_Browser* list = findIn<Fl_File_Browser>(dialog);
  // Browser lines count from 1. Empty lines and names ending in '/' are not files and are left
  // out.
  for (int i = 1; i <= list->size(); ++i) {
    const std::string name = list->text(i);
    if (!name.empty() && name.back() != '/') files.insert(name);
  }
  return files;
}

}  // namespace orxtest
