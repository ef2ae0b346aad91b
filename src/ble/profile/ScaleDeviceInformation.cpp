/*
 * Turns raw Device Information values into text or fields, and converts between a system id and
 * the address inside it. Size checks come before any iterator arithmetic or reader access, so a
 * raw value of the wrong size ends as none. The hex text from systemId is what macFromSystemId
 * takes, and systemIdForAddress builds the bytes for the opposite direction.
 */
#include "ble/profile/ScaleDeviceInformation.h"

#include <algorithm>

namespace {

// Digits 6 to 9 are the two middle bytes of a system id, which are no part of the address.
constexpr size_t kSystemIdDigits = 16;
constexpr size_t kMacTailFrom = 10;
constexpr size_t kMacHeadDigits = 6;

std::string textUpToZero(base::Bytes::const_iterator begin, base::Bytes::const_iterator end) {
  return std::string(begin, std::find(begin, end, uint8_t{0}));
}

}  // namespace

std::optional<std::string> ScaleDeviceInformation::serialNumber(const base::Bytes& value) {
  // A value that starts with a zero byte is not empty, so it gives an empty string rather than
  // none.
  if (value.empty()) return std::nullopt;
  return textUpToZero(value.begin(), value.end());
}

std::optional<std::string> ScaleDeviceInformation::firmwareRevision(const base::Bytes& value) {
  if (value.size() < kFirmwareTextLength) return std::nullopt;
  return textUpToZero(value.begin(), value.begin() + kFirmwareTextLength);
}

std::optional<std::string> ScaleDeviceInformation::systemId(const base::Bytes& value) {
  if (value.size() != kSystemIdLength) return std::nullopt;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : value) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

base::Bytes ScaleDeviceInformation::PnpId::data() const {
  return base::ByteWriter().u8(companyId).u16le(vendorId).u16le(productId).u16le(productVersion).take();
}

std::optional<ScaleDeviceInformation::PnpId> ScaleDeviceInformation::pnpId(const base::Bytes& value) {
  if (value.size() != kPnpIdLength) return std::nullopt;
  base::ByteReader r(value);
  // Within the 7 bytes checked above.
  PnpId id;
  id.companyId = r.u8().value();
  id.vendorId = r.u16le().value();
  id.productId = r.u16le().value();
  id.productVersion = r.u16le().value();
  return id;
}

std::string ScaleDeviceInformation::macFromSystemId(const std::string& systemIdText) {
  if (systemIdText.size() < kSystemIdDigits) return "";
  // 0102030000040506 gives 010203040506, without separators.
  return systemIdText.substr(0, kMacHeadDigits) + systemIdText.substr(kMacTailFrom);
}

base::Bytes ScaleDeviceInformation::systemIdForAddress(const std::array<uint8_t, 6>& address) {
  return {address[0], address[1], address[2], 0, 0, address[3], address[4], address[5]};
}
