/*
 * Takes the lowest of three figures: available physical memory and the process's address-space and
 * data limits. A nonzero pinned figure replaces all three, and it is held in an atomic so that any
 * thread may set or read it.
 */
#include "base/memoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

namespace {

std::atomic<std::uint64_t> pinnedBudget{0};

// MemAvailable counts the page cache the kernel can drop; without /proc the free pages.
std::uint64_t availablePhysicalMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kibibytes = 0;
  std::string unit;
  // MemAvailable is given in kibibytes, so "2048 kB" gives 2097152 bytes.
  while (meminfo >> key >> kibibytes >> unit)
    if (key == "MemAvailable:") return kibibytes * 1024;
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // When sysconf gives no figure, UINT64_MAX leaves the minimum to the process limits.
  return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : UINT64_MAX;
}

std::uint64_t processLimit(int resource) {
  rlimit limit{};
  // A limit that cannot be read, or is unlimited, gives UINT64_MAX, so it never lowers the
  // minimum.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return std::uint64_t(limit.rlim_cur);
}

}  // namespace

std::uint64_t orx::memoryBudget() {
  const std::uint64_t pinned = pinnedBudget.load();
  if (pinned > 0) return pinned;
  return std::min({availablePhysicalMemory(), processLimit(RLIMIT_AS), processLimit(RLIMIT_DATA)});
}

void orx::setMemoryBudget(std::uint64_t bytes) { pinnedBudget = bytes; }
