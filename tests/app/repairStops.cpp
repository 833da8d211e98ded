// Built with the program's main into orxguiRepairStops, a copy of the program for the tests
// only. ORX_STOP_AT_REPAIR_STEP=N kills the process with SIGKILL after the N-th file a
// repair of moved folders makes, writes or removes; ORX_STOP_AT_SAVE_STEP=N after the N-th
// file the project manager's saves rename into place or remove; ORX_STOP_AT_RENAME_STEP=N
// after the N-th file any thread renames into the folder ORX_RENAME_FOLDER (the C library's
// rename, taken by defining it here, where every library's call finds it first).
// ORX_CHOSEN_FOLDER answers every folder chooser, and ORX_CHOSEN_FILES (one path a line)
// every file chooser, in place of the dialogs that a test cannot drive.
#include <FL/Fl.H>
#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "base/paths.h"
#include "projects/ProjectStore.h"
#include "projects/pathRecovery.h"
#include "toolkit/FileChooser.h"

namespace {

struct Stop {
  int at = 0;
  std::atomic<int> steps{0};
};
Stop repairStop, saveStop, renameStop;
std::string renameFolder;

void countRepairStep() {
  if (++repairStop.steps == repairStop.at) std::raise(SIGKILL);
}

void countSaveStep() {
  if (++saveStop.steps == saveStop.at) std::raise(SIGKILL);
}

struct ChosenPaths : orx::FileChooserDialog {
  orx::FileChooserAnswer show(const orx::FileChooserRequest& request) override {
    orx::FileChooserAnswer answer;
    const char* chosen = std::getenv(request.type == 1 ? "ORX_CHOSEN_FOLDER" : "ORX_CHOSEN_FILES");
    std::istringstream lines(chosen ? chosen : "");
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) answer.paths.push_back(line);
    answer.result = answer.paths.empty() ? orx::FileChoice::cancelled : orx::FileChoice::chosen;
    return answer;
  }
};

// Run by the first wait for events, once the toolkit is set up.
void installChooser(void*) {
  orx::FileChooser::instance()->setDialog(std::make_unique<ChosenPaths>());
}

struct Stops {
  Stops() {
    if (const char* step = std::getenv("ORX_STOP_AT_REPAIR_STEP")) {
      repairStop.at = std::atoi(step);
      orx::repairStepHook = countRepairStep;
    }
    if (const char* step = std::getenv("ORX_STOP_AT_SAVE_STEP")) {
      saveStop.at = std::atoi(step);
      orx::storeStepHook = countSaveStep;
    }
    const char* folder = std::getenv("ORX_RENAME_FOLDER");
    if (const char* step = std::getenv("ORX_STOP_AT_RENAME_STEP"); step && folder) {
      renameStop.at = std::atoi(step);
      renameFolder = folder;
    }
    if (std::getenv("ORX_CHOSEN_FOLDER") || std::getenv("ORX_CHOSEN_FILES"))
      Fl::add_timeout(0.0, installChooser);
  }
} stops;

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  if (result == 0 && renameStop.at > 0 && orx::folderOfPath(to) == renameFolder &&
      ++renameStop.steps == renameStop.at)
    std::raise(SIGKILL);
  return result;
}
