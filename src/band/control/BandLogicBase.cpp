/*
 * Carries the steps that band operations share: building a Bluetooth task, waiting for it and
 * turning the bytes it received into a clock, a restart count or connection parameters. bandTask
 * aims a task at the band room's peripheral unless the caller names one, runBandTask blocks until
 * it ends, and received data is read only after that call answers true. Clock values and the
 * restart count then go to the band store, which is saved to its file at once. Two process-wide
 * hooks, the background reader and the settings uploader, share one mutex and are copied out
 * before being called.
 */
#include "band/control/BandLogicBase.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/network/BandNetworkTask.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/profile/BandLEParam.h"
#include "ble/profile/BandStatisticsInfo.h"
#include "ble/profile/BandUserInfo.h"
#include "cloud/account/KVAccountSDK.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/Central.h"

namespace {

// Both bounds count as acceptable: 26 and 40 are left alone, while 25 or 41 leads to a rewrite.
constexpr int64_t kMinConnectInterval = 26;
constexpr int64_t kMaxConnectInterval = 40;

// The mutex and both slots are created on first use and not deleted here, so they remain usable
// for code that runs late in the process. The reset hook goes through the public setters, which
// take this same mutex, so it must not run while the mutex is held.
std::mutex& readerMutex() {  // guards the two hooks below
  static auto* m = base::withResetHook(new std::mutex, [] {
    BandLogicBase::setAppIsOnBackgroundReader(nullptr);
    BandLogicBase::setBandInfoUploader(nullptr);
  });
  return *m;
}

std::function<void(bool)>& uploaderSlot() {
  static auto* uploader = new std::function<void(bool)>;
  return *uploader;
}

std::function<bool()>& backgroundReader() {
  static auto* reader = new std::function<bool()>;
  return *reader;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February are counted as months of the previous year, which puts the leap day at
  // the end of the counted year. For 2024-03-01: era 5, yoe 24, doy 0 and doe 24 * 365 + 6 = 8766,
  // so the result is 5 * 146097 + 8766 - 719468 = 19783.
  y -= m <= 2;
  // Division in C++ rounds toward zero; taking 399 off a negative year first makes it round down,
  // so yoe stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The moment of the band's calendar fields at GMT + `zoneHours`; none when
// the fields name no moment.
std::optional<base::Date> bandMoment(int year, int month0, int day, int hour, int minute, int second, int zoneHours) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays below. Hours, minutes and seconds have no
  // lower check because parseBandClock passes them from unsigned bytes.
  if (month0 < 0 || month0 > 11 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  int monthDays = kDays[static_cast<size_t>(month0)] + (month0 == 1 && isLeap(year) ? 1 : 0);
  if (day > monthDays) return std::nullopt;
  const int64_t days = daysFromCivil(year, month0 + 1, day);
  // The fields are local time, so the offset is subtracted to reach GMT: 08:30 at offset 8 becomes
  // 00:30, and 20:00 at offset -5 becomes 01:00 of the next day.
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - static_cast<int64_t>(zoneHours) * 3600;
  return base::Date{static_cast<double>(seconds)};
}

}  // namespace

BandLogicBase::BandLogicBase() = default;
BandLogicBase::~BandLogicBase() = default;

std::shared_ptr<platform::DispatchQueue> BandLogicBase::centerQueue() {
  return BLEQueueManager::getQueueWithName("queue.center");
}

std::shared_ptr<platform::DispatchQueue> BandLogicBase::bandQueue() {
  return BLEQueueManager::getQueueWithName("queue.band");
}

bool BandLogicBase::hasBindBand() { return KVBandInfo::defaultBandInfo()->hasBindedBand(); }

bool BandLogicBase::hasLogin() { return KVAccountSDK::isLogin(); }

bool BandLogicBase::bluetoothIsOpened() { return BLEHospital::defaultInstance()->blueToothHasOpened(); }

void BandLogicBase::showBluetoothOpenAlertView() {
  platform::ble::CentralOptions options;
  options.showPowerAlert = true;
  // Not kept: its creation is what makes the platform show its prompt.
  (void)platform::ble::Central::create(std::weak_ptr<platform::ble::CentralDelegate>(),
                                       platform::DispatchQueue::create("bluetooth.alert"), options);
}

void BandLogicBase::setAppIsOnBackgroundReader(std::function<bool()> reader) {
  std::lock_guard lock(readerMutex());
  backgroundReader() = std::move(reader);
}

// The reader is called on a copy after the lock is released. The mutex is not recursive, so a
// reader that called one of the setters under the lock would deadlock.
bool BandLogicBase::appIsOnBackground() {
  std::function<bool()> reader;
  {
    std::lock_guard lock(readerMutex());
    reader = backgroundReader();
  }
  return reader ? reader() : false;
}

void BandLogicBase::setBandInfoUploader(std::function<void(bool force)> uploader) {
  std::lock_guard lock(readerMutex());
  uploaderSlot() = std::move(uploader);
}

// Copies the hook as appIsOnBackground does, so a long upload does not hold up other users of the
// mutex. An installed uploader replaces the network request rather than adding to it.
void BandLogicBase::uploadBandInfoWithForce(bool force) {
  std::function<void(bool)> uploader;
  {
    std::lock_guard lock(readerMutex());
    uploader = uploaderSlot();
  }
  if (uploader) {
    uploader(force);
    return;
  }
  BandNetworkTask().updateBandInfoWithForce(force);
}

int64_t BandLogicBase::setupBandConnectInterval() {
  if (appIsOnBackground()) return 1;
  return setupBandConnectIntervalForFwUpgrade();
}

int64_t BandLogicBase::setupBandConnectIntervalForFwUpgrade() {
  auto read = bandTask("read.Param");
  if (!runBandTask(read)) return 0;
  auto params = BandLEParam::newParamsFromData(read->receivedata().data());
  // A record that cannot be parsed counts as interval 0, which lies outside the range, so it leads
  // to a rewrite and not to the 0 answer of a failed read.
  const int64_t interval = params ? params->actualyConnectInterval() : 0;
  if (interval >= kMinConnectInterval && interval <= kMaxConnectInterval) return 1;
  KVLOG("need setup connect interval here.");
  if (!runBandTask(bandTask("write.Param"))) return -1;
  return 1;
}

// Any failure, whether of the read or of the parsing, returns before the store is touched, so the
// dates of the last good read stay in place.
void BandLogicBase::readCurrentTime() {
  auto task = bandTask("read.getTime");
  bool ok = runBandTask(task);
  KVLOG(base::stringWithFormat("read band time %@", ok ? "ok" : "failed"));
  if (!ok) return;
  const base::Bytes record = task->receivedata().data();
  auto clock = parseBandClock(record);
  if (!clock) {
    KVLOG(base::stringWithFormat("invalid data: %@", NSDataHexDump::hexval(record)));
    return;
  }
  auto store = KVBandInfo::defaultBandInfo();
  store->updateNewSyncDate(clock->now);
  // A band that keeps no earlier clock leaves the stored old date as it was; it is not cleared.
  if (clock->beforeLastSetting) store->updateOldSyncDate(*clock->beforeLastSetting);
  store->saveToFile();
  // Compares the year of the clock before the last setting, or of the current clock when there is
  // none, with the phone's year. A difference is only logged; the dates are saved by then.
  const base::Date earlier = clock->beforeLastSetting.value_or(clock->now);
  if (base::Calendar::components(earlier).year != base::Calendar::components(platform::Clock::current().now()).year) {
    KVLOG("maybe band was restarted!");
  }
}

void BandLogicBase::readBandStatisticsInfo() {
  // The task is built on the caller's thread, so it is aimed at the peripheral the room holds now,
  // not at the one it holds when the queue gets to it. The block captures the task alone and does
  // not need this object to stay alive.
  auto task = bandTask("read.statistics");
  // Posted to the band's own queue: the room takes the band's tasks from
  // there, one after another, never from a thread beside it.
  bandQueue()->async([task] {
    if (!runBandTask(task) || task->receivedata().data().empty()) {
      KVLOG("read band statistics fail.");
      return;
    }
    BandStatisticsInfo info = BandStatisticsInfo::initWithData(task->receivedata().data());
    // A record too short for the count leaves it at -1: nothing to keep then.
    if (info.rebootCount() < 0) return;
    auto store = KVBandInfo::defaultBandInfo();
    store->updateRebootCount(info.rebootCount());
    store->saveToFile();
  });
}

// Keeps the low 32 bits and reads them as signed: "3000000000" gives -1294967296. Parsing stops at
// the first character that is no digit, so "12ab" gives 12, and empty text gives 0.
int32_t BandLogicBase::currentUserIdNumber() {
  const std::string text = KVUserInfo::defaultUserInfo()->getUserId();
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu));
}

std::string BandLogicBase::getCurrentUserIDCRC8() {
  const uint8_t crc = BandUserInfo::uidCheckByte(currentUserIdNumber());
  // Two digits are wanted even for small values: a check byte of 10 gives "0a", not "a".
  return base::stringWithFormat("%02x", static_cast<int>(crc));
}

// Age, height and weight each travel as one byte, so only the low 8 bits survive: 300 would arrive
// as 44. Height and weight pass through a 64-bit integer first, which drops any fraction before
// the cut. Age text that is no number becomes 0.
std::shared_ptr<BandUserInfo> BandLogicBase::getCurrentUserInfo() {
  auto profile = KVUserInfo::defaultUserInfo();
  auto user = std::make_shared<BandUserInfo>();
  const int age = std::atoi(profile->getUserAge().c_str());
  user->setUserInfoGenderAgeHeightWeightAliasForceClearForcePair(
      currentUserIdNumber(), static_cast<uint8_t>(profile->getUserGender() & 0xFF), static_cast<uint8_t>(age & 0xFF),
      static_cast<uint8_t>(static_cast<int64_t>(profile->getUserHeight())),
      static_cast<uint8_t>(static_cast<int64_t>(profile->getUserWeight())), profile->getUserNickName(), 0, 0);
  return user;
}

// Only a valid current clock is required; an earlier clock that names no moment leaves
// beforeLastSetting empty and the result still counts. For example 24, 0, 15, 8, 30, 0, 8 is
// 2024-01-15 08:30:00 at GMT+8, thus 00:30:00 GMT.
std::optional<BandLogicBase::BandClock> BandLogicBase::parseBandClock(const base::Bytes& record) {
  if (record.size() != 12) return std::nullopt;
  // The cast through int8_t gives the byte its sign: 0xFB is -5, where a plain conversion would
  // give 251.
  const int zone = static_cast<int8_t>(record[6]);
  auto now = bandMoment(2000 + record[0], record[1], record[2], record[3], record[4], record[5], zone);
  if (!now) return std::nullopt;
  // The earlier clock has no seconds byte, so 0 is passed. Bytes of 0xFF give month 255, which
  // bandMoment rejects.
  BandClock clock{*now, bandMoment(2000 + record[7], record[8], record[9], record[10], record[11], 0, zone)};
  return clock;
}

std::shared_ptr<BLEORBand> BandLogicBase::bandRoom() {
  // The cast gives none both when nothing is registered under "orBand" and when the registered
  // object is of another type.
  return std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
}

std::shared_ptr<BLEORBand> BandLogicBase::ensureBandRoom() {
  if (auto room = bandRoom()) return room;
  auto room = BLEORBand::create();
  BLEHospital::defaultInstance()->registerOR(room);
  return room;
}

// With neither a given peripheral nor a band room, the task is still returned, with an empty
// target; callers learn of trouble from the result of running it.
std::shared_ptr<BLETask> BandLogicBase::bandTask(const std::string& action,
                                                 const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto task = BLEBandTask::getTaskbyActionType(action);
  std::shared_ptr<BLEPeripheralModal> target = peripheral;
  if (!target) {
    if (auto room = bandRoom()) target = room->pinfo();
  }
  task->senddata().setPInfo(target);
  return task;
}

// Blocks the calling thread until the task ends. A null task counts as a failure, so callers need
// one check only.
bool BandLogicBase::runBandTask(const std::shared_ptr<BLETask>& task) { return task && task->beWait(); }
