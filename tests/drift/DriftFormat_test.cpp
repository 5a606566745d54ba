/*
 * Pins the exact text the drift panel shows for points, totals and multipliers, by running tables
 * of values through the three formatting functions.
 */
#include "drift/DriftFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(DriftFormat, PointsAreFloored) {
  // Floored, not rounded: 137.9 shows as 137, where rounding would give 138.
  const std::pair<float, const char*> cases[] = {
      {0, "0"}, {0.99f, "0"}, {1, "1"}, {137.9f, "137"}, {1234567.8f, "1234567"},
  };
  for (auto [points, shown] : cases) EXPECT_EQ(drift::FormatDriftPoints(points), shown) << points;
}

TEST(DriftFormat, TotalIsFlooredAndGroupedInThrees) {
  const std::pair<double, const char*> cases[] = {
      {0, ""},
      {0.7, ""},  // floors to 0, which the all-optional pattern shows as nothing
      {1, "1"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {123456, "123,456"},
      {static_cast<double>(1234567.8f), "1,234,567"},
      {2147483647.0, "2,147,483,647"},
      {1234567890123456.0, "1,234,567,890,123,456"},  // past the pattern's 12 digits
  };
  for (auto [total, shown] : cases) EXPECT_EQ(drift::FormatTotal(total), shown) << total;
}

TEST(DriftFormat, MultiplierIsShortestFloatThenX) {
  // The shortest text that still names the same float: 0.1f gives 0.1x, with no trailing digits
  // from its inexact binary value.
  const std::pair<float, const char*> cases[] = {
      {1, "1x"}, {1.5f, "1.5x"}, {2, "2x"}, {12, "12x"}, {0.1f, "0.1x"}, {100, "100x"},
  };
  for (auto [factor, shown] : cases) EXPECT_EQ(drift::FormatMultiplier(factor), shown) << factor;
}

}  // namespace
