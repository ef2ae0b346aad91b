/*
 * Checks the decisions behind the devices page as plain function calls: bound devices to a status
 * number, the status to table sections, a last synchronisation to a text, and a battery level to a
 * picture name. The first three tests pass in fixed values and compare the result with a table of
 * cases. The fourth asks by device type instead, so the answer is read from the band store, first
 * empty and then with a battery record and a sync date written to it. Local times are built in the
 * default time zone, so a test that depends on the zone must pin it before it builds its dates.
 */
#include "screens/devices/KVMyDevicesManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "ble/profile/BandBatteryInfo.h"
#include "platform/Clock.h"
#include "screens/devices/KVMyDevicesCellModel.h"
#include "support/TestSupport.h"

namespace {

using Manager = KVMyDevicesManager;
using Factory = KVMyDevicesCellModelFactory;

// The default zone for one test; the one before comes back.
class ZonePin {
 public:
  // The old zone is read in the initialiser list, before the body changes the default, so
  // previous_ holds the zone to return to.
  explicit ZonePin(const std::string& zone) : previous_(base::Calendar::defaultTimeZone()) {
    EXPECT_TRUE(base::Calendar::setDefaultTimeZone(zone)) << zone;
  }
  // Runs on leaving the test's scope, also after a failed assertion, so the pinned zone does not
  // leak into later tests.
  ~ZonePin() { (void)base::Calendar::setDefaultTimeZone(previous_); }

 private:
  std::string previous_;
};

// Reads the default zone when called, so a ZonePin has to exist first. value() expects the
// components to name a real date.
base::Date at(int year, int month, int day, int hour, int minute) {
  base::DateComponents c;
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  return base::Calendar::dateFromComponents(c).value();
}

// Builds the expected text from the same localized pieces around the number, so the check does not
// depend on the language the tests run in.
std::string daysAgo(long days) {
  return base::stringWithFormat("%@ %ld %@", base::localized("mydevice_synced_time"), days,
                                base::localized("mydevice_synced_days_ago"));
}

std::string hoursAgo(long hours) {
  return base::stringWithFormat("%@ %ld %@", base::localized("mydevice_synced_time"), hours,
                                base::localized("mydevice_synced_hours_ago"));
}

TEST(KVMyDevicesManagerTest, StatusOfEveryCombinationAndTheSectionsItGives) {
  struct Case {
    bool band, scale, watch;
    int64_t status;
    std::vector<std::vector<const char*>> sections;  // the rows' names
  };
  // The numbers are not a bit mask: band alone is 0, and nothing bound is 7 with no sections at
  // all. The call and alarms section appears in just those cases that have a band; scale and watch
  // together (5) give a single section.
  const Case cases[] = {
      {true, true, true, 6, {{"band", "scale", "watch"}, {"call", "alarms"}}},
      {true, true, false, 4, {{"band", "scale"}, {"call", "alarms"}}},
      {true, false, true, 3, {{"band", "watch"}, {"call", "alarms"}}},
      {false, true, true, 5, {{"scale", "watch"}}},
      {true, false, false, 0, {{"band"}, {"call", "alarms"}}},
      {false, true, false, 1, {{"scale"}}},
      {false, false, true, 2, {{"watch"}}},
      {false, false, false, 7, {}},
  };
  auto row = [](const char* name) {
    // The icon, detail text and type are fillers, since the comparison below reads nothing but
    // itemName.
    return KVMyDevicesCellModel::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType("", name, std::nullopt, 0,
                                                                                             0);
  };
  const auto band = row("band"), scale = row("scale"), watch = row("watch"), call = row("call"), alarms = row("alarms");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const int64_t status = Manager::bindDeviceStatusOf(c.band, c.scale, c.watch);
    EXPECT_EQ(status, c.status);
    std::vector<std::vector<std::string>> names;
    for (const auto& section : Factory::sectionsForStatus(status, band, scale, watch, call, alarms)) {
      names.emplace_back();
      for (const auto& model : section) names.back().push_back(model->itemName);
    }
    std::vector<std::vector<std::string>> expected;
    // Turns the literals into std::string, so that the comparison is by text and not by pointer.
    for (const auto& section : c.sections) expected.emplace_back(section.begin(), section.end());
    EXPECT_EQ(names, expected);
  }
}

// Days are calendar days of the default zone; under a day the hours, and
// "just synced" under an hour or for a time still ahead.
TEST(KVMyDevicesManagerTest, LastSyncTextsCountCalendarDaysAcrossDaylightSavingChanges) {
  // Must come before the table, because at() turns its local times into dates while the table is
  // being built.
  ZonePin berlin("Europe/Berlin");
  struct Case {
    const char* name;
    base::Date synced, now;
    std::string text;
  };
  // Elapsed time and calendar days differ on purpose. From 23:59 to 00:10 is 11 minutes, yet one
  // day; from 28 February 22:00 to 3 March 01:00 is 51 hours, yet three days. Within one day hours
  // are cut, not rounded: 04:00 to 09:30 is 5.5 hours and reads 5.
  const Case cases[] = {
      {"yesterday 23:59, now 00:10", at(2026, 3, 2, 23, 59), at(2026, 3, 3, 0, 10), daysAgo(1)},
      {"30 minutes ago", at(2026, 3, 3, 9, 0), at(2026, 3, 3, 9, 30), base::localized("mydevice_just_synced")},
      {"5 hours ago today", at(2026, 3, 3, 4, 0), at(2026, 3, 3, 9, 30), hoursAgo(5)},
      {"three days before", at(2026, 2, 28, 22, 0), at(2026, 3, 3, 1, 0), daysAgo(3)},
      // 29 March has 23 hours: its midnight and the next are 23 hours apart.
      {"late on the 23-hour day, just after midnight", at(2026, 3, 29, 23, 50), at(2026, 3, 30, 0, 10), daysAgo(1)},
      {"over the 23-hour day", at(2026, 3, 28, 12, 0), at(2026, 3, 29, 11, 30), daysAgo(1)},
      // 25 October has 25 hours.
      {"late on the 25-hour day, just after midnight", at(2026, 10, 25, 23, 50), at(2026, 10, 26, 0, 10), daysAgo(1)},
      {"over the 25-hour day", at(2026, 10, 24, 23, 30), at(2026, 10, 26, 0, 30), daysAgo(2)},
      {"a minute ahead", at(2026, 3, 3, 9, 31), at(2026, 3, 3, 9, 30), base::localized("mydevice_just_synced")},
      {"tomorrow", at(2026, 3, 4, 9, 0), at(2026, 3, 3, 9, 30), base::localized("mydevice_just_synced")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Manager::lastSyncText(c.synced, c.now), c.text);
  }
}

TEST(KVMyDevicesManagerTest, BatteryImagesAtEachBoundary) {
  struct Case {
    int64_t level;
    const char* image;
  };
  // Both sides of each limit are listed: 80 and up is full, 50 to 79 high, 20 to 49 half, below 20
  // low. Levels outside 0 to 100 take the nearest end, so -5 is low and 250 is full.
  const Case cases[] = {{100, "icon_baterry_full"}, {80, "icon_baterry_full"}, {79, "icon_baterry_high"},
                        {50, "icon_baterry_high"},  {49, "icon_baterry_half"}, {20, "icon_baterry_half"},
                        {19, "icon_baterry_low"},   {0, "icon_baterry_low"},   {-5, "icon_baterry_low"},
                        {250, "icon_baterry_full"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(Manager::batteryImageNameForLevel(c.level), c.image);
  }
}

// The band's picture and text come from the band store's last record and
// last synchronisation; without either the band shows low and no text.
class KVMyDevicesManagerStoreTest : public tarlin::test::TempHome {};

TEST_F(KVMyDevicesManagerStoreTest, TheBandsPictureAndTextFromItsStore) {
  // These checks need the store still empty, so they stand before the writes below.
  EXPECT_EQ(Manager::deviceBatteryValueImageNameWithType(Manager::kDeviceBand), "icon_baterry_low")
      << "no battery record";
  EXPECT_EQ(Manager::deviceLastSyncDateFromNowWithType(Manager::kDeviceBand), std::nullopt);
  EXPECT_EQ(Manager::deviceLastSyncDateFromNowWithType(9), std::nullopt) << "no such device type";

  auto info = KVBandInfo::defaultBandInfo();
  const base::Date now = platform::Clock::current().now();
  BandBatteryInfo battery;
  battery.setBatteryLevel(57);
  battery.setBatteryStatus(1);
  battery.setLastChargeDate(now.dateByAddingTimeInterval(-3600));
  // The record is turned into bytes and parsed back, so what is stored comes from the parser and
  // not from the setters. Its level 57 lies in 50 to 79, hence the high picture.
  info->updateBatteryInfo(BandBatteryInfo::initWithBandBatteryData(battery.data().value()));
  // Forty minutes is under an hour, so the expected text is the "just synced" one, also when
  // midnight falls in between only if no day is counted; the date is taken from the platform
  // clock.
  info->updateLastSyncDate(now.dateByAddingTimeInterval(-40 * 60));
  EXPECT_EQ(Manager::deviceBatteryValueImageNameWithType(Manager::kDeviceBand), "icon_baterry_high");
  EXPECT_EQ(Manager::deviceLastSyncDateFromNowWithType(Manager::kDeviceBand), base::localized("mydevice_just_synced"));
}

}  // namespace
