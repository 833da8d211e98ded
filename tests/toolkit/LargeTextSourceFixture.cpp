/*
 * Starts the selection-owner program as a child process and waits until it says it holds the
 * selection. The child gets the selection name, the repeated unit, the byte count and the
 * estimate, plus, for a drop, the target window's id and the root coordinates of the drop point.
 * The constructor returns only after the child's "ready" and a round trip to the X server. `wait`
 * polls the child without blocking while events are dispatched and records its exit code. The
 * destructor kills and reaps a child that is still running.
 */
#include "tests/toolkit/LargeTextSourceFixture.h"

// Before the X headers, whose macros the test framework's names would meet.
#include "tests/toolkit/DisplayFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace orxtest {

std::string repeatedText(const std::string& unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  // The last whole unit may overshoot the count, so the text is cut to exactly `bytes`: unit "abc"
  // with 7 bytes gives "abcabca".
  text.resize(bytes);
  return text;
}

LargeTextSource::LargeTextSource(const char* selection, const std::string& unit,
                                 std::size_t bytes, long estimate) {
  start(selection, unit, bytes, estimate, {});
}

LargeTextSource::LargeTextSource(Fl_Window* window, int x, int y, const std::string& unit,
                                 std::size_t bytes, long estimate) {
  // The drop point is given in root coordinates: the window's root position plus (x, y).
  start("XdndSelection", unit, bytes, estimate,
        {std::to_string(fl_xid(window)), std::to_string(window->x_root() + x),
         std::to_string(window->y_root() + y)});
}

// The child says "ready" once it holds the selection; the toolkit drops its own copy of the
// selection once it reads that it lost it, which is queued for it after a round trip.
void LargeTextSource::start(const char* selection, const std::string& unit, std::size_t bytes,
                            long estimate, std::vector<std::string> drop) {
  std::vector<std::string> args = {SELECTION_OWNER_PROGRAM, selection, unit,
                                   std::to_string(bytes), std::to_string(estimate)};
  args.insert(args.end(), drop.begin(), drop.end());
  std::vector<char*> argv;
  // argv points into the strings of `args`, so `args` must stay alive until posix_spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  const int started = posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets the read below see end of file if the child dies without
  // writing, instead of blocking forever.
  close(ready[1]);
  ASSERT_EQ(started, 0) << "the selection owner did not start";
  char said[6] = {};
  const ssize_t got = read(ready[0], said, 5);
  close(ready[0]);
  // A failed read (-1) or end of file (0) gives an empty string, which fails the check.
  ASSERT_EQ(std::string(said, got > 0 ? std::size_t(got) : 0), "ready");
  XSync(fl_display, False);
  Fl::check();
}

LargeTextSource::~LargeTextSource() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

int LargeTextSource::wait() {
  int status = 0;
  if (child_ > 0 &&
      xvfb::waitFor([&] { return waitpid(child_, &status, WNOHANG) == child_; })) {
    child_ = -1;
    // A child ended by a signal counts as -1.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // On a timeout `child_` stays set, so the destructor still kills it; after a reaped child, later
  // calls return the stored status.
  return child_ > 0 ? -1 : status_;
}

}  // namespace orxtest
