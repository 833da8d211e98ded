// The main loop: the GUI loop on the main thread and the job worker beside it that runs
// the job queue, and the stop after a failed allocation.
#pragma once
#include "toolkit/JobQueue.h"

namespace orx {

// Records the calling thread as the toolkit's main thread; main calls it first.
void setGuiThread();
bool onGuiThread();

// Sets aside the block that the allocation-failure handler frees, so that the report
// after a failed allocation can still allocate.
void reserveEmergencyMemory();
// The allocation-failure handler (std::set_new_handler); never returns. It frees the
// reserve and sets outOfMemory. On the GUI thread it reports at once; on any other thread
// it hands the report to the GUI thread (through the toolkit's wake-up, which also reaches
// the GUI side of a running task) and blocks for ever.
[[noreturn]] void newHandler();
// Hides every window, shows the out-of-memory alert and ends the process with status 1.
// GUI thread; a second call while the first one's alert is up returns at once.
void onOutOfMemory();

// Runs the GUI loop on the calling thread, which holds the toolkit lock, and the job
// worker on a thread of its own. Returns when no window is shown any more and the worker
// has run the jobs still queued. Neither is an OpenMP thread: the kernels a job calls open
// outermost teams of orx::workerThreadCount() threads.
void runMainLoop();
// Drops the queued jobs, lets a running one finish and ends the worker. GUI thread, with
// the toolkit lock held once, as inside an event handler: the lock is released while the
// job finishes, since its slots may take it.
void stopJobWorker();

}  // namespace orx
