/*
 * Turns UUID text or a 16-bit number into sixteen bytes in printed order, and back into text.
 * Parsing and fromShort start from the base UUID and overwrite its leading bytes, so different
 * spellings of one UUID end in the same array. Equality, ordering, hashing and printing all work
 * from that array, which lets a Uuid key both ordered and unordered maps.
 */
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ble {

// A Bluetooth UUID. 16-bit short forms ("FEE0") are held expanded on the
// Bluetooth base UUID, so "FEE0" and "0000FEE0-0000-1000-8000-00805F9B34FB"
// are equal and print as the short form.
class Uuid {
 public:
  Uuid() = default;

  static std::optional<Uuid> parse(std::string_view text) {
    std::string hex;
    for (char c : text) {
      // Dashes are dropped wherever they stand, so their positions are not checked; only the count
      // of hex digits decides the form.
      if (c == '-') continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      hex.push_back(c);
    }
    Uuid u = base();
    if (hex.size() == 4 || hex.size() == 8) {
      // Four digits leave the upper half of v zero: "FEE0" becomes 00 00 FE E0. Eight digits fill
      // all four bytes, and the base supplies the other twelve.
      uint32_t v = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      u.bytes_[0] = uint8_t(v >> 24);
      u.bytes_[1] = uint8_t(v >> 16);
      u.bytes_[2] = uint8_t(v >> 8);
      u.bytes_[3] = uint8_t(v);
      return u;
    }
    if (hex.size() != 32) return std::nullopt;
    for (size_t i = 0; i < 16; ++i) u.bytes_[i] = uint8_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return u;
  }

  // For compile-time-known texts; an invalid text is a programming error.
  static Uuid of(std::string_view text) { return parse(text).value(); }

  static Uuid fromShort(uint16_t v) {
    Uuid u = base();
    u.bytes_[2] = uint8_t(v >> 8);
    u.bytes_[3] = uint8_t(v);
    return u;
  }

  bool isShort() const {
    Uuid b = base();
    for (size_t i = 4; i < 16; ++i)
      if (bytes_[i] != b.bytes_[i]) return false;
    // A value such as 12345678 on the base fails here, because printing only bytes 2 and 3 would
    // lose 1234.
    return bytes_[0] == 0 && bytes_[1] == 0;
  }

  // "FEE0" for short forms, the upper-case 36-character form otherwise.
  std::string toString() const {
    char buf[40];
    if (isShort()) {
      std::snprintf(buf, sizeof buf, "%02X%02X", bytes_[2], bytes_[3]);
      return buf;
    }
    std::string out;
    for (size_t i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
      std::snprintf(buf, sizeof buf, "%02X", bytes_[i]);
      out += buf;
    }
    return out;
  }

  const std::array<uint8_t, 16>& bytes() const { return bytes_; }
  bool operator==(const Uuid&) const = default;
  bool operator<(const Uuid& o) const { return bytes_ < o.bytes_; }

 private:
  static Uuid base() {
    Uuid u;
    u.bytes_ = {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    return u;
  }

  std::array<uint8_t, 16> bytes_{};
};

}  // namespace platform::ble

template <>
struct std::hash<platform::ble::Uuid> {
  size_t operator()(const platform::ble::Uuid& u) const noexcept {
    // Mixes in the same sixteen bytes that operator== compares, so equal UUIDs hash equally;
    // unsigned overflow simply wraps.
    size_t h = 1469598103934665603ull;
    for (uint8_t b : u.bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
