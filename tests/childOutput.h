// What a child program printed, run from an argument vector (no shell reads its arguments).
#pragma once
#include "base/CRedirector.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orxtest {

struct ChildRun {
  int status = CRedirector::notStarted;  // as CRedirector::Wait reports it
  std::string output;  // standard output, with standard error when it is not kept apart
};

inline ChildRun runChild(const std::vector<std::string>& arguments,
                         CRedirector::ErrorOutput errors = CRedirector::ErrorOutput::withOutput) {
  class Collector : public CRedirector {
   public:
    ~Collector() override { Close(); }
    std::string output;

   protected:
    void OnStdOut(const char* text, std::size_t length) override { output.append(text, length); }
    void OnStdErr(const char* text) override { output += text; }
  } child;
  ChildRun run;
  if (child.Open(arguments, errors)) run.status = child.Wait();
  run.output = std::move(child.output);
  return run;
}

// Whether process `pid` has ended: gone, or a zombie its new parent has not reaped.
inline bool processEnded(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || (end + 2 < line.size() && line[end + 2] == 'Z');
}

// Waits until process `pid` has ended, at most `seconds`; whether it ended.
inline bool waitForProcessEnd(pid_t pid, double seconds = 30) {
  const auto last = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!processEnded(pid)) {
    if (std::chrono::steady_clock::now() > last) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace orxtest
