/*
 * Keeps one shared configuration object whose fields are filled by initWithCoder, changed by
 * setters under the store's lock and written out by encodeWithCoder. A setting travels two ways:
 * its value goes into the archive, and a text copy goes into updateBandInfoDict_ for the cloud
 * until removeSysServiceBandDict empties it. Step goals are the exception: their values live in
 * KVDayGoalSource, and only the need-write flag and the change record are kept here. Alarm slots
 * are repaired when allBandAlarmClock reads them, so reading can itself change and record the
 * list. Several methods lock again while their caller holds the lock, so storeMutex() has to be
 * re-entrant.
 */
#include "banddata/bandconfig/KVBandInfo.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "banddata/KVDayGoalSource.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"

namespace {

// Archive keys, used by both initWithCoder and encodeWithCoder. Changing one makes the value
// already stored under the old text read as missing.
constexpr const char* kWearPositionKey = "Band_WearPosition";
constexpr const char* kNendWriteGoalKey = "Band_NendWriteGoal";
constexpr const char* kNendWriteWearPositionKey = "Band_NendWriteWearPosition";
constexpr const char* kNendWriteAlarmClockKey = "Band_NendWriteAlarmClock";
constexpr const char* kNendWritePhoneCallNotifyKey = "Band_NendWritePhoneCallNotify";
constexpr const char* kAlarmsKey = "Band_Alarms";
constexpr const char* kPhoneCallNotifyKey = "Band_PhoneCallNotify";
constexpr const char* kMacKey = "Band_PeripheralMACID";
constexpr const char* kUuidKey = "Band_PeripheralUUID";
constexpr const char* kDeviceIdKey = "Band_PeripheralDeviceID";
constexpr const char* kFirmwareKey = "Band_firmwareVersion";
constexpr const char* kLastSyncDateKey = "Band_LastSyncDate";
constexpr const char* kTimeOfDelayKey = "BI_timeOfDelay";
constexpr const char* kOldDateKey = "Band_OldDate";
constexpr const char* kNewDateKey = "Band_NewDate";
constexpr const char* kRebootCountKey = "Band_RebootCount";

// Names an entry in the standard preferences, not in the archive; prettyBandFirmwareVersion falls
// back to it when the object holds no number.
constexpr const char* kFirmwarePreferenceKey = "PeripheralFirmwareVersion";

// Keys of updateBandInfoDict_, the record for the cloud; they are separate from the archive keys
// above.
constexpr const char* kAlarmClockField = "alarm_clock";
constexpr const char* kGoalField = "goalStepsCount";
constexpr const char* kWayField = "way";
constexpr const char* kCallNotifyField = "inComingCallNotifyTime";

// Applied only when getWearPosition reads an empty position; the field and the archive keep "".
constexpr const char* kDefaultWearPosition = "HAND";

// The holder is allocated once and never deleted, so it stays usable while other static objects
// are destroyed at exit. The lambda is how it makes the configuration: from the current user's
// file.
base::SharedInstance<KVBandInfo>& sharedSlot() {
  static auto* slot = new base::SharedInstance<KVBandInfo>([] { return KVBandInfo::loadFromFile<KVBandInfo>(); });
  return *slot;
}

// Goals are range-checked as unsigned values, so a negative goal is out of range.
bool goalInRange(int64_t goal) {
  // A negative value wraps to a huge unsigned one: -1 becomes 2^64 - 1, which is above kGoalMax
  // and is refused. Both bounds are included, so 2000 and 30000 pass.
  uint64_t g = static_cast<uint64_t>(goal);
  return g >= static_cast<uint64_t>(KVBandInfo::kGoalMin) && g <= static_cast<uint64_t>(KVBandInfo::kGoalMax);
}

// Flags are archived as the texts "1" and "0". A missing key, an empty text or any text other than
// exactly "1" reads as false.
bool decodeFlag(const foundation::StoreCoder& coder, const char* key) {
  std::optional<std::string> text = coder.decodeString(key);
  return text && !text->empty() && *text == "1";
}

// Counterpart of the encodeDouble calls in encodeWithCoder: dates are stored as seconds since
// 1970, and a missing key stays "no date" instead of becoming 1970.
std::optional<base::Date> decodeDate(const foundation::StoreCoder& coder, const char* key) {
  std::optional<double> seconds = coder.decodeDouble(key);
  if (!seconds) return std::nullopt;
  return base::Date{*seconds};
}

// Worked out from the platform clock at every call, so the getters that fall back to it give a new
// value after midnight and never store it.
base::Date startOfToday() { return base::Calendar::startOfDay(platform::Clock::current().now()); }

// A default slot of the alarm screen: today at hour:00, disabled and visible.
AlarmClockItem defaultSlot(uint8_t index, int hour, const std::vector<int64_t>& weekdays) {
  base::DateComponents c = base::Calendar::components(platform::Clock::current().now());
  c.hour = hour;
  c.minute = 0;
  c.second = 0;
  c.millisecond = 0;
  // If the calendar can't form that time, the slot gets today's midnight rather than failing.
  base::Date time = base::Calendar::dateFromComponents(c).valueOr(startOfToday());
  AlarmClockItem item;
  item.fillWithAlarmClockCellModel(false, time, weekdays);
  item.setIndex(index);
  item.setVisible(true);
  return item;
}

// Filler that brings the list up to kAlarmSlots: switched off and not visible, but with an index
// of its own.
AlarmClockItem hiddenSlot(uint8_t index) {
  AlarmClockItem item;
  item.setIndex(index);
  item.setVisible(false);
  item.setEnable(0);
  return item;
}

}  // namespace

// The first call loads the configuration; later calls share that object until reloadFromFile or
// resetForTesting intervenes.
std::shared_ptr<KVBandInfo> KVBandInfo::defaultBandInfo() { return sharedSlot().get(); }

void KVBandInfo::reloadFromFile() { sharedSlot().remake(); }

void KVBandInfo::resetForTesting() { sharedSlot().reset(); }

std::string KVBandInfo::storeFileName() { return "BandInfoConfigStore"; }
std::string KVBandInfo::classStoreFileName() const { return storeFileName(); }

// Works on memory only, like the setters: the file keeps the old values until the configuration is
// saved.
void KVBandInfo::clear() {
  std::lock_guard lock(storeMutex());
  phoneCallNotify_.clear();
  currentPeripheralMACID_.clear();
  currentPeripheralUUID_.clear();
  currentPeripheralDeviceID_.clear();
  wearPosition_.clear();
  firmwareNumberV_.reset();
  // Unset only until the next save, because encodeWithCoder puts kDefaultTimeOfDelay back.
  timeOfDelay_.reset();
  lastSyncDate_.reset();
  tmpBatteryInfo_.reset();
  peripheralSyncOldTime_.reset();
  peripheralSyncNewTime_.reset();
  rebootCount_.reset();
  nendWriteGoal_ = false;
  nendWriteWearPosition_ = false;
  nendWriteAlarmClock_ = false;
  nendWritePhoneCallNotify_ = false;
}

void KVBandInfo::initWithCoder(const foundation::StoreCoder& coder) {
  // The base class reads its part before this method takes the lock; encodeWithCoder keeps the
  // same order.
  KVBaseConfigStore::initWithCoder(coder);
  std::lock_guard lock(storeMutex());
  wearPosition_ = coder.decodeString(kWearPositionKey).value_or("");
  nendWriteGoal_ = decodeFlag(coder, kNendWriteGoalKey);
  nendWriteWearPosition_ = decodeFlag(coder, kNendWriteWearPositionKey);
  nendWriteAlarmClock_ = decodeFlag(coder, kNendWriteAlarmClockKey);
  nendWritePhoneCallNotify_ = decodeFlag(coder, kNendWritePhoneCallNotifyKey);
  // Dropped first, so a missing key or a value that is no array leaves "no list", which is
  // distinct from an empty one. addDefaultAlarmClocks treats both alike, but alarms() shows the
  // difference.
  alarms_.reset();
  if (std::optional<base::json> list = coder.decodeJson(kAlarmsKey); list && list->is_array()) {
    std::vector<AlarmClockItem> slots;
    for (const base::json& archive : *list) slots.push_back(AlarmClockItem::initWithCoder(archive));
    alarms_ = std::move(slots);
  }
  phoneCallNotify_ = coder.decodeString(kPhoneCallNotifyKey).value_or("");
  currentPeripheralMACID_ = coder.decodeString(kMacKey).value_or("");
  currentPeripheralUUID_ = coder.decodeString(kUuidKey).value_or("");
  currentPeripheralDeviceID_ = coder.decodeString(kDeviceIdKey).value_or("");
  firmwareNumberV_ = coder.decodeInt64(kFirmwareKey);
  lastSyncDate_ = decodeDate(coder, kLastSyncDateKey);
  timeOfDelay_ = coder.decodeInt64(kTimeOfDelayKey);
  peripheralSyncOldTime_ = decodeDate(coder, kOldDateKey);
  peripheralSyncNewTime_ = decodeDate(coder, kNewDateKey);
  rebootCount_ = coder.decodeInt64(kRebootCountKey);
  // Neither the change record nor the battery reading is archived, so what the object held before
  // decoding must not survive next to the newly read values.
  updateBandInfoDict_.clear();
  tmpBatteryInfo_.reset();
}

void KVBandInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  // timeOfDelay_ is mutable so that this const method can fill it in. The unconditional
  // dereference further down relies on this line.
  if (!timeOfDelay_) timeOfDelay_ = kDefaultTimeOfDelay;
  coder.encodeString(wearPosition_, kWearPositionKey);
  coder.encodeString(nendWriteGoal_ ? "1" : "0", kNendWriteGoalKey);
  coder.encodeString(nendWriteWearPosition_ ? "1" : "0", kNendWriteWearPositionKey);
  coder.encodeString(nendWriteAlarmClock_ ? "1" : "0", kNendWriteAlarmClockKey);
  coder.encodeString(nendWritePhoneCallNotify_ ? "1" : "0", kNendWritePhoneCallNotifyKey);
  // No list writes no key, while an empty list writes an empty array, so the two remain distinct
  // after a reload. The optional numbers and dates below are likewise skipped when unset, rather
  // than written as 0.
  if (alarms_) {
    base::json list = base::json::array();
    for (const AlarmClockItem& slot : *alarms_) list.push_back(slot.encodeWithCoder());
    coder.encodeJson(list, kAlarmsKey);
  }
  coder.encodeString(phoneCallNotify_, kPhoneCallNotifyKey);
  coder.encodeString(currentPeripheralMACID_, kMacKey);
  coder.encodeString(currentPeripheralUUID_, kUuidKey);
  coder.encodeString(currentPeripheralDeviceID_, kDeviceIdKey);
  if (firmwareNumberV_) coder.encodeInt64(*firmwareNumberV_, kFirmwareKey);
  if (lastSyncDate_) coder.encodeDouble(lastSyncDate_->secondsSince1970, kLastSyncDateKey);
  coder.encodeInt64(*timeOfDelay_, kTimeOfDelayKey);
  if (peripheralSyncOldTime_) coder.encodeDouble(peripheralSyncOldTime_->secondsSince1970, kOldDateKey);
  if (peripheralSyncNewTime_) coder.encodeDouble(peripheralSyncNewTime_->secondsSince1970, kNewDateKey);
  if (rebootCount_) coder.encodeInt64(*rebootCount_, kRebootCountKey);
}

void KVBandInfo::updateDeviceIDCurrentMACIDCurrentUUID(const std::string& deviceId, const std::string& mac,
                                                       const std::string& uuid) {
  // The three identity texts change under one lock, so hasBindedBand on another thread can't see a
  // new device ID paired with an old MAC.
  std::lock_guard lock(storeMutex());
  currentPeripheralDeviceID_ = deviceId;
  currentPeripheralMACID_ = mac;
  currentPeripheralUUID_ = uuid;
}

void KVBandInfo::updateCuurentUUID(const std::string& uuid) {
  std::lock_guard lock(storeMutex());
  currentPeripheralUUID_ = uuid;
}

void KVBandInfo::updateCuurentDeviceID(const std::string& deviceId) {
  std::lock_guard lock(storeMutex());
  currentPeripheralDeviceID_ = deviceId;
}

void KVBandInfo::updateBandCurrentMACID(const std::string& mac) {
  std::lock_guard lock(storeMutex());
  currentPeripheralMACID_ = mac;
}

// Needs both the device ID and the MAC; the UUID plays no part, so a band without one still counts
// as bound.
bool KVBandInfo::hasBindedBand() const {
  std::lock_guard lock(storeMutex());
  return !currentPeripheralDeviceID_.empty() && !currentPeripheralMACID_.empty();
}

std::string KVBandInfo::prettyBandMacAddr() const {
  std::lock_guard lock(storeMutex());
  const std::string& mac = currentPeripheralMACID_;
  // Guards the substr calls below, which throw when the start lies past the end. The text is cut
  // purely by position, so it must hold the MAC without separators; characters after the twelfth
  // are ignored.
  if (mac.size() < 12) return "";
  return base::stringWithFormat("%@:%@:%@:%@:%@:%@", mac.substr(0, 2), mac.substr(2, 2), mac.substr(4, 2),
                                mac.substr(6, 2), mac.substr(8, 2), mac.substr(10, 2));
}

void KVBandInfo::updateCurrentFirmwareV(std::optional<int64_t> version) {
  std::lock_guard lock(storeMutex());
  firmwareNumberV_ = version;
}

// Takes the number through the locking getter, so the lock is already released when the
// preferences are used.
std::string KVBandInfo::prettyBandFirmwareVersion() {
  std::optional<int64_t> stored = firmwareNumberV();
  platform::Preferences& preferences = platform::Preferences::standard();
  // The preference is consulted only when no number is stored. A stored 0 or negative number does
  // not fall back to it and gives "".
  int64_t v = stored ? *stored : static_cast<int64_t>(preferences.integerForKey(kFirmwarePreferenceKey));
  if (v <= 0) return "";
  // Keeps the preference in step with the number shown, so the version can still be displayed
  // after clear() has removed the stored one.
  preferences.setObjectForKey(v, kFirmwarePreferenceKey);
  return base::stringWithFormat("%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void KVBandInfo::updateLastSyncDate(std::optional<base::Date> date) {
  std::lock_guard lock(storeMutex());
  lastSyncDate_ = date;
}

base::Date KVBandInfo::getLastSyncDate() const {
  std::lock_guard lock(storeMutex());
  // The fallback is only returned, not stored; lastSyncDate() still reports none, so use that to
  // tell "never synchronised" from "today".
  return lastSyncDate_.value_or(startOfToday());
}

void KVBandInfo::updateOldSyncDate(base::Date date) {
  std::lock_guard lock(storeMutex());
  peripheralSyncOldTime_ = date;
}

base::Date KVBandInfo::getOldSyncDate() const {
  std::lock_guard lock(storeMutex());
  // As with the last synchronisation, today's midnight stands in for a missing date;
  // peripheralSyncOldTime() tells the two apart.
  return peripheralSyncOldTime_.value_or(startOfToday());
}

std::optional<base::Date> KVBandInfo::peripheralSyncOldTime() const {
  std::lock_guard lock(storeMutex());
  return peripheralSyncOldTime_;
}

std::optional<base::Date> KVBandInfo::peripheralSyncNewTime() const {
  std::lock_guard lock(storeMutex());
  return peripheralSyncNewTime_;
}

void KVBandInfo::updateNewSyncDate(base::Date date) {
  std::lock_guard lock(storeMutex());
  peripheralSyncNewTime_ = date;
}

base::Date KVBandInfo::getNewSyncDate() const {
  std::lock_guard lock(storeMutex());
  return peripheralSyncNewTime_.value_or(startOfToday());
}

void KVBandInfo::updateRebootCount(int64_t count) {
  std::lock_guard lock(storeMutex());
  rebootCount_ = count;
}

std::string KVBandInfo::getyRebootCount() const {
  std::lock_guard lock(storeMutex());
  return std::to_string(rebootCount_.value_or(0));
}

void KVBandInfo::updateBatteryInfo(const std::optional<BandBatteryInfo>& info) {
  std::lock_guard lock(storeMutex());
  tmpBatteryInfo_ = info;
}

std::optional<BandBatteryInfo> KVBandInfo::currentBatteryInfo() {
  std::lock_guard lock(storeMutex());
  // An invalid record is withheld but not erased; it stays until updateBatteryInfo, clear() or a
  // decode replaces or removes it.
  if (!tmpBatteryInfo_ || !tmpBatteryInfo_->isValid()) return std::nullopt;
  return tmpBatteryInfo_;
}

void KVBandInfo::updateGoal(int64_t goal) {
  // An out-of-range goal leaves before anything is touched: no flag, no record and no entry in the
  // goal source.
  if (!goalInRange(goal)) return;
  {
    // The inner block ends the lock before KVDayGoalSource is called, so this store is not held
    // locked while the goal source does its work.
    std::lock_guard lock(storeMutex());
    nendWriteGoal_ = true;
    updateBandInfoDict_[kGoalField] = std::to_string(goal);
  }
  KVDayGoalSource::current()->updateStepGoalOnDate(goal, platform::Clock::current().now());
}

int64_t KVBandInfo::getGoalOnDate(base::Date date) const {
  int64_t goal = KVDayGoalSource::current()->stepGoalOnDate(date);
  // Whatever the source returns outside the range is replaced, for example 1500 or 0 by 8000, so
  // callers can rely on a goal within the limits.
  return goalInRange(goal) ? goal : kDefaultGoal;
}

int64_t KVBandInfo::getCurrentGoal() const { return getGoalOnDate(platform::Clock::current().now()); }

// Tests the source's raw answer instead of getCurrentGoal, whose default of 8000 would make every
// day look as if a goal had been set.
bool KVBandInfo::hasSettingGoal() const {
  return goalInRange(KVDayGoalSource::current()->stepGoalOnDate(platform::Clock::current().now()));
}

bool KVBandInfo::isNendWriteBandGoal() const {
  std::lock_guard lock(storeMutex());
  return nendWriteGoal_;
}

void KVBandInfo::updateNendWriteBandGoal(bool need) {
  std::lock_guard lock(storeMutex());
  nendWriteGoal_ = need;
}

void KVBandInfo::updateWearPosition(const std::optional<std::string>& position) {
  std::lock_guard lock(storeMutex());
  wearPosition_ = position.value_or("");
  // Only the change record is touched; unlike updateGoal, this leaves the need-write flag to
  // updateNendWriteBandWearPosition. With no position, an entry recorded earlier stays in the
  // record.
  if (position) updateBandInfoDict_[kWayField] = *position;
}

std::string KVBandInfo::getWearPosition() const {
  std::lock_guard lock(storeMutex());
  return wearPosition_.empty() ? kDefaultWearPosition : wearPosition_;
}

bool KVBandInfo::isNendWriteBandWearPosition() const {
  std::lock_guard lock(storeMutex());
  return nendWriteWearPosition_;
}

void KVBandInfo::updateNendWriteBandWearPosition(bool need) {
  std::lock_guard lock(storeMutex());
  nendWriteWearPosition_ = need;
}

void KVBandInfo::updatePhoneCallNotify(const std::optional<std::string>& seconds) {
  std::lock_guard lock(storeMutex());
  phoneCallNotify_ = seconds.value_or("");
  // The text is stored and recorded as given, without checking that it is a number. The need-write
  // flag is set separately here too.
  if (seconds) updateBandInfoDict_[kCallNotifyField] = *seconds;
}

std::string KVBandInfo::getPhoneCallNotify() const {
  std::lock_guard lock(storeMutex());
  return phoneCallNotify_;
}

bool KVBandInfo::isNendWritePhoneCallNotify() const {
  std::lock_guard lock(storeMutex());
  return nendWritePhoneCallNotify_;
}

void KVBandInfo::updateNendWriteBandPhoneCallNotify(bool need) {
  std::lock_guard lock(storeMutex());
  nendWritePhoneCallNotify_ = need;
}

// Records the whole list as one JSON text, replacing the previous entry, so the cloud gets the
// latest state and not single edits. No list is recorded as "[]".
void KVBandInfo::recordAlarms() {
  base::json list = base::json::array();
  if (alarms_) {
    for (const AlarmClockItem& slot : *alarms_) list.push_back(slot.getFormatedDict());
  }
  // Compact output; the replace handler substitutes invalid UTF-8, for which dump would otherwise
  // throw.
  updateBandInfoDict_[kAlarmClockField] = list.dump(-1, ' ', false, base::json::error_handler_t::replace);
}

void KVBandInfo::addBandAlarmClock(const std::optional<AlarmClockItem>& item) {
  if (!item) return;
  std::lock_guard lock(storeMutex());
  if (!alarms_) alarms_.emplace();
  // Appends without looking at the slot's index or at the list's length; the index repair happens
  // in allBandAlarmClock.
  alarms_->push_back(*item);
  recordAlarms();
}

// Held across all three repairs and the copy, so no other thread can change the list between them.
// Filling comes first so that the index check also covers the added slots. The result is a copy:
// edits to it reach the store only through setAlarms or the add and remove methods.
std::vector<AlarmClockItem> KVBandInfo::allBandAlarmClock() {
  std::lock_guard lock(storeMutex());
  if (!alarms_ || alarms_->size() != kAlarmSlots) addDefaultAlarmClocks();
  checkAlarmClockIndex();
  disEnableInvalidAlarmClock();
  return alarms_.value_or(std::vector<AlarmClockItem>{});
}

void KVBandInfo::addDefaultAlarmClocks() {
  std::lock_guard lock(storeMutex());
  size_t count = alarms_ ? alarms_->size() : 0;
  // A list that is already full or longer is left as it is; nothing is cut off.
  if (count >= kAlarmSlots) return;
  // Also reached for a list emptied by removeAllAlarmClock, so the defaults return the next time
  // the slots are read.
  if (count == 0) {
    // A store that never had alarms gets the alarm screen's two defaults; as
    // nothing was changed by the user, nothing is recorded for the cloud.
    std::vector<AlarmClockItem> slots{defaultSlot(0, 8, {2, 3, 4, 5, 6}), defaultSlot(1, 9, {7, 1})};
    for (uint8_t k = 2; k < kAlarmSlots; ++k) slots.push_back(hiddenSlot(k));
    alarms_ = std::move(slots);
    return;
  }
  // A partial list keeps its slots and gets hidden ones numbered by position: with 3 slots
  // present, indices 3 to 9 are added. Since the user's list has changed, this path is recorded,
  // unlike the defaults above.
  for (size_t k = count; k < kAlarmSlots; ++k) alarms_->push_back(hiddenSlot(static_cast<uint8_t>(k)));
  recordAlarms();
}

void KVBandInfo::checkAlarmClockIndex() {
  std::lock_guard lock(storeMutex());
  if (!alarms_) return;
  size_t zeros = 0;
  for (const AlarmClockItem& slot : *alarms_) zeros += slot.index() == 0 ? 1 : 0;
  // The sign of unnumbered slots is more than one index 0, as a single 0 is normal for the first
  // slot. Indices 0, 0, 3 become 0, 1, 2: every slot is renumbered by its position, not just the
  // clashing ones.
  if (zeros < 2) return;
  for (size_t k = 0; k < alarms_->size(); ++k) (*alarms_)[k].setIndex(static_cast<uint8_t>(k));
  recordAlarms();
}

void KVBandInfo::disEnableInvalidAlarmClock() {
  std::lock_guard lock(storeMutex());
  if (!alarms_) return;
  bool changed = false;
  for (AlarmClockItem& slot : *alarms_) {
    // A slot with no repeat days (dow 0) rings once, so it can expire; repeating slots are left
    // alone. Slots already off are skipped, which keeps repeated reads from recording the list
    // again.
    if (slot.dow() == 0 && slot.enable() != 0 && slot.isInvalidAlarmClockDate()) {
      slot.setEnable(0);
      changed = true;
    }
  }
  if (changed) recordAlarms();
}

void KVBandInfo::removeAllAlarmClock() {
  std::lock_guard lock(storeMutex());
  // Empties the list but keeps it present, and records nothing; updatebandAlarmClock has to be
  // called for the cloud to learn of it.
  if (alarms_) alarms_->clear();
}

void KVBandInfo::removeBandAlarmClock(const AlarmClockItem& item) {
  std::lock_guard lock(storeMutex());
  if (!alarms_) return;
  // The match is by AlarmClockItem's equality, so an item edited since it was read may no longer
  // be found; then nothing is removed.
  auto it = std::find(alarms_->begin(), alarms_->end(), item);
  if (it != alarms_->end()) alarms_->erase(it);
}

void KVBandInfo::updatebandAlarmClock() {
  std::lock_guard lock(storeMutex());
  recordAlarms();
}

bool KVBandInfo::isInvalidAlarmClockDateWithItem(const AlarmClockItem&) const { return false; }

bool KVBandInfo::isNendWriteBandAlarmClock() const {
  std::lock_guard lock(storeMutex());
  return nendWriteAlarmClock_;
}

void KVBandInfo::updateNendWriteBandAlarmClock(bool need) {
  std::lock_guard lock(storeMutex());
  nendWriteAlarmClock_ = need;
}

std::optional<std::vector<AlarmClockItem>> KVBandInfo::alarms() const {
  std::lock_guard lock(storeMutex());
  return alarms_;
}

void KVBandInfo::setAlarms(std::optional<std::vector<AlarmClockItem>> alarms) {
  std::lock_guard lock(storeMutex());
  // Replaces the list unrepaired and unrecorded. Call updatebandAlarmClock to record it; the next
  // allBandAlarmClock repairs it.
  alarms_ = std::move(alarms);
}

std::map<std::string, std::string> KVBandInfo::getSysServiceBandDict() const {
  std::lock_guard lock(storeMutex());
  // Returns a copy, so the caller can build its upload without holding the lock.
  return updateBandInfoDict_;
}

void KVBandInfo::removeSysServiceBandDict() {
  std::lock_guard lock(storeMutex());
  updateBandInfoDict_.clear();
}

// Collects digits until another character ends the run: "a12b03" gives "12" and "03". The runs
// stay texts, so leading zeros survive and long runs can't overflow.
std::vector<std::string> KVBandInfo::searchNumberWithString(const std::optional<std::string>& text) {
  std::vector<std::string> numbers;
  if (!text) return numbers;
  std::string current;
  for (char c : *text) {
    if (c >= '0' && c <= '9') {
      current += c;
    } else if (!current.empty()) {
      numbers.push_back(std::move(current));
      // A moved-from string has no specified content, so it is emptied explicitly before the next
      // run starts.
      current.clear();
    }
  }
  // A run that reaches the end of the text has no following character to close it, so it is added
  // here.
  if (!current.empty()) numbers.push_back(std::move(current));
  return numbers;
}

std::string KVBandInfo::currentPeripheralMACID() const {
  std::lock_guard lock(storeMutex());
  return currentPeripheralMACID_;
}

std::string KVBandInfo::currentPeripheralUUID() const {
  std::lock_guard lock(storeMutex());
  return currentPeripheralUUID_;
}

std::string KVBandInfo::currentPeripheralDeviceID() const {
  std::lock_guard lock(storeMutex());
  return currentPeripheralDeviceID_;
}

std::optional<int64_t> KVBandInfo::firmwareNumberV() const {
  std::lock_guard lock(storeMutex());
  return firmwareNumberV_;
}

std::optional<int64_t> KVBandInfo::timeOfDelay() const {
  std::lock_guard lock(storeMutex());
  return timeOfDelay_;
}

std::optional<int64_t> KVBandInfo::rebootCount() const {
  std::lock_guard lock(storeMutex());
  return rebootCount_;
}

std::optional<base::Date> KVBandInfo::lastSyncDate() const {
  std::lock_guard lock(storeMutex());
  return lastSyncDate_;
}
