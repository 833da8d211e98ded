// Shows what the profiling program prints in the Profile window's output buffer while
// it runs, with the event loop kept live by the waiting GUI thread.
#pragma once
#include "base/CRedirector.h"

#include <memory>

class Fl_Text_Buffer;

// Text reaches the buffer on the GUI thread: the reader thread queues it and wakes the
// event loop (Fl::awake), so the reader never waits for the toolkit lock and Close never
// waits on a reader that does. The application must have taken the toolkit lock once
// (Fl::lock) before the first run. Attach, Open, Close and destruction run on the GUI
// thread.
class ORXRedirector : public CRedirector {
 public:
  ORXRedirector();
  ~ORXRedirector() override;

  // Where the next runs' output goes, and the flag set to true once a run has ended and
  // its last text is in the buffer. Both must outlive the run; call it while no run is open.
  void attach(Fl_Text_Buffer* output, bool* done);

 protected:
  void OnStdOut(const char* text, std::size_t length) override;
  void OnStdErr(const char* text) override;
  void OnEnd(int end) override;

 private:
  struct Mailbox;

  void post(const char* text, std::size_t length, bool ended);
  static void deliver(void* token);

  std::shared_ptr<Mailbox> mailbox_;  // shared with deliveries still queued in the toolkit
};
