/*
 * Turns raw bytes into text and into numbers, and numbers back into bytes. Each integer read first
 * asks need() whether enough bytes remain and only then calls readLE or readBE, which do no
 * checking themselves; a failed read therefore leaves pos_ where it was. The reader keeps a bare
 * pointer, so the buffer must outlive it. The writer's wider integers reduce to u8 calls, and byte
 * order comes from shifts, not from the host.
 */
#include "base/Bytes.h"

#include <array>
#include <cstring>

namespace base {

Bytes bytesFromString(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string stringFromBytes(const Bytes& b) { return std::string(b.begin(), b.end()); }

namespace {

// The two hex digits of every byte value: dumps of whole days of minutes are
// written a byte at a time.
constexpr auto kHexPairs = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (size_t v = 0; v < 256; ++v) pairs[v] = {kDigits[v >> 4], kDigits[v & 0x0f]};
  return pairs;
}();

// Writes the two digits of each of `n` bytes from `from` at `to`.
void writeHexPairs(char* to, const uint8_t* from, size_t n) {
  for (size_t i = 0; i < n; ++i) std::memcpy(to + 2 * i, kHexPairs[from[i]].data(), 2);
}

}  // namespace

std::string hexDigits(const Bytes& b) {
  std::string out(2 * b.size(), '0');
  writeHexPairs(out.data(), b.data(), b.size());
  return out;
}

// Six bytes give spaces = 5 / 4 = 1 and a length of 2 + 12 + 1 = 15: one full group, then a tail
// of two bytes. Using n - 1 keeps four bytes from getting a trailing blank. No bytes give "<>".
std::string describeBytes(const Bytes& b) {
  const size_t n = b.size();
  const size_t spaces = n == 0 ? 0 : (n - 1) / 4;
  // Filled with blanks, so only the digits are written: a group of four
  // bytes is eight digits, then the blank before the next group.
  std::string out(2 + 2 * n + spaces, ' ');
  char* at = out.data() + 1;
  size_t i = 0;
  for (; i + 4 <= n; i += 4, at += 9) writeHexPairs(at, b.data() + i, 4);
  writeHexPairs(at, b.data() + i, n - i);
  out.front() = '<';
  out.back() = '>';
  return out;
}

// Compares with remaining() because pos_ + n could wrap for a huge n. This relies on pos_ never
// passing size_, which seek and skip also keep.
Status ByteReader::need(size_t n) const {
  if (n > remaining()) {
    return Error{"base.bytes", 1,
                 "read of " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) + " passes the end of " +
                     std::to_string(size_) + " bytes"};
  }
  return {};
}

// Callers must have passed need(n), with n at most 8. Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
// Each byte is widened to 64 bits before the shift, since a shift of 32 or more would be undefined
// on an int.
uint64_t ByteReader::readLE(size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t{data_[pos_ + i]} << (8 * i);
  pos_ += n;
  return v;
}

uint64_t ByteReader::readBE(size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + i];
  pos_ += n;
  return v;
}

// The cast to a signed type of the same width restores the sign: byte ff reads as 255 and becomes
// -1 in i8.
#define TARLIN_READ(name, type, n, how)         \
  Result<type> ByteReader::name() {             \
    if (auto s = need(n); !s) return s.error(); \
    return static_cast<type>(how(n));           \
  }

TARLIN_READ(u8, uint8_t, 1, readLE)
TARLIN_READ(i8, int8_t, 1, readLE)
TARLIN_READ(u16le, uint16_t, 2, readLE)
TARLIN_READ(u16be, uint16_t, 2, readBE)
TARLIN_READ(i16le, int16_t, 2, readLE)
TARLIN_READ(u24le, uint32_t, 3, readLE)
TARLIN_READ(u32le, uint32_t, 4, readLE)
TARLIN_READ(u32be, uint32_t, 4, readBE)
TARLIN_READ(i32le, int32_t, 4, readLE)
TARLIN_READ(u64le, uint64_t, 8, readLE)
#undef TARLIN_READ

Result<float> ByteReader::f32le() {
  auto bits = u32le();
  if (!bits) return bits.error();
  float f;
  uint32_t v = *bits;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

Result<Bytes> ByteReader::bytes(size_t n) {
  if (auto s = need(n); !s) return s.error();
  Bytes out(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  return out;
}

Status ByteReader::skip(size_t n) {
  if (auto s = need(n); !s) return s;
  pos_ += n;
  return {};
}

Status ByteReader::seek(size_t offset) {
  // An offset equal to size_ is allowed and leaves the reader at its end.
  if (offset > size_) {
    return Error{"base.bytes", 1,
                 "seek to " + std::to_string(offset) + " passes the end of " + std::to_string(size_) + " bytes"};
  }
  pos_ = offset;
  return {};
}

ByteWriter& ByteWriter::u8(uint8_t v) {
  out_.push_back(v);
  return *this;
}
// The chained calls run left to right, so their order is the byte order: 0x1234 is appended as 34
// 12.
ByteWriter& ByteWriter::u16le(uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
ByteWriter& ByteWriter::u16be(uint16_t v) { return u8(v >> 8).u8(v & 0xff); }
ByteWriter& ByteWriter::u24le(uint32_t v) { return u8(v & 0xff).u8((v >> 8) & 0xff).u8((v >> 16) & 0xff); }
ByteWriter& ByteWriter::u32le(uint32_t v) { return u16le(v & 0xffff).u16le(v >> 16); }
ByteWriter& ByteWriter::u32be(uint32_t v) { return u16be(v >> 16).u16be(v & 0xffff); }
ByteWriter& ByteWriter::u64le(uint64_t v) { return u32le(uint32_t(v)).u32le(uint32_t(v >> 32)); }
ByteWriter& ByteWriter::f32le(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return u32le(bits);
}
// b must not be this writer's own data(): a vector cannot insert a range of itself.
ByteWriter& ByteWriter::bytes(const Bytes& b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}
ByteWriter& ByteWriter::bytes(const uint8_t* data, size_t n) {
  out_.insert(out_.end(), data, data + n);
  return *this;
}

}  // namespace base
