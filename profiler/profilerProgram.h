// The response-curve measuring program: its command line and its run, from the frames of a
// bracket to the written ".trc" file. main() only hands over its arguments and streams.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace orx {

// orxprofiler -infmt FORMAT -ev STEP -outfile FILE image... (ordered by exposure, either way)
struct ProfilerOptions {
  std::string format;   // "JPEG", "TIFF" or "DCRAW"
  double step = 0;      // EV between neighbouring frames, 0.1 to 8
  std::string outFile;
  std::vector<std::string> images;
};

// The usage text printed with every argument error.
std::string profilerUsage();

// Parses the arguments after the program name. False with `message` naming the faulty
// argument and what is accepted.
bool parseProfilerArguments(const std::vector<std::string>& arguments, ProfilerOptions& options,
                            std::string& message);

// Parses an exposure step: a decimal ("1", "0.5") or fraction ("1/3") from 0.1 to 8 EV.
bool parseExposureStep(const std::string& text, double& step);

// Reads the frames, fits the response and writes the file; progress lines go to `out`,
// the reason of a failure to `errors`. Returns the exit status: 0, or 1 with nothing
// written (an existing file at the output path is kept). An output that is one of the
// images, by any path or link, or that is no regular file, is refused before anything is
// read.
int runResponseMeasurement(const ProfilerOptions& options, std::ostream& out,
                           std::ostream& errors);

// Writes the table (65536 responses) as a response-curve file: into a new file beside
// `path`, renamed over it once complete. False with `message` naming the file.
bool writeResponseFile(const std::string& path, const std::vector<double>& table,
                       std::string& message);

}  // namespace orx
