#include "drift/DriftFormat.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace drift {
namespace {

// Whole-number digits of a floored value; doubles hold every float total exactly, and
// fixed notation with no decimals never switches to an exponent.
std::string wholeDigits(double value) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::floor(value), std::chars_format::fixed, 0);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

}  // namespace

std::string FormatDriftPoints(float points) {
  if (!std::isfinite(points)) return {};
  return wholeDigits(points);
}

std::string FormatTotal(double total) {
  if (!std::isfinite(total)) return {};
  std::string digits = wholeDigits(total);
  std::string sign;
  if (!digits.empty() && digits.front() == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  // Every digit of the pattern is optional, so a zero leaves nothing to show.
  if (digits == "0") return {};
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  const std::size_t lead = digits.size() % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (i + 3 - lead) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return sign + out;
}

std::string FormatMultiplier(float factor) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, factor);
  if (ec != std::errc()) return "x";
  return std::string(buf, end) + "x";
}

}  // namespace drift
