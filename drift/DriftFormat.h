#pragma once
// The drift panel's number formats. Points and totals are shown whole (floored, never
// rounded up), so a label never shows a point the player has not yet earned.
#include <string>

namespace drift {

// The current drift's points: the floor in plain decimal ("137").
std::string FormatDriftPoints(float points);

// The banked total: the floor with digits grouped in threes by commas and no leading zeros
// ("1,234,567"); 0 gives empty text.
std::string FormatTotal(double total);

// The multiplier in the shortest form that reads back as the same float, then "x"
// ("1x", "1.5x", "12x").
std::string FormatMultiplier(float factor);

}  // namespace drift
