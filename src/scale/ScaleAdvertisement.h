#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace scale {

// What a scan saw of one peripheral.
struct Advertisement {
  std::string localName;
  std::vector<std::string> serviceUUIDs;
  base::Bytes manufacturerData;
};

// The fields of the scanned-peripheral record that recognition fills, in the order it
// fills them: a record rejected half-way keeps what was stored before the rejection.
struct ScannedScale {
  std::string localName;
  std::vector<std::string> serviceUUIDs;
  std::string macAddr;  // 12 upper-case hex digits
  std::string type;     // "pScale" once recognised
};

inline constexpr const char* kScaleLocalName = "RVBCS";
inline constexpr const char* kScaleServiceUUID = "181B";
inline constexpr const char* kScalePeripheralType = "pScale";

// The scale is the peripheral named exactly "RVBCS" whose manufacturer data begins with
// 0x57 0x01 and holds at least 8 bytes (the last six are its MAC address) and which lists
// service 181B. `requiredMac` (the bound scale's, for the background scan) is checked after
// the MAC is stored and before the service list, and must equal it exactly.
bool recogniseScaleAdvertisement(ScannedScale& record, const Advertisement& adv,
                                 const std::optional<std::string>& requiredMac = std::nullopt);

// Lower-case hexadecimal, two characters a byte, no separators.
std::string hexString(const base::Bytes& data);

// Whether a service UUID text names 181B, in its short or its full Bluetooth base form.
bool isScaleServiceUUID(const std::string& uuid);

}  // namespace scale
