// Built with the program's main into orxguiPreferencesStops, a copy of the program for the
// tests only. ORX_STOP_AT_PREFERENCES_STEP=N kills the process with SIGKILL at the N-th step
// of a write of the preferences file, whichever writer makes it: the file or a hidden
// temporary file beside it opened for writing, the first half and the whole of every write
// into it, the close of a stream writing it (where the stream's buffered bytes go out), its
// flush to the disk and a rename onto the file. The calls are taken from the C library by
// defining them here, in the program, where every library's call finds them first. Every
// alert is also printed on the standard output ("alert: " and the text), so that a test
// reads what the user was told.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/temporaryFiles.h"
#include "toolkit/Dialogs.h"

namespace {

int stopStep = 0;  // 0: no stop
std::atomic<int> steps{0};

void step() {
  if (++steps == stopStep) std::raise(SIGKILL);
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether `path` names the preferences file, or a temporary file of it, by its name.
bool isPreferencesFile(const std::string& path) {
  if (stopStep == 0) return false;
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string file = std::string(orx::preferencesApplication) + ".prefs";
  return name == file || (orx::isTemporaryName(name) && name.rfind("." + file + ".", 0) == 0);
}

bool isPreferencesDescriptor(int fd) {
  if (stopStep == 0) return false;
  char link[4096];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  return n > 0 && isPreferencesFile(std::string(link, std::size_t(n)));
}

bool forWriting(const char* mode) {
  return std::string(mode).find_first_of("wa+") != std::string::npos;
}

// Prints every alert, then shows it as the program does.
class PrintedDialogs : public orx::Dialogs {
 public:
  void alert(const std::string& text) override {
    std::printf("alert: %s\n", text.c_str());
    std::fflush(stdout);
    orx::setDialogs(nullptr);
    orx::alert(text);
    orx::setDialogs(this);
  }
  orx::Answer choice(const std::string& question, const std::vector<orx::Choice>& choices) override {
    orx::setDialogs(nullptr);
    const orx::Answer answer = orx::choice(question, choices);
    orx::setDialogs(this);
    return answer;
  }
  bool input(const std::string& label, std::string& text) override {
    orx::setDialogs(nullptr);
    const bool answered = orx::input(label, text);
    orx::setDialogs(this);
    return answered;
  }
};

PrintedDialogs printedDialogs;

struct Stops {
  Stops() {
    if (const char* n = std::getenv("ORX_STOP_AT_PREFERENCES_STEP")) stopStep = std::atoi(n);
    orx::setDialogs(&printedDialogs);
  }
} stops;

}  // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) {
  static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
  FILE* file = real(path, mode);
  if (file && forWriting(mode) && isPreferencesFile(path)) step();
  return file;
}

int fclose(FILE* file) {
  static const auto real = next<int (*)(FILE*)>("fclose");
  if (__fwritable(file) && isPreferencesDescriptor(fileno(file))) step();
  return real(file);
}

int open(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = mode_t(va_arg(arguments, int));
    va_end(arguments);
  }
  const int fd = real(path, flags, mode);
  if (fd >= 0 && (flags & (O_WRONLY | O_RDWR)) && isPreferencesFile(path)) step();
  return fd;
}

ssize_t write(int fd, const void* bytes, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (size < 2 || !isPreferencesDescriptor(fd)) return real(fd, bytes, size);
  const char* const start = static_cast<const char*>(bytes);
  size_t done = 0;
  for (const size_t end : {size / 2, size}) {
    while (done < end) {
      const ssize_t n = real(fd, start + done, end - done);
      if (n <= 0) return done > 0 ? ssize_t(done) : n;
      done += size_t(n);
    }
    step();
  }
  return ssize_t(done);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  if (isPreferencesDescriptor(fd)) step();
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  if (isPreferencesFile(to)) step();
  return real(from, to);
}

}  // extern "C"
