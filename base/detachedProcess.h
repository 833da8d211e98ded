// Programs started and left to run on their own: a web page's or an image's viewer.
#pragma once
#include <string>
#include <vector>

namespace orx {

// Runs arguments[0] (searched on PATH unless it holds a '/') with the arguments, without a
// shell and without waiting; a thread of its own reaps it. False, with `message` naming the
// program and the reason, when it cannot be started.
bool startDetached(std::vector<std::string> arguments, std::string& message);

}  // namespace orx
