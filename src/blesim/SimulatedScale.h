#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Date.h"
#include "blesim/SimulatedVendorDevice.h"

namespace blesim {

// A weighing as the advertisements show it: `unstableSteps` unstable
// readings climbing to the weight, `interval` seconds apart, then the
// stable reading held for `holdStable` seconds, then the person steps off
// (the stable reading flagged stepped off, `holdSteppedOff` seconds) and
// the service data goes away.
struct ScaleWeighingRun {
  int unstableSteps = 3;
  double interval = 0.5;
  double holdStable = 5;
  double holdSteppedOff = 2;
};

// A body-composition scale as the scale profile describes it, hosted by a
// SimulatedCentral. It advertises as the scale ("RVBCS", manufacturer data
// 0x57 0x01 and its address, service 181B, the current reading as service
// data of 181B while someone weighs), keeps its clock, its device
// information (a system id that carries its address) and stored weighings,
// answers the history commands on the history channel, sends live readings
// on 2A9C and takes a firmware image through the control point 1531:
// 01 length (answered 10 01 01), 03 start, 20-byte packets on 1532 with a
// confirmation byte 0 on 1531 every 100 bytes (the whole image answered
// 10 02 01), 04 CRC-16 (answered 10 04 01 when it matches the image, else
// 10 04 05) and 05, after which it reboots into the next firmware revision
// (when the image was verified) and drops the link.
// Readings are 13-byte ScaleReadings in kilograms.
//
// Thread safety: as SimulatedBand.
class SimulatedScale final : public SimulatedVendorDevice {
 public:
  struct Misbehaviour {
    // After this many history or firmware packets the scale drops the link.
    std::optional<int> dropLinkAfterPackets{};
    bool silent = false;        // requests are lost
    bool shortRecords = false;  // readings and the count answer lose their last byte
    // Readings name no moment (month 13) and the count answer carries a
    // wrong type byte.
    bool corruptRecords = false;
    // The firmware control point answers 01 with status 02 (length refused).
    bool refuseFirmwareLength = false;
    // The firmware control point answers 04 with status 05 whatever the image.
    bool failFirmwareCrc = false;
    // The answer to this firmware command (2: the end of the image) never comes.
    std::optional<uint8_t> silentFirmwareAnswer{};
    // History commands are confirmed but never answered.
    bool silentHistory = false;
    // The records are sent but the end marker never follows.
    bool withholdHistoryEnd = false;
    // Writes of the current time fail (the link stays up).
    bool refuseTime = false;
  };

  // What a reading in the advertisement says of the person on the scale.
  enum class ReadingKind { unstable, stable, steppedOff, overRange };

  using WeighingRun = ScaleWeighingRun;

  struct Weighing {
    base::Date time;
    double kilograms = 0;
    uint16_t impedance = 0;
  };

  static std::shared_ptr<SimulatedScale> create(std::string name = "RVBCS",
                                                std::array<uint8_t, 6> address = {0xF0, 0x11, 0x22, 0x33, 0x44, 0x55});

  // The scale's clock (the platform clock plus what the last time write changed).
  base::Date scaleNow() const;
  void storeWeighing(Weighing weighing);
  size_t storedWeighingCount() const;
  // A live reading on 2A9C (stable or not); false unless subscribed.
  bool sendLiveReading(const Weighing& weighing, bool stable);
  bool sendLiveReading(const Weighing& weighing, ReadingKind kind);
  void setLowBattery(std::optional<uint8_t> level);
  // The low-battery characteristic takes `value` as it is (one byte, two
  // bytes 01 flag, or anything else) and notifies it when subscribed.
  void setLowBatteryValue(const base::Bytes& value);
  // The value the test switch 1542 reads (03 01 once set).
  void setTestValue(const base::Bytes& value);
  base::Bytes testValue() const;
  // Values the history channel sends after the stored records and before
  // the end marker (an unknown byte, a record of 20 bytes, a short value).
  void setHistoryExtraValues(std::vector<base::Bytes> values);
  // The history commands written, in order, as hex ("0100000000", "02").
  std::vector<std::string> historyCommands() const;
  void setMisbehaviour(Misbehaviour misbehaviour);
  // The 13-byte reading of a weighing at the scale's clock offset.
  base::Bytes reading(const Weighing& weighing, bool stable) const;
  base::Bytes reading(const Weighing& weighing, ReadingKind kind) const;

  // Advertises `serviceData` as the service data of 181B; none removes it.
  void setAdvertisedReading(std::optional<base::Bytes> serviceData);
  void advertiseReading(const Weighing& weighing, ReadingKind kind);
  // Someone steps on the scale now: the readings of `run`, each stamped with
  // the scale's clock when it is shown (the held stable reading keeps its
  // stamp). A later call replaces a run still going.
  void stepOn(double kilograms, uint16_t impedance = 500, WeighingRun run = {});

  // The firmware revision 2A28 reads (the next one after a verified upgrade).
  std::string firmwareRevision() const;
  void setNextFirmwareRevision(std::string revision);

  // The image as acknowledged by the last confirmation byte on 1531.
  base::Bytes firmwareImage() const;
  // Every image byte that arrived on 1532 since the link came up.
  base::Bytes firmwareBytesReceived() const;
  // The firmware writes in order: "data <length>" for a packet on 1532,
  // "control <hex>" for a write to 1531.
  std::vector<std::string> firmwareTrace() const;
  // The connection parameters last written (8 bytes), if any.
  std::optional<base::Bytes> connectionParameters() const;

 protected:
  platform::ble::GattReply onRead(const platform::ble::Uuid& characteristic) override;
  platform::ble::GattReply onWrite(const platform::ble::Uuid& characteristic, const base::Bytes& value,
                                   platform::ble::WriteType type) override;
  platform::ble::GattReply onNotifyEnable(const platform::ble::Uuid& characteristic, bool enabled) override;
  void onDisconnect() override;

 private:
  SimulatedScale(std::string name, std::array<uint8_t, 6> address);

  platform::ble::GattReply historyCommand(const base::Bytes& value);
  void sendHistory(size_t index, uint64_t generation);
  // The drop fault fired: pending history stops and nothing more is confirmed.
  void dropLocked();
  void showRunStep(uint64_t generation, int step, double kilograms, uint16_t impedance, WeighingRun run);
  platform::ble::GattReply firmwareCommand(const base::Bytes& value);
  // Sends 10 <op> <status> on 1531 unless that answer is to stay silent.
  void answerFirmware(uint8_t op, uint8_t status);

  double clockOffset_ = 0;
  std::vector<Weighing> weighings_;
  std::optional<uint8_t> lowBattery_;
  Misbehaviour misbehaviour_;
  uint64_t historyGeneration_ = 0;
  bool linkDropping_ = false;  // the drop fault fired and the link is not yet down
  base::Bytes incomingImage_;
  std::vector<std::string> firmwareTrace_;
  base::Bytes firmwareImage_;
  std::optional<uint32_t> announcedLength_;  // by command 01
  bool imageVerified_ = false;               // command 04 matched what arrived
  std::string nextFirmwareRevision_ = "V1.2.4";
  uint64_t runGeneration_ = 0;
  std::optional<base::Bytes> stableShown_;  // the stable reading of the run being held
  std::optional<base::Bytes> connectionParameters_;
  std::vector<base::Bytes> historyExtra_;
  std::vector<std::string> historyCommands_;
};

}  // namespace blesim
