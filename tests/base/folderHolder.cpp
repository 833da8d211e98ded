// Another running program's hold on a folder, for the tests, as a fresh process of its own:
//   folderHolder hold FOLDER   locks the folder's lock file as a running program does, writes
//                              'y' (or 'n' when it could not) to its standard output and
//                              keeps the lock until it is killed
//   folderHolder try FOLDER    ends with 0 when it could take the lock, else 1
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "base/folderLock.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const std::string file = std::string(argv[2]) + "/" + orx::folderLockName;
  if (mode == "try") {
    const int fd = ::open(file.c_str(), O_RDONLY);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
  }
  if (mode != "hold") return 2;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
  const char taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
  if (write(STDOUT_FILENO, &taken, 1) != 1 || taken != 'y') return 1;
  for (;;) pause();
}
