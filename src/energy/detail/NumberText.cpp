/*
 * Reads a number from the start of a text and ignores whatever follows it. Both readers skip
 * leading spaces and accept a sign; neither reports an error, so 0 can also mean that no number
 * was found.
 */
#include "energy/detail/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace energy::detail {

namespace {

size_t skipSpaces(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int64_t integerValue(std::string_view text) {
  size_t i = skipSpaces(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number, whose range reaches the minimum.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool clamped = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // Checked before multiplying, so the arithmetic cannot overflow. At -922337203685477580 a
    // further 8 gives exactly the minimum and passes, while a 9 clamps.
    if (value < (kMin + digit) / 10) {
      clamped = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (clamped) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // The minimum has no positive counterpart in 64 bits, so an unsigned "9223372036854775808"
  // becomes the maximum.
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

double decimalValue(std::string_view text) {
  size_t i = skipSpaces(text);
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // j looks ahead and i follows only once a digit is found, so "3e+" reads as 3.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  // Only plain decimal characters reach strtod: no hexadecimal, "inf" or "nan".
  const std::string number(text.substr(start, i - start));
  const double value = std::strtod(number.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

}  // namespace energy::detail
