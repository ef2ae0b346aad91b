#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "base/Result.h"

// The band's device information record (FF01), 16 to 20 bytes, little-endian:
// bytes 0 to 7 the device identifier (address masks at 2 and 3, feature,
// appearance, hardware and board versions at 4 to 7), the profile and firmware
// versions, then status and battery (18 bytes and more) or the second
// firmware version (20 bytes, over the same bytes). Unset numbers are 0.
class BandDeviceInfo {
 public:
  static constexpr size_t kMinLength = 16;
  static constexpr size_t kMaxLength = 20;

  // The wire fields of a record; the simulated band builds its answer from one.
  struct Record {
    std::array<uint8_t, 8> deviceId{};  // bytes 0 to 7
    uint32_t profileVersion = 0;
    uint32_t firmwareVersion = 0;
    size_t length = kMinLength;     // 16 to 20
    uint8_t status = 0;             // byte 16, lengths 18 and 19
    uint8_t battery = 0;            // byte 17, lengths 18 and 19
    uint32_t firmwareVersion2 = 0;  // bytes 16 to 19, length 20 (status and battery are its low bytes)
  };

  BandDeviceInfo() = default;

  // A record parsed with setupWithData; a refused record stays unfilled (model 0).
  static BandDeviceInfo initWithData(const base::Bytes& data);
  // Parses the layout; bytes past 20 are not read. Fewer than 16 bytes logs
  // "[BLE] error with device info: %@" and parses nothing.
  base::Status setupWithData(const base::Bytes& data);
  // Lays out a record; a length outside 16 to 20 is refused.
  static base::Result<base::Bytes> encode(const Record& record);

  // The model: 0 unparsed, 3 for feature 6 or 9, 2 for feature 5 or hardware
  // 208 with feature 0, 1 for records shorter than 20 bytes, else 4.
  int64_t bandType() const;
  // The 8-bit and 16-bit address masks: parsed from the record, or for model 3
  // from `readMacAddr` (its last byte; its last two bytes). A readMacAddr too
  // short for that logs "read mac addr null." and answers the stored value.
  int32_t m_MacAddressMask() const;
  int32_t m_MacAddressMask16() const;

  // "a.b.c.d" from the firmware version's bytes, most significant first; empty when not above 0.
  std::string prettyFirmwareVersion() const;
  // "V6.16.8.10" -> the value whose bytes are 6, 16, 8, 10; 0 for any other form.
  static int32_t getVersionWithBandFirmwareVStr(std::string_view text);
  // A decimal text cut to 8 bits; text that is no number counts as 0.
  static int32_t decimal8bitStrToHexInt(std::string_view text);
  bool isEqualFirmwareV(std::string_view text) const;
  bool isequalFirmware2V(std::string_view text) const;
  bool isLowerThanFirmwareV(std::string_view text) const;

  // For log lines: the device id and the address read are masked.
  std::string description() const;
  // A record's bytes for a log line, the device id's 8 bytes masked.
  static std::string describeMasked(const base::Bytes& data);

  int32_t feature() const { return feature_; }
  int32_t appearance() const { return appearance_; }
  int32_t PCBVersion() const { return PCBVersion_; }
  int32_t profileVersion() const { return profileVersion_; }
  int32_t firmwareVersion() const { return firmwareVersion_; }
  int32_t hardwareVersion() const { return hardwareVersion_; }
  int32_t status() const { return status_; }
  int32_t battery() const { return battery_; }
  int32_t firmwareVersion2() const { return firmwareVersion2_; }
  const std::string& deviceID() const { return deviceID_; }
  const std::string& readMacAddr() const { return readMacAddr_; }
  void setReadMacAddr(std::string address) { readMacAddr_ = std::move(address); }

 private:
  // Written back by the model-3 accessors, which read them from readMacAddr.
  mutable int32_t m_MacAddressMask_ = 0;
  mutable int32_t m_MacAddressMask16_ = 0;
  int32_t feature_ = 0;
  int32_t appearance_ = 0;
  int32_t PCBVersion_ = 0;
  int32_t profileVersion_ = 0;
  int32_t firmwareVersion_ = 0;
  int32_t hardwareVersion_ = 0;
  int32_t status_ = 0;
  int32_t battery_ = 0;
  int32_t firmwareVersion2_ = 0;
  std::string deviceID_;
  std::string readMacAddr_;
};
