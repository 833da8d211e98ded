// Programs started and left to run on their own: a web page's or an image's viewer.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace orx {

// Runs arguments[0] (searched on PATH unless it holds a '/') with the arguments, without a
// shell and without waiting; a thread of its own reaps it. False, with `message` naming the
// program and the reason, when it cannot be started.
bool startDetached(std::vector<std::string> arguments, std::string& message);

// As startDetached, and watches the program: when it ends with a failure (an exit status
// other than 0, or a signal), `onFailure` runs on the watching thread with the reason, that
// is what the program wrote to its standard error (without the blanks and line ends at its
// end) or, when it wrote nothing, how it ended.
// Its standard error is a memory file of a few kilobytes that cannot grow: what does not
// fit is dropped, also the output of descendants that inherit the stream and live on (the
// browser a page opener started), which thus neither fills memory nor dies on a closed pipe.
bool startWatched(std::vector<std::string> arguments,
                  std::function<void(const std::string& reason)> onFailure,
                  std::string& message);

}  // namespace orx
