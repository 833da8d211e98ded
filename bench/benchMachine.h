// The machine a benchmark shares with others: the processors it may use, pinning to some of
// them, the load average, and a measurement run again in a child pinned to as many processors
// or in a child whose output is read, the latter also within a time limit.
#pragma once
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orxbench {

// The processors this process may run on, in order.
inline std::vector<int> allowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

inline void pinTo(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Runs this program again with `arguments` (argv[0] first), pinned to the first `threads` of
// `cpus`, and waits for it; throws when it fails.
inline void runPinned(const std::vector<int>& cpus, int threads,
                      std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    pinTo(std::vector<int>(cpus.begin(), cpus.begin() + threads));
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("the measurement with " + std::to_string(threads) +
                             " threads failed");
}

// Starts this program again with `arguments` (argv[0] first) on this process's processors,
// its standard output into a pipe whose reading end `output` receives.
inline pid_t startCopy(std::vector<std::string> arguments, int& output) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe for a measuring process");
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  output = pipeEnds[0];
  return child;
}

// Everything until the writer closes `fd`, which is then closed.
inline std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, std::size_t(n));
  }
  close(fd);
  return text;
}

// Runs this program again with `arguments` (argv[0] first) on this process's processors and
// returns what it printed on its standard output; throws when it fails.
inline std::string outputOf(std::vector<std::string> arguments) {
  int output = -1;
  const pid_t child = startCopy(arguments, output);
  const std::string text = readToEnd(output);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("the measuring process " + arguments[1] + " failed");
  return text;
}

// The same for a measurement that may run too long: ended after `limit` seconds, when it gives
// "". `peakMebibytes` receives the process's peak resident memory, ended or not.
inline std::string outputWithin(std::vector<std::string> arguments, double limit,
                                double& peakMebibytes) {
  int output = -1;
  const pid_t child = startCopy(arguments, output);
  // The pipe is read by a thread of its own, so that a long output cannot hold the child.
  std::string text;
  std::thread reader([&] { text = readToEnd(output); });
  int status = 0;
  rusage usage{};
  bool ended = false;
  const auto start = std::chrono::steady_clock::now();
  while (child > 0 && wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) {
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reader.join();
  peakMebibytes = double(usage.ru_maxrss) / 1024.0;
  if (ended) return "";
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the measuring process " + arguments[1] + " failed");
  return text;
}

}  // namespace orxbench
