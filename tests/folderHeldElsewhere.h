// Another running program's hold on a folder, as the tests make it: the program folderHolder
// started fresh (a fork of the threaded test process would not be one the thread sanitizer
// lets run).
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

extern char** environ;

namespace orxtest {

// folderHolder `mode` `folder`, its standard output into `out` when that is not -1.
inline pid_t startFolderHolder(const char* mode, const std::string& folder, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  std::string program = FOLDER_HOLDER_PROGRAM, how = mode, where = folder;
  char* argv[] = {program.data(), how.data(), where.data(), nullptr};
  pid_t child = -1;
  const bool started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? child : -1;
}

// The child holding `folder`, -1 when it could not take it. The caller kills it (SIGKILL)
// and waits for it.
inline pid_t holdFolderElsewhere(const std::string& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = startFolderHolder("hold", folder, ready[1]);
  close(ready[1]);
  char taken = 'n';
  if (child > 0 && read(ready[0], &taken, 1) != 1) taken = 'n';
  close(ready[0]);
  if (taken == 'y') return child;
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return -1;
}

// Whether another program could take its own lock on `folder` now.
inline bool folderFreeElsewhere(const std::string& folder) {
  const pid_t child = startFolderHolder("try", folder, -1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace orxtest
