#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandBatteryInfo.h"
#include "foundation/KVBaseConfigStore.h"

// The bound band's configuration, archived as "BandInfoConfigStore" in the
// user's configuration folder: identity, firmware, synchronisation and clock
// read-backs, wear position, call reminder and the ten alarm slots, four
// flags naming the settings still to be written to the band, and the record
// of settings changed since the last cloud upload (by cloud key, text values;
// not archived). Setters do not save; callers call saveToFile. Any thread:
// the store's lock guards every field.
class KVBandInfo : public KVBaseConfigStore {
 public:
  static constexpr size_t kAlarmSlots = 10;
  static constexpr int64_t kGoalMin = 2000;
  static constexpr int64_t kGoalMax = 30000;
  static constexpr int64_t kDefaultGoal = 8000;
  static constexpr int64_t kDefaultTimeOfDelay = 3;

  // Loaded once per process (the current user's file, or a new store).
  static std::shared_ptr<KVBandInfo> defaultBandInfo();
  // A sign-in's reload: the shared configuration read anew from the current
  // user's file (fresh when there is none), so nothing of the last user stays.
  static void reloadFromFile();
  // Tests: the next defaultBandInfo loads again.
  static void resetForTesting();

  static std::string storeFileName();
  std::string classStoreFileName() const override;
  // Empties the identity, call delay and wear position; removes firmware,
  // delay, dates, battery and reboot count; clears the four flags. Alarms
  // and the change record stay.
  void clear() override;
  void initWithCoder(const foundation::StoreCoder& coder) override;
  // Sets an unset delay to 3 on the object before writing it.
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

  // Identity (empty texts unbind).
  void updateDeviceIDCurrentMACIDCurrentUUID(const std::string& deviceId, const std::string& mac,
                                             const std::string& uuid);
  void updateCuurentUUID(const std::string& uuid);
  void updateCuurentDeviceID(const std::string& deviceId);
  void updateBandCurrentMACID(const std::string& mac);
  bool hasBindedBand() const;
  // "AA:BB:CC:DD:EE:FF" of the first 12 characters; "" for a shorter MAC.
  std::string prettyBandMacAddr() const;

  // Firmware a.b.c.d packed as a<<24 | b<<16 | c<<8 | d.
  void updateCurrentFirmwareV(std::optional<int64_t> version);  // nothing forgets it
  // "a.b.c.d" of the stored number, or of the one under
  // "PeripheralFirmwareVersion" in the standard preferences (written back);
  // "" when neither is above 0.
  std::string prettyBandFirmwareVersion();

  void updateLastSyncDate(std::optional<base::Date> date);  // nothing forgets it
  // The stored date, or the start of today.
  base::Date getLastSyncDate() const;
  void updateOldSyncDate(base::Date date);
  base::Date getOldSyncDate() const;
  void updateNewSyncDate(base::Date date);
  base::Date getNewSyncDate() const;
  void updateRebootCount(int64_t count);
  // The count as decimal text, "0" when none.
  std::string getyRebootCount() const;

  void updateBatteryInfo(const std::optional<BandBatteryInfo>& info);  // nothing forgets it
  // The kept record when it reports itself valid.
  std::optional<BandBatteryInfo> currentBatteryInfo();

  // Takes goals from 2,000 to 30,000 (others are ignored): sets the need-write
  // flag, records "goalStepsCount" and makes it the goal from today on.
  void updateGoal(int64_t goal);
  // The goal history's goal on the date when it lies from 2,000 to 30,000, else 8,000.
  int64_t getGoalOnDate(base::Date date) const;
  int64_t getCurrentGoal() const;
  bool hasSettingGoal() const;
  bool isNendWriteBandGoal() const;
  void updateNendWriteBandGoal(bool need);

  // A missing text stores "" and records nothing; a text records "way".
  void updateWearPosition(const std::optional<std::string>& position);
  // "HAND" when none is chosen.
  std::string getWearPosition() const;
  bool isNendWriteBandWearPosition() const;
  void updateNendWriteBandWearPosition(bool need);

  // Seconds as decimal text, "-1" off. A missing text stores "" and records
  // nothing; a text records "inComingCallNotifyTime".
  void updatePhoneCallNotify(const std::optional<std::string>& seconds);
  std::string getPhoneCallNotify() const;
  bool isNendWritePhoneCallNotify() const;
  void updateNendWriteBandPhoneCallNotify(bool need);

  // Appends a slot (nothing for none) and records the alarm list.
  void addBandAlarmClock(const std::optional<AlarmClockItem>& item);
  // The slots after the repairs: filled to 10, renumbered when indices
  // collide, past one-off alarms switched off.
  std::vector<AlarmClockItem> allBandAlarmClock();
  void addDefaultAlarmClocks();
  void checkAlarmClockIndex();
  void disEnableInvalidAlarmClock();
  void removeAllAlarmClock();
  // Removes the first slot equal to `item`, recording nothing.
  void removeBandAlarmClock(const AlarmClockItem& item);
  // Records the alarm list under "alarm_clock".
  void updatebandAlarmClock();
  bool isInvalidAlarmClockDateWithItem(const AlarmClockItem& item) const;
  bool isNendWriteBandAlarmClock() const;
  void updateNendWriteBandAlarmClock(bool need);
  // The slots as stored (none before the first slot), and their replacement
  // by the alarm screens.
  std::optional<std::vector<AlarmClockItem>> alarms() const;
  void setAlarms(std::optional<std::vector<AlarmClockItem>> alarms);

  // Settings changed since the last upload, by cloud key.
  std::map<std::string, std::string> getSysServiceBandDict() const;
  void removeSysServiceBandDict();

  // Every run of decimal digits in the text, in order.
  static std::vector<std::string> searchNumberWithString(const std::optional<std::string>& text);

  std::string currentPeripheralMACID() const;
  std::string currentPeripheralUUID() const;
  std::string currentPeripheralDeviceID() const;
  std::optional<int64_t> firmwareNumberV() const;
  std::optional<int64_t> timeOfDelay() const;
  std::optional<int64_t> rebootCount() const;
  std::optional<base::Date> lastSyncDate() const;
  // The band clock before and after its setting at the last connection; none
  // when never read.
  std::optional<base::Date> peripheralSyncOldTime() const;
  std::optional<base::Date> peripheralSyncNewTime() const;

 private:
  void recordAlarms();  // storeMutex() held

  std::string wearPosition_;
  bool nendWriteGoal_ = false;
  bool nendWriteWearPosition_ = false;
  bool nendWriteAlarmClock_ = false;
  bool nendWritePhoneCallNotify_ = false;
  std::optional<BandBatteryInfo> tmpBatteryInfo_;
  std::map<std::string, std::string> updateBandInfoDict_;
  std::optional<std::vector<AlarmClockItem>> alarms_;
  std::string phoneCallNotify_;
  std::string currentPeripheralMACID_;
  std::string currentPeripheralUUID_;
  std::string currentPeripheralDeviceID_;
  std::optional<int64_t> firmwareNumberV_;
  std::optional<base::Date> lastSyncDate_;
  mutable std::optional<int64_t> timeOfDelay_;
  std::optional<base::Date> peripheralSyncOldTime_;
  std::optional<base::Date> peripheralSyncNewTime_;
  std::optional<int64_t> rebootCount_;
};
