/*
 * Parses and lays out the band's device information record and answers questions about model,
 * address masks and firmware from the parsed fields. setupWithData fills the fields, and bandType
 * derives the model from them on each call instead of storing it. The mask accessors depend on
 * that model: for model 3 they read the address text given to setReadMacAddr, so that text has to
 * be set first. Version texts are packed into the same 32-bit form as the record's versions, which
 * lets the comparisons work on plain integers.
 */
#include "ble/profile/BandDeviceInfo.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/Format.h"
#include "ble/profile/BleProfileError.h"
#include "ble/profile/detail/ProfileSupport.h"
#include "foundation/KVLogger.h"
#include "foundation/LogMask.h"

namespace {

// Reads hexadecimal digits, all of them or nothing.
std::optional<int32_t> parseHex(std::string_view digits) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The unsigned copy keeps the top byte from sign-extending when shifted.
std::string versionText(int32_t version) {
  auto v = static_cast<uint32_t>(version);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  return buf;
}

}  // namespace

// With the status dropped, a caller can tell a refused record by bandType() being 0, because
// deviceID_ is still empty.
BandDeviceInfo BandDeviceInfo::initWithData(const base::Bytes& data) {
  BandDeviceInfo info;
  (void)info.setupWithData(data);  // a refused record stays unfilled; the error is logged
  return info;
}

base::Status BandDeviceInfo::setupWithData(const base::Bytes& data) {
  // Checked before any field is touched, so a refused record leaves the values of an earlier parse
  // in place.
  if (data.size() < kMinLength) {
    KVERR(base::stringWithFormat("[BLE] error with device info: %@", describeMasked(data)));
    return bleProfileError(BleProfileErrc::recordLength,
                           "device information of " + std::to_string(data.size()) + " bytes, at least 16 expected");
  }
  base::ByteReader r(data);
  // The reads below stay within the 16 bytes checked above.
  auto id = r.bytes(8).value();
  // Sixteen hex digits and the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X%02X%02X", id[0], id[1], id[2], id[3], id[4], id[5], id[6],
                id[7]);
  deviceID_ = hex;
  m_MacAddressMask_ = id[3];
  // Byte 2 is the high byte: 0x12 and 0x34 give 0x1234.
  m_MacAddressMask16_ = id[2] * 256 + id[3];
  feature_ = id[4];
  appearance_ = id[5];
  hardwareVersion_ = id[6];
  PCBVersion_ = id[7];
  profileVersion_ = static_cast<int32_t>(r.u32le().value());
  firmwareVersion_ = static_cast<int32_t>(r.u32le().value());
  // Reset first, so that parsing a shorter record into a used object keeps nothing from the
  // previous one. The -1 marks a missing second version and is what bandType tests.
  status_ = 0;
  battery_ = 0;
  firmwareVersion2_ = -1;
  if (data.size() >= 18) {
    status_ = data[16];
    battery_ = data[17];
  }
  // The reader stands at byte 16 after 8 + 4 + 4 bytes, so this covers the two bytes just taken as
  // status and battery as well.
  if (data.size() >= 20) firmwareVersion2_ = static_cast<int32_t>(r.u32le().value());
  return {};
}

base::Result<base::Bytes> BandDeviceInfo::encode(const Record& record) {
  if (record.length < kMinLength || record.length > kMaxLength) {
    return bleProfileError(BleProfileErrc::recordLength, "device information of " + std::to_string(record.length) +
                                                             " bytes asked for, 16 to 20 possible");
  }
  base::ByteWriter w;
  w.bytes(record.deviceId.data(), record.deviceId.size()).u32le(record.profileVersion).u32le(record.firmwareVersion);
  if (record.length == kMaxLength) {
    w.u32le(record.firmwareVersion2);
  } else if (record.length >= 18) {
    w.u8(record.status).u8(record.battery);
  }
  base::Bytes out = w.take();
  // Pads the lengths the branches leave short: 17 gets one zero after the versions, 19 one zero
  // after the battery.
  out.resize(record.length, 0);
  return out;
}

int64_t BandDeviceInfo::bandType() const {
  if (deviceID_.empty()) return 0;
  // The feature tests come before the length test, so a 16-byte record with feature 6 is still
  // model 3.
  if (feature_ == 6 || feature_ == 9) return 3;
  if (feature_ == 5 || (hardwareVersion_ == 0xD0 && feature_ == 0)) return 2;
  if (firmwareVersion2_ == -1) return 1;
  return 4;
}

int32_t BandDeviceInfo::m_MacAddressMask() const {
  if (bandType() != 3) return m_MacAddressMask_;
  std::optional<int32_t> mask;
  if (readMacAddr_.size() >= 3) mask = parseHex(std::string_view(readMacAddr_).substr(readMacAddr_.size() - 2));
  if (!mask) {
    KVLOG("read mac addr null.");
    return m_MacAddressMask_;
  }
  // Overwrites the record's value, so a later call with an unusable address answers this mask. The
  // write happens in a const method, so concurrent calls on one object need outside locking.
  m_MacAddressMask_ = *mask;
  return m_MacAddressMask_;
}

int32_t BandDeviceInfo::m_MacAddressMask16() const {
  if (bandType() != 3) return m_MacAddressMask16_;
  std::optional<int32_t> mask;
  // Expects twelve digits without separators: "A1B2C3D4E5F6" yields "E5F6", or 0xE5F6. A colon
  // among the four characters makes parseHex refuse them.
  if (readMacAddr_.size() >= 12) mask = parseHex(std::string_view(readMacAddr_).substr(8, 4));
  if (!mask) {
    KVLOG("read mac addr null.");
    return m_MacAddressMask16_;
  }
  m_MacAddressMask16_ = *mask;
  return m_MacAddressMask16_;
}

std::string BandDeviceInfo::prettyFirmwareVersion() const {
  // The value is signed, so a first byte of 128 or more also gives the empty text.
  if (firmwareVersion_ <= 0) return "";
  return versionText(firmwareVersion_);
}

int32_t BandDeviceInfo::decimal8bitStrToHexInt(std::string_view text) {
  // Leading blanks, an optional sign and the digits that follow count, as a
  // platform number parse of the text would take them.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Unsigned arithmetic may wrap on long input without harming the low 8 bits: "300" gives 44 and
  // "-1" gives 255.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + uint32_t(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value & 0xff);
}

int32_t BandDeviceInfo::getVersionWithBandFirmwareVStr(std::string_view text) {
  if (text.empty() || (text[0] != 'V' && text[0] != 'v')) return 0;
  text.remove_prefix(1);
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t dot; (dot = text.find('.', start)) != std::string_view::npos; start = dot + 1) {
    parts.push_back(text.substr(start, dot - start));
  }
  // The text after the last dot, which the loop does not reach.
  parts.push_back(text.substr(start));
  if (parts.size() != 4) return 0;
  uint32_t version = 0;
  // Each part is already within 0 to 255, so none spills into its neighbour: 6, 16, 8, 10 become
  // 0x0610080A.
  for (auto part : parts) version = (version << 8) | static_cast<uint32_t>(decimal8bitStrToHexInt(part));
  return static_cast<int32_t>(version);
}

bool BandDeviceInfo::isEqualFirmwareV(std::string_view text) const {
  return getVersionWithBandFirmwareVStr(text) == firmwareVersion_;
}

bool BandDeviceInfo::isequalFirmware2V(std::string_view text) const {
  return getVersionWithBandFirmwareVStr(text) == firmwareVersion2_;
}

// The comparison is signed and strict; malformed text counts as version 0, so no positive version
// is lower than it.
bool BandDeviceInfo::isLowerThanFirmwareV(std::string_view text) const {
  return firmwareVersion_ < getVersionWithBandFirmwareVStr(text);
}

// Calls the mask accessors, so for model 3 it can update the stored masks or log a line itself.
std::string BandDeviceInfo::description() const {
  return base::stringWithFormat(
      "[BLE Device Info] ==> \n"
      "deviceID: %@\n"
      "feature: %d\n"
      "appearance: %d\n"
      "hardwareVersion: %d\n"
      "PCBVersion: %d\n"
      "profileVersion: %d\n"
      "firmwareVersion: %d (%@)\n"
      "status: %d\n"
      "battery: %d\n"
      "firmwareVersion2: %d\n"
      "bandType: %lld\n"
      "m_MacAddressMask: %d\n"
      "m_MacAddressMask16: %d\n"
      "readMacAddr: %@",
      foundation::maskedIdentity(deviceID_), feature_, appearance_, hardwareVersion_, PCBVersion_, profileVersion_,
      firmwareVersion_, prettyFirmwareVersion(), status_, battery_, firmwareVersion2_,
      static_cast<long long>(bandType()), m_MacAddressMask(), m_MacAddressMask16(),
      foundation::maskedIdentity(readMacAddr_));
}

std::string BandDeviceInfo::describeMasked(const base::Bytes& data) {
  std::string text = base::describeBytes(data);
  size_t digits = 0;
  for (char& c : text) {
    // Two digits for each of the 8 identifier bytes; separators are passed over uncounted and
    // later digits stay readable.
    if (digits == 2 * 8) break;
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      c = '*';
      ++digits;
    }
  }
  return text;
}
