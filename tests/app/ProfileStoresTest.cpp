/*
 * Drives the stores that carry profile data from the cloud into the band, watch and device-list
 * stores, and reads the results back through those stores' shared instances. Resetting such an
 * instance between writing and reading proves that the value came from its file. The last test
 * checks that a full start-up registers these stores for the profile code to find.
 */
#include "app/ProfileStores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/Composition.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "base/SharedInstance.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"
#include "UnreachablePush.h"

namespace {

using app::BandDataProfileStores;

class ProfileStoresTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    platform::Preferences::standard().setObjectForKey("1001", "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(platform::Files::documentsDirectory() + "/1001/UserConfig");
    KVUserInfo::defaultUserInfo()->updateUserId("1001");
  }
  void TearDown() override {
    // Work still queued may use the shared instances and the temporary home, so it is run first;
    // the instances are dropped next, and the home is torn down last.
    platform::runUntilIdle();
    base::resetSharedInstances();
    TempHome::TearDown();
  }

  // Only the slot index and the hour vary; the date and the minute 30 are the same for each alarm.
  static base::json alarm(int index, int hour) {
    return {{"mAlarmIndex", index},
            {"calendar", {{"year", 2026}, {"month", 2}, {"dayOfMonth", 3}, {"hourOfDay", hour}, {"minute", 30}}},
            {"enabled", 1},
            {"visible", 1}};
  }

  BandDataProfileStores stores;
};

TEST_F(ProfileStoresTest, CloudSettingsReplaceTheBandsAndAreNotSentBack) {
  auto band = KVBandInfo::defaultBandInfo();
  band->updateWearPosition("NECKLACE");
  stores.saveDeviceInfo(KVProfileDeviceInfo{12000, "HAND", {alarm(0, 7), alarm(1, 8)}, "6"});
  EXPECT_EQ(band->getGoalOnDate(platform::Clock::current().now()), 12000);
  EXPECT_EQ(band->getWearPosition(), "HAND");
  EXPECT_EQ(band->getPhoneCallNotify(), "6");
  std::vector<AlarmClockItem> alarms = band->allBandAlarmClock();
  // The two alarms take slots 0 and 1, and padding fills slots 2 to 9, which makes ten.
  ASSERT_EQ(alarms.size(), 10u);  // the two, then hidden slots up to 9
  EXPECT_EQ(alarms[0].index(), 0);
  EXPECT_EQ(alarms[1].index(), 1);
  // Only the padded slot list is recorded again; the cloud's own values are not.
  std::map<std::string, std::string> changes = band->getSysServiceBandDict();
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.count("alarm_clock"), 1u);

  // Read back from its file: it was saved.
  KVBandInfo::resetForTesting();
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getWearPosition(), "HAND");

  // The goal of 1500 leaves the earlier 12000 in place, and the unset wear position neither
  // replaces "HAND" nor records a change under "way".
  stores.saveDeviceInfo(KVProfileDeviceInfo{1500, std::nullopt, {}, std::nullopt});
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getGoalOnDate(platform::Clock::current().now()), 12000);
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getWearPosition(), "HAND");  // the store's default when unset
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getSysServiceBandDict().count("way"), 0u);
}

TEST_F(ProfileStoresTest, TheRegistryTakesTheListAndAnswersItsBoundRecords) {
  base::json list = base::json::parse(R"([
      {"device_source": 6, "device_type": 0, "deviceid": "band-1", "mac": "AABBCCDDEEFF", "app_time": 1700000000,
       "binding_status": 1, "last_sync_data_time": 1700000500, "last_update_time": 1700000000},
      {"device_source": 1, "device_type": 1, "deviceid": "scale-1", "mac": "112233445566", "app_time": 1700000100,
       "binding_status": 1, "last_sync_data_time": 0, "last_update_time": 1700000100}])");
  KVBoundDevices bound = stores.updateServerBindList(list);
  ASSERT_TRUE(bound.band && bound.scale);
  // The band's date is its last_sync_data_time. The scale has 0 there, and its record answers
  // 1700000100 instead, the value that both its app_time and its last_update_time carry.
  EXPECT_EQ(*bound.band, (KVBoundDeviceRecord{1, "AABBCCDDEEFF", "band-1", base::Date{1700000500}}));
  EXPECT_EQ(*bound.scale, (KVBoundDeviceRecord{1, "112233445566", "scale-1", base::Date{1700000100}}));
  // The list holds no watch entry, so this stays empty while the other two are set.
  EXPECT_FALSE(bound.watch);
  KVBindPeripheralList::resetForTesting();
  EXPECT_TRUE(KVBindPeripheralList::defaultPeripheralList()->scalePeriphralRecord());

  stores.updateBandIdentity("band-1", "AABBCCDDEEFF", base::Date{1700000500});
  auto band = KVBandInfo::defaultBandInfo();
  EXPECT_TRUE(band->hasBindedBand());
  // The identity consists of a device id, an address and a date; no peripheral UUID is passed, so
  // none is known yet.
  EXPECT_EQ(band->currentPeripheralUUID(), "");
  EXPECT_EQ(band->lastSyncDate(), base::Date{1700000500});
  EXPECT_FALSE(band->firmwareNumberV());
  // Empty ids together with no date undo the binding, and the last synchronisation goes with it.
  stores.updateBandIdentity("", "", std::nullopt);
  EXPECT_FALSE(band->hasBindedBand());
  EXPECT_FALSE(band->lastSyncDate());

  stores.updateWatchHasBind(true);
  EXPECT_TRUE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch());
}

TEST_F(ProfileStoresTest, StartUpRegistersTheBandDataStores) {
  app::StartUpOptions options;
  options.pushService = unreachablePushService();
  auto started = app::Composition::startUp(options);
  ASSERT_TRUE(started.ok());
  // The cast checks the concrete type as well as the presence: another implementation, or none,
  // would give null here.
  EXPECT_NE(std::dynamic_pointer_cast<BandDataProfileStores>(KVProfileBandStores::current()), nullptr);
  EXPECT_NE(KVBoundScaleReceiver::current(), nullptr) << "scale control takes the bound scale";
}

}  // namespace
