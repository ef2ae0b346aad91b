/*
 * Checks how a sign-in reply is turned into its token, registration and third-party user items.
 * The region comes from the reply's text and otherwise from the user id, so the registration item
 * depends on the token part beside it. Malformed fields must leave usable items behind, and
 * descriptions must mask identifiers.
 */
#include "cloud/account/KVIDLoginItem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace {

class KVIDLoginItemTest : public tarlin::test::TempHome {};

TEST_F(KVIDLoginItemTest, ReadsTheThreePartsOfASignInReply) {
  auto item = KVIDLoginItem::initWithDict(
      {{"token_info", {{"app_token", "at"}, {"app_ttl", 7200}, {"user_id", "2000007"}}},
       {"regist_info", {{"is_new_user", "1"}, {"regist_date", "2026-03-02 08:00:00"}, {"region", "CN"}}},
       {"thirdparty_info", {{"nickname", "%E5%B0%8F%E6%98%8E+1"}, {"icon", "http://i/a.png"}, {"third_id", "wx-9"}}}});
  EXPECT_EQ(item->appTokenItem->appToken(), "at");
  EXPECT_TRUE(item->registItem->newUser);
  EXPECT_EQ(item->registItem->regist_date, "2026-03-02 08:00:00");
  EXPECT_EQ(item->registItem->region, KVLoginRegionCN);  // the text decides, not the user id
  // The percent escapes are decoded as UTF-8, but the plus sign stays a plus and is not read as a
  // space.
  EXPECT_EQ(item->userItem->nickname, "小明+1");
  EXPECT_EQ(item->userItem->avatarURL, "http://i/a.png");
  EXPECT_EQ(item->userItem->thirdId, "wx-9");
  EXPECT_EQ(item->registItem->description(), "\nnewUser:YES\n registDate:2026-03-02 08:00:00\n region:CN\n");
  // The descriptions go to the log: the identifiers are masked.
  EXPECT_EQ(item->userItem->description(), "\nnickname:小明+1\navatarURL:http://i/a.png\nthirdId:******\n");
  EXPECT_EQ(item->description().find("tokenInfo:userId:******"), 0u);
}

TEST_F(KVIDLoginItemTest, WithoutARegionTheUserIdDecides) {
  struct Case {
    base::json regist;
    std::string userId;
    uint64_t region;
  };
  // Any letter case of "cn" gives CN, and other text gives US, even "eu" with an id that alone
  // means CN. Empty text counts as missing, so the id decides: 1000001 gives CN, 2000001 gives US.
  const Case cases[] = {
      {base::json::object(), "1000001", KVLoginRegionCN}, {base::json::object(), "2000001", KVLoginRegionUS},
      {{{"region", ""}}, "1000001", KVLoginRegionCN},     {{{"region", "us"}}, "1000001", KVLoginRegionUS},
      {{{"region", "eu"}}, "1000001", KVLoginRegionUS},   {{{"region", "cN"}}, "2000001", KVLoginRegionCN},
  };
  for (const Case& c : cases) {
    auto item = KVIDLoginItem::initWithDict(
        {{"token_info", {{"app_token", "at"}, {"app_ttl", 1}, {"user_id", c.userId}}}, {"regist_info", c.regist}});
    EXPECT_EQ(item->registItem->region, c.region) << c.regist.dump() << " " << c.userId;
  }
  // Read on its own, the registration part has no user id to fall back on, so the region stays
  // None.
  EXPECT_EQ(KVIDRegistItem::initWithDict(base::json::object())->region, KVLoginRegionNone);
}

TEST_F(KVIDLoginItemTest, OddFieldsReadAsMissingRatherThanFailing) {
  // The nickname's escape holds two of the three bytes of a character, and the token part is a
  // number, so no user id is available.
  auto item = KVIDLoginItem::initWithDict({{"token_info", 5},
                                           {"regist_info", {{"is_new_user", 2}, {"region", 7}}},
                                           {"thirdparty_info", {{"nickname", "%E5%B0"}, {"icon", nullptr}}}});
  EXPECT_FALSE(item->registItem->newUser);
  // Inside a sign-in item the region still ends at US here, not None.
  EXPECT_EQ(item->registItem->region, KVLoginRegionUS);
  EXPECT_FALSE(item->userItem->nickname);  // a broken escape gives no nickname
  EXPECT_FALSE(item->userItem->avatarURL);
  EXPECT_EQ(item->userItem->description(), "\nnickname:(null)\navatarURL:(null)\nthirdId:(null)\n");
  // Even a reply that is no object yields an item whose token part can be asked, and it reports no
  // login.
  EXPECT_FALSE(KVIDLoginItem::initWithDict(base::json("x"))->appTokenItem->hasLogin());
}

}  // namespace
