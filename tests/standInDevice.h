// Devices for tests that need one, made inside the test's own folder: a character node that
// reads zeros without end, and one that refuses every write as a full disk does. Whatever the
// program under test does to it, it can only touch this node, never a device of the system,
// also when the tests run as root.
#pragma once
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace orxtest {

// False where nodes cannot be made (no privilege for mknod); the caller leaves its device
// case out then.
inline bool makeZeroDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

// Every write to it fails with "No space left on device".
inline bool makeFullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
}

}  // namespace orxtest
