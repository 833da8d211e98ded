// Reals in the preferences file: "%g" of the "C" locale, whatever the process locale is.
#include "preferenceValues.h"

#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ParameterFixture.h"

extern char** environ;

using namespace orxtest;

TEST(PreferenceReals, WrittenAsPercentGInTheCLocale) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {0.01, "0.01"},       {80, "80"},        {65535, "65535"}, {0.9, "0.9"},
      {1234567, "1.23457e+06"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-2.5, "-2.5"},
      {1.0 / 3, "0.333333"},
  };
  for (const auto& row : rows) EXPECT_EQ(orx::formatPreferenceReal(row.value), row.text);
}

TEST(PreferenceReals, ReadBackFromTheirText) {
  const struct {
    const char* text;
    double value;
  } rows[] = {{"0.01", 0.01}, {"80", 80}, {"1e-3", 0.001}, {"0.5junk", 0.5}, {"", -1}, {"x", -1}};
  for (const auto& row : rows)
    EXPECT_EQ(orx::parsePreferenceReal(row.text, -1), row.value) << row.text;
}

namespace {

// Makes the German locale in a folder of the test's own (the system may have none
// installed) and points the C library at it.
bool makeGermanLocale(const std::string& folder) {
  std::string output = folder + "/de_DE.UTF-8";
  std::vector<std::string> args = {"localedef", "-i", "de_DE", "-f", "UTF-8", output};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

}  // namespace

TEST_F(TempHome, RealsKeepTheirDecimalPointUnderAGermanLocale) {
  if (!makeGermanLocale(home)) GTEST_SKIP() << "localedef could not make de_DE.UTF-8";
  char german[16];
  std::snprintf(german, sizeof german, "%g", 0.01);
  const std::string printed = german;
  {
    Fl_Preferences prefs(home.c_str(), "orx", "numbers");
    orx::setReal(prefs, "real", 0.01);
    prefs.set("stored", "0.25");
    EXPECT_EQ(orx::getText(prefs, "real", ""), "0.01");
    EXPECT_EQ(orx::getReal(prefs, "stored", -1), 0.25);
    EXPECT_EQ(orx::getReal(prefs, "missing", -1), -1);
  }
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(printed, "0,01");  // the locale was in force
}
