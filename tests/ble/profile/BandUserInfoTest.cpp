#include "ble/profile/BandUserInfo.h"

#include <gtest/gtest.h>

#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/ProfileTestSupport.h"
#include "foundation/KVCRC.h"

using tarlin::test::expectProfileError;
using tarlin::test::WireBytes;

namespace {

BandDeviceInfo band(uint8_t feature, uint8_t mask8 = 0x5A) {
  BandDeviceInfo::Record r;
  r.deviceId = {0x00, 0x00, 0x12, mask8, feature, 0x33, 0x00, 0x00};
  return BandDeviceInfo::initWithData(BandDeviceInfo::encode(r).value());
}

BandUserInfo user(std::string_view alias = "abc") {
  BandUserInfo u;
  u.setUserInfoGenderAgeHeightWeightAliasForceClearForcePair(123456789, 1, 30, 175, 70, alias, 0, 0);
  return u;
}

// The user record with its check byte recomputed for a band mask, as the band would accept it.
struct UserRecord : WireBytes {
  UserRecord fixChecksum(uint8_t mask8) const {
    UserRecord out = *this;
    out.bytes.at(19) = static_cast<uint8_t>(KVCRC8(out.bytes.data(), 19) ^ mask8);
    return out;
  }
  UserRecord corrupt(size_t index, uint8_t value) const { return UserRecord{WireBytes::corrupt(index, value)}; }
};

TEST(BandUserInfoTest, LaysOutTheRecordOfAModel1Band) {
  BandDeviceInfo model1 = band(0);
  ASSERT_EQ(model1.bandType(), 1);
  auto data = user().getUserInfoDataWithDeviceInfo(&model1);
  ASSERT_TRUE(data.ok());
  // 0xEC is the CRC-8/MAXIM of the first 19 bytes; 0xEC ^ 0x5A = 0xB6.
  EXPECT_EQ(*data,
            (base::Bytes{0x15, 0xCD, 0x5B, 0x07, 1, 30, 175, 70, 1, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0, 0, 0xB6}));

  auto cleared = user().getUserInfoDataWithDeviceInfoForceClearForcePair(&model1, true, true);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ((*cleared)[8], 0);
  EXPECT_EQ((*cleared)[11], 'c');   // force-pair has no byte outside model 3: the alias stays
  EXPECT_EQ((*cleared)[19], 0x63);  // CRC-8 of the cleared record XOR 0x5A
}

TEST(BandUserInfoTest, Model3CarriesFeatureAppearanceAndForcePair) {
  BandDeviceInfo model3 = band(6);
  ASSERT_EQ(model3.bandType(), 3);
  auto paired = user().getUserInfoDataWithDeviceInfoForceClearForcePair(&model3, false, true);
  ASSERT_TRUE(paired.ok());
  EXPECT_EQ((*paired)[8], 1);
  EXPECT_EQ((*paired)[9], 6);
  EXPECT_EQ((*paired)[10], 0x33);
  EXPECT_EQ((*paired)[11], 1);
  for (size_t i = 12; i < 19; ++i) EXPECT_EQ((*paired)[i], 0) << i;
  EXPECT_EQ((*paired)[19], KVCRC8(paired->data(), 19) ^ 0x5A);

  // The mask of a model-3 band comes from its read address.
  model3.setReadMacAddr("C8FD19A1B2C3");
  auto masked = user().getUserInfoDataWithDeviceInfo(&model3);
  ASSERT_TRUE(masked.ok());
  EXPECT_EQ((*masked)[11], 0);
  EXPECT_EQ((*masked)[19], KVCRC8(masked->data(), 19) ^ 0xC3);
}

TEST(BandUserInfoTest, AliasKeepsAtMostTenWholeBytes) {
  struct Case {
    const char* alias;
    base::Bytes stored;
  };
  const Case cases[] = {
      {"abcdefghijklmn", base::Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}},
      {"", {}},
      // Three 3-byte characters fit; the fourth would pass byte 10 and is not cut in half.
      {"\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\x89\xE4\xB8\x89", {0xE5, 0xBC, 0xA0, 0xE4, 0xB8, 0x89, 0xE4, 0xB8, 0x89}},
      {"\xE5\xBC\xA0\xE4\xB8\x89", {0xE5, 0xBC, 0xA0, 0xE4, 0xB8, 0x89}},
  };
  for (const Case& c : cases) EXPECT_EQ(user(c.alias).alias(), c.stored) << c.alias;
}

TEST(BandUserInfoTest, RefusedWithoutDeviceInformation) {
  expectProfileError(user().getUserInfoDataWithDeviceInfo(nullptr), BleProfileErrc::missingArgument,
                     "user record needs the band's device information");
}

TEST(BandUserInfoTest, BandSideParseChecksTheRecord) {
  BandDeviceInfo model1 = band(0);
  UserRecord good{WireBytes{user().getUserInfoDataWithDeviceInfoForceClearForcePair(&model1, true, false).value()}};

  auto parsed = BandUserInfo::userInfoWithData(good.bytes, model1);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->uid(), 123456789);
  EXPECT_EQ(parsed->height(), 175);
  EXPECT_EQ(parsed->forceClear(), 1);
  EXPECT_EQ(parsed->alias(), (base::Bytes{'a', 'b', 'c'}));

  // A corrupted byte breaks the check; recomputing it makes the record whole again.
  UserRecord corrupted = good.corrupt(6, 180);
  expectProfileError(BandUserInfo::userInfoWithData(corrupted.bytes, model1), BleProfileErrc::checkByte);
  auto fixed = BandUserInfo::userInfoWithData(corrupted.fixChecksum(0x5A).bytes, model1);
  ASSERT_TRUE(fixed.ok());
  EXPECT_EQ(fixed->height(), 180);

  // A band with another mask refuses the record.
  expectProfileError(BandUserInfo::userInfoWithData(good.bytes, band(0, 0x5B)), BleProfileErrc::checkByte);

  expectProfileError(BandUserInfo::userInfoWithData(good.truncate(19).bytes, model1), BleProfileErrc::recordLength,
                     "user record of 19 bytes, 20 expected");
  expectProfileError(BandUserInfo::userInfoWithData(good.extend(21).bytes, model1), BleProfileErrc::recordLength);
}

TEST(BandUserInfoTest, UidCheckByteIsTheCrcOfTheLittleEndianIdentifier) {
  EXPECT_EQ(BandUserInfo::uidCheckByte(123456789), 0x2D);
  base::Bytes zero{0, 0, 0, 0};
  EXPECT_EQ(BandUserInfo::uidCheckByte(0), KVCRC8(zero.data(), 4));
}

}  // namespace
