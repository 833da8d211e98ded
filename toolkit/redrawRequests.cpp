#include "toolkit/redrawRequests.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Static initialisation runs on the main thread.
const std::thread::id guiThreadId = std::this_thread::get_id();

struct Request {
  Fl_Widget* widget;
  bool labelOnly;
  bool operator==(const Request& o) const { return widget == o.widget && labelOnly == o.labelOnly; }
};

std::mutex requestMutex;
std::vector<Request> pending;
bool wakeQueued = false;  // one awake callback at a time keeps the toolkit's ring from filling

void carryOut(const Request& r) {
  if (r.labelOnly)
    r.widget->redraw_label();
  else
    r.widget->redraw();
}

void carryOutPending(void*) {
  std::vector<Request> now;
  {
    std::lock_guard<std::mutex> lock(requestMutex);
    now.swap(pending);
    wakeQueued = false;
  }
  for (const Request& r : now) carryOut(r);
}

void request(const Request& r) {
  if (orx::isGuiThread()) {
    carryOut(r);
    return;
  }
  bool queueWake;
  {
    std::lock_guard<std::mutex> lock(requestMutex);
    if (std::find(pending.begin(), pending.end(), r) == pending.end()) pending.push_back(r);
    queueWake = !wakeQueued;
    wakeQueued = true;
  }
  if (!queueWake) {
    Fl::awake();  // the queued callback may still wait for a wake-up of its own
    return;
  }
  if (Fl::awake(carryOutPending, nullptr) != 0) {  // the toolkit's ring is full: try next time
    std::lock_guard<std::mutex> lock(requestMutex);
    wakeQueued = false;
  }
}

}  // namespace

bool orx::isGuiThread() { return std::this_thread::get_id() == guiThreadId; }

void orx::requestRedraw(Fl_Widget* widget) { request({widget, false}); }

void orx::requestLabelRedraw(Fl_Widget* widget) { request({widget, true}); }

void orx::forgetRedrawRequests(Fl_Widget* widget) {
  std::lock_guard<std::mutex> lock(requestMutex);
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [widget](const Request& r) { return r.widget == widget; }),
                pending.end());
}
