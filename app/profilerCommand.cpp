/*
 * Builds the profiling program's command from one ProfilerCommand in two forms: a quoted,
 * one-option-per-line text for display and an unquoted argument vector for running. Both take the
 * interval argument from exposureIntervalArgument and the image list from profiledImages, so they
 * name the same images in the same order. The remaining helpers derive the ".trc" output names and
 * test whether a path can be executed.
 */
#include "app/profilerCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"

namespace orx {

namespace {

// Takes the path by value so toQuotedNativePath can quote the copy in place.
std::string quotedPath(std::string path) {
  toQuotedNativePath(path);
  return path;
}

}  // namespace

std::string exposureIntervalArgument(int index) {
  if (index == 1) return "1/2";
  if (index == 2) return "1/3";
  // Index 0, a negative index or any index above 2 all give "1".
  return "1";
}

std::vector<std::string> profiledImages(const std::vector<ProfilingRow>& rows) {
  std::vector<std::string> paths;
  if (rows.empty()) return paths;
  // Rows with EVs 2, 0, -2 have their first above their last and are read in list order; rows with
  // -2, 0, 2, or a single row, are read from the end.
  const bool listOrder = rows.front().relativeEv > rows.back().relativeEv;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProfilingRow& row = listOrder ? rows[i] : rows[rows.size() - 1 - i];
    // Excluded rows are skipped after the order is chosen, so they never affect it.
    if (row.included) paths.push_back(row.path);
  }
  return paths;
}

std::string profilerCommandText(const ProfilerCommand& command) {
  std::string text = quotedPath(command.program);
  text += "\n  -infmt " + command.inputFormat;
  text += "\n  -ev " + exposureIntervalArgument(command.intervalIndex);
  text += "\n  -outfile " + quotedPath(command.outputPath);
  // Only the displayed text quotes paths; the argument vector below passes them as they are.
  for (const std::string& path : profiledImages(command.rows)) text += "\n  " + quotedPath(path);
  return text;
}

std::vector<std::string> profilerArguments(const ProfilerCommand& command) {
  std::vector<std::string> arguments{command.program,
                                     "-infmt",
                                     command.inputFormat,
                                     "-ev",
                                     exposureIntervalArgument(command.intervalIndex),
                                     "-outfile",
                                     command.outputPath};
  for (const std::string& path : profiledImages(command.rows)) arguments.push_back(path);
  return arguments;
}

std::string withTrcExtension(const std::string& path) {
  // The search for '.' starts after the last '/', so a dot in a folder name does not count:
  // "/a.b/out" becomes "/a.b/out.trc", while "out.v2" and ".hidden" stay unchanged.
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', nameStart) != std::string::npos) return path;
  return path + ".trc";
}

std::string trcPathForSet(const std::string& directory, const std::string& name) {
  std::string file = name;
  for (char& c : file)
    if (c == '/') c = '_';
  // A name made only of '/' becomes underscores, and ".x" becomes "_.x.trc", so the file is never
  // a dot file.
  if (!file.empty() && file[0] == '.') file = "_" + file;
  return directory + "/" + file + ".trc";
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  // Short-circuits: access is asked only after stat shows a regular file, so folders and missing
  // paths give false.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace orx
