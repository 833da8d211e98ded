// What a child program printed, run from an argument vector (no shell reads its arguments).
#pragma once
#include "base/CRedirector.h"

#include <string>
#include <utility>
#include <vector>

namespace orxtest {

struct ChildRun {
  int status = CRedirector::notStarted;  // as CRedirector::Wait reports it
  std::string output;  // standard output, with standard error when it is not kept apart
};

inline ChildRun runChild(const std::vector<std::string>& arguments,
                         CRedirector::ErrorOutput errors = CRedirector::ErrorOutput::withOutput) {
  class Collector : public CRedirector {
   public:
    ~Collector() override { Close(); }
    std::string output;

   protected:
    void OnStdOut(const char* text, std::size_t length) override { output.append(text, length); }
    void OnStdErr(const char* text) override { output += text; }
  } child;
  ChildRun run;
  if (child.Open(arguments, errors)) run.status = child.Wait();
  run.output = std::move(child.output);
  return run;
}

}  // namespace orxtest
