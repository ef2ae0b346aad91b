/*
 * Turns raw metres, seconds, paces and rates into display text. The unit is one process-wide value
 * read at each call, so a change affects only texts made afterwards. Distances are cut while
 * speeds are rounded, and paceStringByTime ignores the unit: its caller passes seconds already
 * counted per kilometre or mile.
 */
#include "sport/KVSportUnitsTool.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

std::atomic<unsigned> gUnitType{0};

constexpr int64_t kMaxPaceSeconds = 5999;
constexpr int64_t kPaceLimitSeconds = 6000;
constexpr double kLargestWhole = 9.0e15;  // well inside int64 and exact in a double
constexpr char kNumberFont[] = "AvenirNextCondensed-DemiBold";
// Products like 1.23 x 100 land a hair below the whole number they mean;
// cutting must not take that hair for a lost hundredth.
constexpr double kCutTolerance = 1e-6;

// Cuts to 1/scale: 12.39 with scale 10 becomes 123.9, then 123, then 12.3.
double cutTo(double value, double scale) { return std::floor(value * scale + kCutTolerance) / scale; }

// The whole part (floored) of a double that may be out of range or not a number.
int64_t wholeNumber(double value) {
  // Converting a non-finite or out-of-range double to an integer is undefined, so these cases are
  // settled before the cast.
  if (!std::isfinite(value)) return 0;
  if (value > kLargestWhole) return static_cast<int64_t>(kLargestWhole);
  if (value < -kLargestWhole) return -static_cast<int64_t>(kLargestWhole);
  return static_cast<int64_t>(std::floor(value + kCutTolerance));
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // snprintf returns the length the full text needs, which can exceed the buffer; the result is
  // then limited to the 63 characters that were written.
  return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

}  // namespace

void KVSportUnitsTool::setupUnitType(unsigned unit) { gUnitType.store(unit); }

unsigned KVSportUnitsTool::unitType() { return gUnitType.load(); }

double KVSportUnitsTool::distanceByMeter(double meters) {
  const double kilometres = meters / 1000.0;
  return unitType() == kUnitMile ? kilometres * kMilesPerKilometre : kilometres;
}

std::string KVSportUnitsTool::distanceStringByMeter(double meters) {
  double d = distanceByMeter(meters);
  if (!std::isfinite(d)) d = 0;
  if (d == 0) return "0.00";
  if (d < 0.01) return "0.01";
  // The limits are exclusive, so exactly 100 gives "100.0" and exactly 10 gives "10.00".
  // Truncating first keeps the cut tolerance from lifting 123.9999999 to 124.
  if (d > 100) return format("%lld", static_cast<long long>(wholeNumber(std::trunc(d))));
  if (d > 10) return format("%.1f", cutTo(d, 10));
  return format("%.2f", cutTo(d, 100));
}

sport::AttributedText KVSportUnitsTool::distanceAttributedStringByMeterUnitStringColorNumberFontSizeTextFontSize(
    double meters, const std::string& unitString, sport::Color color, double numberFontSize, double textFontSize) {
  sport::AttributedText text;
  text.runs.push_back({distanceStringByMeter(meters), kNumberFont, numberFontSize, color});
  text.runs.push_back({unitString, "", textFontSize, sport::Color{0, 0, 0, 0.54}});
  return text;
}

std::string KVSportUnitsTool::paceStringByTime(int64_t seconds) {
  // For example, 6001 becomes 5999 and reads 99'59".
  if (seconds > kPaceLimitSeconds) seconds = kMaxPaceSeconds;
  return format("%02li'%02li", static_cast<long>(seconds / 60), static_cast<long>(seconds % 60)) + "\"";
}

std::string KVSportUnitsTool::paceStringByAveragePace(double pace) {
  int64_t seconds = wholeNumber(pace * 1000.0);
  // A pace of 0.36 is 360 s per kilometre, 06'00"; in miles 360 / 0.6213712 is cut to 579 s,
  // 09'39".
  if (unitType() == kUnitMile) seconds = wholeNumber(static_cast<double>(seconds) / kMilesPerKilometre);
  return paceStringByTime(seconds);
}

std::string KVSportUnitsTool::speedPerHourStringByAveragePace(double pace) {
  // Written as a negation so that a NaN pace is caught too.
  if (!(pace > 0) || !std::isfinite(pace)) return "0.00";
  // 3600 / pace is metres per hour: 0.36 gives 10000, so "10.00" or, in miles, "6.21".
  const double speed = distanceByMeter(3600.0 / pace);
  return format("%.2f", std::round(speed * 100.0) / 100.0);
}

std::string KVSportUnitsTool::averageHearrateStringWithAverageHearrate(int64_t heartRate) {
  return heartRate > 0 ? format("%ld", static_cast<long>(heartRate)) : "--";
}

std::string KVSportUnitsTool::spentTimeStringByTime(int64_t seconds) {
  const long s = static_cast<long>(seconds);
  if (s < 60) return format("00:00:%02li", s);
  if (s < 3600) return format("00:%02li:%02li", s / 60, s % 60);
  // 3725 s gives 01:02:05. Hours are not capped and may take more than two digits.
  return format("%02li:%02li:%02li", s / 3600, s % 3600 / 60, s % 60);
}

std::string KVSportUnitsTool::strideFrequencyStringByAvgFrequencyMaxAvgFrequencyDefaultString(
    int64_t frequency, int64_t maxFrequency, const std::string& defaultString) {
  // A zero cadence shows the default text if there is one; otherwise values above maxFrequency are
  // shown as maxFrequency.
  if (frequency == 0 && !defaultString.empty()) return defaultString;
  if (maxFrequency >= frequency) return frequency <= 0 ? "0" : format("%li", static_cast<long>(frequency));
  return format("%li", static_cast<long>(maxFrequency));
}
