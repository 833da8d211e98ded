// Another running program's hold on a folder, as the tests make it: a child process that
// locks the folder's lock file as a running program does and keeps it until it is killed.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "base/folderLock.h"

namespace orxtest {

// The child holding `folder`, -1 when it could not take it. The caller kills it (SIGKILL)
// and waits for it.
inline pid_t holdFolderElsewhere(const std::string& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open((folder + "/" + orx::folderLockName).c_str(), O_RDWR | O_CREAT, 0644);
    const char taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    for (;;) pause();
  }
  char taken = 'n';
  close(ready[1]);
  (void)!read(ready[0], &taken, 1);
  close(ready[0]);
  if (taken == 'y') return child;
  if (child > 0) kill(child, SIGKILL);
  return -1;
}

}  // namespace orxtest
