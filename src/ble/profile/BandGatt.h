#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/ble/BleUuid.h"

// The band's GATT map: the vendor service FEE0 with FF01 to FF0D and FF0F
// (there is no FF0E), the address service FEE7 with FEC9 and the Immediate
// Alert service 1802 with its Alert Level 2A06.
struct BandGatt {
  using Uuid = platform::ble::Uuid;

  static inline const Uuid kMainService = Uuid::fromShort(0xFEE0);
  static inline const Uuid kAddressService = Uuid::fromShort(0xFEE7);
  static inline const Uuid kAlertService = Uuid::fromShort(0x1802);

  static inline const Uuid kDeviceInfo = Uuid::fromShort(0xFF01);        // BandDeviceInfo, read
  static inline const Uuid kBroadcast = Uuid::fromShort(0xFF02);         // one byte, written
  static inline const Uuid kNotify = Uuid::fromShort(0xFF03);            // result and event codes
  static inline const Uuid kUserInfo = Uuid::fromShort(0xFF04);          // BandUserInfo
  static inline const Uuid kControlPoint = Uuid::fromShort(0xFF05);      // commands
  static inline const Uuid kRealTimeSteps = Uuid::fromShort(0xFF06);     // read and notified
  static inline const Uuid kActivityData = Uuid::fromShort(0xFF07);      // BandRawData blocks
  static inline const Uuid kFirmwareData = Uuid::fromShort(0xFF08);      // 20-byte packets
  static inline const Uuid kLEParam = Uuid::fromShort(0xFF09);           // BandLEParam
  static inline const Uuid kDateTime = Uuid::fromShort(0xFF0A);          // 12 bytes
  static inline const Uuid kStatistics = Uuid::fromShort(0xFF0B);        // BandStatisticsInfo
  static inline const Uuid kBattery = Uuid::fromShort(0xFF0C);           // BandBatteryInfo
  static inline const Uuid kTest = Uuid::fromShort(0xFF0D);              // test channel
  static inline const Uuid kPhoneCallSetting = Uuid::fromShort(0xFF0F);  // 2 bytes
  static inline const Uuid kAddress = Uuid::fromShort(0xFEC9);           // 6 address bytes
  static inline const Uuid kAlertLevel = Uuid::fromShort(0x2A06);        // vibration on newer firmware

  // Services asked for in discovery, in order: FEE0, FEE7, 1802.
  static std::vector<Uuid> services() { return {kMainService, kAddressService, kAlertService}; }
  // The fourteen main-service characteristics in discovery order.
  static std::vector<Uuid> mainCharacteristics() {
    return {kDeviceInfo,   kBroadcast, kNotify,   kUserInfo,   kControlPoint, kRealTimeSteps, kActivityData,
            kFirmwareData, kLEParam,   kDateTime, kStatistics, kBattery,      kTest,          kPhoneCallSetting};
  }
  static std::vector<Uuid> alertCharacteristics() { return {kAlertLevel}; }
  static std::vector<Uuid> addressCharacteristics() { return {kAddress}; }

  // Parses a UUID as the band profile writes it ("0xFF07"), or in any form
  // the platform's UUID type reads.
  static std::optional<Uuid> parseUuid(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    return Uuid::parse(text);
  }
};
