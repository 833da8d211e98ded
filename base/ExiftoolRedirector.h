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

// An exiftool started before the files of its command are ready. Most of a run's time is
// exiftool loading the modules of the formats it meets; a stand-in command given at once
// (`warmUp`, e.g. the same copy into a small file) loads them while the caller works, and
// `run` then only pays for the command itself. The arguments go to exiftool as lines of its
// standard input, each escaped so that no name can split into more arguments. Owner thread
// only; the destructor waits for an exiftool that was not given its command to end.
class ExiftoolAhead {
 public:
  explicit ExiftoolAhead(const std::vector<std::string>& warmUp);
  ~ExiftoolAhead();
  ExiftoolAhead(const ExiftoolAhead&) = delete;
  ExiftoolAhead& operator=(const ExiftoolAhead&) = delete;

  // Runs `arguments` as runExiftool does, with the same result and output (the warm-up's
  // left out), and ends exiftool. Once only; where exiftool did not start ahead, it
  // starts now.
  bool run(const std::vector<std::string>& arguments, std::string& output);

 private:
  void finish();

  std::string collected_;  // everything exiftool printed, the warm-up's part first
  ExiftoolRedirector redirector_{collected_};
  bool started_ = false;
};

}  // namespace orx
