#include "base/detachedProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/formatMessage.h"
#include "base/i18n.h"

extern char** environ;

namespace orx {

namespace {

// Room for a program's account of a failure; the rest of a longer one is dropped.
constexpr off_t errorRoom = 4096;

// Starts the program with `errors` as its standard error, or with ours when it is -1.
// Returns 0 or the error number.
int spawn(std::vector<std::string>& arguments, int errors, pid_t& pid) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  if (error != 0) return error;
  if (errors >= 0) error = posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  if (error == 0) error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

bool start(std::vector<std::string>& arguments, int errors, pid_t& pid, std::string& message) {
  if (arguments.empty()) {
    message = _("no program was given");
    return false;
  }
  const int error = spawn(arguments, errors, pid);
  if (error != 0) message = "\"" + arguments[0] + "\": " + std::strerror(error);
  return error == 0;
}

// A memory file of errorRoom bytes, sealed so that no writer can grow or shrink it; -1
// when the system offers none.
int sealedErrorFile() {
  const int file = memfd_create("child-errors", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return -1;
  if (ftruncate(file, errorRoom) != 0 ||
      fcntl(file, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    close(file);
    return -1;
  }
  return file;
}

// What was written to `file` through the position it shares with the child's standard
// error, without the blanks and line ends at its end.
std::string writtenText(int file) {
  const off_t end = std::min(lseek(file, 0, SEEK_CUR), errorRoom);
  std::string text(std::size_t(std::max<off_t>(end, 0)), '\0');
  const ssize_t got = pread(file, text.data(), text.size(), 0);
  text.resize(std::size_t(std::max<ssize_t>(got, 0)));
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  if (end == errorRoom) {  // cut off: no half of a character stays at the end
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  }
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  return text;
}

std::string howItEnded(const std::string& program, int status) {
  if (WIFEXITED(status))
    return formatMessage(_("\"%s\" ended with exit status %s."), program,
                         std::to_string(WEXITSTATUS(status)));
  return formatMessage(_("\"%s\" was ended by signal %s."), program,
                       std::to_string(WTERMSIG(status)));
}

}  // namespace

bool startDetached(std::vector<std::string> arguments, std::string& message) {
  pid_t pid;
  if (!start(arguments, -1, pid, message)) return false;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool startWatched(std::vector<std::string> arguments,
                  std::function<void(const std::string& reason)> onFailure,
                  std::string& message) {
  // Without the memory file the program writes to our standard error, and a failure is
  // told by how it ended.
  const int errors = sealedErrorFile();
  pid_t pid;
  if (!start(arguments, errors, pid, message)) {
    if (errors >= 0) close(errors);
    return false;
  }
  std::thread([pid, errors, program = arguments[0], onFailure = std::move(onFailure)] {
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    // A program whose end was not seen is not reported as failed.
    if (reaped == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      const std::string reason = errors >= 0 ? writtenText(errors) : "";
      onFailure(reason.empty() ? howItEnded(program, status) : reason);
    }
    if (errors >= 0) close(errors);
  }).detach();
  return true;
}

}  // namespace orx
