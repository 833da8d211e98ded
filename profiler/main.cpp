// orxprofiler: measures a camera's response curve from a bracket of one scene.
#include "profiler/profilerProgram.h"

#include "base/parallel.h"

#include <iostream>

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orx::ProfilerOptions options;
  std::string message;
  if (!orx::parseProfilerArguments(arguments, options, message)) {
    std::cerr << message << '\n' << orx::profilerUsage();
    return 1;
  }
  return orx::runResponseMeasurement(options, std::cout, std::cerr);
}
