/*
 * Builds random lower-case hexadecimal text from kernel bytes and checks text of that form; the
 * two functions share no state.
 */
#include "platform/detail/RandomHex.h"

#include <sys/random.h>

#include <vector>

namespace platform::detail {

std::optional<std::string> randomLowerHex(size_t bytes) {
  std::vector<unsigned char> random(bytes);
  // A short read counts as failure too, so unfilled bytes, still zero, do not become digits.
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes * 2);
  for (unsigned char b : random) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0f]);
  }
  return text;
}

bool isLowerHex(const std::string& text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace platform::detail
