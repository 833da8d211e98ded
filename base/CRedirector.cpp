#include "base/CRedirector.h"

#include "base/i18n.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// Without a pidfd the child's exit is noticed on this period's wake-ups.
constexpr int pollPeriodMs = 100;
constexpr std::size_t pieceSize = 4096;

thread_local const CRedirector* currentReader = nullptr;

// Pipe ends carry no buffered data of ours, so a failing close loses nothing.
void closeHandle(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child's ends of its pipes, closed in the parent once the child holds them or the
// start has failed.
struct ChildEnds {
  int input = -1;
  int output = -1;
  int errors = -1;  // -1: standard error shares `output`
  ChildEnds() = default;
  ChildEnds(const ChildEnds&) = delete;
  ChildEnds& operator=(const ChildEnds&) = delete;
  ~ChildEnds() {
    closeHandle(input);
    closeHandle(output);
    closeHandle(errors);
  }
};

// Makes a close-on-exec pipe whose read end, non-blocking, is ours. Returns 0 or errno.
int makeOutputPipe(int& ours, int& childs) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  ours = ends[0];
  childs = ends[1];
  return fcntl(ours, F_SETFL, O_NONBLOCK) != 0 ? errno : 0;
}

// Starts the child on the pipe ends of `child`. Every other descriptor of ours is
// close-on-exec. Returns 0 or the error number.
int spawnChild(const std::vector<std::string>& arguments, const ChildEnds& child, pid_t& pid) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  if (error != 0) return error;
  const int errors = child.errors >= 0 ? child.errors : child.output;
  error = posix_spawn_file_actions_adddup2(&actions, child.input, STDIN_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, child.output, STDOUT_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  if (error == 0) error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// The file execvp would run for `name`, looked up before a fork: the forked child of a
// threaded process may not allocate. Empty when PATH holds no such program.
std::string programOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* variable = std::getenv("PATH");
  const std::string path = variable ? variable : "/bin:/usr/bin";
  for (std::size_t from = 0;;) {
    const std::size_t to = std::min(path.find(':', from), path.size());
    const std::string folder = to > from ? path.substr(from, to - from) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat s;
    if (stat(candidate.c_str(), &s) == 0 && S_ISREG(s.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (to == path.size()) return "";
    from = to + 1;
  }
}

// As spawnChild, for a child killed when the opening thread ends. posix_spawn cannot ask
// for that signal, so the child is made by vfork, as posix_spawn makes its own: it shares
// the process's memory (a fork would mark every page of a large process copy-on-write,
// and each later write to one would fault) and this thread waits until it runs the program
// or fails. Until then it makes only async-signal-safe calls, and takes no signal into a
// handler, which would run on the process's memory.
int forkChildEndingWithOpener(const std::vector<std::string>& arguments, const ChildEnds& child,
                              pid_t& pid) {
  const std::string program = programOnPath(arguments.front());
  if (program.empty()) return ENOENT;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int ends[3] = {child.input, child.output, child.errors >= 0 ? child.errors : child.output};
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t opener = getpid();
  volatile int childError = 0;
  pid = vfork();
  if (pid == 0) {
    int error = 0;
    for (int signal = 1; signal < NSIG; ++signal) {
      struct sigaction action;
      if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
          action.sa_handler != SIG_DFL) {
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
      }
    }
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
    // The opening thread waits for this child; only its whole process can have ended.
    else if (getppid() != opener) error = ESRCH;
    for (int fd = 0; error == 0 && fd < 3; ++fd)
      if (ends[fd] == fd ? fcntl(fd, F_SETFD, 0) != 0 : dup2(ends[fd], fd) < 0) error = errno;
    if (error == 0 && sigprocmask(SIG_SETMASK, &previous, nullptr) != 0) error = errno;
    if (error == 0) {
      execv(program.c_str(), argv.data());
      error = errno;
    }
    childError = error;
    _exit(127);
  }
  int error = pid < 0 ? errno : childError;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid > 0 && error != 0) {
    waitpid(pid, nullptr, 0);
    pid = 0;
  }
  return error;
}

std::string formatText(const char* format, const std::string& insert) {
  const int size = std::snprintf(nullptr, 0, format, insert.c_str());
  if (size < 0) return insert;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, insert.c_str());
  text.pop_back();
  return text;
}

}  // namespace

CRedirector::~CRedirector() { Close(); }

bool CRedirector::Open(const std::vector<std::string>& arguments, ErrorOutput errorOutput,
                       ChildLifetime lifetime) {
  Close();
  end_ = notStarted;
  if (arguments.empty() || arguments.front().empty()) return failOpen(EINVAL, "");
  const std::string& program = arguments.front();
  ChildEnds child;
  int error = makeOutputPipe(childOutput_[output], child.output);
  if (error == 0 && errorOutput == ErrorOutput::apart)
    error = makeOutputPipe(childOutput_[errors], child.errors);
  int input[2];
  if (error == 0 && pipe2(input, O_CLOEXEC) != 0) error = errno;
  if (error != 0) return failOpen(error, program);
  child.input = input[0];
  childInput_ = input[1];
  stopEvent_ = eventfd(0, EFD_CLOEXEC);
  if (stopEvent_ < 0) return failOpen(errno, program);
  error = lifetime == ChildLifetime::endsWithOpener
              ? forkChildEndingWithOpener(arguments, child, child_)
              : spawnChild(arguments, child, child_);
  if (error != 0) return failOpen(error, program);
  childExit_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
  try {
    reader_ = std::thread(&CRedirector::readerMain, this);
  } catch (const std::system_error& e) {
    return failOpen(e.code().value(), program);
  }
  return true;
}

int CRedirector::Wait() {
  if (reader_.joinable()) reader_.join();
  releaseHandles();
  return end_;
}

void CRedirector::Close() {
  if (reader_.joinable()) {
    if (eventfd_write(stopEvent_, 1) != 0)
      OnStdErr(formatText(_("\n\nRedirect console error: %s\n"),
                          std::system_category().message(errno)).c_str());
    reader_.join();
  }
  releaseHandles();
}

bool CRedirector::WriteInput(const std::string& text) {
  if (childInput_ < 0) return false;
  // A child that has gone would raise SIGPIPE, whose default ends the process: it is held
  // back on this thread and a pending one taken before the old mask returns.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(childInput_, text.data() + done, text.size() - done);
    if (n > 0) done += std::size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else ok = false;
  }
  if (!ok && errno == EPIPE) {
    const timespec none{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

void CRedirector::CloseInput() { closeHandle(childInput_); }

void CRedirector::OnStdOut(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
}

void CRedirector::OnErrorOutput(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stderr);
}

void CRedirector::OnStdErr(const char* text) { std::fputs(text, stderr); }

void CRedirector::OnEnd(int) {}

bool CRedirector::onReaderThread() const { return currentReader == this; }

void CRedirector::readerMain() {
  currentReader = this;
  end_ = pumpOutput();
  OnEnd(end_);
}

// Reads until end of file and the child's exit, or until the child has exited and the
// pipes hold nothing more (a grandchild may keep its write ends open), or a stop request.
int CRedirector::pumpOutput() {
  bool open[streamCount] = {true, childOutput_[errors] >= 0};
  for (;;) {
    pollfd fds[2 + streamCount] = {{stopEvent_, POLLIN, 0},
                                   {childExit_, POLLIN, 0},
                                   {childOutput_[output], POLLIN, 0},
                                   {childOutput_[errors], POLLIN, 0}};
    // poll ignores negative descriptors
    if (childExit_ < 0) fds[1].fd = -1;
    for (int s = 0; s < streamCount; ++s)
      if (!open[s]) fds[2 + s].fd = -1;
    if (poll(fds, 2 + streamCount, pollPeriodMs) < 0 && errno != EINTR) {
      OnStdErr(_("Read stdout pipe error\n"));
      return readFailed;
    }
    if (fds[0].revents != 0) return stoppedByClose;
    for (int s = 0; s < streamCount; ++s) {
      if (fds[2 + s].revents == 0) continue;
      const ReadResult r = readPiece(Stream(s));
      if (r == ReadResult::failed) return readFailed;
      if (r == ReadResult::endOfFile) open[s] = false;
    }
    int end = 0;
    if ((childExit_ < 0 || fds[1].revents != 0) && collectExit(end)) {
      for (int s = 0; s < streamCount; ++s)
        if (open[s] && !drainRest(Stream(s))) return readFailed;
      return end;
    }
  }
}

CRedirector::ReadResult CRedirector::readPiece(Stream stream) {
  char piece[pieceSize + 1];
  for (;;) {
    const ssize_t n = read(childOutput_[stream], piece, pieceSize);
    if (n > 0) {
      piece[n] = '\0';
      if (stream == output)
        OnStdOut(piece, static_cast<std::size_t>(n));
      else
        OnErrorOutput(piece, static_cast<std::size_t>(n));
      return ReadResult::piece;
    }
    if (n == 0) return ReadResult::endOfFile;
    if (errno == EAGAIN) return ReadResult::nothing;
    if (errno != EINTR) {
      OnStdErr(_("Read stdout pipe error\n"));
      return ReadResult::failed;
    }
  }
}

// After the child's exit everything it wrote is already in the pipe.
bool CRedirector::drainRest(Stream stream) {
  for (;;) {
    const ReadResult r = readPiece(stream);
    if (r == ReadResult::failed) return false;
    if (r != ReadResult::piece) return true;
  }
}

bool CRedirector::collectExit(int& end) {
  int status = 0;
  const pid_t r = waitpid(child_, &status, WNOHANG);
  if (r == 0 || (r < 0 && errno == EINTR)) return false;
  child_ = 0;
  end = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : endedBySignal;
  return true;
}

bool CRedirector::failOpen(int error, const std::string& program) {
  releaseHandles();
  const std::string reason = std::system_category().message(error);
  OnStdErr(formatText(_("\n\nRedirect console error: %s\n"),
                      program.empty() ? reason : program + ": " + reason)
               .c_str());
  errno = error;
  return false;
}

void CRedirector::releaseHandles() {
  closeHandle(stopEvent_);
  closeHandle(childInput_);
  for (int& fd : childOutput_) closeHandle(fd);
  closeHandle(childExit_);
  child_ = 0;
}
