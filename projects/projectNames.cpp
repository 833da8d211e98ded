/*
 * Rules for project names and for Create many: a typed name is checked and a name made from file
 * names is cleaned to the same rules. Capture-time texts are turned into seconds on the proleptic
 * Gregorian calendar. captureOrder first replaces any time that does not parse with the undated
 * text and then sorts by text, so undated images come first. groupByTimeGap then parses the sorted
 * times again and starts a group at each large gap, while groupByCount cuts the sorted images into
 * fixed sizes.
 */
#include "projects/projectNames.h"

#include <algorithm>
#include <cstdio>

#include "base/utf8.h"

namespace orx {

namespace {

// Only ASCII control bytes and DEL; bytes from 0x80 up are left to the UTF-8 checks.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Days from 1970-01-01 to a proleptic Gregorian date: eras of 400 years of 146097 days.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Counts years from March, so a leap day falls at the end of its year: January and February
  // belong to the year before.
  year -= month <= 2;
  // Flooring division, so negative years fall into the era below.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = unsigned(year - era * 400);
  // March is month 0 and February month 11; for 1970-03-01 this gives day 0 of the year, and the
  // result is 59 (31 plus 28 days).
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the count for 1970-01-01, which therefore maps to 0.
  return era * 146097 + int64_t(dayOfEra) - 719468;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must lie between 1 and 12; captureSeconds checks the month before it calls this.
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Sorts before every dated text, as no valid year is 0.
const char* const undated = "0000:00:00 00:00:00";

}  // namespace

bool isValidProjectName(const std::string& name) {
  // The length counts bytes, not characters.
  if (name.empty() || name.size() > maxProjectNameBytes || name[0] == '.' || !isUtf8(name))
    return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || isControl(static_cast<unsigned char>(c));
  });
}

std::string cleanProjectName(const std::string& name) {
  std::string clean = name;
  for (std::size_t at = 0; at < clean.size();) {
    const std::size_t length = utf8SequenceLength(std::string_view(clean).substr(at));
    char& c = clean[at];
    // A byte that begins no valid sequence becomes '_' and is skipped alone; a valid multibyte
    // character is kept whole.
    if (length == 0 || c == '/' || c == '\\' || isControl(static_cast<unsigned char>(c))) c = '_';
    at += std::max<std::size_t>(length, 1);
  }
  if (!clean.empty() && clean[0] == '.') clean[0] = '_';
  if (clean.size() > maxProjectNameBytes) {
    std::size_t end = maxProjectNameBytes;
    // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
    clean.resize(end);
  }
  return clean.empty() ? "unnamed" : clean;
}

bool captureSeconds(const std::string& text, int64_t& seconds) {
  int year, month, day, hour, minute, second;
  char tail;
  // Six fields must parse; any text after the seconds is accepted and ignored.
  if (std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &year, &month, &day, &hour,
                  &minute, &second, &tail) < 6)
    return false;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
    return false;
  // For "1970:01:02 00:00:01" this gives 86400 + 1 = 86401.
  seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 +
            minute * 60 + second;
  return true;
}

std::vector<CapturedImage> captureOrder(std::vector<CapturedImage> images) {
  int64_t seconds = 0;
  for (CapturedImage& image : images)
    if (!captureSeconds(image.captureTime, seconds)) image.captureTime = undated;
  std::stable_sort(images.begin(), images.end(),
                   [](const CapturedImage& a, const CapturedImage& b) {
                     return a.captureTime < b.captureTime;
                   });
  return images;
}

std::vector<std::vector<std::string>> groupByTimeGap(const std::vector<CapturedImage>& ordered,
                                                     double maxGap) {
  std::vector<std::vector<std::string>> groups;
  // A group starts at the first image whatever its time.
  int64_t previous = 0;
  for (const CapturedImage& image : ordered) {
    int64_t seconds = 0;
    if (!captureSeconds(image.captureTime, seconds)) seconds = 0;
    // A gap of exactly maxGap stays in the group: with times 100, 130 and 400 and a maxGap of 60,
    // the groups are {100, 130} and {400}; the first dated image after undated ones always starts
    // a new group.
    if (groups.empty() || double(seconds - previous) > maxGap) groups.emplace_back();
    groups.back().push_back(image.path);
    previous = seconds;
  }
  return groups;
}

std::vector<std::vector<std::string>> groupByCount(const std::vector<CapturedImage>& ordered,
                                                   int count) {
  std::vector<std::vector<std::string>> groups;
  // A count of 0 or less is taken as 1; five images with a count of 2 give groups of 2, 2 and 1.
  count = std::max(count, 1);
  for (const CapturedImage& image : ordered) {
    if (groups.empty() || int(groups.back().size()) == count) groups.emplace_back();
    groups.back().push_back(image.path);
  }
  return groups;
}

std::string fileNamePart(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  // A drive letter is skipped only when there is no slash: "C:x.jpg" gives "x.jpg".
  if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;
  return path.substr(start);
}

std::string projectNameFromImages(std::vector<std::string> paths) {
  if (paths.empty()) return "";
  std::sort(paths.begin(), paths.end());
  const auto stem = [](const std::string& path) {
    const std::string name = fileNamePart(path);
    // A name without '.' stays whole, since rfind gives npos.
    return name.substr(0, name.rfind('.'));
  };
  // With "/d/IMG_2.jpg" and "/d/IMG_1.jpg" the sorted order gives "IMG_1---IMG_2".
  std::string name = stem(paths.front());
  if (paths.size() > 1) name += "---" + stem(paths.back());
  return cleanProjectName(name);
}

std::vector<std::string> imagePaths(const json::Array& images) {
  std::vector<std::string> paths;
  for (const json::Value& path : images)
    if (path.type() == json::Type::String) paths.push_back(path.getStr());
  return paths;
}

}  // namespace orx
