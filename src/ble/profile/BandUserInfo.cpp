/*
 * Builds and reads the 20-byte user record, whose last byte is a CRC-8 of the first 19 bytes XORed
 * with the band's mask. The writer takes the user's values from the object but both flags from its
 * arguments, and the band's type decides what follows byte 8. The reader repeats the check before
 * it takes any field, so both sides must be given the same band's information.
 */
#include "ble/profile/BandUserInfo.h"

#include <algorithm>
#include "base/Format.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BleProfileError.h"
#include "ble/profile/detail/ProfileSupport.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"
#include "foundation/LogMask.h"

namespace {

constexpr size_t kCheckedLength = 19;  // bytes 0 to 18 carry the check

uint8_t checkByte(const base::Bytes& record, int32_t mask8) {
  // The length passed is fixed, so the record must already hold 19 bytes. A CRC of 5A with mask 0F
  // gives 55.
  return static_cast<uint8_t>(KVCRC8(record.data(), static_cast<int32_t>(kCheckedLength)) ^ (mask8 & 0xff));
}

// The first bytes of a UTF-8 text, at most `limit`, never ending inside a
// character (a cut sequence would reach the band as garbage).
base::Bytes utf8Prefix(std::string_view text, size_t limit) {
  size_t n = std::min(text.size(), limit);
  // The byte at n is the first one left out; if it continues a character, n moves back to that
  // character's start. Nine ASCII letters and a two-byte character make 11 bytes, and n goes from
  // 10 to 9.
  if (n < text.size()) {
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  }
  return base::Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

void BandUserInfo::setUserInfoGenderAgeHeightWeightAliasForceClearForcePair(int32_t uid, uint8_t gender, uint8_t age,
                                                                            uint8_t height, uint8_t weight,
                                                                            std::string_view alias, uint8_t forceClear,
                                                                            uint8_t forcePair) {
  uid_ = uid;
  gender_ = gender;
  age_ = age;
  height_ = height;
  weight_ = weight;
  alias_ = utf8Prefix(alias, kMaxAliasLength);
  forceClear_ = forceClear;
  forcePair_ = forcePair;
}

void BandUserInfo::setAlias(base::Bytes alias) {
  // Cuts at byte 10 whatever lies there; the setter above is the one that keeps characters whole.
  if (alias.size() > kMaxAliasLength) alias.resize(kMaxAliasLength);
  alias_ = std::move(alias);
}

base::Result<base::Bytes> BandUserInfo::getUserInfoDataWithDeviceInfoForceClearForcePair(
    const BandDeviceInfo* deviceInfo, bool forceClear, bool forcePair) const {
  if (deviceInfo == nullptr) {
    return bleProfileError(BleProfileErrc::missingArgument, "user record needs the band's device information");
  }
  base::ByteWriter w;
  // Byte 8 is inverted, 0 for a forced clear, and userInfoWithData turns it back. The stored
  // forceClear_ and forcePair_ play no part here.
  w.u32le(static_cast<uint32_t>(uid_)).u8(gender_).u8(age_).u8(height_).u8(weight_).u8(forceClear ? 0 : 1);
  if (deviceInfo->bandType() == 3) {
    w.u8(static_cast<uint8_t>(deviceInfo->feature()))
        .u8(static_cast<uint8_t>(deviceInfo->appearance()))
        .u8(forcePair ? 1 : 0);
  } else {
    w.bytes(alias_);
  }
  base::Bytes record = w.take();
  // At most 9 + 10 bytes are written so far, so this only adds zeros. It must precede the check
  // byte, whose CRC covers the padding.
  record.resize(kLength, 0);
  record[kCheckedLength] = checkByte(record, deviceInfo->m_MacAddressMask());
  // The record opens with the user's identifier: the log shows neither.
  base::Bytes shown = record;
  std::fill(shown.begin(), shown.begin() + 4, uint8_t{0});
  KVLOG(base::stringWithFormat("[BLE] user info :%@ -> data:%@ -> fore clear: %d, force Pair: %d",
                               foundation::maskedIdentity(std::to_string(uid_)), base::describeBytes(shown),
                               forceClear ? 1 : 0, forcePair ? 1 : 0));
  return record;
}

base::Result<base::Bytes> BandUserInfo::getUserInfoDataWithDeviceInfo(const BandDeviceInfo* deviceInfo) const {
  return getUserInfoDataWithDeviceInfoForceClearForcePair(deviceInfo, false, false);
}

base::Result<BandUserInfo> BandUserInfo::userInfoWithData(const base::Bytes& data, const BandDeviceInfo& deviceInfo) {
  if (data.size() != kLength) {
    return bleProfileError(BleProfileErrc::recordLength,
                           "user record of " + std::to_string(data.size()) + " bytes, 20 expected");
  }
  uint8_t expected = checkByte(data, deviceInfo.m_MacAddressMask());
  // A record made for another band fails here unless the low 8 bits of both masks agree.
  if (data[kCheckedLength] != expected) {
    return bleProfileError(
        BleProfileErrc::checkByte,
        base::stringWithFormat("user record check byte %02X, expected %02X", data[kCheckedLength], expected));
  }
  BandUserInfo info;
  // The uint32_t makes the whole OR unsigned, and the cast restores the sign: FF FF FF FF gives
  // -1.
  info.uid_ = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
  info.gender_ = data[4];
  info.age_ = data[5];
  info.height_ = data[6];
  info.weight_ = data[7];
  info.forceClear_ = data[8] == 0 ? 1 : 0;
  if (deviceInfo.bandType() == 3) {
    info.forcePair_ = data[11];
  } else {
    // The alias ends at the first zero or after 10 bytes, so end is at most 19 and the check byte
    // stays out.
    size_t end = 9;
    while (end < 9 + kMaxAliasLength && data[end] != 0) ++end;
    info.alias_.assign(data.begin() + 9, data.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return info;
}

// With only 256 results, different users can share one: a mismatch proves another user, a match
// does not prove the same one.
uint8_t BandUserInfo::uidCheckByte(int32_t uid) {
  base::Bytes le = base::ByteWriter().u32le(static_cast<uint32_t>(uid)).take();
  return static_cast<uint8_t>(KVCRC8(le.data(), static_cast<int32_t>(le.size())));
}
