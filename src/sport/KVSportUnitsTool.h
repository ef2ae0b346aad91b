#pragma once

#include <cstdint>
#include <string>

#include "sport/AttributedText.h"

// Texts of distances, paces, speeds, durations, heart rates and cadences in
// the user's distance unit. The unit is process-wide (kilometres until set);
// every operation is class-level and may be called from any thread.
class KVSportUnitsTool {
 public:
  static constexpr unsigned kUnitMile = 1;
  static constexpr double kMilesPerKilometre = 0.6213712;

  // 1 means miles, any other value kilometres.
  static void setupUnitType(unsigned unit);
  static unsigned unitType();

  // Metres in the unit (km or miles).
  static double distanceByMeter(double meters);
  // Cut, not rounded: "0.00", "0.01" below 0.01, the whole part above 100,
  // one decimal above 10, two otherwise.
  static std::string distanceStringByMeter(double meters);
  // The distance text in the number font and colour, then the unit text in the
  // system font in black at 0.54 opacity.
  static sport::AttributedText distanceAttributedStringByMeterUnitStringColorNumberFontSizeTextFontSize(
      double meters, const std::string& unitString, sport::Color color, double numberFontSize, double textFontSize);
  // mm'ss" with more than 6000 s shown as 5999 s.
  static std::string paceStringByTime(int64_t seconds);
  // Pace in s/m as the time per kilometre or mile, floored to whole seconds.
  static std::string paceStringByAveragePace(double pace);
  // km/h or mph rounded to two decimals; "0.00" for a pace that is not positive.
  static std::string speedPerHourStringByAveragePace(double pace);
  static std::string averageHearrateStringWithAverageHearrate(int64_t heartRate);
  // 00:00:ss, 00:mm:ss, hh:mm:ss.
  static std::string spentTimeStringByTime(int64_t seconds);
  static std::string strideFrequencyStringByAvgFrequencyMaxAvgFrequencyDefaultString(int64_t frequency,
                                                                                     int64_t maxFrequency,
                                                                                     const std::string& defaultString);
};
