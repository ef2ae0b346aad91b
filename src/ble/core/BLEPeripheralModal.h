#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/ble/BleUuid.h"

namespace platform::ble {
class Peripheral;
}

// A scanned or known peripheral: the platform peripheral and what a
// recogniser read from its advertisement. A plain value: filled on one
// thread (the central's queue for scans, a controller's queue otherwise)
// before it is published, then read.
class BLEPeripheralModal {
 public:
  // A record holding the peripheral, its name, its identifier as UUID text
  // and its state text ("Disconnected", "Connecting", "Connected", else "").
  static std::shared_ptr<BLEPeripheralModal> initWithCBPeripheral(
      const std::shared_ptr<platform::ble::Peripheral>& peripheral);

  // Whether every listed service is among the peripheral's discovered
  // services (NO at once when fewer are discovered than listed).
  bool containServices(const std::vector<platform::ble::Uuid>& services) const;
  // Whether the first discovered service with that UUID has the characteristic.
  bool containCharacterInService(const platform::ble::Uuid& characteristic, const platform::ble::Uuid& service) const;
  // "[%@-%@]-[macAddr]%@--[ID]%@--%@--%@": type, name, address, identifier,
  // state text, signal strength.
  std::string description() const;

  const std::shared_ptr<platform::ble::Peripheral>& peripheral() const { return peripheral_; }
  void setPeripheral(std::shared_ptr<platform::ble::Peripheral> p) { peripheral_ = std::move(p); }
  // "pBand" or "pScale", given by the recogniser that accepted it.
  const std::string& type() const { return type_; }
  void setType(std::string v) { type_ = std::move(v); }
  const std::string& macAddr() const { return macAddr_; }
  void setMacAddr(std::string v) { macAddr_ = std::move(v); }
  const std::string& identiferUUID() const { return identiferUUID_; }
  void setIdentiferUUID(std::string v) { identiferUUID_ = std::move(v); }
  const std::string& name() const { return name_; }
  void setName(std::string v) { name_ = std::move(v); }
  const std::string& state() const { return state_; }
  void setState(std::string v) { state_ = std::move(v); }
  const std::string& channel() const { return channel_; }
  void setChannel(std::string v) { channel_ = std::move(v); }
  bool isConnectable() const { return isConnectable_; }
  void setIsConnectable(bool v) { isConnectable_ = v; }
  const std::string& localName() const { return localName_; }
  void setLocalName(std::string v) { localName_ = std::move(v); }
  const std::string& manufactureData() const { return manufactureData_; }
  void setManufactureData(std::string v) { manufactureData_ = std::move(v); }
  const std::vector<platform::ble::Uuid>& serviceUUIDs() const { return serviceUUIDs_; }
  void setServiceUUIDs(std::vector<platform::ble::Uuid> v) { serviceUUIDs_ = std::move(v); }
  const std::map<platform::ble::Uuid, base::Bytes>& serviceDataDict() const { return serviceDataDict_; }
  void setServiceDataDict(std::map<platform::ble::Uuid, base::Bytes> v) { serviceDataDict_ = std::move(v); }
  // None until a scan stores the signal strength of an accepted advertisement.
  std::optional<int64_t> RSSI() const { return RSSI_; }
  void setRSSI(std::optional<int64_t> v) { RSSI_ = v; }

 private:
  std::shared_ptr<platform::ble::Peripheral> peripheral_;
  std::string type_;
  std::string macAddr_;
  std::string identiferUUID_;
  std::string name_;
  std::string state_;
  std::string channel_;
  bool isConnectable_ = false;
  std::string localName_;
  std::string manufactureData_;
  std::vector<platform::ble::Uuid> serviceUUIDs_;
  std::map<platform::ble::Uuid, base::Bytes> serviceDataDict_;
  std::optional<int64_t> RSSI_;
};

// The UUID as lower-case hexadecimal of its bytes (the shortest form the
// platform keeps: 2, 4 or 16 bytes), with a dash after the bytes at indexes
// 3, 5, 7 and 9 whatever the length: "0000fee0-0000-1000-8000-00805f9b34fb",
// "fee0", "12345678-".
std::string representativeString(const platform::ble::Uuid& uuid);
