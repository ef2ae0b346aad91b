/*
 * Plays a band as a simulated GATT peripheral: it answers reads and writes, pairs with a user,
 * streams stored activity minutes and takes a firmware image. Writes enter at onWrite(), which
 * passes them to a handler by characteristic; a handler's reply only says that the write was
 * taken, and verdicts such as pairing or image checks follow as notifications through sendCode().
 * State is shared under stateMutex_, and methods ending in Locked expect the caller to hold it.
 * Delayed work holds the band weakly, and a generation number stops streams that have been
 * replaced or cancelled.
 */
#include "blesim/SimulatedBand.h"

#include <cctype>
#include <cmath>

#include "base/Format.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandRawData.h"
#include "ble/profile/BandResultCode.h"
#include "ble/profile/BandUserInfo.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Clock.h"
#include "blesim/detail/SimClock.h"

namespace blesim {

using platform::Clock;
using platform::ble::BleErrc;
using platform::ble::bleError;
using platform::ble::GattReply;
using platform::ble::SimulatedPeripheral;
using platform::ble::SimulatedService;
using platform::ble::Uuid;
using platform::ble::WriteType;
namespace CharacteristicProperty = platform::ble::CharacteristicProperty;

namespace {

constexpr size_t kStreamPacketBytes = 18;  // six whole minutes: never the 11 bytes of a header
// A reboot or a disconnect command ends the link once its confirmation is out.
constexpr double kLinkEndDelaySeconds = 1.0;

// Control-point command bytes.
constexpr uint8_t kCmdRealStep = 3;
constexpr uint8_t kCmdAlarm = 4;
constexpr uint8_t kCmdGoal = 5;
constexpr uint8_t kCmdStartSync = 6;
constexpr uint8_t kCmdFirmwareInfo = 7;
constexpr uint8_t kCmdFind = 8;
constexpr uint8_t kCmdUnbind = 9;
constexpr uint8_t kCmdEndSync = 10;
constexpr uint8_t kCmdKeepConnection = 11;
constexpr uint8_t kCmdReboot = 12;
constexpr uint8_t kCmdColorTheme = 14;
constexpr uint8_t kCmdWearPoint = 15;
constexpr uint8_t kCmdRealStepBack = 16;
constexpr uint8_t kCmdStopSync = 17;
constexpr uint8_t kCmdRealStepBase = 20;

// The empty initial values belong largely to characteristics whose reads onRead() builds from the
// band's state. Others, such as the address and the connection parameters, are answered from the
// value given here.
std::vector<SimulatedService> bandServices(const std::array<uint8_t, 6>& address) {
  using namespace CharacteristicProperty;
  const base::Bytes addressBytes(address.begin(), address.end());
  return {
      {BandGatt::kMainService,
       {{BandGatt::kDeviceInfo, kRead, {}},
        {BandGatt::kBroadcast, kWrite, {}},
        {BandGatt::kNotify, kRead | kNotify, {}},
        {BandGatt::kUserInfo, kRead | kWrite, {}},
        {BandGatt::kControlPoint, kWrite, {}},
        {BandGatt::kRealTimeSteps, kRead | kNotify, {}},
        {BandGatt::kActivityData, kRead | kNotify, {}},
        {BandGatt::kFirmwareData, kWriteWithoutResponse, {}},
        {BandGatt::kLEParam, kRead | kWrite, {0x27, 0, 0x28, 0, 0, 0, 0xF4, 0x01, 0x27, 0, 0, 0}},
        {BandGatt::kDateTime, kRead | kWrite, {}},
        {BandGatt::kStatistics, kRead, {}},
        {BandGatt::kBattery, kRead | kNotify, {}},
        {BandGatt::kTest, kRead | kWrite, {}},
        {BandGatt::kPhoneCallSetting, kRead | kWrite, {0, 0}}}},
      {BandGatt::kAddressService, {{BandGatt::kAddress, kRead, addressBytes}}},
      // The standard Alert Level takes writes without response only.
      {BandGatt::kAlertService, {{BandGatt::kAlertLevel, kWriteWithoutResponse, {}}}},
  };
}

}  // namespace

// Delayed work relies on weak_from_this(), which is empty unless a shared_ptr owns the band, so
// bands are made through here.
std::shared_ptr<SimulatedBand> SimulatedBand::create(std::string name, std::array<uint8_t, 6> address) {
  return std::shared_ptr<SimulatedBand>(new SimulatedBand(std::move(name), address));
}

SimulatedBand::SimulatedBand(std::string name, std::array<uint8_t, 6> address)
    : SimulatedVendorDevice(std::move(name), "band", address, {BandGatt::kMainService, BandGatt::kAddressService},
                            bandServices(address)) {
  // A model-3 band (feature 6) on firmware 6.16.8.16.
  record_.deviceId = {0x01, 0x00, address[5], address[4], 6, 0, 1, 1};
  record_.profileVersion = 0x01000000;
  // One byte for each part of the version: 06, 10, 08, 10 in hexadecimal read as 6.16.8.16. A
  // firmware announcement must name this number as the current version.
  record_.firmwareVersion = 0x06100810;
  record_.length = BandDeviceInfo::kMaxLength;
  record_.firmwareVersion2 = 0;
  battery_.setBatteryLevel(80);
  battery_.setBatteryStatus(1);
  // The three latency shares add up to 100: 20 + 30 + 50.
  statistics_.setPercentOfLowLatency(20);
  statistics_.setPercentOfMedLatency(30);
  statistics_.setPercentOfHigLatency(50);
  statistics_.setAvePowerWaste(12);
  statistics_.setAdcOffset(3);
  statistics_.setAdc(410);
  statistics_.setExceptionOfSensor(0);
  statistics_.setRebootCount(2);
  statistics_.setMcuStatus(1);
  statistics_.setNoSleepTime(0);
}

// ---- state ----

BandDeviceInfo::Record SimulatedBand::deviceRecord() const {
  // Hands out a copy made under the lock, so the caller can read it while handlers go on changing
  // the band. The other getters work the same way.
  std::lock_guard lock(stateMutex_);
  return record_;
}

void SimulatedBand::setDeviceRecord(BandDeviceInfo::Record record) {
  std::lock_guard lock(stateMutex_);
  record_ = record;
}

// Also decides which firmware announcements are taken, since firmwareInfo() compares their current
// version with this one.
void SimulatedBand::setFirmwareVersion(uint32_t version) {
  std::lock_guard lock(stateMutex_);
  record_.firmwareVersion = version;
}

void SimulatedBand::setBattery(BandBatteryInfo battery) {
  std::lock_guard lock(stateMutex_);
  battery_ = std::move(battery);
}

void SimulatedBand::setStatistics(BandStatisticsInfo statistics) {
  std::lock_guard lock(stateMutex_);
  statistics_ = statistics;
}

// Sends no notification; the new count shows at the next read of kRealTimeSteps.
void SimulatedBand::setRealTimeSteps(uint32_t steps) {
  std::lock_guard lock(stateMutex_);
  realTimeSteps_ = steps;
}

std::optional<int32_t> SimulatedBand::storedUser() const {
  std::lock_guard lock(stateMutex_);
  return storedUser_;
}

// Changes the user id only and leaves the stored record bytes alone. With no record written yet, a
// read of kUserInfo then gives zeros after the check byte.
void SimulatedBand::setStoredUser(std::optional<int32_t> uid) {
  std::lock_guard lock(stateMutex_);
  storedUser_ = uid;
}

// Looked at when a user record is written. A tap already scheduled by an earlier write still
// happens.
void SimulatedBand::setConfirmsPairByTap(bool confirms) {
  std::lock_guard lock(stateMutex_);
  confirmsPairByTap_ = confirms;
}

void SimulatedBand::setTapDelay(double seconds) {
  std::lock_guard lock(stateMutex_);
  tapDelay_ = seconds < 0 ? 0 : seconds;
}

// The band's clock is the platform clock plus an offset, so it keeps running between clock writes.
base::Date SimulatedBand::bandNow() const {
  std::lock_guard lock(stateMutex_);
  return Clock::current().now().dateByAddingTimeInterval(clockOffset_);
}

// Files three bytes per minute under the minute's number since 1970, replacing what was stored
// there. A start at 125 s gives floor(125 / 60) = 2, so seven bytes fill minutes 2 and 3 and the
// odd last byte is ignored.
void SimulatedBand::storeMinutes(base::Date start, const base::Bytes& minutes) {
  std::lock_guard lock(stateMutex_);
  auto first = static_cast<int64_t>(std::floor(start.timeIntervalSince1970() / 60));
  for (size_t i = 0; i + 3 <= minutes.size(); i += 3) {
    minutes_[first + static_cast<int64_t>(i / 3)] = {minutes[i], minutes[i + 1], minutes[i + 2]};
  }
}

size_t SimulatedBand::storedMinuteCount() const {
  std::lock_guard lock(stateMutex_);
  return minutes_.size();
}

// Takes effect at the next sync request, because a stream already laid out keeps its blocks.
void SimulatedBand::setBlockMinutes(int minutes) {
  std::lock_guard lock(stateMutex_);
  blockMinutes_ = minutes < 1 ? 1 : minutes;
}

// Read afresh for each packet, so a change also reaches a running stream, from the packet after
// the one already scheduled.
void SimulatedBand::setPacketInterval(double seconds) {
  std::lock_guard lock(stateMutex_);
  packetInterval_ = seconds;
}

// The new generation number makes a callback that is already scheduled return without sending.
// Clearing the outbox alone would not be enough, since a new stream could fill it again before
// that callback runs.
void SimulatedBand::cancelStreamLocked() {
  ++streamGeneration_;
  outbox_.clear();
}

// The flags and the packet count for dropping the link change under one lock, so no handler sees
// one without the other.
void SimulatedBand::setMisbehaviour(Misbehaviour misbehaviour) {
  std::lock_guard lock(stateMutex_);
  misbehaviour_ = misbehaviour;
  armDropLocked(misbehaviour.dropLinkAfterPackets);
}

std::optional<uint16_t> SimulatedBand::goal() const {
  std::lock_guard lock(stateMutex_);
  return goal_;
}

// Keyed by slot. Each value is the whole command as it was written, with the command byte and the
// slot still in front.
std::map<uint8_t, base::Bytes> SimulatedBand::alarms() const {
  std::lock_guard lock(stateMutex_);
  return alarms_;
}

void SimulatedBand::setPhoneCallAnswer(PhoneCallAnswer answer) {
  std::lock_guard lock(stateMutex_);
  phoneCallAnswer_ = answer;
}

std::optional<base::Bytes> SimulatedBand::phoneNotifySetting() const {
  std::lock_guard lock(stateMutex_);
  return phoneNotify_;
}

// The last image that passed its check; a transfer that is running or was refused does not change
// it.
base::Bytes SimulatedBand::firmwareImage() const {
  std::lock_guard lock(stateMutex_);
  return firmwareImage_;
}

// Counts the bytes of the current or latest transfer. They stay after it ends, until the next
// accepted announcement clears them.
size_t SimulatedBand::firmwareBytesReceived() const {
  std::lock_guard lock(stateMutex_);
  return incomingImage_.size();
}

// Includes packets that arrived without an announcement and were dropped, because sizes are
// recorded before that test. firmwareInfo() does not clear the list, so a later transfer adds to
// it.
std::vector<size_t> SimulatedBand::firmwarePacketSizes() const {
  std::lock_guard lock(stateMutex_);
  return firmwarePackets_;
}

std::vector<double> SimulatedBand::firmwarePacketTimes() const {
  std::lock_guard lock(stateMutex_);
  return firmwarePacketTimes_;
}

int SimulatedBand::keepConnectionCount() const {
  std::lock_guard lock(stateMutex_);
  return keepConnections_;
}

// The address is set even when the record cannot be encoded, because the firmware check derives
// its mask from this object. The caller holds stateMutex_.
BandDeviceInfo SimulatedBand::deviceInfoLocked() const {
  BandDeviceInfo info;
  if (auto bytes = BandDeviceInfo::encode(record_)) info = BandDeviceInfo::initWithData(*bytes);
  info.setReadMacAddr(NSDataHexDump::hexval(base::Bytes(address().begin(), address().end())));
  return info;
}

// Drops the last byte to produce a malformed record when that misbehaviour is on; an empty record
// stays empty. It reads misbehaviour_ without locking, so the caller must hold stateMutex_.
base::Bytes SimulatedBand::shortened(base::Bytes record) const {
  if (misbehaviour_.shortRecords && !record.empty()) record.pop_back();
  return record;
}

// ---- the handlers ----

GattReply SimulatedBand::onDiscoverServices(const std::vector<Uuid>& requested) {
  {
    // The lock ends with this block, so the base class does not run with it held.
    std::lock_guard lock(stateMutex_);
    if (misbehaviour_.silent) return GattReply::silent();
  }
  return SimulatedPeripheral::onDiscoverServices(requested);
}

GattReply SimulatedBand::onNotifyEnable(const Uuid& characteristic, bool enabled) {
  // Logged before the silent test, so a request the band leaves unanswered still shows in the log.
  // Reads and writes keep the same order.
  log("notify " + characteristic.toString() + (enabled ? " on" : " off"));
  std::lock_guard lock(stateMutex_);
  if (misbehaviour_.silent) return GattReply::silent();
  return GattReply::done();
}

// Builds the answer from the band's state under a single lock, so no setter can change it halfway.
// A characteristic without a branch here gives its stored value, or no bytes when it has none.
GattReply SimulatedBand::onRead(const Uuid& c) {
  log("read " + c.toString());
  std::lock_guard lock(stateMutex_);
  if (misbehaviour_.silent) return GattReply::silent();
  if (c == BandGatt::kDeviceInfo) {
    auto bytes = BandDeviceInfo::encode(record_);
    if (!bytes) return GattReply::failed(bleError(BleErrc::unlikelyError, bytes.error().message));
    return GattReply::done(shortened(*bytes));
  }
  if (c == BandGatt::kBattery) {
    auto bytes = battery_.data();
    if (!bytes) return GattReply::failed(bleError(BleErrc::unlikelyError, bytes.error().message));
    return GattReply::done(shortened(*bytes));
  }
  if (c == BandGatt::kStatistics) return GattReply::done(shortened(statistics_.data()));
  // Little-endian: 1000 steps read as E8 03 00 00.
  if (c == BandGatt::kRealTimeSteps) return GattReply::done(base::ByteWriter().u32le(realTimeSteps_).take());
  if (c == BandGatt::kUserInfo) {
    // The band answers with the CRC-8 of the user it holds first; a fresh
    // band has no record to give.
    if (!storedUser_) return GattReply::done({});
    // Works on a copy, so the padding and the check byte that replaces the first byte do not reach
    // the stored record.
    base::Bytes answer = storedUserRecord_;
    answer.resize(BandUserInfo::kLength, 0);
    answer[0] = BandUserInfo::uidCheckByte(*storedUser_);
    return GattReply::done(shortened(answer));
  }
  if (c == BandGatt::kDateTime) {
    // The year counts from 2000 and the month from 0, so 1 January 2016 starts 16, 0, 1. With the
    // time, the zone and five filler bytes this makes the 12 bytes writeTime() expects, which adds
    // 2000 and 1 back.
    auto f = simclock::fields(Clock::current().now().dateByAddingTimeInterval(clockOffset_), zoneHours_);
    return GattReply::done(
        shortened({static_cast<uint8_t>(f.year - 2000), static_cast<uint8_t>(f.month - 1), static_cast<uint8_t>(f.day),
                   static_cast<uint8_t>(f.hour), static_cast<uint8_t>(f.minute), static_cast<uint8_t>(f.second),
                   static_cast<uint8_t>(zoneHours_), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  }
  // Before the first write there is no setting, and the read falls through to the initial two
  // zeros.
  if (c == BandGatt::kPhoneCallSetting && phoneNotify_) return GattReply::done(*phoneNotify_);
  return GattReply::done(value(c).value_or(base::Bytes{}));
}

GattReply SimulatedBand::onWrite(const Uuid& c, const base::Bytes& v, WriteType) {
  // Firmware packets are left out because an image arrives in a great many of them.
  if (c != BandGatt::kFirmwareData) log("write " + c.toString() + " " + NSDataHexDump::hexval(v));
  {
    // Held for this test only, since the handlers below take the lock themselves.
    std::lock_guard lock(stateMutex_);
    if (misbehaviour_.silent) return GattReply::silent();
  }
  if (c == BandGatt::kControlPoint) return writeControl(v);
  if (c == BandGatt::kUserInfo) return writeUserInfo(v);
  if (c == BandGatt::kDateTime) return writeTime(v);
  // Answered as done whatever becomes of the packet; the verdict on the image comes later as a
  // notification.
  if (c == BandGatt::kFirmwareData) {
    firmwarePacket(v);
    return GattReply::done();
  }
  if (c == BandGatt::kPhoneCallSetting) {
    // The first byte is the switch and has to be 0 or 1. The second is kept without a check.
    if (v.size() != 2 || (v[0] != 0 && v[0] != 1)) return refused("call reminder " + NSDataHexDump::hexval(v));
    PhoneCallAnswer answer;
    {
      std::lock_guard lock(stateMutex_);
      phoneNotify_ = v;
      answer = phoneCallAnswer_;
    }
    // Switched on, the band subscribes to the phone's call notices and tells how that went.
    if (v[0] == 1 && answer != PhoneCallAnswer::silent) {
      const auto codes = *BandResultCode::codesForNotifyType(BandResultCode::kPhoneCall);
      sendCode(answer == PhoneCallAnswer::authorised ? codes.success : codes.failure);
    }
    return GattReply::done();
  }
  if (c == BandGatt::kBroadcast) {
    if (v.size() != 1 || v[0] > 1) return refused("broadcast " + NSDataHexDump::hexval(v));
    return GattReply::done();
  }
  if (c == BandGatt::kAlertLevel) {
    if (v.empty()) return refused("empty alert level");
    return GattReply::done();
  }
  if (c == BandGatt::kLEParam) {
    if (v.size() != 12) return refused("connection parameters of " + std::to_string(v.size()) + " bytes");
    // Stored as the characteristic's value, which is where onRead() finds it again.
    setValue(c, v);
    return GattReply::done();
  }
  if (c == BandGatt::kTest) {
    if (v.empty()) return refused("empty test command");
    // Only the single byte 1 ends the link, after a delay that lets the reply go out first. Any
    // other command that is not empty is accepted without effect.
    if (v == base::Bytes{1})
      after(kLinkEndDelaySeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->dropLink();
      });
    return GattReply::done();
  }
  return refused("write to " + c.toString());
}

// Each case checks the exact length and the argument ranges of its command. A return accepts it,
// while a break leads to the shared refusal after the switch, so a new case must not break on
// success.
GattReply SimulatedBand::writeControl(const base::Bytes& v) {
  if (v.empty()) return refused("empty command");
  const uint8_t cmd = v[0];
  // The size includes the command byte, so a command with one argument is sized(2).
  auto sized = [&](size_t n) { return v.size() == n; };
  switch (cmd) {
    case kCmdRealStep:
      if (!sized(2) || v[1] > 1) break;
      return GattReply::done();
    case kCmdAlarm: {
      // A slot switched off is kept as sent: the phone clears unused slots
      // with a date of zeros. One switched on must name a moment.
      if (!sized(11) || v[2] > 1) break;
      // The month counts from 0, so 11 is December, while the day counts from 1. The date of zeros
      // that clears a slot has day 0 and passes only because this test is skipped for slots
      // switched off.
      if (v[2] == 1 && (v[4] > 11 || v[5] < 1 || v[5] > 31 || v[6] > 23 || v[7] > 59 || v[8] > 59)) break;
      std::lock_guard lock(stateMutex_);
      alarms_[v[1]] = v;
      return GattReply::done();
    }
    case kCmdGoal: {
      if (!sized(4) || v[1] != 0) break;
      std::lock_guard lock(stateMutex_);
      // Low byte first: 0x10, 0x27 gives 0x2710, a goal of 10000.
      goal_ = static_cast<uint16_t>(v[2] | (v[3] << 8));
      return GattReply::done();
    }
    case kCmdStartSync: {
      if (!sized(7)) break;
      int8_t zone;
      {
        // The zone is copied out in a block of its own because startStream() takes the same lock.
        std::lock_guard lock(stateMutex_);
        zone = zoneHours_;
      }
      // The six bytes name a time on the band's clock, so they are read in the band's zone: 24, 1,
      // 29, 0, 0, 0 is midnight on 29 February 2024. Fields that name no moment are refused.
      auto from = simclock::dateOf({2000 + v[1], v[2] + 1, v[3], v[4], v[5], v[6]}, zone);
      if (!from) break;
      startStream(*from);
      return GattReply::done();
    }
    case kCmdFirmwareInfo:
      // One command byte, two 32-bit versions, a 16-bit length and a 16-bit checksum: 1 + 4 + 4 +
      // 2 + 2 = 13. firmwareInfo() takes its values without testing them and depends on this
      // check.
      if (!sized(13)) break;
      return firmwareInfo(v);
    case kCmdFind:
      if (!sized(2)) break;
      return GattReply::done();
    // Forgets both the id and the record, so the same user has to pair again at the next write of
    // kUserInfo.
    case kCmdUnbind: {
      if (!sized(1)) break;
      std::lock_guard lock(stateMutex_);
      storedUser_.reset();
      storedUserRecord_.clear();
      return GattReply::done();
    }
    case kCmdEndSync:
      if (!sized(9)) break;
      return GattReply::done();
    case kCmdKeepConnection: {
      if (!sized(1)) break;
      std::lock_guard lock(stateMutex_);
      ++keepConnections_;
      return GattReply::done();
    }
    // A verified image becomes the running version only here. The link ends after a delay, so that
    // the reply to this command still gets through.
    case kCmdReboot: {
      if (!sized(1)) break;
      {
        std::lock_guard lock(stateMutex_);
        if (pendingFirmware_) record_.firmwareVersion = *pendingFirmware_;
        pendingFirmware_.reset();
      }
      after(kLinkEndDelaySeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->dropLink();
      });
      return GattReply::done();
    }
    case kCmdColorTheme:
      if (!sized(5) || v[4] != 1) break;
      return GattReply::done();
    case kCmdWearPoint:
      if (!sized(2) || v[1] > 1) break;
      return GattReply::done();
    case kCmdRealStepBack:
      if (!sized(3)) break;
      return GattReply::done();
    case kCmdStopSync: {
      if (!sized(1)) break;
      std::lock_guard lock(stateMutex_);
      // The rest of the stream is discarded, its closing header included; packets already sent
      // stand.
      cancelStreamLocked();
      return GattReply::done();
    }
    case kCmdRealStepBase:
      if (!sized(5)) break;
      return GattReply::done();
    default:
      break;
  }
  return refused("command " + NSDataHexDump::hexval(v));
}

// Answers a written user record in two ways. A user the band already holds gets the authentication
// success code; anyone else gets the failure code and, if taps are confirmed, is stored and told
// of the pairing after the tap delay. Both writes are accepted as such, so the phone learns the
// result only from the notification.
GattReply SimulatedBand::writeUserInfo(const base::Bytes& v) {
  BandDeviceInfo info;
  bool tap;
  double tapDelay;
  {
    std::lock_guard lock(stateMutex_);
    // The settings are copied so that the record can be decoded without the lock.
    info = deviceInfoLocked();
    tap = confirmsPairByTap_;
    tapDelay = tapDelay_;
  }
  auto user = BandUserInfo::userInfoWithData(v, info);
  if (!user) return refused("user record: " + user.error().message);
  const int32_t uid = user->uid();
  bool known;
  {
    std::lock_guard lock(stateMutex_);
    // An empty stored user equals no id, so a fresh band treats everyone as new.
    known = storedUser_ == uid;
    if (known) storedUserRecord_ = v;
  }
  if (known) {
    sendCode(BandResultCode::codesForNotifyType(BandResultCode::kAuth)->success);
    return GattReply::done();
  }
  sendCode(BandResultCode::codesForNotifyType(BandResultCode::kAuth)->failure);
  if (tap) {
    // The id and the record are captured by value because the handler has long returned when the
    // tap comes. Nothing is stored if the band is gone or disconnected by then.
    after(tapDelay, [weak = weak_from_this(), uid, v] {
      auto self = std::static_pointer_cast<SimulatedBand>(weak.lock());
      if (!self || !self->isConnected()) return;
      {
        std::lock_guard lock(self->stateMutex_);
        self->storedUser_ = uid;
        self->storedUserRecord_ = v;
      }
      self->log("tapped");
      self->sendCode(BandResultCode::codesForNotifyType(BandResultCode::kPair)->success);
    });
  }
  return GattReply::done();
}

GattReply SimulatedBand::writeTime(const base::Bytes& v) {
  if (v.size() != 12) return refused("clock of " + std::to_string(v.size()) + " bytes");
  // The zone byte is signed: 0xFB is -5 hours. The cast has to come before the range test, which
  // would otherwise see 251.
  const auto zone = static_cast<int8_t>(v[6]);
  if (zone < -12 || zone > 14) return refused("time zone " + std::to_string(zone));
  auto date = simclock::dateOf({2000 + v[0], v[1] + 1, v[2], v[3], v[4], v[5]}, zone);
  if (!date) return refused("clock " + NSDataHexDump::hexval(v));
  std::lock_guard lock(stateMutex_);
  // Keeps the distance to the platform clock rather than the time itself: a clock written two
  // minutes ahead gives 120, and the band then stays two minutes ahead. Offset and zone change
  // under one lock, so a read does not mix old and new.
  clockOffset_ = date->timeIntervalSinceDate(Clock::current().now());
  zoneHours_ = zone;
  return GattReply::done();
}

GattReply SimulatedBand::firmwareInfo(const base::Bytes& v) {
  // Skips the command byte. The 12 bytes left are exactly what the four reads consume, which
  // writeControl() has ensured.
  base::ByteReader r(v.data() + 1, v.size() - 1);
  const uint32_t current = r.u32le().value();
  const uint32_t next = r.u32le().value();
  const uint16_t length = r.u16le().value();
  const uint16_t crcField = r.u16le().value();
  bool accepted;
  {
    std::lock_guard lock(stateMutex_);
    BandDeviceInfo info = deviceInfoLocked();
    // The announcement must name the version now running and a length above zero, since a length
    // of zero could not be completed by any packet.
    accepted = current == record_.firmwareVersion && length > 0 && !misbehaviour_.refuseFirmwareInfo;
    if (accepted) {
      expectedImageLength_ = length;
      // The checksum arrives combined by XOR with a mask taken from the band's address, and the
      // same XOR undoes it: with mask 0x00FF, 0x12CB becomes 0x1234. An image announced for a band
      // with another mask therefore fails its check.
      expectedImageCrc_ = static_cast<uint16_t>(crcField ^ static_cast<uint16_t>(info.m_MacAddressMask16()));
      expectedImageVersion_ = next;
      // Bytes left from an earlier transfer would otherwise count towards this image.
      incomingImage_.clear();
    }
  }
  auto codes = *BandResultCode::codesForNotifyType(BandResultCode::kFmCheck);
  // Sent after the lock is released. A refused announcement is still answered as a completed
  // write.
  sendCode(accepted ? codes.success : codes.failure);
  return GattReply::done();
}

void SimulatedBand::firmwarePacket(const base::Bytes& v) {
  // A true result ends the method at once: the packet is neither recorded nor added to the image.
  if (countPacket([this] { cancelStreamLocked(); })) return;
  // Stays empty while more packets are expected, which keeps an unfinished transfer apart from a
  // refused one.
  std::optional<bool> verified;
  {
    std::lock_guard lock(stateMutex_);
    firmwarePackets_.push_back(v.size());
    firmwarePacketTimes_.push_back(Clock::current().monotonicSeconds());
    if (!expectedImageLength_) {
      KVLOG("[SimBand] image packet without firmware information, dropped");
      return;
    }
    incomingImage_.insert(incomingImage_.end(), v.begin(), v.end());
    // Going past the length ends the transfer as well: with 100 bytes announced, packets of 90 and
    // 20 make 110, and the size test below refuses the image.
    if (incomingImage_.size() >= *expectedImageLength_) {
      auto crc = KVCRC16(incomingImage_.data(), static_cast<int32_t>(incomingImage_.size()));
      verified = incomingImage_.size() == *expectedImageLength_ && crc == expectedImageCrc_ &&
                 !misbehaviour_.refuseVerifiedImage;
      if (*verified) {
        firmwareImage_ = incomingImage_;
        // Held back until the reboot command; until then the band goes on reporting its old
        // version.
        pendingFirmware_ = expectedImageVersion_;
      }
      // Cleared whatever the verdict, so further packets are dropped until a new announcement is
      // accepted.
      expectedImageLength_.reset();
    }
  }
  if (verified) {
    log(std::string("image ") + (*verified ? "verified" : "refused"));
    auto codes = *BandResultCode::codesForNotifyType(BandResultCode::kFmUpdate);
    sendCode(*verified ? codes.success : codes.failure);
  }
}

// Notifies at once and tells the caller whether it went out, unlike sendCode(), which schedules
// the notification and discards the result.
bool SimulatedBand::sendNotice(uint8_t code) {
  const bool sent = notify(BandGatt::kNotify, {code});
  log(std::string(sent ? "notice " : "notice not sent ") + NSDataHexDump::hexval({code}));
  return sent;
}

void SimulatedBand::sendCode(uint8_t code) {
  // Scheduled with no delay rather than sent directly, so the notification is not made from inside
  // the write handler that asks for it.
  after(0, [weak = weak_from_this(), code] {
    if (auto self = weak.lock()) self->notify(BandGatt::kNotify, {code});
  });
}

// ---- the activity stream ----

void SimulatedBand::startStream(base::Date from) {
  // Lays out the whole stream under one lock and then schedules its first packet. Minutes stored
  // later are not part of it.
  std::lock_guard lock(stateMutex_);
  // The request names the band's clock; the minutes are stored by true time.
  // Minutes are labelled on whole minutes of the band's clock.
  const auto shift = static_cast<int64_t>(std::lround(clockOffset_ / 60));
  // With the band 120 s ahead the shift is 2, so a request for band minute 1000 starts at stored
  // minute 998. The headers add the shift back, which labels that minute 1000 again.
  const auto first = static_cast<int64_t>(std::floor(from.timeIntervalSince1970() / 60)) - shift;
  // Runs of consecutive stored minutes, cut at the block size.
  std::vector<std::pair<int64_t, std::vector<std::array<uint8_t, 3>>>> blocks;
  int64_t total = 0;
  // The map is ordered by minute, so only the last block has to be tested for a continuation. With
  // a block size of 2, minutes 10, 11, 12 and 14 become the blocks 10-11, 12 and 14.
  for (auto it = minutes_.lower_bound(first); it != minutes_.end(); ++it) {
    bool extend = !blocks.empty() &&
                  blocks.back().first + static_cast<int64_t>(blocks.back().second.size()) == it->first &&
                  static_cast<int>(blocks.back().second.size()) < blockMinutes_;
    if (!extend) blocks.push_back({it->first, {}});
    blocks.back().second.push_back(it->second);
    ++total;
  }
  // Each header carries the total of the whole stream, so the minutes must all be counted before
  // the first header is built.
  auto header = [&](base::Date start, int64_t current) {
    auto f = simclock::fields(start, zoneHours_);
    BandRawData raw;
    raw.setTimezone(BandRawData::kActivityHeaderType);  // the type byte
    raw.setYear(f.year);
    raw.setMonth(f.month);
    raw.setDay(f.day);
    raw.setHour(f.hour);
    raw.setMinite(f.minute);
    raw.setSecond(f.second);
    raw.setTotalLen(total);
    raw.setCurrentLen(current);
    base::Bytes bytes = raw.headerData().valueOr(base::Bytes(BandRawData::kHeaderLength, 0));
    // Changed after encoding, so only the first byte is wrong and the rest of the header stays as
    // built.
    if (misbehaviour_.corruptRecords) bytes[0] = 2;
    return shortened(bytes);
  };
  // Replaces what an unfinished stream left. The index has to go back to 0 with it, or the new
  // stream would start in the middle.
  outbox_.clear();
  outboxNext_ = 0;
  for (const auto& [minute, values] : blocks) {
    // Stored minutes are kept on the phone's clock; the band labels them on its own.
    outbox_.push_back(header(base::Date::fromTimeIntervalSince1970(static_cast<double>(minute + shift) * 60),
                             static_cast<int64_t>(values.size())));
    base::Bytes packet;
    for (const auto& m : values) {
      packet.insert(packet.end(), m.begin(), m.end());
      // A vector that has been moved from holds no defined content, so it is cleared before the
      // next packet is gathered.
      if (packet.size() == kStreamPacketBytes) outbox_.push_back(std::move(packet)), packet.clear();
    }
    // A block of 8 minutes is 24 bytes and goes out as 18 and 6. What is left over is a multiple
    // of 3, so it cannot have the 11 bytes of a header either.
    if (!packet.empty()) outbox_.push_back(std::move(packet));
  }
  // The closing header: no minutes, the band's present time.
  outbox_.push_back(header(Clock::current().now().dateByAddingTimeInterval(clockOffset_), 0));
  // Taking a new number ends the callbacks of an earlier stream. Otherwise two chains would draw
  // from the same outbox and send it too fast.
  const uint64_t generation = ++streamGeneration_;
  after(packetInterval_, [weak = weak_from_this(), generation] {
    if (auto self = std::static_pointer_cast<SimulatedBand>(weak.lock())) self->sendNextStreamPacket(generation);
  });
}

// Sends one packet and schedules the next call, which keeps the packets in order and spaced by the
// interval. The chain ends by not rescheduling: when the outbox is used up, the stream was
// cancelled or replaced, or the link was dropped.
void SimulatedBand::sendNextStreamPacket(uint64_t generation) {
  base::Bytes packet;
  double interval;
  {
    std::lock_guard lock(stateMutex_);
    if (generation != streamGeneration_ || outboxNext_ >= outbox_.size()) return;
    // The packet is copied and the index advanced under the lock, so the notification can go out
    // after its release.
    packet = outbox_[outboxNext_++];
    interval = packetInterval_;
  }
  if (countPacket([this] { cancelStreamLocked(); })) return;
  notify(BandGatt::kActivityData, packet);
  after(interval, [weak = weak_from_this(), generation] {
    if (auto self = std::static_pointer_cast<SimulatedBand>(weak.lock())) self->sendNextStreamPacket(generation);
  });
}

// Ends the stream and the announced image, so a transfer cut off by the link has to start with a
// new announcement. The user, alarms, minutes and clock are left as they are, as is a verified
// image still waiting for its reboot.
void SimulatedBand::onDisconnect() {
  std::lock_guard lock(stateMutex_);
  linkEndedLocked();
  cancelStreamLocked();
  expectedImageLength_.reset();
}

}  // namespace blesim
