// Project names and the grouping of Create many.
#include "projects/projectNames.h"

#include <gtest/gtest.h>

using namespace orx;

TEST(ProjectNames, TypedNamesThatCannotBeFileNamesAreRefused) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"Scene", true},          {"Scene 2 (final)", true}, {"", false},
      {"a/b", false},           {"a\\b", false},           {".hidden", false},
      {"tab\there", false},     {"bell\x7f", false},       {std::string(200, 'x'), true},
      {std::string(201, 'x'), false},
      // Pasted or dropped bytes that are no UTF-8 text, and text that is.
      {"F\xeate", false},      {"a\x80z", false},          {"\xc0\xaf", false},
      {"euro\xe2\x82", false}, {"F\xc3\xaate \xe2\x82\xac", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidProjectName(c.name), c.valid) << c.name;
}

TEST(ProjectNames, NamesMadeOfFileNamesAreCleaned) {
  // 199 ASCII bytes and a two-byte character: cut before the character, not inside it.
  const std::string umlaut = std::string(199, 'a') + "\xC3\xA4" + "b";
  const struct {
    std::string name, clean;
  } cases[] = {
      {".hidden", "_hidden"},
      {"a\\b\nc", "a_b_c"},
      {"", "unnamed"},
      {"IMG_0001", "IMG_0001"},
      {umlaut, std::string(199, 'a')},
      // Each byte that belongs to no UTF-8 sequence: a Latin-1 file name's, a broken one.
      {"f\xe9te_1", "f_te_1"},
      {"x\xc0\xafy", "x__y"},
      {"euro\xe2\x82", "euro__"},
      {"\xe9t\xc3\xa9", "_t\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanProjectName(c.name), c.clean) << c.name;
}

TEST(ProjectNames, NamesMadeOfImagePaths) {
  EXPECT_EQ(orx::projectNameFromImages({"/b/z.jpg", "/a/y.x.jpg", "/c/a"}), "y.x---a");
  EXPECT_EQ(orx::projectNameFromImages({"C:\\photos\\one.tif"}), "one");
}

TEST(ProjectNames, CaptureTimesCountOnTheCivilCalendar) {
  int64_t a = 0, b = 0;
  // 2021-01-31 12:00:00 to 2021-02-01 11:59:00: 86400 - 60 seconds.
  ASSERT_TRUE(captureSeconds("2021:01:31 12:00:00", a));
  ASSERT_TRUE(captureSeconds("2021:02:01 11:59:00", b));
  EXPECT_EQ(b - a, 86340);
  // Across a February end of a common year: 30 + 10 seconds.
  ASSERT_TRUE(captureSeconds("2021:02:28 23:59:30", a));
  ASSERT_TRUE(captureSeconds("2021:03:01 00:00:10", b));
  EXPECT_EQ(b - a, 40);
  ASSERT_TRUE(captureSeconds("1970:01:01 00:00:00", a));
  EXPECT_EQ(a, 0);
  for (const char* bad : {"0000:00:00 00:00:00", "2021:02:29 10:00:00", "2021:13:01 10:00:00",
                          "garbage", "", "2021:01:01 25:00:00"})
    EXPECT_FALSE(captureSeconds(bad, a)) << bad;
}

TEST(ProjectNames, CreateManyGroupsByGapAndByCount) {
  const std::vector<CapturedImage> chosen = {
      {"a", "2020:05:01 10:00:00"}, {"u1", "0000:00:00 00:00:00"}, {"b", "2020:05:01 10:00:30"},
      {"c", "2020:05:01 10:01:10"}, {"d", "2020:05:01 10:03:00"},  {"u2", "not a time"},
      {"e", "2020:05:01 10:03:20"},
  };
  const std::vector<CapturedImage> ordered = captureOrder(chosen);
  using Groups = std::vector<std::vector<std::string>>;
  EXPECT_EQ(groupByTimeGap(ordered, 60), (Groups{{"u1", "u2"}, {"a", "b", "c"}, {"d", "e"}}));
  EXPECT_EQ(groupByCount(ordered, 3), (Groups{{"u1", "u2", "a"}, {"b", "c", "d"}, {"e"}}));
  EXPECT_EQ(groupByCount(ordered, 1).size(), 7u);

  // A gap of exactly the limit stays, one second more splits; month ends are real gaps.
  const struct {
    std::string first, second;
    double gap;
    std::size_t groups;
  } pairs[] = {
      {"2020:05:01 10:00:00", "2020:05:01 10:01:00", 60, 1},
      {"2020:05:01 10:00:00", "2020:05:01 10:01:01", 60, 2},
      {"2021:01:31 12:00:00", "2021:02:01 11:59:00", 60, 2},
      {"2021:02:28 23:59:30", "2021:03:01 00:00:10", 60, 1},
      {"2021:01:31 23:59:59", "2021:02:01 00:00:00", 60, 1},
  };
  for (const auto& p : pairs)
    EXPECT_EQ(groupByTimeGap(captureOrder({{"x", p.first}, {"y", p.second}}), p.gap).size(),
              p.groups)
        << p.first << " " << p.second;
}
