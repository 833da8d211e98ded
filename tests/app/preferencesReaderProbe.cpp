// Reads one preferences file with the toolkit's reader and nothing else, so that a test can
// learn whether that reader survives the file: "preferencesReaderProbe <folder> <vendor>
// <application>" ends with status 2 when the reader faults, 0 when it read the file.
#include <FL/Fl_Preferences.H>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  // A fault ends the run at once: a sanitizer's report of it, or a core, would take long.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction fault {};
  fault.sa_handler = [](int) { std::_Exit(2); };
  sigaction(SIGSEGV, &fault, nullptr);
  Fl_Preferences root(argv[1], argv[2], argv[3]);
  return 0;
}
