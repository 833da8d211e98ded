// The background task runner: long work runs as a job on a second thread while the GUI
// thread keeps dispatching events, and the call that starts it returns when the job is
// done. At most one task exists; a request during a task is dropped, but the panel whose
// signal started the task may ask for one more run (see inputBlocking.h). Also the state
// that the input blocking and the main loop share with the runner, the idle signal that
// every Fl::wait emits, and the mark that a mouse button is held down.
//
// Threads: the runner, the idle signal and the redraws run on the GUI thread, which must
// hold the toolkit lock (Fl::lock) as the main loop does. Every task's job runs on one kept
// thread of the runner, not one of the parallel runtime, so the kernels it calls open
// outermost teams of orx::workerThreadCount() threads; a job that touches widgets takes the
// toolkit lock around the change.
#pragma once
#include <sigc++/functors/slot.h>
#include <sigc++/signal.h>

#include <atomic>
#include <set>

class Fl_Widget;

// The values of taskState; a finished run steps it down by one (a requested re-run to a run).
enum TaskState : int {
  taskIdle = 0,        // no task
  taskRunning = 1,     // a task runs
  taskRerunPending = 2 // a task runs and a re-run (or an early stop) was requested
};
extern std::atomic<int> taskState;
// False only while a task started by orx::runInBackgroundNoRerun runs.
extern std::atomic<bool> rerunAllowed;
// The panel of the widget whose guarded signal is being emitted while no task runs; kept
// for the whole emission, including any task started from it. GUI thread only.
extern Fl_Widget* emittingRoot;
// A close of the main window is pending: set by its close callback, carried out and
// cleared by the main loop, withdrawn by the runner when it stopped a task early.
extern std::atomic<bool> closeRequested;
// Widgets that show task results, redrawn once after every task. Panels insert them when
// they are built; they must outlive the last task. A widget deleted before the program ends removes its entry.
extern std::set<Fl_Widget*> redrawAfterTask;
// Emitted after each wait for events while no task runs and no mouse button is down.
extern sigc::signal<void> signal_idle;
// Emitted on the GUI thread when a task has ended, no task runs any more and the widgets of
// redrawAfterTask are marked, just before the runner returns to the code that started it.
extern sigc::signal<void> signal_task_ended;
// 1 while a mouse button is held down over any window of the program. GUI thread only.
extern int mouseButtonDown;
// Set by the allocation-failure handler of the shell on the failing thread, which never
// returns. The GUI side of a running task then ends the task and emits
// signal_out_of_memory, whose one slot (connected by main) ends the process.
extern std::atomic<bool> outOfMemory;
extern sigc::signal<void> signal_out_of_memory;

namespace orx {

// A job is a slot together with the values bound to it (sigc::bind); a re-run calls it
// again with the same values. An empty or blocked job is skipped.
using Job = sigc::slot<void>;

// Runs the job as a background task and returns when it has ended and the widgets of
// redrawAfterTask are marked for redraw. During a task the job is dropped unrun. The job
// is destroyed before the call returns in both cases. An exception that escapes the job
// ends the task cleanly and is reported in an alert.
void runInBackground(Job job);
// The same, with re-run requests refused while the job runs; rerunAllowed is true after.
void runInBackgroundNoRerun(Job job);
// The task itself; equivalent to runInBackground (a request during a task is dropped).
void runTask(Job job);

// True when a re-run or an early stop was requested; long jobs poll it (once per tile or
// row block) and return early. Any thread.
bool isRerunRequested();
// Asks a running task to stop early and run again; does nothing (returns false) when no
// task runs, so that a task that has just ended is never left in state 2. The close box
// of the main window uses it after setting closeRequested.
bool requestRerun();

}  // namespace orx
