// What every text written by FormatAmount looks like, for the fuzzers.
#pragma once

#include <string_view>

namespace tva::fuzz {

inline bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }

// "-"? digits ("." followed by exactly `decimals` digits)?, or the exponent
// form: a blank or "-", a digit, ".", a digit, "E", a sign, 3 or more digits.
inline bool HasFormatShape(std::string_view text, int decimals) {
  if (text.size() >= 9 && text[text.size() - 5] == 'E') {
    if (text[0] != ' ' && text[0] != '-') return false;
    if (!IsDigitByte(text[1]) || text[2] != '.' || !IsDigitByte(text[3]) || text[4] != 'E') return false;
    if (text[5] != '+' && text[5] != '-') return false;
    for (char c : text.substr(6)) {
      if (!IsDigitByte(c)) return false;
    }
    return text.size() - 6 >= 3;
  }
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view integer = text.substr(0, point);
  if (integer.empty() || (integer.size() > 1 && integer[0] == '0')) return false;
  for (char c : integer) {
    if (!IsDigitByte(c)) return false;
  }
  if (decimals == 0) return point == std::string_view::npos;
  if (point == std::string_view::npos || text.size() - point - 1 != static_cast<std::size_t>(decimals)) return false;
  for (char c : text.substr(point + 1)) {
    if (!IsDigitByte(c)) return false;
  }
  return true;
}

}  // namespace tva::fuzz
