#pragma once

#include <vector>

#include "platform/ble/BleUuid.h"

// The scale's GATT map: Body Composition 181B (with the vendor history
// channel), Device Information 180A and the vendor service 1530 for
// configuration and firmware. Vendor UUIDs share one 128-bit base.
struct ScaleGatt {
  using Uuid = platform::ble::Uuid;

  static inline const Uuid kBodyCompositionService = Uuid::fromShort(0x181B);
  static inline const Uuid kDeviceInformationService = Uuid::fromShort(0x180A);
  static inline const Uuid kVendorService = Uuid::of("00001530-0000-3512-2118-0009AF100700");

  static inline const Uuid kFeature = Uuid::fromShort(0x2A9B);  // discovered, never read
  static inline const Uuid kHistory = Uuid::of("00002A2F-0000-3512-2118-0009AF100700");
  static inline const Uuid kCurrentTime = Uuid::fromShort(0x2A2B);
  static inline const Uuid kMeasurement = Uuid::fromShort(0x2A9C);  // live readings

  static inline const Uuid kSerialNumber = Uuid::fromShort(0x2A25);
  static inline const Uuid kSoftwareRevision = Uuid::fromShort(0x2A28);
  static inline const Uuid kSystemId = Uuid::fromShort(0x2A23);
  static inline const Uuid kPnpId = Uuid::fromShort(0x2A50);

  static inline const Uuid kFirmwareData = Uuid::of("00001532-0000-3512-2118-0009AF100700");
  static inline const Uuid kFirmwareControl = Uuid::of("00001531-0000-3512-2118-0009AF100700");
  static inline const Uuid kConnectionParameters = Uuid::fromShort(0x2A04);
  static inline const Uuid kTestSwitch = Uuid::of("00001542-0000-3512-2118-0009AF100700");
  static inline const Uuid kLowBattery = Uuid::of("00001543-0000-3512-2118-0009AF100700");

  // Discovery order: services 181B, 180A, 1530, and each one's characteristics.
  static std::vector<Uuid> services() { return {kBodyCompositionService, kDeviceInformationService, kVendorService}; }
  static std::vector<Uuid> bodyCompositionCharacteristics() { return {kFeature, kHistory, kCurrentTime, kMeasurement}; }
  static std::vector<Uuid> deviceInformationCharacteristics() {
    return {kSerialNumber, kSoftwareRevision, kSystemId, kPnpId};
  }
  static std::vector<Uuid> vendorCharacteristics() {
    return {kFirmwareData, kFirmwareControl, kConnectionParameters, kTestSwitch, kLowBattery};
  }
};
