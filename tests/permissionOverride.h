// A file this process may not read, for tests run as root too: root passes every file's
// permission bits through two capabilities, and without them is held to the bits as any user
// is. A test makes the file unreadable by its bits (mode 000) and drops the two, for its own
// thread or for a program it starts. Under another user, who has neither, both change nothing.
#pragma once
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace orxtest {

inline constexpr unsigned permissionOverride =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH on the calling thread (capabilities
// belong to a thread) while the scope lasts.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~permissionOverride;
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutPermissionOverride() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

// Starts `program` with `argv` and `envp`, its descriptor `fd` writing the file `file`
// (emptied first), without the two capabilities: they leave the bounding set, which limits
// what the program's start gives a root process, and the inheritable set, which could give
// them back. The child's process id; -1 when the file could not be opened or no process made.
// A program that cannot be run ends with status 127.
inline pid_t spawnWithoutPermissionOverride(const std::string& program, char* const argv[],
                                            char* const envp[], int fd, const std::string& file) {
  const int opened = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (opened < 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Between fork and exec of a threaded process: system calls only.
    if (dup2(opened, fd) < 0) _exit(127);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[2]{};
    if (syscall(SYS_capget, &header, sets) != 0) _exit(127);
    sets[0].inheritable &= ~permissionOverride;
    if (syscall(SYS_capset, &header, sets) != 0) _exit(127);
    if (geteuid() == 0 && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
      _exit(127);
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  close(opened);
  return pid;
}

}  // namespace orxtest
