/*
 * Pins down how the record of WeChat and QQ connections is stored, reloaded and judged connected.
 * The record is one shared object backed by a file in the signed-in user's folder, with the QQ
 * token kept apart in the keychain under the user's id. Updates and cancellations save at once,
 * whereas clearing touches memory alone; a reload discards the object's state, so what is read
 * afterwards comes from storage. Each test gets a fresh home with a signed-in user, and changing
 * users takes effect once the record is reloaded.
 */
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

using Record = KVThirdPlatformConnectionsInfo;
using tarlin::test::kStartDate;

constexpr double kDay = 86400;

// A signed-in user's configuration folder in a fresh home.
class KVThirdPlatformConnectionsInfoTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    signIn("1000000001");
  }
  // The id is stored before the folder is created because the folder's path follows the current
  // user. The shared record keeps its old values until a test calls reLoad.
  static void signIn(const std::string& userId) {
    platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(KVBaseConfigStore::getDirPath());
  }
  // Reads the file itself instead of asking the record, so tests see the stored keys as they are.
  // An unreadable file fails the test and yields a null value.
  static base::json archive() {
    const auto text = platform::Files::readFile(KVBaseConfigStore::getFilePath(Record::storeFileName()));
    EXPECT_TRUE(text.ok());
    return text.ok() ? base::parseJson(text.value())["root"] : base::json();
  }
  static std::string keptToken(const std::string& userId) {
    auto kept = platform::Keychain::shared().string(Record::kKeychainService, userId, "");
    return kept.ok() ? kept.value() : std::string("<none>");
  }
  // The image address is set before the nickname update, which saves the record, so the file holds
  // it too. The QQ expiry lies one day ahead, inside the window that counts as connected.
  static void fillEveryField() {
    auto record = Record::sharedInstance();
    record->setWechatHeadImgURL("https://img.example/ann.png");
    Record::updateNickNamePlatform(std::string("Ann"), KVThirdPlatformTypeWeChat);
    Record::updateNickNamePlatform(std::string("Ann QQ"), KVThirdPlatformTypeQQ);
    record->updateQQHealthAccessTokenExpirationDateOpenIdAppid("qq-token-7", kStartDate.dateByAddingTimeInterval(kDay),
                                                               "open-9", "app-3");
  }
};

TEST_F(KVThirdPlatformConnectionsInfoTest, ARecordWrittenAndReadBackKeepsAllEightFieldsAndTheTokenStaysOutOfTheFile) {
  fillEveryField();
  const base::json stored = archive();
  EXPECT_EQ(stored[Record::kConnectedKey], 1) << "the flag under the head-image key";
  EXPECT_EQ(stored[Record::kHeadImageKey], "https://img.example/ann.png") << "the address under the state key";
  EXPECT_EQ(stored[Record::kNickNameKey], "Ann");
  EXPECT_EQ(stored[Record::kQQNickNameKey], "Ann QQ");
  EXPECT_EQ(stored[Record::kQQOpenIdKey], "open-9");
  EXPECT_EQ(stored[Record::kQQAppIdKey], "app-3");
  EXPECT_EQ(stored[Record::kQQExpirationDateKey], kStartDate.secondsSince1970 + kDay);
  EXPECT_FALSE(stored.contains(Record::kQQAccessTokenKey));
  // Searching the whole text catches the token under some other key as well, which the check for
  // its own key would miss.
  EXPECT_EQ(stored.dump().find("qq-token-7"), std::string::npos);
  EXPECT_EQ(keptToken("1000000001"), "qq-token-7");

  // Without the reload the checks below would merely read back the values still in memory. The
  // expected token proves that loading joins the file and the keychain again.
  Record::reLoad();
  auto read = Record::sharedInstance();
  EXPECT_TRUE(read->isWeChatConnection());
  EXPECT_EQ(read->wechatNickName(), "Ann");
  EXPECT_EQ(read->wechatHeadImgURL(), "https://img.example/ann.png");
  EXPECT_EQ(read->qqNickName(), "Ann QQ");
  EXPECT_EQ(read->qqAccessToken(), "qq-token-7");
  EXPECT_EQ(read->qqOpenId(), "open-9");
  EXPECT_EQ(read->qqAppid(), "app-3");
  EXPECT_EQ(read->qqExpirationDate(), kStartDate.dateByAddingTimeInterval(kDay));
  EXPECT_TRUE(read->isQQConnection());
}

// Any non-empty nickname counts as connected: a single space does, while an empty or absent one
// does not. Nothing is trimmed.
TEST_F(KVThirdPlatformConnectionsInfoTest, TheWeChatNicknameAloneDecidesTheConnection) {
  struct Case {
    std::optional<std::string> nickname;
    bool connected;
  };
  const Case cases[] = {{"Ann", true}, {"", false}, {std::nullopt, false}, {" ", true}};
  for (const Case& c : cases) {
    Record::updateNickNamePlatform(c.nickname, KVThirdPlatformTypeWeChat);
    EXPECT_EQ(Record::sharedInstance()->isWeChatConnection(), c.connected) << c.nickname.value_or("(none)");
    // Checking again after a reload shows that the update reached the file without a separate
    // save.
    Record::reLoad();
    EXPECT_EQ(Record::sharedInstance()->isWeChatConnection(), c.connected) << "saved at once";
  }
  // The space left by the last case is still the WeChat nickname, so an update for a platform the
  // record does not know is ignored, and asking for that platform gives no value.
  Record::updateNickNamePlatform(std::string("Other"), 2);
  EXPECT_EQ(Record::nickNameWithPlatForm(KVThirdPlatformTypeWeChat), " ") << "another platform changes nothing";
  EXPECT_EQ(Record::nickNameWithPlatForm(2), std::nullopt);
}

// Offsets are seconds from kStartDate, which the cases take as the present. Both ends are
// excluded: 1 second ahead is connected and 0 is not, 89 days is connected and exactly 90 is not.
TEST_F(KVThirdPlatformConnectionsInfoTest, AQQTokenCountsOnlyInsideItsNinetyDayWindow) {
  struct Case {
    double expiresIn;
    bool connected;
  };
  const Case cases[] = {{89 * kDay, true}, {91 * kDay, false}, {90 * kDay, false},
                        {1, true},         {0, false},         {-kDay, false}};
  auto record = Record::sharedInstance();
  for (const Case& c : cases) {
    record->updateQQHealthAccessTokenExpirationDateOpenIdAppid("t", kStartDate.dateByAddingTimeInterval(c.expiresIn),
                                                               "o", "a");
    EXPECT_EQ(record->isQQConnection(), c.connected) << c.expiresIn;
  }
  record->updateQQHealthAccessTokenExpirationDateOpenIdAppid("t", std::nullopt, "o", "a");
  EXPECT_FALSE(record->isQQConnection()) << "no expiry";
  // The expiry is a valid one again, one day ahead, so the empty app id is the sole reason for the
  // refusal.
  record->updateQQHealthAccessTokenExpirationDateOpenIdAppid("t", kStartDate.dateByAddingTimeInterval(kDay), "o", "");
  EXPECT_FALSE(record->isQQConnection()) << "no app id";
}

TEST_F(KVThirdPlatformConnectionsInfoTest, CancelSavesAndClearForgetsOnlyMemory) {
  fillEveryField();
  auto record = Record::sharedInstance();
  // Cancelling QQ removes its token from the keychain and leaves WeChat alone. The reload after
  // the second cancellation proves that both were written to storage.
  record->cancelConnectionWithPlatform(KVThirdPlatformTypeQQ);
  EXPECT_EQ(keptToken("1000000001"), "<none>") << "the keychain item goes with the token";
  EXPECT_TRUE(record->isWeChatConnection());
  record->cancelConnectionWithPlatform(KVThirdPlatformTypeWeChat);
  Record::reLoad();
  record = Record::sharedInstance();
  EXPECT_FALSE(record->isWeChatConnection());
  EXPECT_EQ(record->wechatHeadImgURL(), "");
  EXPECT_EQ(record->qqNickName(), "");
  EXPECT_EQ(record->qqExpirationDate(), std::nullopt);

  // Everything is filled in again because the cancellations emptied the storage that clear is
  // supposed to leave untouched.
  fillEveryField();
  Record::sharedInstance()->clear();
  EXPECT_FALSE(Record::sharedInstance()->isWeChatConnection());
  EXPECT_EQ(Record::sharedInstance()->qqAccessToken(), "");
  // The values come back from storage, the token included, so clear leaves the keychain item in
  // place as well.
  Record::reLoad();
  EXPECT_EQ(Record::sharedInstance()->wechatNickName(), "Ann") << "the file stayed";
  EXPECT_EQ(Record::sharedInstance()->qqAccessToken(), "qq-token-7");
}

TEST_F(KVThirdPlatformConnectionsInfoTest, EachUserReadsTheirOwnRecordAndADamagedFileGivesTheDefaults) {
  fillEveryField();
  // The second user has no file yet, which reads as a record of defaults. The keychain lookup goes
  // by user id and so does not find the first user's token.
  signIn("1000000002");
  Record::reLoad();
  auto other = Record::sharedInstance();
  EXPECT_FALSE(other->isWeChatConnection());
  EXPECT_EQ(other->qqAccessToken(), "") << "the first user's token stays theirs";

  // The text breaks off in the middle of a key and cannot be parsed. Loading must fall back to
  // defaults instead of failing, and the first user's file must remain readable afterwards.
  ASSERT_TRUE(
      platform::Files::writeFileAtomically(KVBaseConfigStore::getFilePath(Record::storeFileName()), "{\"ver").ok());
  Record::reLoad();
  EXPECT_EQ(Record::sharedInstance()->wechatNickName(), "");
  signIn("1000000001");
  Record::reLoad();
  EXPECT_EQ(Record::sharedInstance()->wechatNickName(), "Ann");
}

}  // namespace
