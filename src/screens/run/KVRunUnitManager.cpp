/*
 * Turns distances, speeds and paces into the figures and texts of the user's unit. The choice
 * between miles and kilometres comes from the user profile at each call, so a changed unit shows
 * on the next call without any reset. Label and pace ask usesMiles, while speed leaves the
 * conversion to the profile.
 */
#include "screens/run/KVRunUnitManager.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"

namespace {

bool usesMiles() { return KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile; }

}  // namespace

std::string KVRunUnitManager::getCurrentDistanceUnit() {
  return base::localized(usesMiles() ? "run_history_lbl_mile" : "run_history_lbl_km", "RunLocalizable");
}

platform::graphics::AttributedString KVRunUnitManager::distanceAttributedStringWithValueColorNumberFontSizeTextFontSize(
    double value, const platform::graphics::Color& color, double numberFontSize, double textFontSize) {
  using platform::graphics::AttributedString;
  using platform::graphics::Font;
  // Cutting turns 5.239 into 523, then 5.23. The check follows the arithmetic, so it also catches
  // a product that overflowed.
  double cut = std::floor(value * 100) / 100;
  if (!std::isfinite(cut)) cut = 0;
  AttributedString text(base::stringWithFormat("%.2f ", cut),
                        {.font = Font::fontWithNameSize(kNumberFontName, numberFontSize), .foregroundColor = color});
  text.append(
      AttributedString(getCurrentDistanceUnit(), {.font = Font::systemFontOfSize(textFontSize),
                                                  .foregroundColor = platform::graphics::Color::fromWhite(0, 0.54)}));
  return text;
}

double KVRunUnitManager::unitDistancePerHour(double metresPerSecond) {
  // The factor 3.6 makes metres a second into kilometres an hour: 2.5 becomes 9.
  return KVUserInfo::defaultUserInfo()->getDistanceWithCurrentUnitByDistance(metresPerSecond * 3.6);
}

std::string KVRunUnitManager::realTimePaceForSecondsPerMeter(double secondsPerMeter) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(secondsPerMeter > 0) || secondsPerMeter >= DBL_MAX) return kUnknownPace;
  // Single precision, as the figure was always shown.
  float seconds = static_cast<float>(secondsPerMeter * 1000);
  // Dividing lengthens the time to that of a mile: 300 seconds become about 482.8, shown as
  // 08'03''.
  if (usesMiles()) seconds = static_cast<float>(seconds / kMilesPerKilometre);
  // Converting a float beyond the int range is undefined, so such paces stop here.
  if (!std::isfinite(seconds) || seconds / 60 >= static_cast<float>(INT_MAX)) return kUnknownPace;
  int minutes = static_cast<int>(seconds / 60);
  int shown = static_cast<int>(std::round(seconds - static_cast<float>(minutes) * 60));
  // 359.7 seconds give 5 minutes and 59.7, which rounds to 60 and is shown as 06'00''.
  if (shown >= 60) {
    shown = 0;
    minutes += 1;
  }
  return base::stringWithFormat("%02i'%02i''", minutes, shown);
}
