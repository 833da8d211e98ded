/*
 * Retries the wake-up every 10 ms while the queue is full, giving up after about 5 seconds.
 */
#include "toolkit/postToGuiThread.h"

#include "base/paths.h"

namespace orx {

bool postToGuiThread(Fl_Awake_Handler handler, void* data) {
  for (int tries = 0; Fl::awake(handler, data) != 0; ++tries) {
    if (tries == 500) return false;
    sleepMilliseconds(10);
  }
  return true;
}

}  // namespace orx
