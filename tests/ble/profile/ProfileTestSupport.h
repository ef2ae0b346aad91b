#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/Bytes.h"
#include "base/Calendar.h"
#include "base/Date.h"
#include "ble/profile/BleProfileError.h"
#include "platform/Console.h"

namespace tarlin::test {

// A record's bytes that a test can damage: corrupt one byte, cut the end.
struct WireBytes {
  base::Bytes bytes;

  WireBytes corrupt(size_t index, uint8_t value) const {
    WireBytes out = *this;
    out.bytes.at(index) = value;
    return out;
  }
  WireBytes truncate(size_t length) const {
    WireBytes out = *this;
    out.bytes.resize(length);
    return out;
  }
  WireBytes extend(size_t length, uint8_t fill = 0xEE) const {
    WireBytes out = *this;
    out.bytes.resize(length, fill);
    return out;
  }
};

// Runs a test in a chosen default time zone and puts the previous one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) : previous_(base::Calendar::defaultTimeZone()) {
    EXPECT_TRUE(base::Calendar::setDefaultTimeZone(zone)) << zone;
  }
  ~ScopedTimeZone() { base::Calendar::setDefaultTimeZone(previous_); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string previous_;
};

// The moment of a local date and time in the default time zone.
inline base::Date localDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  auto date = base::Calendar::dateFromComponents(base::DateComponents{year, month, day, hour, minute, second, 0, 0});
  EXPECT_TRUE(date.ok());
  return date.ok() ? *date : base::Date{};
}

// Asserts that a result failed with the profile error code (and, when given, the exact message).
template <typename R>
void expectProfileError(const R& result, BleProfileErrc code, const std::string& message = {}) {
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().domain, kBleProfileErrorDomain);
  EXPECT_EQ(result.error().code, static_cast<long>(code)) << result.error().message;
  if (!message.empty()) {
    EXPECT_EQ(result.error().message, message);
  }
}

// Whether a console capture holds a log line ending in "=> <message>" at that level.
inline bool logged(const platform::ConsoleCapture& console, const std::string& level, const std::string& message) {
  for (const std::string& line : console.lines()) {
    if (line.rfind("[" + level + "] ", 0) != 0) continue;
    const std::string tail = "} => " + message;
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return true;
  }
  return false;
}

}  // namespace tarlin::test
