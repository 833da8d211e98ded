/*
 * Checks the helpers that turn a ProfilerCommand into what the profiler is run with: the quoted
 * text shown to the user, the argument list, the -ev value of each interval choice, the .trc
 * target names and the test for a program file. Each test builds its input by hand and compares
 * exact strings.
 */
#include "app/profilerCommand.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Three TIFF rows at 1/3 EV as the panel numbers them from dark to bright, the middle one
// excluded; one path holds a double quote, which only the displayed text quotes around.
orx::ProfilerCommand threeTiffRows() {
  orx::ProfilerCommand c;
  c.program = "/opt/orx/orxprofiler";
  c.inputFormat = "TIFF";
  c.intervalIndex = 2;
  c.outputPath = "/home/ann/profiles/Generic TIFF.trc";
  // The middle row is excluded, so only two image paths may appear in the command.
  c.rows = {{"/shots/dark.tif", true, 0.6666666},
            {"/shots/mid.tif", false, 0.33333328},
            {"/shots/say \"hi\".tif", true, -5.96e-8}};
  return c;
}

TEST(ProfilerCommand, ShownTextAndArgumentsListTheIncludedImagesBrightestFirst) {
  orx::ProfilerCommand c = threeTiffRows();
  // Only the program and paths are quoted, each option on its own indented line; the inner double
  // quote stays unescaped.
  EXPECT_EQ(orx::profilerCommandText(c),
            "\"/opt/orx/orxprofiler\"\n  -infmt TIFF\n  -ev 1/3\n"
            "  -outfile \"/home/ann/profiles/Generic TIFF.trc\"\n"
            "  \"/shots/dark.tif\"\n  \"/shots/say \"hi\".tif\"");
  EXPECT_EQ(orx::profilerArguments(c),
            (std::vector<std::string>{"/opt/orx/orxprofiler", "-infmt", "TIFF", "-ev", "1/3",
                                      "-outfile", "/home/ann/profiles/Generic TIFF.trc",
                                      "/shots/dark.tif", "/shots/say \"hi\".tif"}));
  // The list run from bright to dark keeps its order.
  std::swap(c.rows.front(), c.rows.back());
  // After the swap the quoted path carries 0.67 and dark.tif 0, so the higher value comes first.
  c.rows.front().relativeEv = 0.6666666;
  c.rows.back().relativeEv = 0;
  EXPECT_EQ(orx::profiledImages(c.rows),
            (std::vector<std::string>{"/shots/say \"hi\".tif", "/shots/dark.tif"}));
}

TEST(ProfilerCommand, IntervalArgumentOfEachChoice) {
  // Indexes outside 0 to 2 fall back to "1".
  const struct { int index; const char* argument; } cases[] = {
      {0, "1"}, {1, "1/2"}, {2, "1/3"}, {-1, "1"}, {3, "1"}};
  for (const auto& c : cases) EXPECT_EQ(orx::exposureIntervalArgument(c.index), c.argument);
}

TEST(ProfilerCommand, TargetFileNames) {
  // A dot in a folder name or a leading dot does not count as an extension.
  const struct { const char* chosen; const char* kept; } names[] = {
      {"resp", "resp.trc"},
      {"resp.curve", "resp.curve"},
      {"/home/j.doe/resp", "/home/j.doe/resp.trc"},
      {"/home/jd/.resp", "/home/jd/.resp"},
  };
  for (const auto& n : names) EXPECT_EQ(orx::withTrcExtension(n.chosen), n.kept);
  // Each '/' in a set name becomes '_', so "../up" stays a file inside D.
  const struct { const char* set; const char* path; } sets[] = {
      {"Generic TIFF", "D/Generic TIFF.trc"},
      {"Canon 5D/raw", "D/Canon 5D_raw.trc"},
      {"../up", "D/_.._up.trc"},
  };
  for (const auto& s : sets) EXPECT_EQ(orx::trcPathForSet("D", s.set), s.path);
}

TEST(ProfilerCommand, OnlyAnExecutableRegularFileCountsAsTheProgram) {
  // The process id keeps parallel runs from sharing a folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("orxprofilerfind" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "folder");
  const std::string plain = (dir / "plain").string(), program = (dir / "program").string();
  std::ofstream(plain) << "x";
  std::ofstream(program) << "#!/bin/sh\n";
  chmod(program.c_str(), 0755);
  EXPECT_TRUE(orx::isExecutableFile(program));
  EXPECT_FALSE(orx::isExecutableFile(plain));
  // A folder has execute bits but is not a regular file.
  EXPECT_FALSE(orx::isExecutableFile((dir / "folder").string()));
  EXPECT_FALSE(orx::isExecutableFile((dir / "missing").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
