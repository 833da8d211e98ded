#include "base/detachedProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "base/i18n.h"

extern char** environ;

namespace orx {

bool startDetached(std::vector<std::string> arguments, std::string& message) {
  if (arguments.empty()) {
    message = _("no program was given");
    return false;
  }
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    message = "\"" + arguments[0] + "\": " + std::strerror(error);
    return false;
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace orx
