// A cap on the memory a test's child process may still map, so that code which would allocate
// by a file's claim fails at once (std::bad_alloc, a failed mapping) instead of taking the
// machine's memory, and code which allocates little runs as it would.
#pragma once
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace orxtest {

// Limits the calling process's address space to what it maps now plus `moreBytes`, and what
// AddressSanitizer holds back in a sanitizing build. For a death test's child only
// (threadsafe style): the cap stays for the rest of the process.
inline bool limitAddressSpaceGrowth(std::uint64_t moreBytes) {
  // Each thread that allocates would otherwise reserve an arena of 64 MB of address space,
  // which the cap counts in full: a team of eight would take it all. (The sanitizers'
  // allocator has no such arenas and refuses the setting.)
  mallopt(M_ARENA_MAX, 1);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed blocks mapped in its quarantine (256 MB) before reusing them.
  moreBytes += std::uint64_t(256) << 20;
#endif
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return false;
  const std::uint64_t now = pages * std::uint64_t(sysconf(_SC_PAGESIZE));
  const rlimit limit{rlim_t(now + moreBytes), rlim_t(now + moreBytes)};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace orxtest
