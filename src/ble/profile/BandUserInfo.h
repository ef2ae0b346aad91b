#pragma once

#include <cstdint>
#include <string_view>

#include "base/Bytes.h"
#include "base/Result.h"

class BandDeviceInfo;

// The user record the phone writes to FF04: 20 bytes, the user identifier,
// gender, age, height, weight, the force-clear byte, the alias (or, on model
// 3, the band's feature and appearance and the force-pair byte) and a CRC-8
// check byte XOR the band's 8-bit address mask.
class BandUserInfo {
 public:
  static constexpr size_t kLength = 20;
  static constexpr size_t kMaxAliasLength = 10;

  // Stores the values; the alias keeps at most its first 10 UTF-8 bytes,
  // cut before a character that would not fit whole.
  void setUserInfoGenderAgeHeightWeightAliasForceClearForcePair(int32_t uid, uint8_t gender, uint8_t age,
                                                                uint8_t height, uint8_t weight, std::string_view alias,
                                                                uint8_t forceClear, uint8_t forcePair);

  // The 20-byte record for that band; byte 8 and (model 3) byte 11 come from
  // the two flags given here. Refused without device information. Logs
  // "[BLE] user info :%d -> data:%@ -> fore clear: %d, force Pair: %d".
  base::Result<base::Bytes> getUserInfoDataWithDeviceInfoForceClearForcePair(const BandDeviceInfo* deviceInfo,
                                                                             bool forceClear, bool forcePair) const;
  base::Result<base::Bytes> getUserInfoDataWithDeviceInfo(const BandDeviceInfo* deviceInfo) const;

  // Reads a record as the band receives it: exactly 20 bytes whose check byte
  // matches that band's mask. forceClear is 1 when byte 8 is 0; forcePair is
  // byte 11 on model 3.
  static base::Result<BandUserInfo> userInfoWithData(const base::Bytes& data, const BandDeviceInfo& deviceInfo);

  // The CRC-8 of a user identifier as 4 little-endian bytes: the first byte
  // of the band's FF04 answer, naming the user it holds.
  static uint8_t uidCheckByte(int32_t uid);

  uint8_t gender() const { return gender_; }
  uint8_t age() const { return age_; }
  uint8_t height() const { return height_; }
  uint8_t weight() const { return weight_; }
  uint8_t forceClear() const { return forceClear_; }
  uint8_t forcePair() const { return forcePair_; }
  int32_t uid() const { return uid_; }
  const base::Bytes& alias() const { return alias_; }
  void setGender(uint8_t v) { gender_ = v; }
  void setAge(uint8_t v) { age_ = v; }
  void setHeight(uint8_t v) { height_ = v; }
  void setWeight(uint8_t v) { weight_ = v; }
  void setForceClear(uint8_t v) { forceClear_ = v; }
  void setForcePair(uint8_t v) { forcePair_ = v; }
  void setUid(int32_t v) { uid_ = v; }
  // Keeps at most the first 10 bytes.
  void setAlias(base::Bytes alias);

 private:
  uint8_t gender_ = 0;
  uint8_t age_ = 0;
  uint8_t height_ = 0;
  uint8_t weight_ = 0;
  uint8_t forceClear_ = 0;
  uint8_t forcePair_ = 0;
  int32_t uid_ = 0;
  base::Bytes alias_;
};
