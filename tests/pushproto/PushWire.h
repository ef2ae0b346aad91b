#pragma once

// Test helpers for push structures: hex in and out, building raw binary
// protocol input by hand, and reading back which fields a structure wrote.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/Bytes.h"
#include "pushproto/PushCodec.h"

namespace pushtest {

// "0B 00 05" -> bytes; spaces are ignored.
base::Bytes fromHex(std::string_view hex);
std::string toHex(const base::Bytes& bytes);

// Builds binary protocol bytes by hand, for input no writer would make.
class WireBuilder {
 public:
  WireBuilder& field(uint8_t type, int16_t id);
  WireBuilder& u8(uint8_t v);
  WireBuilder& i32(int32_t v);
  WireBuilder& i64(int64_t v);
  WireBuilder& str(std::string_view s);
  WireBuilder& mapHeader(uint8_t keyType, uint8_t valueType, int32_t count);
  WireBuilder& listHeader(uint8_t elementType, int32_t count);
  WireBuilder& raw(const base::Bytes& b);
  WireBuilder& stop() { return u8(0); }
  const base::Bytes& bytes() const { return out_; }

 private:
  base::Bytes out_;
};

// The ids of the top-level fields in `bytes`, in wire order.
std::vector<int16_t> fieldIds(const base::Bytes& bytes);

template <class S>
base::Bytes encode(const S& s) {
  auto bytes = pushproto::serialize(s);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().toString());
  return bytes.ok() ? *bytes : base::Bytes{};
}

template <class S>
std::shared_ptr<S> decode(const base::Bytes& bytes) {
  auto s = pushproto::deserialize<S>(bytes);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().toString());
  return s.ok() ? *s : std::make_shared<S>();
}

// Reads with a plain binary protocol that has no limits of ours, so library
// exceptions reach the caller as they came out of `read`.
void readUnboundedWith(const base::Bytes& bytes, const std::function<void(pushproto::TProtocol*)>& read);
template <class S>
void readUnbounded(S& s, const base::Bytes& bytes) {
  readUnboundedWith(bytes, [&s](pushproto::TProtocol* p) { s.read(p); });
}

}  // namespace pushtest
