// Project names and the grouping of Create many: pure functions, so that the rules that
// decide names and groups are checked without a panel. Project names become file names
// later, which is why typed names are checked and names made of file names are cleaned.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace orx {

// Longest project name in bytes.
inline constexpr std::size_t maxProjectNameBytes = 200;

// Whether a typed name may name a project: UTF-8 text, not empty, no '/', '\' or control
// character, not beginning with '.', at most maxProjectNameBytes bytes.
bool isValidProjectName(const std::string& name);
// A name made of file names, made valid: '/', '\', control characters and each byte that
// is no part of UTF-8 text (a Latin-1 file name's) become '_', as does a leading '.'; it is
// cut to maxProjectNameBytes bytes at a character boundary; the empty name becomes
// "unnamed".
std::string cleanProjectName(const std::string& name);

// The text after the last '/' or '\', a leading drive letter and its colon skipped.
std::string fileNamePart(const std::string& path);
// The name a project of `paths` gets: the first and last file names of the sorted list,
// without extensions, joined by "---" (the first alone for one path), made valid.
std::string projectNameFromImages(std::vector<std::string> paths);

// The paths of a project's "Images" array; entries that are not strings are skipped.
std::vector<std::string> imagePaths(const json::Array& images);

// Seconds since 1970-01-01 00:00 of a capture time "YYYY:MM:DD HH:MM:SS" on the civil
// calendar, so that gaps across month and year ends are true gaps; false for a malformed
// text or a date of year 0 (exiftool's "no date").
bool captureSeconds(const std::string& text, int64_t& seconds);

// An image of Create many with its capture-time text.
struct CapturedImage {
  std::string path;
  std::string captureTime;  // "0000:00:00 00:00:00" when the image has none
};

// The images in capture order: undated (and malformed) times first, then dated ones in time
// order; equal times keep the given order.
std::vector<CapturedImage> captureOrder(std::vector<CapturedImage> images);
// Groups ordered images: a new group begins where an image lies more than `maxGap` seconds
// after the image before it. Undated images count as second 0.
std::vector<std::vector<std::string>> groupByTimeGap(const std::vector<CapturedImage>& ordered,
                                                     double maxGap);
// Groups ordered images by `count` (at least 1) images; the last group holds the rest.
std::vector<std::vector<std::string>> groupByCount(const std::vector<CapturedImage>& ordered,
                                                   int count);

}  // namespace orx
