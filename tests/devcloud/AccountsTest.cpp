/*
 * Drives the account store directly, without a server, while a clock moved by hand decides when
 * tokens expire. Sessions opened for one WeChat identity stand for the same person on several
 * devices. Their tokens are then checked, renewed or logged out, and each answer is a variant
 * holding either the result or a refusal.
 */
#include "devcloud/Accounts.h"

#include <gtest/gtest.h>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

class AccountsTest : public ::testing::Test {
 protected:
  ManualClock clock{1700000000};
  // Declared after the clock, because the function passed in captures the clock's address and must
  // not outlive it.
  Accounts accounts{clock.function()};
};

TEST_F(AccountsTest, CreatingAnAccountIsRefusedAsASignUpWouldBe) {
  ASSERT_TRUE(accounts.createEmailAccount("mia@example.com", "Mia", "password1").ok());
  // Only the case differs, so addresses match regardless of case, while the message quotes the one
  // typed.
  auto duplicate = accounts.createEmailAccount("MIA@example.com", "Mia", "password1");
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().code, static_cast<long>(SignUpRefusal::EmailTaken));
  EXPECT_NE(duplicate.error().message.find("MIA@example.com"), std::string::npos);
  auto unusable = accounts.createEmailAccount("not-an-address", "Mia", "password1");
  ASSERT_FALSE(unusable.ok());
  EXPECT_EQ(unusable.error().code, static_cast<long>(SignUpRefusal::UnavailableEmail));
  EXPECT_TRUE(accounts.emailAccount("mia@example.com")->confirmed);
}

TEST_F(AccountsTest, NewLifetimeAppliesToTokensIssuedAfterwards) {
  IdLogin before = accounts.createIdSession({"wechat", "wx-1", "Wei", ""}, "device-A");
  accounts.setLifetime(TokenKind::App, 10);
  auto after = accounts.issueAppToken(before.loginToken.token, "devcloud");
  ASSERT_TRUE(std::holds_alternative<IssuedToken>(after));
  EXPECT_EQ(std::get<IssuedToken>(after).expiresAt, clock.now().dateByAddingTimeInterval(10));

  // The clock now stands exactly at expiresAt, 1700000010, and the token is already refused. The
  // earlier token keeps the expiry it was issued with.
  clock.advance(10);
  EXPECT_TRUE(std::holds_alternative<IdRefusal>(accounts.checkAppToken(std::get<IssuedToken>(after).token)));
  EXPECT_TRUE(std::holds_alternative<IdAccount>(accounts.checkAppToken(before.appToken.token)));
}

TEST_F(AccountsTest, LogoutEndsTheAppTokensOfItsDeviceOnly) {
  // With mutual exclusion on, the login on device B would itself shut out A and hide the effect of
  // logout.
  accounts.setMutexLogin(false);
  IdLogin onA = accounts.createIdSession({"wechat", "wx-1", "Wei", ""}, "device-A");
  IdLogin onB = accounts.createIdSession({"wechat", "wx-1", "Wei", ""}, "device-B");
  EXPECT_FALSE(accounts.logout(onA.loginToken.token));
  EXPECT_TRUE(std::holds_alternative<IdRefusal>(accounts.checkAppToken(onA.appToken.token)));
  EXPECT_TRUE(std::holds_alternative<IdAccount>(accounts.checkAppToken(onB.appToken.token)));
  auto tokens = accounts.issuedTokens();
  // Each login issues two tokens, listed in order of issue: the first two are A's, the third is
  // B's.
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_TRUE(tokens[0].revoked);
  EXPECT_TRUE(tokens[1].revoked);
  EXPECT_FALSE(tokens[2].revoked);
}

TEST_F(AccountsTest, RenewedTokenKeepsItsDeviceForMutualExclusion) {
  IdLogin onA = accounts.createIdSession({"wechat", "wx-1", "Wei", ""}, "device-A");
  auto renewed = accounts.renewLoginToken(onA.loginToken.token);
  ASSERT_TRUE(std::holds_alternative<IssuedToken>(renewed));
  EXPECT_EQ(std::get<IssuedToken>(renewed).deviceId, "device-A");

  accounts.createIdSession({"wechat", "wx-1", "Wei", ""}, "device-B");
  auto refused = accounts.renewLoginToken(std::get<IssuedToken>(renewed).token);
  ASSERT_TRUE(std::holds_alternative<IdRefusal>(refused));
  EXPECT_EQ(std::get<IdRefusal>(refused).errorCode, kIdMutexLogin);
  EXPECT_EQ(std::get<IdRefusal>(refused).otherDeviceLoginAt, clock.now());
}

}  // namespace
}  // namespace tarlin::test
