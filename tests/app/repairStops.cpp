// Built with the program's main into orxguiRepairStops, a copy of the program for the tests
// only. ORX_STOP_AT_REPAIR_STEP=N kills the process with SIGKILL after the N-th file a
// repair of moved folders makes, writes or removes; ORX_CHOSEN_FOLDER answers every folder
// chooser, in place of the system's dialog that a test cannot drive.
#include <FL/Fl.H>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "projects/pathRecovery.h"
#include "toolkit/FileChooser.h"

namespace {

int stopStep = 0;
int steps = 0;

void countStep() {
  if (++steps == stopStep) std::raise(SIGKILL);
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
      stopStep = std::atoi(step);
      orx::repairStepHook = countStep;
    }
    if (std::getenv("ORX_CHOSEN_FOLDER")) Fl::add_timeout(0.0, installChooser);
  }
} stops;

}  // namespace
