#include "app/mainLoop.h"

#include <FL/Fl.H>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "toolkit/Dialogs.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "toolkit/backgroundTask.h"
#include "base/i18n.h"
#include "base/parallel.h"
#include "base/paths.h"

namespace orx {

namespace {

std::thread::id guiThread;
std::thread* worker = nullptr;  // drains the job queue while the main loop runs

constexpr std::size_t reserveSize = std::size_t(8) << 20;  // enough for the alert
std::atomic<char*> reserve{nullptr};
std::atomic<bool> reportQueued{false};
std::atomic<bool> reporting{false};

void reportOnGuiThread(void*) { onOutOfMemory(); }

void guiLoop() {
  for (;;) {
    Fl::wait(1.0);
    if (closeRequested && application) {
      application->closeActiveProject();
      application->windows->mainWindow->show();
      closeRequested = false;
    }
    if (!Fl::first_window()) {
      // The worker leaves once the queue is empty. It must not ask the toolkit for its
      // windows itself, since it holds no lock.
      jobQueue.leaveWhenEmpty(true);
      Fl::unlock();
      return;
    }
  }
}

}  // namespace

void setGuiThread() { guiThread = std::this_thread::get_id(); }
bool onGuiThread() { return std::this_thread::get_id() == guiThread; }

void reserveEmergencyMemory() {
  if (!reserve) reserve = new char[reserveSize];
}

void newHandler() {
  delete[] reserve.exchange(nullptr);
  outOfMemory = true;
  if (onGuiThread()) {
    if (reporting) std::_Exit(1);  // the report itself ran out of memory
    onOutOfMemory();
  }
  if (!reportQueued.exchange(true)) Fl::awake(reportOnGuiThread, nullptr);
  for (;;) sleepMilliseconds(10);
}

void onOutOfMemory() {
  if (reporting.exchange(true)) return;
  if (application) application->hideAllWindows();
  alert(_("There is not enough memory available to process your images.\n"
          "Kelvanta will be terminated now.\n"
          "Restart Kelvanta and try with smaller images."));
  std::fflush(nullptr);
  std::_Exit(1);
}

void runMainLoop() {
  jobQueue.leaveWhenEmpty(false);
  std::thread thread([] {
    allowNestedTeams();
    jobQueue.runWorker();
  });
  worker = &thread;
  guiLoop();
  worker = nullptr;
  if (thread.joinable()) thread.join();
}

void stopJobWorker() {
  Fl::unlock();
  jobQueue.stop();
  // Joined here, since a quit ends the process from inside the loop.
  if (worker && worker->joinable() && std::this_thread::get_id() != worker->get_id())
    worker->join();
  Fl::lock();
}

}  // namespace orx
