#include "base/ExiftoolRedirector.h"

namespace orx {

ExiftoolRedirector::~ExiftoolRedirector() { Close(); }

void ExiftoolRedirector::OnStdOut(const char* text, std::size_t length) {
  output_.append(text, length);
}

// Callers learn of a missing exiftool from the result and carry on without its output.
void ExiftoolRedirector::OnStdErr(const char*) {}

bool runExiftool(const std::vector<std::string>& arguments, std::string& output) {
  std::vector<std::string> command{"exiftool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ExiftoolRedirector redirector(output);
  if (!redirector.Open(command)) return false;
  return redirector.Wait() == 0;
}

}  // namespace orx
