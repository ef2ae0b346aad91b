#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/Bytes.h"

// The four Device Information values of the scale (180A) and the address a
// system id carries. Each parser answers none for a value it does not take.
struct ScaleDeviceInformation {
  static constexpr size_t kSystemIdLength = 8;
  static constexpr size_t kPnpIdLength = 7;
  static constexpr size_t kFirmwareTextLength = 6;

  // Serial Number (2A25): a non-empty value up to its first zero byte.
  static std::optional<std::string> serialNumber(const base::Bytes& value);
  // Firmware Revision (2A28): the first six bytes of a value of at least six,
  // up to a zero byte among them.
  static std::optional<std::string> firmwareRevision(const base::Bytes& value);
  // System ID (2A23): exactly 8 bytes as 16 upper-case hex digits, byte 0 first.
  static std::optional<std::string> systemId(const base::Bytes& value);

  // PnP ID (2A50): exactly 7 bytes; the 16-bit fields little-endian.
  struct PnpId {
    uint8_t companyId = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t productVersion = 0;
    base::Bytes data() const;
    bool operator==(const PnpId&) const = default;
  };
  static std::optional<PnpId> pnpId(const base::Bytes& value);

  // The scale's address from the hex system id: its first 6 digits and its
  // digits from index 10 on; "" for fewer than 16 digits.
  static std::string macFromSystemId(const std::string& systemIdText);
  // The system id the scale derives from its 6-byte address (most
  // significant first), so that macFromSystemId gives the address back.
  static base::Bytes systemIdForAddress(const std::array<uint8_t, 6>& address);
};
