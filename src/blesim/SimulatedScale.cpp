/*
 * Simulates a body composition scale as a Bluetooth peripheral: it advertises weighings, serves
 * stored ones, keeps a settable clock and takes a firmware image. A phone's writes enter through
 * onWrite, which checks them and hands history and firmware commands to their own handlers.
 * Answers that are notifications are scheduled with after(), so the write's own reply goes first.
 * Shared state is guarded by stateMutex_, which is released before calling helpers that lock it
 * themselves. Multi-step sequences carry a generation number, and raising the stored number makes
 * a pending step of an older sequence return without effect.
 */
#include "blesim/SimulatedScale.h"

#include <cctype>
#include <cmath>

#include "base/Calendar.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/profile/ScaleDeviceInformation.h"
#include "ble/profile/ScaleFirmwareControl.h"
#include "ble/profile/ScaleFirmwareFraming.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/profile/ScaleReading.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Clock.h"

namespace blesim {

using platform::Clock;
using platform::ble::GattReply;
using platform::ble::SimulatedService;
using platform::ble::Uuid;
using platform::ble::WriteType;
namespace CharacteristicProperty = platform::ble::CharacteristicProperty;

namespace {

constexpr uint8_t kHistoryEnd = 3;  // the notification that ends the stored weighings
constexpr size_t kCurrentTimeLength = 10;
// Replaces the first byte of the count answer when corruptRecords is set.
constexpr uint8_t kCorruptCountType = 0xFF;
// Status notified for a length command that is refused, either on request of the test or because
// the image would be too long.
constexpr uint8_t kFirmwareRefused = 0x02;
constexpr uint8_t kFirmwareCrcError = 0x05;
// A reboot ends the link once the phone has had the write's confirmation.
constexpr double kRebootDelaySeconds = 0.5;
// The first unstable reading of a run shows this share of the weight.
constexpr double kFirstUnstableShare = 0.6;

// The length excludes the terminating zero, so the value a phone reads holds only the characters.
base::Bytes text(const char* s) { return base::Bytes(s, s + std::char_traits<char>::length(s)); }

// The bytes are the initial values. The current time starts empty because onRead computes it from
// the clock for each read.
std::vector<SimulatedService> scaleServices() {
  using namespace CharacteristicProperty;
  using G = ScaleGatt;
  return {
      {G::kBodyCompositionService,
       {{G::kFeature, kRead, {0, 0, 0, 0}},
        {G::kHistory, kWrite | kNotify, {}},
        {G::kCurrentTime, kRead | kWrite, {}},
        {G::kMeasurement, kIndicate | kNotify, {}}}},
      {G::kDeviceInformationService,
       {{G::kSerialNumber, kRead, text("SIM0000001")},
        {G::kSoftwareRevision, kRead, text("V1.2.3")},
        {G::kSystemId, kRead, {}},  // set from the address
        {G::kPnpId, kRead, {1, 0x57, 0x01, 0x00, 0x00, 0x01, 0x00}}}},
      {G::kVendorService,
       {{G::kFirmwareData, kWriteWithoutResponse, {}},
        {G::kFirmwareControl, kWrite | kNotify, {}},
        {G::kConnectionParameters, kRead | kWrite | kNotify, {0x18, 0, 0x28, 0, 0, 0, 0xF4, 0x01}},
        {G::kTestSwitch, kRead | kWrite, {3, 0, 0, 0, 0}},
        {G::kLowBattery, kRead | kNotify, {0, 0}}}},
  };
}

}  // namespace

// The scale must be owned by a shared_ptr: its delayed steps hold weak_from_this(), which without
// such an owner locks to null and would leave them doing nothing.
std::shared_ptr<SimulatedScale> SimulatedScale::create(std::string name, std::array<uint8_t, 6> address) {
  return std::shared_ptr<SimulatedScale>(new SimulatedScale(std::move(name), address));
}

SimulatedScale::SimulatedScale(std::string name, std::array<uint8_t, 6> address)
    : SimulatedVendorDevice(std::move(name), "scale", address, {ScaleGatt::kBodyCompositionService}, scaleServices()) {
  setValue(ScaleGatt::kSystemId, ScaleDeviceInformation::systemIdForAddress(address));
}

// Only the difference from the platform clock is kept, so the scale's clock runs on by itself
// after a phone has set it.
base::Date SimulatedScale::scaleNow() const {
  std::lock_guard lock(stateMutex_);
  return Clock::current().now().dateByAddingTimeInterval(clockOffset_);
}

void SimulatedScale::storeWeighing(Weighing weighing) {
  std::lock_guard lock(stateMutex_);
  weighings_.push_back(weighing);
}

size_t SimulatedScale::storedWeighingCount() const {
  std::lock_guard lock(stateMutex_);
  return weighings_.size();
}

base::Bytes SimulatedScale::reading(const Weighing& w, bool stable) const {
  return reading(w, stable ? ReadingKind::stable : ReadingKind::unstable);
}

// Builds the bytes of one reading. The weighing's time is in platform time and is shifted by the
// clock offset here, so a stored weighing is reported by the scale's clock as it stands when sent,
// not as it stood when stored.
base::Bytes SimulatedScale::reading(const Weighing& w, ReadingKind kind) const {
  double offset;
  bool shortRecords;
  bool corrupt;
  {
    std::lock_guard lock(stateMutex_);
    offset = clockOffset_;
    shortRecords = misbehaviour_.shortRecords;
    corrupt = misbehaviour_.corruptRecords;
  }
  auto c = base::Calendar::components(w.time.dateByAddingTimeInterval(offset));
  ScaleReading r;
  r.flagsA = ScaleReading::kFlagsAKilograms;
  // Over-range and stepped-off readings count as stable too; only an unstable one leaves this flag
  // clear.
  if (kind != ReadingKind::unstable) r.flagsB = ScaleReading::kFlagsBStable;
  if (kind == ReadingKind::steppedOff) r.flagsB |= ScaleReading::kFlagsBSteppedOff;
  r.year = static_cast<uint16_t>(c.year);
  // A corrupt reading names no moment.
  r.month = static_cast<uint8_t>(corrupt ? 13 : c.month);
  r.day = static_cast<uint8_t>(c.day);
  r.hour = static_cast<uint8_t>(c.hour);
  r.minute = static_cast<uint8_t>(c.minute);
  r.second = static_cast<uint8_t>(c.second);
  r.impedance = w.impedance;
  // The scale counts kilograms in steps of 5 g.
  r.rawWeight = kind == ReadingKind::overRange ? ScaleReading::kOverWeightRaw
                                               : static_cast<uint16_t>(std::lround(w.kilograms * 200));
  // Weight example: 70.5 kg * 200 gives 14100. The 16-bit field ends at 65535, so weighings must
  // stay at or below 327.675 kg; a heavier one is shown with ReadingKind::overRange instead.
  base::Bytes bytes = r.data();
  if (shortRecords) bytes.pop_back();
  return bytes;
}

// Changes only this service's data in the current advertisement and leaves its other contents as
// they are. An empty optional removes the entry altogether, so the scale shows no reading.
void SimulatedScale::setAdvertisedReading(std::optional<base::Bytes> serviceData) {
  platform::ble::AdvertisementData adv = advertisement();
  if (serviceData) {
    adv.serviceData[ScaleGatt::kBodyCompositionService] = std::move(*serviceData);
  } else {
    adv.serviceData.erase(ScaleGatt::kBodyCompositionService);
  }
  setAdvertisement(std::move(adv));
}

void SimulatedScale::advertiseReading(const Weighing& weighing, ReadingKind kind) {
  log("shows " + NSDataHexDump::hexval(reading(weighing, kind)));
  setAdvertisedReading(reading(weighing, kind));
}

// Starts a simulated weighing and replaces one in progress: the raised generation stops the old
// run's pending step, and clearing stableShown_ keeps its reading from turning up in the new run.
void SimulatedScale::stepOn(double kilograms, uint16_t impedance, WeighingRun run) {
  uint64_t generation;
  {
    std::lock_guard lock(stateMutex_);
    generation = ++runGeneration_;
    stableShown_.reset();
  }
  after(0, [weak = weak_from_this(), generation, kilograms, impedance, run] {
    if (auto self = std::static_pointer_cast<SimulatedScale>(weak.lock())) {
      self->showRunStep(generation, 0, kilograms, impedance, run);
    }
  });
}

// Shows one step of a run and schedules the next. With unstableSteps 3, steps 0 to 2 show 60 %,
// about 73 % and about 87 % of the weight, step 3 the stable reading, step 4 the stepped-off one,
// and step 5 removes the reading and ends the run. With unstableSteps 0 the run opens with the
// stable reading.
void SimulatedScale::showRunStep(uint64_t generation, int step, double kilograms, uint16_t impedance, WeighingRun run) {
  std::optional<base::Bytes> held;
  {
    std::lock_guard lock(stateMutex_);
    if (generation != runGeneration_) return;
    held = stableShown_;
  }
  const Weighing now{Clock::current().now(), kilograms, impedance};
  double next = run.interval;
  if (step < run.unstableSteps) {
    // The product is already a double when it is divided, so the share rises smoothly instead of
    // being cut to whole numbers. Full weight is left to the stable step.
    const double share = kFirstUnstableShare + (1 - kFirstUnstableShare) * step / std::max(1, run.unstableSteps);
    advertiseReading(Weighing{now.time, kilograms * share, impedance}, ReadingKind::unstable);
  } else if (step == run.unstableSteps) {
    // These exact bytes are kept for the stepped-off step. Building that reading afresh would give
    // it a later time, and it would no longer match the stable one.
    base::Bytes stable = reading(now, ReadingKind::stable);
    {
      std::lock_guard lock(stateMutex_);
      stableShown_ = stable;
    }
    log("shows " + NSDataHexDump::hexval(stable));
    setAdvertisedReading(stable);
    next = run.holdStable;
  } else if (step == run.unstableSteps + 1 && held) {
    // The stepped-off reading repeats the stable one with bit 7 set.
    base::Bytes off = *held;
    // The flag lives in the second byte, so a reading too short to have one is shown unchanged.
    if (off.size() > 1) off[1] |= ScaleReading::kFlagsBSteppedOff;
    log("shows " + NSDataHexDump::hexval(off));
    setAdvertisedReading(off);
    next = run.holdSteppedOff;
  } else {
    // Nothing is scheduled after this, which is what ends the run.
    setAdvertisedReading(std::nullopt);
    return;
  }
  // The weak pointer lets the scale be destroyed between steps; the pending step then does
  // nothing.
  after(next, [weak = weak_from_this(), generation, step, kilograms, impedance, run] {
    if (auto self = std::static_pointer_cast<SimulatedScale>(weak.lock())) {
      self->showRunStep(generation, step + 1, kilograms, impedance, run);
    }
  });
}

std::string SimulatedScale::firmwareRevision() const {
  base::Bytes v = value(ScaleGatt::kSoftwareRevision).value_or(base::Bytes{});
  return std::string(v.begin(), v.end());
}

// Takes effect at a reboot that follows a verified image. While it is empty, such a reboot leaves
// the software revision as it was.
void SimulatedScale::setNextFirmwareRevision(std::string revision) {
  std::lock_guard lock(stateMutex_);
  nextFirmwareRevision_ = std::move(revision);
}

bool SimulatedScale::sendLiveReading(const Weighing& weighing, bool stable) {
  return notify(ScaleGatt::kMeasurement, reading(weighing, stable));
}

bool SimulatedScale::sendLiveReading(const Weighing& weighing, ReadingKind kind) {
  return notify(ScaleGatt::kMeasurement, reading(weighing, kind));
}

// The value is a presence byte followed by the level: level 15 gives 1, 15 and no low battery
// gives 0, 0. It is stored before the notification goes out, so a phone that reads in response
// gets the same bytes.
void SimulatedScale::setLowBattery(std::optional<uint8_t> level) {
  {
    std::lock_guard lock(stateMutex_);
    lowBattery_ = level;
  }
  base::Bytes value = level ? base::Bytes{1, *level} : base::Bytes{0, 0};
  setValue(ScaleGatt::kLowBattery, value);
  notify(ScaleGatt::kLowBattery, value);
}

// Sends the bytes as given, in whatever form, and leaves lowBattery_ untouched.
void SimulatedScale::setLowBatteryValue(const base::Bytes& value) {
  setValue(ScaleGatt::kLowBattery, value);
  notify(ScaleGatt::kLowBattery, value);
}

void SimulatedScale::setTestValue(const base::Bytes& value) { setValue(ScaleGatt::kTestSwitch, value); }

base::Bytes SimulatedScale::testValue() const { return value(ScaleGatt::kTestSwitch).value_or(base::Bytes{}); }

// These values are sent unchanged after the stored weighings and before the end notification. They
// are not included in the count answer.
void SimulatedScale::setHistoryExtraValues(std::vector<base::Bytes> values) {
  std::lock_guard lock(stateMutex_);
  historyExtra_ = std::move(values);
}

std::vector<std::string> SimulatedScale::historyCommands() const {
  std::lock_guard lock(stateMutex_);
  return historyCommands_;
}

// Replaces the whole set: a flag that should stay on must be passed again with each call.
void SimulatedScale::setMisbehaviour(Misbehaviour misbehaviour) {
  std::lock_guard lock(stateMutex_);
  misbehaviour_ = misbehaviour;
  armDropLocked(misbehaviour.dropLinkAfterPackets);
}

// Holds the bytes copied at the latest confirmation or successful CRC check, so during a transfer
// it can be a partial image.
base::Bytes SimulatedScale::firmwareImage() const {
  std::lock_guard lock(stateMutex_);
  return firmwareImage_;
}

// The receive buffer itself. It is emptied by a length or start command, by an image that grows
// too long and by a disconnect.
base::Bytes SimulatedScale::firmwareBytesReceived() const {
  std::lock_guard lock(stateMutex_);
  return incomingImage_;
}

std::vector<std::string> SimulatedScale::firmwareTrace() const {
  std::lock_guard lock(stateMutex_);
  return firmwareTrace_;
}

std::optional<base::Bytes> SimulatedScale::connectionParameters() const {
  std::lock_guard lock(stateMutex_);
  return connectionParameters_;
}

GattReply SimulatedScale::onNotifyEnable(const Uuid& characteristic, bool enabled) {
  log("notify " + characteristic.toString() + (enabled ? " on" : " off"));
  std::lock_guard lock(stateMutex_);
  return misbehaviour_.silent ? GattReply::silent() : GattReply::done();
}

GattReply SimulatedScale::onRead(const Uuid& c) {
  log("read " + c.toString());
  {
    // scaleNow() below takes stateMutex_ itself, so this lock ends with its own scope.
    std::lock_guard lock(stateMutex_);
    if (misbehaviour_.silent) return GattReply::silent();
  }
  if (c == ScaleGatt::kCurrentTime) {
    auto value = ScaleCommand::currentTimeValue(scaleNow());
    return value ? GattReply::done(*value) : GattReply::failed(value.error());
  }
  return GattReply::done(value(c).value_or(base::Bytes{}));
}

GattReply SimulatedScale::onWrite(const Uuid& c, const base::Bytes& v, WriteType) {
  // Image packets are left out of the log; firmwareTrace_ records the size of each accepted one
  // instead.
  if (c != ScaleGatt::kFirmwareData) log("write " + c.toString() + " " + NSDataHexDump::hexval(v));
  {
    std::lock_guard lock(stateMutex_);
    // A scale whose link is going down confirms nothing more.
    if (misbehaviour_.silent || linkDropping_) return GattReply::silent();
  }
  if (c == ScaleGatt::kHistory) return historyCommand(v);
  if (c == ScaleGatt::kCurrentTime) {
    {
      std::lock_guard lock(stateMutex_);
      if (misbehaviour_.refuseTime) return refused("current time, as told to");
    }
    // The exact length is what lets the value() calls below rely on their bytes being there. Seven
    // of the ten bytes are used and the last three are ignored.
    if (v.size() != kCurrentTimeLength) return refused("current time of " + std::to_string(v.size()) + " bytes");
    base::ByteReader r(v.data(), v.size());
    base::DateComponents f;
    // The year is low byte first: E8 07 03 0F 08 1E 00 reads as 2024-03-15 08:30:00.
    f.year = r.u16le().value();
    f.month = r.u8().value();
    f.day = r.u8().value();
    f.hour = r.u8().value();
    f.minute = r.u8().value();
    f.second = r.u8().value();
    // This checks plain ranges only; a day such as 31 February passes and is left to
    // dateFromComponents.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 59) {
      return refused("current time " + NSDataHexDump::hexval(v));
    }
    auto date = base::Calendar::dateFromComponents(f);
    if (!date) return refused("current time " + NSDataHexDump::hexval(v));
    std::lock_guard lock(stateMutex_);
    // A phone that sets a time ten minutes ahead of the platform clock stores 600 here. Refused
    // writes return earlier and leave the clock alone.
    clockOffset_ = date->timeIntervalSinceDate(Clock::current().now());
    return GattReply::done();
  }
  if (c == ScaleGatt::kConnectionParameters) {
    if (v.size() != 8) return refused("connection parameters of " + std::to_string(v.size()) + " bytes");
    std::lock_guard lock(stateMutex_);
    connectionParameters_ = v;
    return GattReply::done();
  }
  if (c == ScaleGatt::kTestSwitch) {
    if (v.size() != 5) return refused("test switch " + NSDataHexDump::hexval(v));
    // The content written is not examined: any five bytes lead to this same value.
    setValue(c, {3, 1, 0, 0, 0});
    return GattReply::done();
  }
  if (c == ScaleGatt::kFirmwareData) {
    // The packet on which the link drops is neither stored nor confirmed.
    if (countPacket([this] { dropLocked(); })) return GattReply::silent();
    if (v.empty() || v.size() > ScaleFirmwareFraming::kPacketSize)
      return refused("image packet of " + NSDataHexDump::hexval(v));
    bool complete;
    {
      std::lock_guard lock(stateMutex_);
      firmwareTrace_.push_back("data " + std::to_string(v.size()));
      incomingImage_.insert(incomingImage_.end(), v.begin(), v.end());
      // An image that outgrows the limit is discarded whole, and later packets fill the buffer
      // from empty.
      if (incomingImage_.size() > ScaleFirmwareFraming::kMaxImageLength) incomingImage_.clear();
      // Completion needs an announced length and an exact match: with 20 announced, packets of 8,
      // 8 and 4 complete it on the third. Without a length command the image never counts as
      // complete.
      complete = announcedLength_ && incomingImage_.size() == *announcedLength_;
    }
    // answerFirmware locks stateMutex_ itself, which is why the result is carried out of the
    // locked scope.
    if (complete) answerFirmware(ScaleFirmwareControl::kImageReceived, ScaleFirmwareControl::kStatusSuccess);
    return GattReply::done();
  }
  if (c == ScaleGatt::kFirmwareControl) return firmwareCommand(v);
  return refused("write to " + c.toString());
}

// Handles the control side of an update. The length is announced first, the image packets follow,
// the CRC command checks them and the reboot applies the result. Length and CRC outcomes travel as
// notifications, so the write itself is confirmed even when the status reports a refusal.
GattReply SimulatedScale::firmwareCommand(const base::Bytes& v) {
  using Control = ScaleFirmwareControl;
  if (v.empty()) return refused("empty firmware command");
  {
    std::lock_guard lock(stateMutex_);
    firmwareTrace_.push_back("control " + NSDataHexDump::hexval(v));
    // Every confirmation acknowledges what has arrived so far.
    if (v == base::Bytes{ScaleFirmwareFraming::kConfirmByte}) {
      // This copy is unchecked. Whether a reboot applies a new revision depends on imageVerified_,
      // which only a matching CRC command sets.
      firmwareImage_ = incomingImage_;
      return GattReply::done();
    }
  }
  auto command = Control::parseCommand(v);
  if (!command) return refused(command.error().message);
  switch (command->op) {
    case Control::kLength: {
      bool refuse;
      {
        std::lock_guard lock(stateMutex_);
        refuse = misbehaviour_.refuseFirmwareLength || command->argument > ScaleFirmwareFraming::kMaxImageLength;
        announcedLength_ = command->argument;
        // A new length starts a new transfer, so an earlier verification no longer counts.
        imageVerified_ = false;
        incomingImage_.clear();
      }
      answerFirmware(Control::kLength, refuse ? kFirmwareRefused : Control::kStatusSuccess);
      break;
    }
    case Control::kStart: {
      std::lock_guard lock(stateMutex_);
      // Restarts the data but keeps the announced length, so the phone can send the image again
      // without repeating the length command. No notification follows.
      incomingImage_.clear();
      imageVerified_ = false;
      break;
    }
    case Control::kCrc: {
      bool match;
      {
        std::lock_guard lock(stateMutex_);
        const uint16_t crc = KVCRC16(incomingImage_.data(), static_cast<int32_t>(incomingImage_.size()));
        // Needs the announced length to be reached exactly as well as an equal checksum. Each kind
        // of mismatch gives the same CRC error status, so the phone cannot tell them apart.
        match = !misbehaviour_.failFirmwareCrc && announcedLength_ && incomingImage_.size() == *announcedLength_ &&
                crc == command->argument;
        imageVerified_ = match;
        if (match) firmwareImage_ = incomingImage_;
      }
      answerFirmware(Control::kCrc, match ? Control::kStatusSuccess : kFirmwareCrcError);
      break;
    }
    case Control::kReboot:
      after(kRebootDelaySeconds, [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<SimulatedScale>(weak.lock());
        if (!self) return;
        std::string revision;
        {
          std::lock_guard lock(self->stateMutex_);
          // Read when the delay is over, not when the command arrives. If the link ends in
          // between, onDisconnect clears the verification and the revision stays the same.
          if (self->imageVerified_) revision = self->nextFirmwareRevision_;
          // A verification serves one reboot; the next needs a new transfer and CRC check.
          self->imageVerified_ = false;
          self->announcedLength_.reset();
        }
        self->log(revision.empty() ? "reboot without a verified image" : "reboot into " + revision);
        if (!revision.empty())
          self->setValue(ScaleGatt::kSoftwareRevision, base::Bytes(revision.begin(), revision.end()));
        self->dropLink();
      });
      break;
    // Other operations that parse are confirmed without any action or notification.
    default:
      break;
  }
  return GattReply::done();
}

// Schedules the notification for one firmware operation. The test can suppress the answer to a
// single operation while the others still work, which leaves the phone waiting at that one point.
void SimulatedScale::answerFirmware(uint8_t op, uint8_t status) {
  {
    std::lock_guard lock(stateMutex_);
    if (misbehaviour_.silentFirmwareAnswer == op) return;
  }
  // After the write's own reply, as the scale answers once it has acted.
  const base::Bytes answer = ScaleFirmwareControl::Answer{op, status}.data();
  after(0, [weak = weak_from_this(), answer] {
    if (auto self = weak.lock()) self->notify(ScaleGatt::kFirmwareControl, answer);
  });
}

// The first byte selects the command. Count and complete carry a four-byte uid and must be 5 bytes
// long; send and stop stand alone as 1 byte. Other commands and lengths are refused.
GattReply SimulatedScale::historyCommand(const base::Bytes& v) {
  if (v.empty()) return refused("empty history command");
  {
    std::lock_guard lock(stateMutex_);
    // Recorded before validation, so historyCommands() also lists refused commands. With
    // silentHistory the write is confirmed but not carried out, so even a complete command deletes
    // nothing.
    historyCommands_.push_back(NSDataHexDump::hexval(v));
    if (misbehaviour_.silentHistory) return GattReply::done();
  }
  const auto command = static_cast<ScaleHistoryCommand>(v[0]);
  const bool withUid = command == ScaleHistoryCommand::count || command == ScaleHistoryCommand::complete;
  const bool bare = command == ScaleHistoryCommand::send || command == ScaleHistoryCommand::stop;
  if ((withUid && v.size() != 5) || (bare && v.size() != 1) || (!withUid && !bare)) {
    return refused("history command " + NSDataHexDump::hexval(v));
  }
  if (command == ScaleHistoryCommand::count) {
    ScaleHistoryCount answer;
    // The uid is echoed from the request, low byte first: 01 02 00 00 is 513.
    answer.uid = base::ByteReader(v.data() + 1, 4).u32le().value();
    base::Bytes bytes;
    {
      std::lock_guard lock(stateMutex_);
      answer.count = static_cast<uint16_t>(weighings_.size());
      bytes = answer.data();
      if (misbehaviour_.corruptRecords) bytes[0] = kCorruptCountType;
      if (misbehaviour_.shortRecords) bytes.pop_back();
    }
    after(0, [weak = weak_from_this(), bytes] {
      if (auto self = weak.lock()) self->notify(ScaleGatt::kHistory, bytes);
    });
  } else if (command == ScaleHistoryCommand::send) {
    uint64_t generation;
    {
      std::lock_guard lock(stateMutex_);
      // A repeated send command stops the stream in progress and starts over at the first
      // weighing, so two streams never interleave.
      generation = ++historyGeneration_;
    }
    after(0, [weak = weak_from_this(), generation] {
      if (auto self = std::static_pointer_cast<SimulatedScale>(weak.lock())) self->sendHistory(0, generation);
    });
  } else if (command == ScaleHistoryCommand::stop) {
    std::lock_guard lock(stateMutex_);
    // The pending step sees the changed number and returns, so a stopped stream sends no end
    // notification.
    ++historyGeneration_;
  } else {
    // The phone has them all: the scale forgets what it sent.
    std::lock_guard lock(stateMutex_);
    weighings_.clear();
  }
  return GattReply::done();
}

// Sends one notification and schedules the next index a millisecond later. With two weighings and
// one extra value, indexes 0 and 1 are the weighings, 2 is the extra and 3 the end notification.
// With nothing stored, the end notification comes at once.
void SimulatedScale::sendHistory(size_t index, uint64_t generation) {
  std::optional<Weighing> next;
  std::optional<base::Bytes> extra;
  bool withholdEnd;
  {
    std::lock_guard lock(stateMutex_);
    if (generation != historyGeneration_) return;
    // The subtraction in the second branch cannot wrap below zero, because smaller indexes are
    // taken here.
    if (index < weighings_.size()) {
      next = weighings_[index];
    } else if (index - weighings_.size() < historyExtra_.size()) {
      extra = historyExtra_[index - weighings_.size()];
    }
    withholdEnd = misbehaviour_.withholdHistoryEnd;
  }
  // Counted before the end check, so the end notification is also a packet that can trigger the
  // drop.
  if (countPacket([this] { dropLocked(); })) return;
  if (!next && !extra) {
    // When the end is withheld the stream just stops, and the phone has to notice by itself that
    // nothing more comes.
    if (!withholdEnd) notify(ScaleGatt::kHistory, {kHistoryEnd});
    return;
  }
  notify(ScaleGatt::kHistory, next ? reading(*next, true) : *extra);
  after(0.001, [weak = weak_from_this(), index, generation] {
    if (auto self = std::static_pointer_cast<SimulatedScale>(weak.lock())) self->sendHistory(index + 1, generation);
  });
}

// Takes no lock, so the caller must hold stateMutex_. The history stream stops at once, and
// linkDropping_ keeps onWrite silent until onDisconnect clears it.
void SimulatedScale::dropLocked() {
  ++historyGeneration_;
  linkDropping_ = true;
}

// Clears what belongs to one connection, so a phone that reconnects must announce the image length
// and send the image from the start. Stored weighings, the clock offset and the last copied image
// survive, and an advertised weighing run continues because it does not depend on the link.
void SimulatedScale::onDisconnect() {
  std::lock_guard lock(stateMutex_);
  linkEndedLocked();
  linkDropping_ = false;
  ++historyGeneration_;
  incomingImage_.clear();
  announcedLength_.reset();
  imageVerified_ = false;
}

}  // namespace blesim
