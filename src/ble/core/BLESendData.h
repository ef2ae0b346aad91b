#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Date.h"
#include "ble/core/BLETaskOptions.h"

namespace platform::ble {
class Service;
class Characteristic;
}  // namespace platform::ble

// What a task sends: the target peripheral, the GATT service and
// characteristic (filled by the profile centre), the option dictionary and
// the typed arguments. Set up by the caller and the profile centre, read by
// the room and the central manager; every member is thread safe.
class BLESendData {
 public:
  std::shared_ptr<BLEPeripheralModal> pInfo() const;
  void setPInfo(std::shared_ptr<BLEPeripheralModal> pInfo);
  std::shared_ptr<platform::ble::Service> service() const;
  void setService(std::shared_ptr<platform::ble::Service> service);
  std::shared_ptr<platform::ble::Characteristic> characteristic() const;
  void setCharacteristic(std::shared_ptr<platform::ble::Characteristic> characteristic);

  // The option dictionary ("mDict").
  void setValueForKey(BLEOptionValue value, const std::string& key);
  void removeValueForKey(const std::string& key);
  std::optional<BLEOptionValue> valueForKey(const std::string& key) const;
  std::map<std::string, BLEOptionValue> mDict() const;
  // Typed reads: none when the key is absent or holds another type.
  std::optional<bool> boolForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<std::vector<platform::ble::Uuid>> uuidsForKey(const std::string& key) const;
  std::shared_ptr<BLETask> taskForKey(const std::string& key) const;
  std::shared_ptr<platform::ble::Characteristic> characteristicForKey(const std::string& key) const;

  base::Bytes dataValue() const;
  void setDataValue(base::Bytes value);
  std::optional<base::Date> dateValue() const;
  void setDateValue(std::optional<base::Date> value);
  // An object argument (a user record, an alarm slot), held as a shared_ptr.
  std::any objValue() const;
  void setObjValue(std::any value);
  template <typename T>
  std::shared_ptr<T> objValueAs() const {
    std::any v = objValue();
    auto* p = std::any_cast<std::shared_ptr<T>>(&v);
    return p ? *p : nullptr;
  }
  int64_t intValue() const;
  void setIntValue(int64_t value);
  bool boolValue() const;
  void setBoolValue(bool value);
  std::string strValue() const;
  void setStrValue(std::string value);
  std::vector<int64_t> arrayValue() const;
  void setArrayValue(std::vector<int64_t> value);

  // "[BLESendData]: pInfo:[%@] Service:[%@] Charact:[%@] mDict:[%@]"
  std::string description() const;

 private:
  mutable std::mutex mutex_;  // guards every field below
  std::shared_ptr<BLEPeripheralModal> pInfo_;
  std::shared_ptr<platform::ble::Service> service_;
  std::shared_ptr<platform::ble::Characteristic> characteristic_;
  std::map<std::string, BLEOptionValue> mDict_;
  base::Bytes dataValue_;
  std::optional<base::Date> dateValue_;
  std::any objValue_;
  int64_t intValue_ = 0;
  bool boolValue_ = false;
  std::string strValue_;
  std::vector<int64_t> arrayValue_;
};
