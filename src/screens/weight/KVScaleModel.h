#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One row of the scale device page: a title, a detail, what it shows
// (0 the merge setting, 1 firmware version, 2 device id, 3 MAC address),
// its cell layout (0 with a state text, 2 with a detail and an arrow) and the
// connection state it was made for. The icon is empty on this page. A plain
// value.
class KVScaleModel {
 public:
  static constexpr int64_t kItemTypeMerge = 0;
  static constexpr int64_t kItemTypeFirmware = 1;
  static constexpr int64_t kItemTypeDeviceId = 2;
  static constexpr int64_t kItemTypeMacAddress = 3;
  static constexpr int64_t kAccessoryTypeState = 0;
  static constexpr int64_t kAccessoryTypeDetail = 2;

  std::string iconName;
  std::string itemName;
  std::string itemDetailName;
  int64_t itemType = kItemTypeMerge;
  int64_t accessoryType = kAccessoryTypeState;
  bool enabled = false;
};

using KVScaleModelPtr = std::shared_ptr<KVScaleModel>;
