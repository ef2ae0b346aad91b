/*
 * Answers questions about the bound devices by reading the shared band, watch and scale objects on
 * each call; it keeps no state of its own. The work is split in pairs: one method fetches the
 * current values, and another turns given values into a status, a text or a picture name, so the
 * rules can be used with any input.
 */
#include "screens/devices/KVMyDevicesManager.h"

#include <cmath>
#include <cstdlib>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/Subscription.h"
#include "platform/Clock.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleLogic.h"

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long civilDayNumber(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. 1970-01-01 becomes year 1969, era 4, year of era 369 and day of year 306, which
  // gives 584388 + 135080 - 719468 = 0.
  const long y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too, where plain division would round towards zero: y = -1
  // gives era -1 and year of era 399, never a negative one.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

long dayNumberOf(base::Date date) {
  const base::DateComponents c = base::Calendar::components(date);
  return civilDayNumber(c.year, c.month, c.day);
}

}  // namespace

// The widest match must come first: with all three bound, a pair tested earlier would win and hide
// the third device.
int64_t KVMyDevicesManager::bindDeviceStatusOf(bool band, bool scale, bool watch) {
  if (band && scale && watch) return kAll;
  if (band && scale) return kBandAndScale;
  if (band && watch) return kBandAndWatch;
  if (scale && watch) return kScaleAndWatch;
  if (band) return kBandOnly;
  if (scale) return kScaleOnly;
  if (watch) return kWatchOnly;
  return kNothing;
}

int64_t KVMyDevicesManager::bindDeviceStatus() {
  return bindDeviceStatusOf(hasBindZentrix(), hasBindScale(), hasBindWatch());
}

bool KVMyDevicesManager::hasBindZentrix() { return KVBandInfo::defaultBandInfo()->hasBindedBand(); }

bool KVMyDevicesManager::hasBindWatch() { return KVWatchInfo::defaultWatchInfo()->hasBindedWatch(); }

long KVMyDevicesManager::calendarDaysBetween(base::Date from, base::Date to) {
  return dayNumberOf(to) - dayNumberOf(from);
}

std::string KVMyDevicesManager::lastSyncText(base::Date synced, base::Date now) {
  // Whole calendar days, not 86,400-second steps: a 23- or 25-hour day
  // between still counts one day.
  const long days = calendarDaysBetween(synced, now);
  // Synchronised at 23:30 and seen at 00:10, the text says 1 day, although only 40 minutes have
  // passed.
  if (days > 0) {
    return base::stringWithFormat("%@ %ld %@", base::localized("mydevice_synced_time"), days,
                                  base::localized("mydevice_synced_days_ago"));
  }
  // Part hours are cut off: 90 minutes give 1, 59 minutes give 0 and so "just synced".
  const long hours = static_cast<long>(std::trunc(now.timeIntervalSinceDate(synced) / 3600));
  if (hours <= 0) return base::localized("mydevice_just_synced");
  return base::stringWithFormat("%@ %ld %@", base::localized("mydevice_synced_time"), hours,
                                base::localized("mydevice_synced_hours_ago"));
}

std::optional<std::string> KVMyDevicesManager::deviceLastSyncDateFromNowWithType(int64_t type) {
  std::optional<base::Date> synced;
  if (type == kDeviceBand) {
    synced = KVBandInfo::defaultBandInfo()->lastSyncDate();
  } else if (type == kDeviceScale) {
    synced = KVScaleInfo::defaultScaleInfo()->getLastSyncDate();
  }
  if (!synced) return std::nullopt;
  return lastSyncText(*synced, platform::Clock::current().now());
}

// Tested from the top down, so each limit belongs to the higher picture: 80 is full, 79 high, 20
// half, 19 low.
std::string KVMyDevicesManager::batteryImageNameForLevel(int64_t level) {
  if (level >= 80) return "icon_baterry_full";
  if (level >= 50) return "icon_baterry_high";
  if (level >= 20) return "icon_baterry_half";
  return "icon_baterry_low";
}

std::string KVMyDevicesManager::deviceBatteryValueImageNameWithType(int64_t type) {
  // Stays 0 without a reading or for another device type, which ends in the low picture.
  int64_t level = 0;
  if (type == kDeviceBand) {
    if (auto battery = KVBandInfo::defaultBandInfo()->currentBatteryInfo()) level = battery->batteryLevel();
  } else if (type == kDeviceScale) {
    // Only a value the signal delivers while it is being subscribed to counts.
    base::Subscription reading = ScaleLogic::defaultControl()->lowBatterySignal().subscribeNext(
        [&level](const std::string& value) { level = std::strtoll(value.c_str(), nullptr, 10); });
    // The callback writes to the local `level`, so it must be cut off before this function
    // returns. Text that does not start with a number counts as 0.
    reading.unsubscribe();
  }
  return batteryImageNameForLevel(level);
}
