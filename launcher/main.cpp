// orxlaunch: starts orxgui from its own folder with the launcher's arguments, its message
// language taken from the "Language" stored in the Preferences, and does not wait for it.
// The preferences file is only read, never written.
#include <spawn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/paths.h"
#include "launcher/storedLanguage.h"

extern char** environ;

namespace {

// 0 leaves LANGUAGE as inherited; a value outside the choices removes it, so that orxgui
// follows the locale.
void setMessageLanguage(int language) {
  static const char* const codes[] = {"de", "en", "it"};
  if (language == 0) return;
  if (language >= 1 && language <= 3) setenv("LANGUAGE", codes[language - 1], 1);
  else unsetenv("LANGUAGE");
}

}  // namespace

int main(int, char** argv) {
  setMessageLanguage(orx::storedLanguage());
  // No shell and no search: the program beside the launcher, with the launcher's own
  // argument vector, so every path reaches orxgui as it was given.
  const std::string program = orx::programDirectory() + "/orxgui";
  pid_t child;
  const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    std::fprintf(stderr, "orxlaunch: cannot start %s: %s\n", program.c_str(),
                 std::strerror(error));
    return 1;
  }
  return 0;
}
