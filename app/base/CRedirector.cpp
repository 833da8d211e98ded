/*
 * Runs a program whose standard output and error share one pipe and reads that pipe on a reader
 * thread. Open creates the pipes, an eventfd for stop requests and, where the kernel offers one, a
 * pidfd for the child's exit, then spawns the child and starts readerMain. The reader passes each
 * piece of output to OnStdOut and finishes with OnEnd, giving the exit status or an end code. Wait
 * only joins the reader, while Close first signals the eventfd; both then release every handle.
 */
#include "CRedirector.h"

#include "i18n.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

// Without a pidfd the child's exit is noticed on this period's wake-ups.
constexpr int pollPeriodMs = 100;
// One read takes at most 4096 bytes; the buffer has one byte more for the terminating zero.
constexpr std::size_t pieceSize = 4096;

// Set by the reader thread, so onReaderThread can tell whether a callback is running on this
// object's reader.
thread_local const CRedirector* currentReader = nullptr;

// Pipe ends carry no buffered data of ours, so a failing close loses nothing.
void closeHandle(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Starts the child with `input` and `output` as its standard input, output and error.
// Every other descriptor of ours is close-on-exec. Returns 0 or the error number.
int spawnChild(const std::vector<std::string>& arguments, int input, int output, pid_t& pid) {
  std::vector<char*> argv;
  // posix_spawnp wants char* pointers; the argument strings outlive the call, and the list ends
  // with the required null.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  if (error != 0) return error;
  error = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  // posix_spawnp searches PATH when the name has no slash. In the child, dup2 clears close-on-exec
  // on the three standard descriptors, so only those survive exec.
  if (error == 0) error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

std::string formatText(const char* format, const std::string& insert) {
  // The first snprintf only measures. The buffer gets one extra byte for the zero, which pop_back
  // drops. A formatting error returns `insert` unchanged.
  const int size = std::snprintf(nullptr, 0, format, insert.c_str());
  if (size < 0) return insert;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, insert.c_str());
  text.pop_back();
  return text;
}

}  // namespace

CRedirector::~CRedirector() { Close(); }

bool CRedirector::Open(const std::vector<std::string>& arguments) {
  Close();
  end_ = notStarted;
  // An empty argument list or empty program name fails with EINVAL, and the message names no
  // program.
  if (arguments.empty() || arguments.front().empty()) return failOpen(EINVAL, "", -1, -1);
  const std::string& program = arguments.front();
  int output[2];
  // Each failOpen gets the child's ends that are not yet stored in members; releaseHandles closes
  // the stored ones.
  if (pipe2(output, O_CLOEXEC) != 0) return failOpen(errno, program, -1, -1);
  childOutput_ = output[0];
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return failOpen(errno, program, -1, output[1]);
  childInput_ = input[1];
  stopEvent_ = eventfd(0, EFD_CLOEXEC);
  if (stopEvent_ < 0) return failOpen(errno, program, input[0], output[1]);
  // Only our read end becomes non-blocking, so readPiece sees EAGAIN instead of blocking. The
  // child's write end is a separate open description and stays blocking.
  if (fcntl(childOutput_, F_SETFL, O_NONBLOCK) != 0)
    return failOpen(errno, program, input[0], output[1]);
  const int spawnError = spawnChild(arguments, input[0], output[1], child_);
  if (spawnError != 0) return failOpen(spawnError, program, input[0], output[1]);
  // Our copies of the child's ends must close, or the pipe could never report end of file.
  close(input[0]);
  close(output[1]);
  // -1 where pidfd_open is unavailable; pumpOutput then tries waitpid on every poll wake-up.
  childExit_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
  try {
    reader_ = std::thread(&CRedirector::readerMain, this);
  } catch (const std::system_error& e) {
    return failOpen(e.code().value(), program, -1, -1);
  }
  return true;
}

int CRedirector::Wait() {
  // Blocks until the reader has finished by itself.
  if (reader_.joinable()) reader_.join();
  releaseHandles();
  return end_;
}

void CRedirector::Close() {
  if (reader_.joinable()) {
    // If the signal cannot be written, the join still waits for the reader to end on its own.
    if (eventfd_write(stopEvent_, 1) != 0)
      OnStdErr(formatText(_("\n\nRedirect console error: %s\n"),
                          std::system_category().message(errno)).c_str());
    reader_.join();
  }
  releaseHandles();
}

void CRedirector::OnStdOut(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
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
// pipe holds nothing more (a grandchild may keep its write end open), or a stop request.
int CRedirector::pumpOutput() {
  bool outputOpen = true;
  for (;;) {
    // Every revents starts at 0, so an interrupted poll reports no events and the loop simply goes
    // round again.
    pollfd fds[3] = {{stopEvent_, POLLIN, 0}, {childExit_, POLLIN, 0}, {childOutput_, POLLIN, 0}};
    if (childExit_ < 0) fds[1].fd = -1;  // poll ignores negative descriptors
    if (!outputOpen) fds[2].fd = -1;
    if (poll(fds, 3, pollPeriodMs) < 0 && errno != EINTR) {
      OnStdErr(_("Read stdout pipe error\n"));
      return readFailed;
    }
    // A stop request wins over output still waiting in the pipe.
    if (fds[0].revents != 0) return stoppedByClose;
    if (fds[2].revents != 0) {
      const ReadResult r = readPiece();
      if (r == ReadResult::failed) return readFailed;
      if (r == ReadResult::endOfFile) outputOpen = false;
    }
    int end = 0;
    // Once the child is collected, any output left is drained if the pipe was still open. A read
    // error there turns the result into readFailed.
    if ((childExit_ < 0 || fds[1].revents != 0) && collectExit(end))
      return outputOpen && !drainRest() ? readFailed : end;
  }
}

CRedirector::ReadResult CRedirector::readPiece() {
  char piece[pieceSize + 1];
  for (;;) {
    const ssize_t n = read(childOutput_, piece, pieceSize);
    if (n > 0) {
      // The zero lets OnStdOut treat the piece as a C string; the length passed excludes it.
      piece[n] = '\0';
      OnStdOut(piece, static_cast<std::size_t>(n));
      return ReadResult::piece;
    }
    if (n == 0) return ReadResult::endOfFile;
    // EAGAIN means the pipe is empty for now. EINTR retries the read.
    if (errno == EAGAIN) return ReadResult::nothing;
    if (errno != EINTR) {
      OnStdErr(_("Read stdout pipe error\n"));
      return ReadResult::failed;
    }
  }
}

// After the child's exit everything it wrote is already in the pipe.
bool CRedirector::drainRest() {
  for (;;) {
    const ReadResult r = readPiece();
    if (r == ReadResult::failed) return false;
    // Stops when the pipe is empty, which a grandchild holding the write end may cause, or at end
    // of file.
    if (r != ReadResult::piece) return true;
  }
}

bool CRedirector::collectExit(int& end) {
  int status = 0;
  const pid_t r = waitpid(child_, &status, WNOHANG);
  // 0 means the child still runs, and EINTR is retried on the next wake-up. Any other error, like
  // a signal death, ends with endedBySignal.
  if (r == 0 || (r < 0 && errno == EINTR)) return false;
  child_ = 0;
  end = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : endedBySignal;
  return true;
}

bool CRedirector::failOpen(int error, const std::string& program, int childInput,
                           int childOutput) {
  closeHandle(childInput);
  closeHandle(childOutput);
  releaseHandles();
  const std::string reason = std::system_category().message(error);
  OnStdErr(formatText(_("\n\nRedirect console error: %s\n"),
                      program.empty() ? reason : program + ": " + reason)
               .c_str());
  // errno is set again after OnStdErr, so the caller sees the cause of the failure.
  errno = error;
  return false;
}

void CRedirector::releaseHandles() {
  closeHandle(stopEvent_);
  closeHandle(childInput_);
  closeHandle(childOutput_);
  closeHandle(childExit_);
  child_ = 0;
}
