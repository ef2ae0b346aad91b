/*
 * Follows the login token item and the app token item from a reply through saving, loading,
 * copying and clearing. The login token keeps token, lifetime and expiry in the keychain as text;
 * the app token puts only the token there, and its user id, lifetime and expiry go into the
 * preferences. A default-constructed item reads the stored values when asked, so the tests use a
 * fresh one to see what was really saved. Expiries derive from the virtual clock and can be
 * compared exactly, and a keychain that refuses one entry provokes failed saves.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "cloud/account/KVIDAppTokenItem.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/KVIDLoginTokenItem.h"
#include "platform/Console.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

using tarlin::test::kStartDate;
using tarlin::test::virtualClock;

// Start time in whole seconds; expected expiries are this plus a lifetime.
const int64_t kNow = static_cast<int64_t>(kStartDate.secondsSince1970);

// Refuses writes of one keychain item.
class RefusingKeychain : public platform::ForwardingKeychain {
 public:
  // Everything else goes on to a real file keychain, so entries other than the refused one can
  // still be written and read back.
  RefusingKeychain(std::string account)
      : ForwardingKeychain(std::make_shared<platform::FileKeychain>()), account_(std::move(account)) {}
  base::Status setData(const base::Bytes& value, const std::string& service, const std::string& account,
                       const std::string& group) override {
    if (account == account_) return base::Error{kErrorDomain, kErrorStorage, "refused " + account};
    return ForwardingKeychain::setData(value, service, account, group);
  }

 private:
  std::string account_;
};

class TokenItemsTest : public tarlin::test::TempHome {
 protected:
  // A failed read and a missing entry both come back as nullopt, so an EXPECT_FALSE on the result
  // can't tell them apart.
  std::optional<std::string> keychainValue(const std::string& key) {
    auto value = KVIDKeyChainStore().stringForKey(key);
    return value.ok() ? value.value() : std::nullopt;
  }
};

TEST_F(TokenItemsTest, ALoginTokenFromAReplyExpiresItsLifetimeFromNow) {
  // The 0.9 seconds expose the rounding: rounding to nearest would give kNow + 101.
  virtualClock().setNow(base::Date{kStartDate.secondsSince1970 + 0.9});
  auto item = KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "lt"}, {"ttl", 100}});
  EXPECT_EQ(item->loginToken(), "lt");
  EXPECT_EQ(item->loginTokenTTL(), 100);
  EXPECT_EQ(item->loginTokenExpiresIn(), kNow + 100);  // truncated toward zero
  EXPECT_TRUE(item->hasLogin());
}

TEST_F(TokenItemsTest, ANegativeLifetimeIsZeroAndNotHeld) {
  // The token text is present, yet the item doesn't count as held, because a lifetime of zero has
  // run out at once. The app token's lifetime arrives as text, "-5", and is clamped in the same
  // way.
  auto login = KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "lt"}, {"ttl", -5}});
  EXPECT_EQ(login->loginTokenTTL(), 0);
  EXPECT_FALSE(login->hasLogin());
  auto app = KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at"}, {"app_ttl", "-5"}, {"user_id", "1"}});
  EXPECT_EQ(app->appTokenTTL(), 0);
  EXPECT_FALSE(app->hasLogin());
}

TEST_F(TokenItemsTest, ALifetimePastTheRangeSaturatesTheExpiry) {
  // Adding the current time to the largest int64_t would overflow, which is undefined for signed
  // integers, so the sum has to stop at the maximum. The app token's lifetime has twenty digits
  // and doesn't fit the type even before the addition.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  auto login = KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "lt"}, {"ttl", kMax}});
  EXPECT_EQ(login->loginTokenExpiresIn(), kMax);
  EXPECT_TRUE(login->hasLogin());
  auto app = KVIDAppTokenItem::initWithAppTokenDict(
      {{"app_token", "at"}, {"app_ttl", "99999999999999999999"}, {"user_id", "1"}});
  EXPECT_EQ(app->appTokenExpiresIn(), kMax);
}

TEST_F(TokenItemsTest, TheLoginTokenIsSavedAsTextAndLoadedLazilyByANewItem) {
  auto item = KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "lt-1"}, {"ttl", 3600}});
  // This save() returns an optional error, so false means success. The app token's save() returns
  // a bool with the opposite sense.
  ASSERT_FALSE(item->save());
  EXPECT_EQ(keychainValue("TarLinSDKLoginToken"), "lt-1");
  EXPECT_EQ(keychainValue("TarLinSDKLoginTokenTTL"), "3600");
  EXPECT_EQ(keychainValue("TarLinSDKLoginTokenExpiresIn"), std::to_string(kNow + 3600));

  // Nothing is passed in: the values come from the keychain, and the numbers are parsed back from
  // text.
  KVIDLoginTokenItem loaded;
  EXPECT_EQ(loaded.loginToken(), "lt-1");
  EXPECT_EQ(loaded.loginTokenTTL(), 3600);
  EXPECT_EQ(loaded.loginTokenExpiresIn(), kNow + 3600);

  // Clearing empties both the object and the keychain. The numbers then read -1, which keeps "no
  // value" distinct from a lifetime clamped to 0.
  loaded.clear();
  EXPECT_EQ(loaded.loginToken(), "");
  EXPECT_EQ(loaded.loginTokenTTL(), -1);
  EXPECT_EQ(loaded.loginTokenExpiresIn(), -1);
  EXPECT_FALSE(keychainValue("TarLinSDKLoginToken"));
  EXPECT_FALSE(KVIDLoginTokenItem().hasLogin());
}

TEST_F(TokenItemsTest, ALoginTokenSaveStopsAtTheFirstRefusedWriteAndSaysWhich) {
  // The lifetime is refused, and the missing expiry entry at the end shows that saving went no
  // further. The log names the step that failed but must not contain the token.
  platform::Keychain::install(std::make_shared<RefusingKeychain>("TarLinSDKLoginTokenTTL"));
  auto capture = platform::Console::capture();
  auto item = KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "secret-lt"}, {"ttl", 3600}});
  auto error = item->save();
  ASSERT_TRUE(error);
  EXPECT_NE(error->message.find("TarLinSDKLoginTokenTTL"), std::string::npos);
  EXPECT_NE(capture.text().find("save ttl error:"), std::string::npos);
  EXPECT_EQ(capture.text().find("secret-lt"), std::string::npos);
  EXPECT_FALSE(keychainValue("TarLinSDKLoginTokenExpiresIn"));
}

TEST_F(TokenItemsTest, CopyingTakesTheSourcesExpiryOverTheOneItsLifetimeWouldGive) {
  auto source = KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "lt"}, {"ttl", 100}});
  // The expiry is set apart from the lifetime: recomputing it on copy would give kNow + 100 and
  // lose the 7 seconds that are left.
  source->setLoginTokenExpiresIn(kNow + 7);
  KVIDLoginTokenItem target;
  target.copyFromItem(*source);
  EXPECT_EQ(target.loginToken(), "lt");
  EXPECT_EQ(target.loginTokenTTL(), 100);
  EXPECT_EQ(target.loginTokenExpiresIn(), kNow + 7);

  // The user id arrives as the number 12 and is kept as the text "12".
  auto app = KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at"}, {"app_ttl", 50}, {"user_id", 12}});
  app->setAppTokenExpiresIn(kNow + 3);
  KVIDAppTokenItem appTarget;
  appTarget.copyFromItem(*app);
  EXPECT_EQ(appTarget.appToken(), "at");
  EXPECT_EQ(appTarget.appTokenTTL(), 50);
  EXPECT_EQ(appTarget.appTokenExpiresIn(), kNow + 3);
  EXPECT_EQ(appTarget.userid(), "12");
}

TEST_F(TokenItemsTest, TheAppTokenLivesInTheKeychainAndTheRestInThePreferences) {
  auto item = KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at-1"}, {"app_ttl", 7200}, {"user_id", "1001"}});
  EXPECT_EQ(item->tlUserIdKey(), "com.korva.tarlinuserId");
  EXPECT_EQ(item->tlAppTokenKey(), "com.korva.tarlinAppToken");
  ASSERT_TRUE(item->save());
  auto& defaults = platform::Preferences::standard();
  EXPECT_EQ(keychainValue("com.korva.tarlinAppToken"), "at-1");
  // The token must not be duplicated in the preferences.
  EXPECT_FALSE(defaults.objectForKey("com.korva.tarlinAppToken"));
  EXPECT_EQ(defaults.stringForKey("com.korva.tarlinuserId"), "1001");
  EXPECT_EQ(defaults.integerForKey("com.korva.tarlinAppTokenTTL"), 7200);
  EXPECT_EQ(defaults.integerForKey("com.korva.tarlinAppTokenExpiresIn"), kNow + 7200);

  platform::Preferences::resetAll();  // as after a restart
  KVIDAppTokenItem loaded;
  // The item counts as held only if token, user id and expiry all came back from their two stores.
  EXPECT_TRUE(loaded.hasLogin());
  EXPECT_EQ(loaded.appToken(), "at-1");
  EXPECT_EQ(loaded.appTokenExpiresIn(), kNow + 7200);

  loaded.clear();
  EXPECT_FALSE(loaded.hasLogin());
  EXPECT_FALSE(keychainValue("com.korva.tarlinAppToken"));
  EXPECT_FALSE(defaults.objectForKey("com.korva.tarlinuserId"));
  EXPECT_FALSE(KVIDAppTokenItem().hasLogin());
}

TEST_F(TokenItemsTest, AnAppTokenFoundOnlyInThePreferencesIsRead) {
  // With no keychain entry, the token is taken from the preferences, and the user id from the
  // "TarLinSDKThirdID" key when its usual key is missing. The fallback keeps values stored that
  // way usable.
  platform::Preferences::standard().setObjectForKey("at-old", "com.korva.tarlinAppToken");
  platform::Preferences::standard().setObjectForKey("9", "TarLinSDKThirdID");
  KVIDAppTokenItem item;
  EXPECT_EQ(item.appToken(), "at-old");
  EXPECT_EQ(item.userid(), "9");
}

TEST_F(TokenItemsTest, AnAppTokenWithoutAUserIdIsNotHeld) {
  // Token and lifetime alone are not enough, since an app token belongs to a user.
  auto item = KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at"}, {"app_ttl", 7200}});
  EXPECT_FALSE(item->hasLogin());
}

TEST_F(TokenItemsTest, AnAppTokenThatMissesTheKeychainIsNotReportedSaved) {
  platform::Keychain::install(std::make_shared<RefusingKeychain>("com.korva.tarlinAppToken"));
  auto item = KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at"}, {"app_ttl", 7200}, {"user_id", "1"}});
  // Only the token's write is refused. A true result would make the caller believe in a token that
  // is gone after a restart.
  EXPECT_FALSE(item->save());
}

TEST_F(TokenItemsTest, TheAppTokensDescriptionNeverShowsTheTokenNorTheUser) {
  auto item =
      KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "secret-at"}, {"app_ttl", 7200}, {"user_id", "1001"}});
  std::string description = item->description();
  // Descriptions tend to end up in logs, so the user id is masked and the token left out, while
  // lifetime and expiry date stay readable.
  EXPECT_EQ(description.find("secret-at"), std::string::npos);
  EXPECT_EQ(description.find("1001"), std::string::npos);
  EXPECT_NE(description.find("userId:******"), std::string::npos);
  EXPECT_NE(description.find("7200"), std::string::npos);
  EXPECT_NE(description.find("2026-03-02"), std::string::npos);
}

}  // namespace
