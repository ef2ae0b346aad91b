#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Date.h"
#include "ble/profile/BandBatteryInfo.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandStatisticsInfo.h"
#include "blesim/SimulatedVendorDevice.h"

namespace blesim {

// A band as the band profile describes it, hosted by a SimulatedCentral. It
// advertises as a band ("Zentrix", manufacturer data 0x57 0x01 and its
// address, services FEE0 and FEE7), keeps its device information, battery,
// statistics, user and clock, stores activity minutes (3 bytes each) and
// streams them in blocks from a requested date, answers the FF03 codes and
// takes a firmware image. A call-reminder write that switches the reminder
// on is answered on FF03 with the phone-call subscription's result. Every write is parsed; a malformed one fails as an
// ATT error and changes nothing. What it received is logged and kept in
// received().
//
// Thread safety: the setters and observers may be called from any thread;
// the device's handlers run on its own queue.
class SimulatedBand final : public SimulatedVendorDevice {
 public:
  // A test can make the band misbehave.
  struct Misbehaviour {
    // After this many stream or firmware packets the band drops the link.
    std::optional<int> dropLinkAfterPackets;
    // Requests are lost: no answer, no notification.
    bool silent = false;
    // Records read and block headers sent lose their last byte.
    bool shortRecords = false;
    // Block headers carry a wrong type byte.
    bool corruptRecords = false;
    // The firmware information is answered with the refusal 11.
    bool refuseFirmwareInfo = false;
    // A complete image is answered with the refusal 1 and not applied.
    bool refuseVerifiedImage = false;
  };

  // The address is 6 bytes, most significant first.
  static std::shared_ptr<SimulatedBand> create(std::string name = "Zentrix",
                                               std::array<uint8_t, 6> address = {0xC8, 0x0F, 0x10, 0xAA, 0xBB, 0xCC});

  BandDeviceInfo::Record deviceRecord() const;
  void setDeviceRecord(BandDeviceInfo::Record record);
  // The firmware the band runs (6.16.8.16 unless set), a << 24 | b << 16 | c << 8 | d.
  void setFirmwareVersion(uint32_t version);
  void setBattery(BandBatteryInfo battery);
  void setStatistics(BandStatisticsInfo statistics);
  void setRealTimeSteps(uint32_t steps);
  // The user the band holds (none: a fresh band).
  std::optional<int32_t> storedUser() const;
  void setStoredUser(std::optional<int32_t> uid);
  // Whether a new user is confirmed by a tap (FF03 10) after the refusal 6.
  void setConfirmsPairByTap(bool confirms);
  // Seconds from the refusal 6 to the tap (1 unless set; negative is 0).
  void setTapDelay(double seconds);
  // The band's clock (the platform clock plus what set-time changed).
  base::Date bandNow() const;
  // Stores `minutes` (3 bytes each) from the minute of `start` on.
  void storeMinutes(base::Date start, const base::Bytes& minutes);
  size_t storedMinuteCount() const;
  // Minutes a block carries at most.
  void setBlockMinutes(int minutes);
  // Seconds between two packets the band sends by itself.
  void setPacketInterval(double seconds);
  void setMisbehaviour(Misbehaviour misbehaviour);

  std::optional<uint16_t> goal() const;
  std::map<uint8_t, base::Bytes> alarms() const;  // slot -> the 11-byte command
  std::optional<base::Bytes> phoneNotifySetting() const;
  // What the band answers on FF03 after a call-reminder write that switches
  // the reminder on: 25 authorised (unless set), 26 failed, or nothing.
  enum class PhoneCallAnswer { authorised, failed, silent };
  void setPhoneCallAnswer(PhoneCallAnswer answer);
  // The last image received in full and verified; its version is applied at reboot.
  base::Bytes firmwareImage() const;
  size_t firmwareBytesReceived() const;
  // The length of every packet written to FF08, in order.
  std::vector<size_t> firmwarePacketSizes() const;
  // When each of those packets arrived, in monotonic clock seconds.
  std::vector<double> firmwarePacketTimes() const;
  int keepConnectionCount() const;
  // The wearer's band raises a one-byte notice on FF03 (0x21 got up, 0x22
  // 10,000 steps, other codes a goal); only a connected band with FF03
  // notifications on sends it. False when it could not be sent.
  bool sendNotice(uint8_t code);

 protected:
  platform::ble::GattReply onRead(const platform::ble::Uuid& characteristic) override;
  platform::ble::GattReply onWrite(const platform::ble::Uuid& characteristic, const base::Bytes& value,
                                   platform::ble::WriteType type) override;
  platform::ble::GattReply onDiscoverServices(const std::vector<platform::ble::Uuid>& requested) override;
  platform::ble::GattReply onNotifyEnable(const platform::ble::Uuid& characteristic, bool enabled) override;
  void onDisconnect() override;

 private:
  explicit SimulatedBand(std::string name, std::array<uint8_t, 6> address);

  // All below run on the device's queue.
  platform::ble::GattReply writeControl(const base::Bytes& value);
  platform::ble::GattReply writeUserInfo(const base::Bytes& value);
  platform::ble::GattReply writeTime(const base::Bytes& value);
  platform::ble::GattReply firmwareInfo(const base::Bytes& value);
  void firmwarePacket(const base::Bytes& value);
  void startStream(base::Date from);
  void sendNextStreamPacket(uint64_t generation);
  // Ends the block stream in progress (under stateMutex_).
  void cancelStreamLocked();
  void sendCode(uint8_t code);
  BandDeviceInfo deviceInfoLocked() const;
  base::Bytes shortened(base::Bytes record) const;

  BandDeviceInfo::Record record_;
  BandBatteryInfo battery_;
  BandStatisticsInfo statistics_;
  uint32_t realTimeSteps_ = 0;
  std::optional<int32_t> storedUser_;
  base::Bytes storedUserRecord_;
  bool confirmsPairByTap_ = true;
  double tapDelay_ = 1.0;
  double clockOffset_ = 0;  // band clock minus platform clock
  int8_t zoneHours_ = 0;
  std::map<int64_t, std::array<uint8_t, 3>> minutes_;  // by minute since 1970
  int blockMinutes_ = 240;
  double packetInterval_ = 0.001;
  Misbehaviour misbehaviour_;
  std::vector<base::Bytes> outbox_;
  size_t outboxNext_ = 0;
  uint64_t streamGeneration_ = 0;
  std::optional<uint16_t> goal_;
  std::map<uint8_t, base::Bytes> alarms_;
  std::optional<base::Bytes> phoneNotify_;
  PhoneCallAnswer phoneCallAnswer_ = PhoneCallAnswer::authorised;
  std::optional<uint16_t> expectedImageLength_;
  uint16_t expectedImageCrc_ = 0;
  uint32_t expectedImageVersion_ = 0;
  base::Bytes incomingImage_;
  std::vector<size_t> firmwarePackets_;
  std::vector<double> firmwarePacketTimes_;
  base::Bytes firmwareImage_;
  std::optional<uint32_t> pendingFirmware_;
  int keepConnections_ = 0;
};

}  // namespace blesim
