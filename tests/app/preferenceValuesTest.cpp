// Reals in the preferences file: "%g" of the "C" locale. The German locale case is with
// the preference group's tests.
#include "app/preferenceValues.h"

#include <gtest/gtest.h>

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
