// The real application inside a benchmark: started under a HOME of its own, its boxes
// answered without a hand, and a wait until its tasks, a window's move or resize and the
// events they posted are done.
#pragma once
#include <FL/Fl.H>

#include <cstdio>
#include <string>

#include "toolkit/Dialogs.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"

namespace orxbench {

// Confirms every question (the batches ask before they start) and prints every text, so that
// an unexpected box shows in the output.
class ConfirmingDialogs : public orx::Dialogs {
 public:
  void alert(const std::string& text) override { std::fprintf(stderr, "alert: %s\n", text.c_str()); }
  orx::Answer choice(const std::string& question,
                     const std::vector<orx::Choice>& choices) override {
    const orx::Choice& confirm = choices.size() > 1 ? choices[1] : choices.at(0);
    std::fprintf(stderr, "question: %s -> %s\n", question.c_str(), confirm.label);
    return confirm.answer;
  }
  bool input(const std::string&, std::string&) override { return false; }
};

// The program starts its spare exiftool (orx::startSpareExiftool) first thing and goes on,
// and gives it the metadata copy's warm-up once its start is over; a user's first open (from
// the chooser) or save comes after both, so the benchmarks give the warm-up here, at the end
// of their start, and wait for the spare to answer before they time either.
void waitForSpareExiftool();

// Starts the application in this process as the program's start does, under `home` (made
// when missing; the XDG folders follow it) with `threads` workers (0 keeps the count), and
// waits until its main window is shown. The caller holds the toolkit lock.
void startApplication(const std::string& home, int threads = 0);

// A window being moved or sized holds back what the views deferred until the burst ends; the
// idle loop of the check after it applies that, running its task to the end.
inline void waitForIdle() {
  do {
    while (taskState.load() != taskIdle || sizingWindow) Fl::wait(0.01);
    Fl::check();
  } while (taskState.load() != taskIdle || sizingWindow || Fl::ready());
}

}  // namespace orxbench
