#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace base {

// Raw bytes (what the platform calls data).
using Bytes = std::vector<uint8_t>;

Bytes bytesFromString(std::string_view s);
std::string stringFromBytes(const Bytes& b);
// The data as logs print it: hex in groups of four bytes, "<0a0b0c0d 0e0f>".
std::string describeBytes(const Bytes& b);
// Lower-case hex, two digits a byte, no separators; "" for no bytes.
std::string hexDigits(const Bytes& b);

// Reads integers from a byte buffer. Reading past the end is an error that
// names the offset and the wanted length; the reader does not move then.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}

  size_t offset() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ == size_; }

  Result<uint8_t> u8();
  Result<int8_t> i8();
  Result<uint16_t> u16le();
  Result<uint16_t> u16be();
  Result<int16_t> i16le();
  Result<uint32_t> u24le();
  Result<uint32_t> u32le();
  Result<uint32_t> u32be();
  Result<int32_t> i32le();
  Result<uint64_t> u64le();
  Result<float> f32le();
  Result<Bytes> bytes(size_t n);
  Status skip(size_t n);
  Status seek(size_t offset);

 private:
  Status need(size_t n) const;
  uint64_t readLE(size_t n);
  uint64_t readBE(size_t n);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Appends integers to a byte buffer.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(Bytes initial) : out_(std::move(initial)) {}

  ByteWriter& u8(uint8_t v);
  ByteWriter& u16le(uint16_t v);
  ByteWriter& u16be(uint16_t v);
  ByteWriter& u24le(uint32_t v);
  ByteWriter& u32le(uint32_t v);
  ByteWriter& u32be(uint32_t v);
  ByteWriter& u64le(uint64_t v);
  ByteWriter& f32le(float v);
  ByteWriter& bytes(const Bytes& b);
  ByteWriter& bytes(const uint8_t* data, size_t n);

  const Bytes& data() const { return out_; }
  size_t size() const { return out_.size(); }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

}  // namespace base
