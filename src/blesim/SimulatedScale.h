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

// A body-composition scale as the scale profile describes it, hosted by a
// SimulatedCentral. It advertises as the scale ("RVBCS", manufacturer data
// 0x57 0x01 and its address, service 181B), keeps its clock, its device
// information and stored weighings, answers the history commands on the
// history channel, sends live readings on 2A9C and takes a firmware image
// (20-byte packets on 1532, a confirmation byte on 1531 every 100 bytes).
// Readings are 13-byte ScaleReadings in kilograms.
//
// Thread safety: as SimulatedBand.
class SimulatedScale final : public SimulatedVendorDevice {
 public:
  struct Misbehaviour {
    // After this many history or firmware packets the scale drops the link.
    std::optional<int> dropLinkAfterPackets{};
    bool silent = false;         // requests are lost
    bool shortRecords = false;   // readings and the count answer lose their last byte
    // Readings name no moment (month 13) and the count answer carries a
    // wrong type byte.
    bool corruptRecords = false;
  };

  struct Weighing {
    base::Date time;
    double kilograms = 0;
    uint16_t impedance = 0;
  };

  static std::shared_ptr<SimulatedScale> create(std::string name = "RVBCS",
                                                std::array<uint8_t, 6> address = {0xF0, 0x11, 0x22, 0x33, 0x44,
                                                                                  0x55});

  // The scale's clock (the platform clock plus what the last time write changed).
  base::Date scaleNow() const;
  void storeWeighing(Weighing weighing);
  size_t storedWeighingCount() const;
  // A live reading on 2A9C (stable or not); false unless subscribed.
  bool sendLiveReading(const Weighing& weighing, bool stable);
  void setLowBattery(std::optional<uint8_t> level);
  void setMisbehaviour(Misbehaviour misbehaviour);
  // The 13-byte reading of a weighing at the scale's clock offset.
  base::Bytes reading(const Weighing& weighing, bool stable) const;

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

  double clockOffset_ = 0;
  std::vector<Weighing> weighings_;
  std::optional<uint8_t> lowBattery_;
  Misbehaviour misbehaviour_;
  uint64_t historyGeneration_ = 0;
  bool linkDropping_ = false;  // the drop fault fired and the link is not yet down
  base::Bytes incomingImage_;
  std::vector<std::string> firmwareTrace_;
  base::Bytes firmwareImage_;
  std::optional<base::Bytes> connectionParameters_;
};

}  // namespace blesim
