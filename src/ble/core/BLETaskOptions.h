#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "platform/ble/BleUuid.h"

class BLETask;
class BLEPeripheralModal;

namespace platform::ble {
class Characteristic;
}

// Keys of the send data's option dictionary; each constant is its own text.
inline constexpr const char* kUUIDs = "kUUIDs";
inline constexpr const char* kEnableNotify = "kEnableNotify";
inline constexpr const char* kEnableNotifyWatcher = "kEnableNotifyWatcher";
inline constexpr const char* kPeripheralType = "kPeripheralType";
inline constexpr const char* kServiceUUIDs = "kServiceUUIDs";
inline constexpr const char* kNotifyValueType = "kNotifyValueType";
inline constexpr const char* kNotifyCompareType = "kNotifyCompareType";
inline constexpr const char* kScanDuplicate = "kScanDuplicate";
inline constexpr const char* kScanSpecifiedMACADDR = "kScanSpecifiedMACADDR";
inline constexpr const char* kBLETask = "kBLETask";
inline constexpr const char* kCBCharacteristisc = "kCBCharacteristisc";
inline constexpr const char* kWatchCharacterStr = "kWatchCharacterStr";
inline constexpr const char* kForceClear = "kForceClear";
inline constexpr const char* kForcePair = "kForcePair";

// One option value: a boolean number, a number, a text, a list of UUIDs, a
// task ("kBLETask") or a platform characteristic ("kCBCharacteristisc").
// Readers accept only the type the key is documented with: a text "YES" is
// not a boolean.
using BLEOptionValue = std::variant<bool, int64_t, std::string, std::vector<platform::ble::Uuid>,
                                    std::shared_ptr<BLETask>, std::shared_ptr<platform::ble::Characteristic>>;

// Task statuses: `status`, `wstatus`, `rstatus` and `nstatus` all use them.
inline constexpr int64_t kBLEStatusNotStarted = 0;
inline constexpr int64_t kBLEStatusStarted = 1;
inline constexpr int64_t kBLEStatusFailed = 2;
inline constexpr int64_t kBLEStatusDone = 3;

// What a watch subject carries: an accepted scan record (scan tasks), the
// packets of a list slot or the bytes of a data slot (watch tasks).
using BLEWatchValue = std::variant<std::shared_ptr<BLEPeripheralModal>, std::vector<base::Bytes>, base::Bytes>;

// The domain of the errors a task's result subject ends with; the message is
// the task's `msg`.
inline constexpr const char* kBLETaskErrorDomain = "ble.task";
