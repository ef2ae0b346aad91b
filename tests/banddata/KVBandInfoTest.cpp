/*
 * Checks the stored band settings: their defaults, the limits on goals, the alarm slots, and what
 * survives a save and reload. The tests reach one shared object through defaultBandInfo and
 * replace it with resetForTesting where a fresh one is needed. Many updates also enter a change
 * record, read with getSysServiceBandDict, so tests often empty that record first to see what the
 * next call adds. Step goals come from a registered goal source, which tests swap for fixed
 * numbers. The expected dates take 2026-03-02 as today.
 */
#include "banddata/bandconfig/KVBandInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "BandDataHome.h"
#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"

namespace {

using nlohmann::json;

// Tests go through info() instead of keeping a reference where the object may be reset, since each
// call asks for the shared object again.
class KVBandInfoTest : public tarlin::test::BandDataHome {
 protected:
  std::shared_ptr<KVBandInfo> info() { return KVBandInfo::defaultBandInfo(); }

  // Saves, drops the shared object and asks for it again, so the answer must come from the file.
  // Without the reset the same object would come back and the comparison would prove nothing.
  std::shared_ptr<KVBandInfo> reloaded() {
    EXPECT_TRUE(info()->saveToFile());
    KVBandInfo::resetForTesting();
    return info();
  }

  // If the file cannot be opened the result is an empty text, which the caller then notices
  // because it does not parse as JSON.
  std::string storeFile() {
    std::ifstream in(documents() + "/1001/UserConfig/BandInfoConfigStore");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The empty list of repeat days is what makes the alarm a one-off; it is switched on by the
  // first argument. Index and visibility are not part of that call and are set afterwards.
  static AlarmClockItem oneOff(uint8_t index, base::Date when) {
    AlarmClockItem item;
    item.fillWithAlarmClockCellModel(true, when, {});
    item.setIndex(index);
    item.setVisible(true);
    return item;
  }
};

TEST_F(KVBandInfoTest, NewStoreAnswersItsDefaults) {
  EXPECT_EQ(info()->getWearPosition(), "HAND");
  EXPECT_EQ(info()->getPhoneCallNotify(), "");
  EXPECT_FALSE(info()->hasBindedBand());
  // With no sync stored, both dates answer today, so callers get a usable date without a check.
  EXPECT_EQ(info()->getLastSyncDate(), day("2026-03-02"));
  EXPECT_EQ(info()->getNewSyncDate(), day("2026-03-02"));
  EXPECT_EQ(info()->getyRebootCount(), "0");
  EXPECT_EQ(info()->prettyBandFirmwareVersion(), "");
  EXPECT_FALSE(info()->currentBatteryInfo().has_value());
  EXPECT_TRUE(info()->getSysServiceBandDict().empty());
}

TEST_F(KVBandInfoTest, GoalsOutsideTheRangeAreIgnored) {
  struct Case {
    int64_t goal;
    bool taken;
  };
  // The limits 2000 and 30000 are themselves allowed; 1999 and 30001 are the nearest values
  // outside. -2000 makes sure the sign is not dropped before the comparison.
  for (const Case& c :
       {Case{1999, false}, Case{30001, false}, Case{-2000, false}, Case{2000, true}, Case{30000, true}}) {
    // Each round needs a new object, because a goal or record taken in one round would otherwise
    // still be there when the next expects none.
    KVBandInfo::resetForTesting();
    KVDayGoalSource::registerSource(nullptr);
    info()->updateGoal(c.goal);
    EXPECT_EQ(info()->isNendWriteBandGoal(), c.taken) << c.goal;
    auto record = info()->getSysServiceBandDict();
    if (c.taken) {
      EXPECT_EQ(record["goalStepsCount"], std::to_string(c.goal));
      EXPECT_EQ(info()->getCurrentGoal(), c.goal) << "the goal is in force from today";
    } else {
      // A refused goal leaves no trace: no write flag, no record entry, and the current goal stays
      // at the fallback of 8000.
      EXPECT_TRUE(record.empty()) << c.goal;
      EXPECT_EQ(info()->getCurrentGoal(), 8000) << c.goal;
    }
  }
}

TEST_F(KVBandInfoTest, GoalOnADateFallsBackTo8000) {
  // The same limits apply when a goal is read, so an out-of-range number from the source is
  // replaced by 8000 and does not count as a goal that was set.
  for (int64_t history : {0, 1999, 30001, -9000}) {
    // The first number is the step goal the source answers, the second its calorie goal.
    KVDayGoalSource::registerSource(std::make_shared<tarlin::test::FixedGoals>(history, 0));
    EXPECT_EQ(info()->getGoalOnDate(day("2026-02-01")), 8000) << history;
    EXPECT_FALSE(info()->hasSettingGoal()) << history;
  }
  KVDayGoalSource::registerSource(std::make_shared<tarlin::test::FixedGoals>(2000, 0));
  EXPECT_EQ(info()->getGoalOnDate(day("2026-02-01")), 2000);
  EXPECT_TRUE(info()->hasSettingGoal());
}

TEST_F(KVBandInfoTest, DefaultGoalSourceUsesAgeAndItsOwnHistory) {
  struct Case {
    int64_t age;
    int64_t goal;
  };
  // The ages sit on both sides of each step: 0 to 4 gives 5000, 5 to 17 gives 12000, and 18
  // upwards gives 8000. A negative age also gets 8000.
  for (const Case& c : {Case{-1, 8000}, Case{0, 5000}, Case{4, 5000}, Case{5, 12000}, Case{17, 12000}, Case{18, 8000},
                        Case{70, 8000}}) {
    EXPECT_EQ(KVDefaultDayGoalSource::defaultStepGoalForAge(c.age), c.goal) << c.age;
  }
  KVDefaultDayGoalSource goals;
  KVUserInfo::defaultUserInfo()->updateUserBrithday("2016-05");
  EXPECT_EQ(goals.stepGoalOnDate(day("2026-03-02")), 12000) << "a ten-year-old";
  // The goal is set at 15:00 but read back for 01:00 of the same day, so it is kept by day and not
  // by moment. It then holds for later dates until replaced, while the day before still answers
  // the goal for the age.
  goals.updateStepGoalOnDate(9000, at("2026-03-02", 15, 0));
  EXPECT_EQ(goals.stepGoalOnDate(at("2026-03-02", 1, 0)), 9000) << "from the start of that day";
  EXPECT_EQ(goals.stepGoalOnDate(day("2026-04-30")), 9000);
  EXPECT_EQ(goals.stepGoalOnDate(day("2026-03-01")), 12000);

  // The calorie goal has no history entry here, so it comes from the user's own data.
  int64_t calories = goals.consumptionGoalOnDate(day("2026-03-02"));
  EXPECT_GE(calories, 100);
  EXPECT_LE(calories, 5000);
  EXPECT_EQ(calories, KVUserInfo::defaultUserInfo()->getDefaultDailyCaloriesGoal());
}

TEST_F(KVBandInfoTest, AddressAndFirmwareTexts) {
  struct Case {
    const char* mac;
    const char* pretty;
  };
  // The address needs at least twelve characters. Eleven give an empty text, and with fourteen the
  // first twelve are used and the rest is left out.
  for (const Case& c : {Case{"A1B2C3D4E5F6", "A1:B2:C3:D4:E5:F6"}, Case{"A1B2C3D4E5F", ""},
                        Case{"A1B2C3D4E5F6FF", "A1:B2:C3:D4:E5:F6"}, Case{"", ""}}) {
    info()->updateBandCurrentMACID(c.mac);
    EXPECT_EQ(info()->prettyBandMacAddr(), c.pretty) << c.mac;
  }

  // A version packs four parts into one number, one byte each from the top: 5, 1, 0 and 3 give
  // 5.1.0.3. The third part is not set here and must still be shown as 0.
  platform::Preferences::standard().setObjectForKey((5 << 24) | (1 << 16) | 3, "PeripheralFirmwareVersion");
  EXPECT_EQ(info()->prettyBandFirmwareVersion(), "5.1.0.3") << "the preference serves while nothing is stored";
  // In hexadecimal this is 0x0610080A. Parts above 9 show that each byte is printed as a decimal
  // number, giving 16 and not 10 for the second.
  const int64_t version = (int64_t{6} << 24) | (16 << 16) | (8 << 8) | 10;
  info()->updateCurrentFirmwareV(version);
  EXPECT_EQ(info()->prettyBandFirmwareVersion(), "6.16.8.10");
  EXPECT_EQ(platform::Preferences::standard().integerForKey("PeripheralFirmwareVersion"), version)
      << "the shown version is written back";
}

TEST_F(KVBandInfoTest, ArchiveKeepsEveryStoredFieldAndFillsTheDelay) {
  // Holding the pointer keeps the old object alive across the reset inside reloaded(), because its
  // delay is read again after that.
  std::shared_ptr<KVBandInfo> saved = info();
  KVBandInfo& s = *saved;
  s.updateDeviceIDCurrentMACIDCurrentUUID("D9", "A1B2C3D4E5F6", "UUID-1");
  s.updateWearPosition(std::string("NECKLACE"));
  s.updatePhoneCallNotify(std::string("10"));
  s.updateNendWriteBandGoal(true);
  s.updateNendWriteBandAlarmClock(true);
  s.updateCurrentFirmwareV(1234);
  // The three sync times all differ, so fields swapped while writing or reading would show.
  s.updateLastSyncDate(at("2026-03-01", 9, 30));
  s.updateOldSyncDate(at("2026-03-01", 9, 0));
  s.updateNewSyncDate(at("2026-03-01", 9, 1));
  s.updateRebootCount(7);
  s.updateBatteryInfo(BandBatteryInfo::initWithBandBatteryData({80, 26, 2, 1, 10, 0, 0, 0, 0, 2}));
  s.addBandAlarmClock(oneOff(0, at("2026-03-03", 7, 0)));
  ASSERT_FALSE(s.timeOfDelay().has_value());

  std::shared_ptr<KVBandInfo> back = reloaded();
  // Saving is what fills in the delay: it was unset just before and is 3 now, in the old object as
  // well as in the file.
  EXPECT_EQ(s.timeOfDelay(), 3) << "the unset delay is set on the object itself";
  EXPECT_EQ(back->timeOfDelay(), 3);
  EXPECT_EQ(back->currentPeripheralDeviceID(), "D9");
  EXPECT_EQ(back->currentPeripheralMACID(), "A1B2C3D4E5F6");
  EXPECT_EQ(back->currentPeripheralUUID(), "UUID-1");
  EXPECT_TRUE(back->hasBindedBand());
  EXPECT_EQ(back->getWearPosition(), "NECKLACE");
  EXPECT_EQ(back->getPhoneCallNotify(), "10");
  EXPECT_TRUE(back->isNendWriteBandGoal());
  EXPECT_TRUE(back->isNendWriteBandAlarmClock());
  EXPECT_FALSE(back->isNendWriteBandWearPosition());
  EXPECT_EQ(back->firmwareNumberV(), 1234);
  EXPECT_EQ(back->getLastSyncDate(), at("2026-03-01", 9, 30));
  EXPECT_EQ(back->getOldSyncDate(), at("2026-03-01", 9, 0));
  EXPECT_EQ(back->getNewSyncDate(), at("2026-03-01", 9, 1));
  EXPECT_EQ(back->getyRebootCount(), "7");
  EXPECT_EQ(back->alarms(), s.alarms());
  EXPECT_TRUE(back->getSysServiceBandDict().empty()) << "the change record does not survive a restart";
  EXPECT_FALSE(back->currentBatteryInfo().has_value()) << "the battery record lives in memory only";

  // The third argument turns off exceptions, so a missing or damaged file gives a discarded value
  // that the next line can report.
  json file = json::parse(storeFile(), nullptr, false);
  ASSERT_FALSE(file.is_discarded());
  // Printing the parsed tree again removes the effect of spacing in the file on the searches
  // below. Flags are stored as the texts "1" and "0", the delay as a plain number.
  const std::string text = file.dump();
  EXPECT_NE(text.find(R"("Band_NendWriteGoal":"1")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("Band_NendWriteWearPosition":"0")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("BI_timeOfDelay":3)"), std::string::npos) << text;
}

TEST_F(KVBandInfoTest, ClearKeepsAlarmsAndTheChangeRecord) {
  KVBandInfo& s = *info();
  s.updateDeviceIDCurrentMACIDCurrentUUID("D9", "A1B2C3D4E5F6", "UUID-1");
  s.updateWearPosition(std::string("NECKLACE"));
  s.updateNendWriteBandPhoneCallNotify(true);
  s.updateRebootCount(7);
  s.updateLastSyncDate(day("2026-02-01"));
  s.addBandAlarmClock(oneOff(0, at("2026-03-03", 7, 0)));
  // Clearing brings back the defaults for the binding, the settings, the flags and the counters.
  // The alarm list stays, and so do record entries made before the call, here the wear position
  // and the alarms.
  s.clear();
  EXPECT_FALSE(s.hasBindedBand());
  EXPECT_EQ(s.currentPeripheralUUID(), "");
  EXPECT_EQ(s.getWearPosition(), "HAND");
  EXPECT_FALSE(s.isNendWritePhoneCallNotify());
  EXPECT_EQ(s.getyRebootCount(), "0");
  EXPECT_EQ(s.getLastSyncDate(), day("2026-03-02"));
  EXPECT_EQ(s.alarms()->size(), 1u);
  auto record = s.getSysServiceBandDict();
  EXPECT_EQ(record.count("alarm_clock"), 1u);
  EXPECT_EQ(record.count("way"), 1u);
}

TEST_F(KVBandInfoTest, WearPositionAndCallReminderRecordOnlyTexts) {
  // An absent value is not recorded as a change. The text "-1" below is a text like the others and
  // is recorded as it stands.
  info()->updateWearPosition(std::nullopt);
  info()->updatePhoneCallNotify(std::nullopt);
  EXPECT_TRUE(info()->getSysServiceBandDict().empty());
  info()->updateWearPosition(std::string("NECKLACE"));
  info()->updatePhoneCallNotify(std::string("-1"));
  auto record = info()->getSysServiceBandDict();
  EXPECT_EQ(record["way"], "NECKLACE");
  EXPECT_EQ(record["inComingCallNotifyTime"], "-1");
  info()->removeSysServiceBandDict();
  EXPECT_TRUE(info()->getSysServiceBandDict().empty());
}

TEST_F(KVBandInfoTest, NewStoreGetsTheDefaultAlarmSlotsUnrecorded) {
  // Asking for the alarms of a store without a list creates ten slots, of which the first two are
  // visible and none is switched on.
  std::vector<AlarmClockItem> slots = info()->allBandAlarmClock();
  ASSERT_EQ(slots.size(), 10u);
  EXPECT_EQ(slots[0].hour(), 8);
  // Repeat days are bits, and 0x1F sets the lowest five.
  EXPECT_EQ(slots[0].dow(), 0x1F) << "Monday to Friday";
  EXPECT_EQ(slots[1].hour(), 9);
  EXPECT_EQ(slots[1].dow(), AlarmClockItem::kSaturday | AlarmClockItem::kSunday);
  for (size_t k = 0; k < slots.size(); ++k) {
    EXPECT_EQ(slots[k].index(), k);
    EXPECT_EQ(slots[k].enable(), 0) << k;
    EXPECT_EQ(slots[k].visible(), k < 2) << k;
  }
  EXPECT_EQ(slots[0].day(), 2) << "on today's date";
  // Creating the default slots is not entered in the change record, unlike the repairs in the next
  // test.
  EXPECT_EQ(info()->getSysServiceBandDict().count("alarm_clock"), 0u);
}

TEST_F(KVBandInfoTest, AlarmRepairsRecordTheList) {
  // Three slots: filled up to ten, the list recorded.
  for (uint8_t k = 0; k < 3; ++k) info()->addBandAlarmClock(oneOff(k, at("2026-03-05", 7, k)));
  // Adding the alarms made an entry of its own. It is removed so that the entry found later can
  // only come from the repair.
  info()->removeSysServiceBandDict();
  std::vector<AlarmClockItem> slots = info()->allBandAlarmClock();
  ASSERT_EQ(slots.size(), 10u);
  EXPECT_EQ(slots[2].enable(), 1) << "a future one-off alarm stays on";
  EXPECT_FALSE(slots[3].visible());
  json recorded = json::parse(info()->getSysServiceBandDict()["alarm_clock"]);
  ASSERT_EQ(recorded.size(), 10u);
  EXPECT_EQ(recorded[0], slots[0].getFormatedDict());

  // Two slots at index 0: all renumbered.
  std::vector<AlarmClockItem> clash = slots;
  // This gives two pairs of equal indices, 0 at positions 0 and 5, and 3 at positions 3 and 7. The
  // repair numbers the slots by their position in the list.
  clash[5].setIndex(0);
  clash[7].setIndex(3);
  info()->setAlarms(clash);
  info()->removeSysServiceBandDict();
  slots = info()->allBandAlarmClock();
  for (size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k].index(), k);
  EXPECT_EQ(info()->getSysServiceBandDict().count("alarm_clock"), 1u);

  // An enabled one-off alarm of yesterday is switched off; a repeating one is not.
  std::vector<AlarmClockItem> past = slots;
  past[0] = oneOff(0, at("2026-03-01", 7, 0));
  past[1] = oneOff(1, at("2026-03-01", 7, 0));
  // A repeat day makes the date irrelevant: both alarms are dated yesterday, but only the one
  // without a repeat has run out.
  past[1].setDow(AlarmClockItem::kMonday);
  info()->setAlarms(past);
  info()->removeSysServiceBandDict();
  slots = info()->allBandAlarmClock();
  EXPECT_EQ(slots[0].enable(), 0);
  EXPECT_EQ(slots[1].enable(), 1);
  EXPECT_EQ(info()->getSysServiceBandDict().count("alarm_clock"), 1u);

  // Nothing to repair: nothing recorded.
  info()->removeSysServiceBandDict();
  // The list was repaired by the call before, so a second pass finds nothing to change. Were it to
  // record again, each read would look like a new change.
  info()->allBandAlarmClock();
  EXPECT_TRUE(info()->getSysServiceBandDict().empty());
}

TEST_F(KVBandInfoTest, AlarmListOperations) {
  info()->addBandAlarmClock(std::nullopt);
  EXPECT_FALSE(info()->alarms().has_value()) << "nothing added, no list made";
  AlarmClockItem a = oneOff(0, at("2026-03-05", 7, 0));
  AlarmClockItem b = oneOff(1, at("2026-03-05", 8, 0));
  info()->addBandAlarmClock(a);
  info()->addBandAlarmClock(b);
  json recorded = json::parse(info()->getSysServiceBandDict()["alarm_clock"]);
  // The entry holds the whole list in order, not just the alarm added last.
  EXPECT_EQ(recorded, json::array({a.getFormatedDict(), b.getFormatedDict()}));
  info()->removeSysServiceBandDict();
  info()->removeBandAlarmClock(a);
  EXPECT_EQ(*info()->alarms(), std::vector<AlarmClockItem>{b});
  // Removing an alarm makes no entry in the record, whereas adding one does.
  EXPECT_TRUE(info()->getSysServiceBandDict().empty());
  EXPECT_FALSE(info()->isInvalidAlarmClockDateWithItem(oneOff(0, day("2020-01-01"))));
  info()->removeAllAlarmClock();
  // What remains is an empty list and not an absent one, which is the state before the first alarm
  // was added.
  EXPECT_TRUE(info()->alarms()->empty());
}

TEST_F(KVBandInfoTest, BatteryRecordIsAnsweredWhileValid) {
  // A record built without band data does not count as valid, so the answer stays empty although
  // an update was made.
  info()->updateBatteryInfo(BandBatteryInfo());
  EXPECT_FALSE(info()->currentBatteryInfo().has_value()) << "a record never read from the band";
  info()->updateBatteryInfo(BandBatteryInfo::initWithBandBatteryData({80, 26, 2, 1, 10, 0, 0, 0, 0, 2}));
  ASSERT_TRUE(info()->currentBatteryInfo().has_value());
  EXPECT_EQ(info()->currentBatteryInfo()->batteryLevel(), 80);
}

TEST_F(KVBandInfoTest, NumbersInAText) {
  // Each run of digits becomes one entry and stays a text, which is why "0034" keeps its zeros.
  EXPECT_EQ(KVBandInfo::searchNumberWithString(std::string("v1.20 build 0034x")),
            (std::vector<std::string>{"1", "20", "0034"}));
  EXPECT_TRUE(KVBandInfo::searchNumberWithString(std::nullopt).empty());
  EXPECT_TRUE(KVBandInfo::searchNumberWithString(std::string("none")).empty());
}

}  // namespace
