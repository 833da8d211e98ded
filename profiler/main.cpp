// orxprofiler: measures a camera's response curve from a bracket of one scene.
#include "profiler/profilerProgram.h"

#include "base/parallel.h"
#include "image/codecs/writtenFiles.h"

#include <tiffio.h>

#include <iostream>

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  orx::ignoreFileSizeSignal();
  // The decoders' warnings (libtiff's, and vigra's guesses on std::cerr) would fill the
  // Profile window; a frame that cannot be read still fails with the reason, which goes to
  // the standard error through `errors`.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  std::ostream errors(std::cerr.rdbuf());
  std::cerr.rdbuf(nullptr);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orx::ProfilerOptions options;
  std::string message;
  if (!orx::parseProfilerArguments(arguments, options, message)) {
    errors << message << '\n' << orx::profilerUsage();
    return 1;
  }
  return orx::runResponseMeasurement(options, std::cout, errors);
}
