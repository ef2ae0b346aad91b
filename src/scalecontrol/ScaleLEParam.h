#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Bytes.h"

// The scale's connection parameters (2A04 of the vendor service): four
// unsigned 16-bit little-endian values, intervals in 1.25 ms, latency in
// connection events, supervision timeout in 10 ms.
struct ScaleLEParam {
  static constexpr size_t kLength = 8;

  int64_t connIntMin = 0;
  int64_t connIntMax = 0;
  int64_t latency = 0;
  int64_t timeout = 0;

  // From at least 8 bytes; none for fewer.
  static std::optional<ScaleLEParam> defaultLEParam(const base::Bytes& data);
  // What a firmware transfer and the live readings want: 31.25 to 50 ms, no
  // latency, 5 s supervision timeout.
  static ScaleLEParam preferred() { return {25, 40, 0, 500}; }

  // A fixed interval from 26 to 40, or exactly 25 to 40.
  bool isAcceptable() const;
  // The four values in layout order, as "write.leparam" takes them.
  std::vector<int64_t> values() const { return {connIntMin, connIntMax, latency, timeout}; }

  bool operator==(const ScaleLEParam&) const = default;
};
