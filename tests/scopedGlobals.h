// Process-wide settings a test changes for its own run, put back when the scope ends, also
// when an assertion leaves the test early.
#pragma once
#include "base/parallel.h"

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace orxtest {

// Sets (or with null unsets) an environment variable; restores its value or its absence.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    set(value);
  }
  ~ScopedEnvironment() { set(previous ? previous->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void set(const char* value) {
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::string name;
  std::optional<std::string> previous;
};

// Pins orx::workerThreadCount (set() changes the pin); restores the processor count.
class ScopedWorkerCount {
 public:
  explicit ScopedWorkerCount(int count = 0) { set(count); }
  ~ScopedWorkerCount() { orx::setWorkerThreadCount(0); }
  ScopedWorkerCount(const ScopedWorkerCount&) = delete;
  ScopedWorkerCount& operator=(const ScopedWorkerCount&) = delete;
  void set(int count) { orx::setWorkerThreadCount(count); }
};

// Restores the LC_ALL locale that was in force when the scope began.
class ScopedLocale {
 public:
  ScopedLocale() : previous(std::setlocale(LC_ALL, nullptr)) {}
  ~ScopedLocale() { std::setlocale(LC_ALL, previous.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::string previous;
};

}  // namespace orxtest
