#pragma once

#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"

// The run screens' unit label and their distance, speed and pace texts in
// the signed-in user's distance unit, read on every call (1 is miles, every
// other value kilometres). Stateless; main thread, as the profile it reads.
class KVRunUnitManager {
 public:
  static constexpr double kMilesPerKilometre = 0.6213712;
  static constexpr const char* kNumberFontName = "AvenirNextCondensed-DemiBold";
  static constexpr const char* kUnknownPace = "00'00''";

  // "run_history_lbl_mile" for miles, else "run_history_lbl_km".
  static std::string getCurrentDistanceUnit();
  // The value cut (never rounded) to two decimals as "%.2f " in the number
  // font and colour, then the unit label in the system font, black at 0.54.
  // A value that is not finite shows as 0.
  static platform::graphics::AttributedString distanceAttributedStringWithValueColorNumberFontSizeTextFontSize(
      double value, const platform::graphics::Color& color, double numberFontSize, double textFontSize);
  // Metres a second as kilometres or miles an hour.
  static double unitDistancePerHour(double metresPerSecond);
  // "%02i'%02i''" per kilometre or mile, the seconds rounded half away from
  // zero with 60 carried into the minutes; kUnknownPace for 0, the largest
  // double (the engine's "not known yet"), and for paces that are not a
  // positive finite number or whose minutes leave the 32-bit range.
  static std::string realTimePaceForSecondsPerMeter(double secondsPerMeter);
};
