#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Date.h"

// Class-level answers about the user's bound devices for the my-devices
// page: which are bound, how long ago each last synchronised and which
// battery picture it shows. Device types: 0 band, 1 scale. The scale never
// counts as bound on this page.
class KVMyDevicesManager {
 public:
  enum DeviceType : int64_t { kDeviceBand = 0, kDeviceScale = 1 };
  // The binding statuses, by what is bound.
  enum BindStatus : int64_t {
    kBandOnly = 0,
    kScaleOnly = 1,
    kWatchOnly = 2,
    kBandAndWatch = 3,
    kBandAndScale = 4,
    kScaleAndWatch = 5,
    kAll = 6,
    kNothing = 7,
  };

  static int64_t bindDeviceStatus();
  // The status of the three answers, the first match of 6, 4, 3, 5, 0, 1, 2, 7.
  static int64_t bindDeviceStatusOf(bool band, bool scale, bool watch);
  static bool hasBindZentrix();
  static bool hasBindScale() { return false; }
  static bool hasBindWatch();

  // The last-synchronisation text of the band (0) or the scale (1); none
  // for another type or without a time.
  static std::optional<std::string> deviceLastSyncDateFromNowWithType(int64_t type);
  // The text for a synchronisation at `synced` seen at `now`: the days form
  // when they lie on different calendar days (of the default zone) and
  // `synced` is the earlier, else the hours form, "just synced" below an hour
  // or for a time not yet reached.
  static std::string lastSyncText(base::Date synced, base::Date now);
  // Calendar days (default zone) from the day of `from` to the day of `to`.
  static long calendarDaysBetween(base::Date from, base::Date to);

  // The battery picture of the band (0) or the scale (1) by its last level;
  // level 0 when none is known.
  static std::string deviceBatteryValueImageNameWithType(int64_t type);
  static std::string batteryImageNameForLevel(int64_t level);
};
