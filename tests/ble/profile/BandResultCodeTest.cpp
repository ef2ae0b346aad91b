/*
 * Pins the success and failure codes of six notify type names, then the rule that turns a list of
 * received values into success, failure or no decision.
 */
#include "ble/profile/BandResultCode.h"

#include <gtest/gtest.h>

namespace {

TEST(BandResultCodeTest, CodesByNotifyType) {
  struct Case {
    const char* type;
    uint8_t success, failure;
  };
  const Case cases[] = {
      {"param", 8, 3}, {"pair", 10, 9}, {"auth", 5, 6}, {"fmcheck", 12, 11}, {"fmupdate", 2, 1}, {"phocall", 25, 26},
  };
  for (const Case& c : cases) {
    auto codes = BandResultCode::codesForNotifyType(c.type);
    ASSERT_TRUE(codes) << c.type;
    EXPECT_EQ(*codes, (BandNotifyCodes{c.success, c.failure})) << c.type;
  }
  EXPECT_FALSE(BandResultCode::codesForNotifyType(""));
  // Names are matched with their case.
  EXPECT_FALSE(BandResultCode::codesForNotifyType("Auth"));
}

TEST(BandResultCodeTest, FirstDecidingNotificationWins) {
  BandNotifyCodes auth = *BandResultCode::codesForNotifyType("auth");
  // The first byte of a value decides: in {6, 5} below, the 6 means failure and the 5 behind it
  // does not count.
  EXPECT_EQ(BandResultCode::judge({{5}}, auth), true);
  EXPECT_EQ(BandResultCode::judge({{6}}, auth), false);
  // Event codes, empty values and later codes do not decide before the first match.
  EXPECT_EQ(BandResultCode::judge({{0x21}, {}, {6, 5}, {5}}, auth), false);
  // No verdict is kept distinct from failure.
  EXPECT_EQ(BandResultCode::judge({{0x21}, {0x22}}, auth), std::nullopt);
  EXPECT_EQ(BandResultCode::judge({}, auth), std::nullopt);
}

}  // namespace
