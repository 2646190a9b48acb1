/*
 * Turns the text of an options field into a number and a float back into text. A scanner finds how
 * much of the text is a number, std::from_chars converts just that part, and the field readers,
 * except the lens one, clamp the result; unreadable text reaches them as 0.
 */
#include "shell/options_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/rounding.h"

namespace qvx {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the longest number at the start of `text` (no blanks), 0 for none.
size_t LeadingNumberLength(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // Looks ahead with a second index, so an "e" without digits is left out: "2e+" has length 1,
    // "2e3" length 3.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j]))
        ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

float ReadOptionsNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0.0f;
  std::string_view number = text.substr(start, LeadingNumberLength(text.substr(start)));
  if (number.empty()) return 0.0f;
  // from_chars takes no leading '+'; the sign is put back afterwards.
  const bool negative = number.front() == '-';
  if (number.front() == '+' || number.front() == '-') number.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return 0.0f;
  const float single = static_cast<float>(negative ? -value : value);
  // A value such as "1e39" fits a double but turns infinite as a float.
  return std::isfinite(single) ? single : 0.0f;
}

int32_t ReadOffsetField(std::string_view text) {
  // Clamping first keeps the rounding within a small range: "250.7" gives 100.
  return RoundToInt(std::clamp(ReadOptionsNumber(text), -100.0f, 100.0f));
}

float ReadAngleField(std::string_view text) {
  return std::clamp(ReadOptionsNumber(text), -2.0f, 2.0f);
}

float ReadDistanceField(std::string_view text) {
  // An empty field counts as 0 and so becomes 0.8.
  return std::clamp(ReadOptionsNumber(text), 0.8f, 1.2f);
}

float ReadLensField(std::string_view text) {
  return ReadOptionsNumber(text);
}

std::string FormatOptionsFloat(float value) {
  char text[64];
  // The longest float needs 44 characters here, so the 64 bytes suffice.
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::fixed, 3);
  return std::string(text, result.ptr);
}

}  // namespace qvx
