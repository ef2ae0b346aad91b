#include "banddata/detail/JsonText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace banddata::detail {

ObjectText& ObjectText::add(std::string_view key, size_t at) {
  if (members_.empty()) members_.reserve(8);
  members_.push_back(Member{key, at, values_.size() - at});
  return *this;
}

ObjectText& ObjectText::addInt(std::string_view key, int64_t value) {
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, value);
  size_t at = values_.size();
  values_.append(digits, written.ptr);
  return add(key, at);
}

ObjectText& ObjectText::addBool(std::string_view key, bool value) {
  size_t at = values_.size();
  values_ += value ? "true" : "false";
  return add(key, at);
}

ObjectText& ObjectText::addReal(std::string_view key, double value) {
  size_t at = values_.size();
  appendReal(values_, value);
  return add(key, at);
}

ObjectText& ObjectText::addJson(std::string_view key, std::string_view json) {
  size_t at = values_.size();
  values_ += json;
  return add(key, at);
}

std::string ObjectText::text() {
  std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  size_t size = 2 + values_.size();
  for (const Member& m : members_) size += m.key.size() + 4;
  std::string out;
  out.reserve(size);
  out += '{';
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += members_[i].key;
    out += "\":";
    out.append(values_, members_[i].at, members_[i].size);
  }
  out += '}';
  return out;
}

void appendReal(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The library's own printing, which its serialiser calls for every finite
  // real: its digits are not always the shortest std::to_chars finds, and its
  // layout (".0", exponents) is its own.
  std::array<char, 64> digits;
  char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), end);
}

SortedObjectText& SortedObjectText::addInt(std::string_view key, int64_t value) {
  addKey(key);
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, written.ptr);
  return *this;
}

SortedObjectText& SortedObjectText::addBool(std::string_view key, bool value) {
  addKey(key);
  out_ += value ? "true" : "false";
  return *this;
}

SortedObjectText& SortedObjectText::addReal(std::string_view key, double value) {
  addKey(key);
  appendReal(out_, value);
  return *this;
}

void SortedObjectText::addKey(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += key;
  out_ += "\":";
}

std::string arrayText(const std::vector<std::string>& elements) {
  size_t size = 2;
  for (const std::string& e : elements) size += e.size() + 1;
  std::string out;
  out.reserve(size);
  out += '[';
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += ',';
    out += elements[i];
  }
  out += ']';
  return out;
}

namespace {

// Whether none of the 8 bytes at `at` is to be escaped or beyond ASCII,
// tested on the word at once: base64 runs of thousands of characters pass
// here. Each test is exact for "some byte is": below 0x20, 0x80 and up, a
// quote, a backslash.
bool plainWord(const char* at) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  uint64_t x;
  std::memcpy(&x, at, sizeof x);
  auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const uint64_t below = (x - kOnes * 0x20) & ~x & kHighs;
  return ((x & kHighs) | below | hasZero(x ^ (kOnes * '"')) | hasZero(x ^ (kOnes * '\\'))) == 0;
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
  // Plain ASCII is copied in runs and escaped here; any other byte (a
  // character to check, or a broken one to replace) leaves the text to the
  // library.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t start = out.size();
  out.reserve(start + text.size() + text.size() / 8 + 2);
  size_t i = 0;
  while (true) {
    const size_t run = i;
    // Short runs (between the quotes of JSON text) end within a few bytes;
    // a run that goes on is taken a word at a time.
    const size_t first = std::min(text.size(), i + 16);
    while (i < first && kPlain[static_cast<unsigned char>(text[i])]) ++i;
    if (i == first) {
      while (i + 8 <= text.size() && plainWord(text.data() + i)) i += 8;
      while (i < text.size() && kPlain[static_cast<unsigned char>(text[i])]) ++i;
    }
    out.append(text.substr(run, i - run));
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i++]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c >= 0x80) {
          out.resize(start);
          const std::string quoted =
              nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
          out.append(quoted, 1, quoted.size() - 2);
          return;
        }
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
}

std::string stringText(std::string_view text) {
  std::string out = "\"";
  appendEscapedText(out, text);
  out += '"';
  return out;
}

}  // namespace banddata::detail
