/*
 * Checks the static helpers that decode the band's 12-byte clock record and that turn the stored
 * user profile into a checksum and a user record. The clock tests pass their bytes straight in and
 * need no fixture. The user tests write to the shared KVUserInfo::defaultUserInfo() first, because
 * the helpers take no arguments and read the profile from there.
 */
#include "band/control/BandLogicBase.h"

#include <gtest/gtest.h>

#include "base/Calendar.h"
#include "ble/profile/BandUserInfo.h"
#include "foundation/KVUserInfo.h"
#include "support/TestSupport.h"

namespace {

TEST(BandLogicBaseClock, ReadsTheBandClockAndItsValueBeforeTheLastSetting) {
  // 2026-03-02 08:30:15 at GMT+8, set last on 2026-03-01 22:05 at GMT+8.
  auto clock = BandLogicBase::parseBandClock({26, 2, 2, 8, 30, 15, 8, 26, 2, 1, 22, 5});
  ASSERT_TRUE(clock.has_value());
  // The year byte counts from 2000 and the month byte from 0, so 26, 2, 2 is 2 March 2026; taking
  // off the 8 hours leaves 00:30:15 UTC.
  EXPECT_EQ(clock->now, base::Date{1772411415});
  EXPECT_EQ(clock->beforeLastSetting, base::Date{1772373900});

  // The offset byte is signed, so 0xFB is -5.
  auto west = BandLogicBase::parseBandClock({26, 2, 1, 19, 30, 15, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(west.has_value());
  EXPECT_EQ(west->now, base::Date{1772411415}) << "19:30 at GMT-5 is 00:30 UTC";
  EXPECT_FALSE(west->beforeLastSetting.has_value()) << "0xFF fields name no moment";
}

TEST(BandLogicBaseClock, RefusesRecordsThatNameNoMoment) {
  const base::Bytes cases[] = {
      {26, 2, 2, 8, 30, 15, 8, 0, 0, 0, 0},        // 11 bytes
      {26, 2, 2, 8, 30, 15, 8, 0, 0, 0, 0, 0, 0},  // 13 bytes
      {26, 12, 2, 8, 30, 15, 8, 0, 0, 0, 0, 0},    // month 13
      {26, 1, 29, 8, 30, 15, 8, 0, 0, 0, 0, 0},    // 29 February 2026
      {26, 2, 0, 8, 30, 15, 8, 0, 0, 0, 0, 0},     // day 0
      {26, 2, 2, 24, 30, 15, 8, 0, 0, 0, 0, 0},    // hour 24
      {26, 2, 2, 8, 60, 15, 8, 0, 0, 0, 0, 0},     // minute 60
  };
  for (const auto& record : cases) EXPECT_FALSE(BandLogicBase::parseBandClock(record).has_value()) << record.size();
  EXPECT_TRUE(BandLogicBase::parseBandClock({28, 1, 29, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0}).has_value()) << "leap day";
}

class BandLogicBaseUser : public tarlin::test::TempHome {};

TEST_F(BandLogicBaseUser, UserChecksumIsTheCrc8OfTheIdentifiersFourLowBytes) {
  // 4294967297 is 2^32 + 1, whose four low bytes equal those of 1, hence the same 8f.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "8f"}, {"1000000", "86"}, {"0", "00"}, {"", "00"}, {"4294967297", "8f"}};
  for (const auto& [id, crc] : cases) {
    KVUserInfo::defaultUserInfo()->setUserid(id);
    EXPECT_EQ(BandLogicBase::getCurrentUserIDCRC8(), crc) << id;
  }
}

TEST_F(BandLogicBaseUser, UserRecordComesFromTheProfile) {
  auto profile = KVUserInfo::defaultUserInfo();
  profile->setUserid("1000000");
  profile->updateUserGender(1);
  profile->updateUserHeight(181.9);
  profile->updateUserWeight(72.6);
  profile->updateUserNickName("Ann-Christine Long");
  auto user = BandLogicBase::getCurrentUserInfo();
  EXPECT_EQ(user->uid(), 1000000);
  EXPECT_EQ(user->gender(), 1);
  EXPECT_EQ(user->age(), 24) << "the profile's age without a birthday";
  // Fractions are cut, not rounded: 181.9 gives 181 and 72.6 gives 72.
  EXPECT_EQ(user->height(), 181);
  EXPECT_EQ(user->weight(), 72);
  // The alias keeps the first 10 bytes of the 18-character name.
  EXPECT_EQ(std::string(user->alias().begin(), user->alias().end()), "Ann-Christ");
  EXPECT_EQ(user->forceClear(), 0);
  EXPECT_EQ(user->forcePair(), 0);
}

}  // namespace
