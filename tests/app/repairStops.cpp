// Built with the program's main into orxguiRepairStops, a copy of the program for the tests
// only. ORX_STOP_AT_REPAIR_STEP=N kills the process with SIGKILL after the N-th file a
// repair of moved folders makes, writes or removes; ORX_STOP_AT_SAVE_STEP=N after the N-th
// file the project manager's saves rename into place or remove; ORX_CHOSEN_FOLDER answers
// every folder chooser, in place of the system's dialog that a test cannot drive.
#include <FL/Fl.H>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "projects/ProjectStore.h"
#include "projects/pathRecovery.h"
#include "toolkit/FileChooser.h"

namespace {

struct Stop {
  int at = 0;
  int steps = 0;
};
Stop repairStop, saveStop;

void countRepairStep() {
  if (++repairStop.steps == repairStop.at) std::raise(SIGKILL);
}

void countSaveStep() {
  if (++saveStop.steps == saveStop.at) std::raise(SIGKILL);
}

struct ChosenFolder : orx::FileChooserDialog {
  orx::FileChooserAnswer show(const orx::FileChooserRequest&) override {
    orx::FileChooserAnswer answer;
    answer.result = orx::FileChoice::chosen;
    answer.paths = {std::getenv("ORX_CHOSEN_FOLDER")};
    return answer;
  }
};

// Run by the first wait for events, once the toolkit is set up.
void installChooser(void*) {
  orx::FileChooser::instance()->setDialog(std::make_unique<ChosenFolder>());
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
    if (std::getenv("ORX_CHOSEN_FOLDER")) Fl::add_timeout(0.0, installChooser);
  }
} stops;

}  // namespace
