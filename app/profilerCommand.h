// The profiling program's command: the argument vector that runs it and the text the
// Profile window shows of it, both built from the profiling rows in one place.
#pragma once
#include <string>
#include <vector>

namespace orx {

// One row of the profiling panel as the command sees it.
struct ProfilingRow {
  std::string path;  // absolute
  bool included = false;
  double relativeEv = 0;
};

// What the command is built from. Paths are absolute.
struct ProfilerCommand {
  std::string program;     // the application folder + "/orxprofiler"
  std::string inputFormat;  // the current set's input format: "JPEG", "TIFF", "DCRAW", ...
  int intervalIndex = 0;   // the interval choice's item; none or out of range means 1 EV
  std::string outputPath;
  std::vector<ProfilingRow> rows;  // in list order
};

// "1/2" for item 1, "1/3" for item 2, else "1".
std::string exposureIntervalArgument(int index);
// The included rows' paths from the highest relative EV to the lowest: the list order when
// its first row's EV is above its last row's, else the reverse.
std::vector<std::string> profiledImages(const std::vector<ProfilingRow>& rows);
// The text shown: each option on a line of its own, indented by two blanks, paths quoted.
std::string profilerCommandText(const ProfilerCommand& command);
// The argument vector the program runs with: no shell reads it, so a path may hold any
// character.
std::vector<std::string> profilerArguments(const ProfilerCommand& command);

// `path` with ".trc" appended when its file name (after the last '/') has no '.'.
std::string withTrcExtension(const std::string& path);
// "<directory>/<name>.trc" for the parameter set `name`, made a single file name: each '/'
// becomes '_', and a name starting with '.' gets a leading '_'.
std::string trcPathForSet(const std::string& directory, const std::string& name);
// Whether `path` is a regular file that this user may execute.
bool isExecutableFile(const std::string& path);

}  // namespace orx
