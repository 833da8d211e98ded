// Runs the metadata tool exiftool (the program on PATH) and collects what it prints, for
// the embedded-profile extraction, the metadata copy and the project manager's batches.
#pragma once
#include "base/CRedirector.h"

#include <string>
#include <vector>

namespace orx {

// Appends the child's standard output and standard error, byte for byte in the order
// written, to the caller's string; the redirector's own error texts are dropped.
class ExiftoolRedirector : public CRedirector {
 public:
  explicit ExiftoolRedirector(std::string& output) : output_(output) {}
  ~ExiftoolRedirector() override;

 protected:
  void OnStdOut(const char* text, std::size_t length) override;
  void OnStdErr(const char* text) override;

 private:
  std::string& output_;
};

// Runs "exiftool" with `arguments` (exiftool's own, one element each, file names as
// absolute paths so that none reads as an option), appends its whole output to `output`
// and returns once exiftool has exited and its output is read. Returns true when exiftool
// exited with status 0. When exiftool cannot be started, `output` stays unchanged. Blocks
// the calling thread and pumps no events; any thread may call it, also several at once.
bool runExiftool(const std::vector<std::string>& arguments, std::string& output);

}  // namespace orx
