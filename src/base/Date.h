#pragma once

#include <compare>

namespace base {

// A point in time: seconds since 1970-01-01 00:00:00 UTC. "Now" comes from
// platform::Clock, never from here, so tests can pin it.
struct Date {
  double secondsSince1970 = 0;

  static Date fromTimeIntervalSince1970(double s) { return Date{s}; }
  double timeIntervalSince1970() const { return secondsSince1970; }
  double timeIntervalSinceDate(Date other) const { return secondsSince1970 - other.secondsSince1970; }
  Date dateByAddingTimeInterval(double s) const { return Date{secondsSince1970 + s}; }

  auto operator<=>(const Date&) const = default;
};

}  // namespace base
