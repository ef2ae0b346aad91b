/*
 * Turns hex text into bytes and back, assembles binary protocol input by hand, and runs readers
 * over such bytes. The builder methods append to one buffer in call order and return the builder,
 * so a chain reads like the wire layout; nothing checks that types, counts and stop bytes fit
 * together. Going the other way, fieldIds walks a structure through readUnboundedWith, which
 * supplies a plain Thrift protocol over the bytes.
 */
#include "PushWire.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace pushtest {

namespace tp = apache::thrift::protocol;
using apache::thrift::transport::TMemoryBuffer;

base::Bytes fromHex(std::string_view hex) {
  base::Bytes out;
  std::string digits;
  for (char c : hex) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      out.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  // A leftover single digit marks the test as failed but does not stop it; the whole bytes
  // gathered so far are still returned.
  EXPECT_TRUE(digits.empty()) << "odd hex digit count in " << hex;
  return out;
}

std::string toHex(const base::Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    // The separator goes before every byte but the first, so the result has no trailing space and
    // can be compared directly with a literal.
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

WireBuilder& WireBuilder::field(uint8_t type, int16_t id) {
  out_.push_back(type);
  // Ids go out high byte first. Id 258 becomes 01 02, and the cast to unsigned makes a negative id
  // shift in zeros instead of its sign.
  out_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8));
  out_.push_back(static_cast<uint8_t>(id & 0xff));
  return *this;
}

WireBuilder& WireBuilder::u8(uint8_t v) {
  out_.push_back(v);
  return *this;
}

WireBuilder& WireBuilder::i32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  // The shift must be signed, since the loop ends when it drops below zero. Each cast keeps the
  // low eight bits, so -3 gives FF FF FF FD.
  for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<uint8_t>(u >> shift));
  return *this;
}

WireBuilder& WireBuilder::i64(int64_t v) {
  auto u = static_cast<uint64_t>(v);
  for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<uint8_t>(u >> shift));
  return *this;
}

WireBuilder& WireBuilder::str(std::string_view s) {
  i32(static_cast<int32_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
  return *this;
}

// Writes the header alone; the caller must append exactly count key and value pairs after it.
WireBuilder& WireBuilder::mapHeader(uint8_t keyType, uint8_t valueType, int32_t count) {
  return u8(keyType).u8(valueType).i32(count);
}

WireBuilder& WireBuilder::listHeader(uint8_t elementType, int32_t count) { return u8(elementType).i32(count); }

WireBuilder& WireBuilder::raw(const base::Bytes& b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}

void readUnboundedWith(const base::Bytes& bytes, const std::function<void(pushproto::TProtocol*)>& read) {
  // The memory buffer only observes the caller's bytes and does not copy them, which is why the
  // const_cast is harmless for reading and why the protocol must not be used after this call
  // returns.
  auto buffer =
      std::make_shared<TMemoryBuffer>(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  tp::TBinaryProtocol protocol(buffer);
  read(&protocol);
}

std::vector<int16_t> fieldIds(const base::Bytes& bytes) {
  std::vector<int16_t> ids;
  readUnboundedWith(bytes, [&ids](pushproto::TProtocol* p) {
    std::string name;
    tp::TType type;
    int16_t id = 0;
    p->readStructBegin(name);
    while (true) {
      p->readFieldBegin(name, type, id);
      // A stop has no id, so the check has to come before the id is recorded.
      if (type == tp::T_STOP) break;
      ids.push_back(id);
      // Skipping consumes the whole value, nested structures included, so inner ids never reach
      // the list. Bytes after the outer stop are not looked at.
      p->skip(type);
      p->readFieldEnd();
    }
    p->readStructEnd();
  });
  return ids;
}

}  // namespace pushtest
