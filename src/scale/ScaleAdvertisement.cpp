/*
 * Decides whether an advertisement comes from the scale, testing name, manufacturer data, bound
 * address and service list in turn and stopping at the first mismatch. The manufacturer bytes are
 * turned into hex text first, so the prefix test and the address cut work on characters.
 */
#include "scale/ScaleAdvertisement.h"

#include <algorithm>
#include <cctype>

namespace scale {
namespace {

constexpr size_t kMinManufacturerHexLength = 16;  // "longer than 15 characters": 8 bytes
constexpr size_t kMacHexLength = 12;

std::string upper(std::string s) {
  // The unsigned parameter matters: toupper is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

std::string hexString(const base::Bytes& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

bool isScaleServiceUUID(const std::string& uuid) {
  std::string u = upper(uuid);
  return u == kScaleServiceUUID || u == "0000181B-0000-1000-8000-00805F9B34FB";
}

bool recogniseScaleAdvertisement(ScannedScale& record, const Advertisement& adv,
                                 const std::optional<std::string>& requiredMac) {
  record.localName = adv.localName;
  if (adv.localName != kScaleLocalName) return false;
  record.serviceUUIDs = adv.serviceUUIDs;
  std::string hex = hexString(adv.manufacturerData);
  // The length test also protects the cut below, where fewer than 12 digits would make the
  // subtraction wrap.
  if (hex.rfind("5701", 0) != 0 || hex.size() < kMinManufacturerHexLength) return false;
  record.macAddr = upper(hex.substr(hex.size() - kMacHexLength));
  if (requiredMac && *requiredMac != record.macAddr) return false;
  if (std::none_of(adv.serviceUUIDs.begin(), adv.serviceUUIDs.end(), isScaleServiceUUID)) return false;
  record.type = kScalePeripheralType;
  return true;
}

}  // namespace scale
