/*
 * Checks the two account notices: the prompt to confirm an e-mail address and the age notice.
 * checkEmailHasConfirm asks the service only when KVUSLoginTool says a check is due, and an
 * unconfirmed answer stores the date that suppresses further checks that day. The screens are
 * replaced by a recorder, and a virtual clock moves the calendar. The age rules compare years and
 * months against that clock.
 */
#include "cloud/email/KVUSCheckHandler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EmailServiceFixture.h"
#include "base/Calendar.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

// Records what the account checks ask the screens to show.
class NoticeRecorder : public cloud::AccountNoticePresenter {
 public:
  // Keeps the handler without calling it, so a test can play the user's choice later.
  void showProhibitAgeView(bool isFromLogin, ProhibitHandler handler) override {
    prohibitFromLogin.push_back(isFromLogin);
    prohibitHandler = std::move(handler);
  }
  void showVerifyEmailView(const std::string& email) override { verifyPrompts.push_back(email); }

  std::vector<bool> prohibitFromLogin;
  ProhibitHandler prohibitHandler;
  std::vector<std::string> verifyPrompts;
};

class KVUSCheckHandlerTest : public tarlin::test::EmailServiceTest {
 protected:
  // Ann's address is confirmed and Bob's is not. Eve, used further down, gets no account, so the
  // service cannot find her.
  void SetUp() override {
    EmailServiceTest::SetUp();
    KVUSCheckHandler::registerNoticePresenter(notices);
    ASSERT_TRUE(cloud.accounts().createEmailAccount("ann@mail.example.com", "Ann", "password1", true).ok());
    ASSERT_TRUE(cloud.accounts().createEmailAccount("bob@mail.example.com", "Bob", "password1", false).ok());
  }

  // Both values are needed: an address without the source "email" does not count as an e-mail
  // login, as a test below shows.
  void signedInWith(const std::string& email) {
    KVUSLoginTool::saveAccount(email);
    KVUSLoginTool::saveLoginSource("email");
  }

  // Counts the requests made for one address. A check that was skipped can be told from one that
  // had no effect only by this number.
  size_t checksOf(const std::string& email) const { return requestsTo("/registrations/" + email).size(); }

  // A moment in March 2026. The result is dereferenced without a check, so the arguments have to
  // form a real date.
  static base::Date at(int day, int hour, int minute) {
    return *base::Calendar::dateFromComponents({2026, 3, day, hour, minute, 0, 0, 0});
  }

  std::shared_ptr<NoticeRecorder> notices = std::make_shared<NoticeRecorder>();
};

// The limit is the calendar day, not 24 hours: 23:59 on the 2nd and 0:01 on the 3rd are two
// minutes apart and still give two prompts.
TEST_F(KVUSCheckHandlerTest, AnUnconfirmedAddressIsPromptedAtMostOncePerCalendarDay) {
  auto& clock = tarlin::test::virtualClock();
  signedInWith("bob@mail.example.com");
  clock.setNow(at(2, 23, 59));
  KVUSCheckHandler::checkEmailHasConfirm();
  platform::runUntilIdle();
  EXPECT_EQ(checksOf("bob@mail.example.com"), 1u);
  EXPECT_EQ(notices->verifyPrompts, std::vector<std::string>{"bob@mail.example.com"});
  EXPECT_EQ(platform::Preferences::standard().doubleForKey("bob@mail.example.com_LASTUPDATE"),
            at(2, 23, 59).timeIntervalSince1970());

  KVUSCheckHandler::checkEmailHasConfirm();
  platform::runUntilIdle();
  EXPECT_EQ(checksOf("bob@mail.example.com"), 1u) << "not twice on one day";

  clock.setNow(at(3, 0, 1));
  KVUSCheckHandler::checkEmailHasConfirm();
  platform::runUntilIdle();
  EXPECT_EQ(checksOf("bob@mail.example.com"), 2u);
  EXPECT_EQ(notices->verifyPrompts.size(), 2u);
}

// Storing the date for a confirmed or unknown address would hide a later change until the next
// day, so only an unconfirmed answer stores it.
TEST_F(KVUSCheckHandlerTest, AnyOtherOutcomeChangesNothingSoTheNextCallAsksAgain) {
  for (const char* email : {"ann@mail.example.com", "eve@mail.example.com"}) {
    signedInWith(email);
    KVUSCheckHandler::checkEmailHasConfirm();
    platform::runUntilIdle();
    KVUSCheckHandler::checkEmailHasConfirm();
    platform::runUntilIdle();
    EXPECT_EQ(checksOf(email), 2u) << email;
    EXPECT_FALSE(platform::Preferences::standard().objectForKey(std::string(email) + "_LASTUPDATE")) << email;
  }
  EXPECT_TRUE(notices->verifyPrompts.empty());
}

TEST_F(KVUSCheckHandlerTest, NothingIsAskedOutsideAnEmailLogin) {
  // For the first call there is an address but no login source at all; for the second the source
  // is another one. Neither may send a request.
  KVUSLoginTool::saveAccount("bob@mail.example.com");
  KVUSCheckHandler::checkEmailHasConfirm();
  KVUSLoginTool::saveLoginSource("wechat");
  KVUSCheckHandler::checkEmailHasConfirm();
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVUSCheckHandlerTest, WithoutAPresenterTheDateIsStillKept) {
  KVUSCheckHandler::registerNoticePresenter(nullptr);
  signedInWith("bob@mail.example.com");
  KVUSCheckHandler::checkEmailHasConfirm();
  platform::runUntilIdle();
  EXPECT_TRUE(platform::Preferences::standard().objectForKey("bob@mail.example.com_LASTUPDATE"));
  // With no presenter there is no choice to report, so the block must not be called with an
  // invented one.
  KVUSCheckHandler::showProhibitViewIsFormLoginConfirmBlock(true, [](long) { FAIL(); });
}

TEST_F(KVUSCheckHandlerTest, BelowThirteenComparesYearsThenMonths) {
  // Now: March 2026.
  struct Case {
    std::string birthMonth;
    bool below;
  };
  // In March 2026 a birth month of 2013-03 gives exactly 13 and is allowed, while 2013-04 is still
  // 12. Text that is not a four-digit year and a month from 01 to 12 is never below, even
  // 2013-04-01, whose month alone would be.
  for (const Case& c :
       {Case{"2013-03", false}, Case{"2013-04", true}, Case{"2013-02", false}, Case{"2013-12", true},
        Case{"2012-12", false}, Case{"2026-03", true}, Case{"1980-07", false}, Case{"", false}, Case{"2013", false},
        Case{"2013-13", false}, Case{"03-2013", false}, Case{"2013-04-01", false}}) {
    EXPECT_EQ(KVUSCheckHandler::checkIsBelowThirteen(c.birthMonth), c.below) << c.birthMonth;
  }
  // The 31st lies ahead of the clock but in the same month, so the age is 0 and not negative.
  EXPECT_EQ(KVUSCheckHandler::ageWithDateOfBirth(at(31, 23, 0)), 0);
  EXPECT_EQ(KVUSCheckHandler::ageWithDateOfBirth(*base::Calendar::dateFromComponents({2000, 3, 31, 0, 0, 0, 0, 0})), 26)
      << "days are not compared";
  // One day later than the case above is the next month, which has not come round yet this year:
  // 26 - 1 = 25.
  EXPECT_EQ(KVUSCheckHandler::ageWithDateOfBirth(*base::Calendar::dateFromComponents({2000, 4, 1, 0, 0, 0, 0, 0})), 25);
}

TEST_F(KVUSCheckHandlerTest, TheAgeNoticeReportsTheChoiceToTheBlock) {
  std::vector<long> choices;
  KVUSCheckHandler::showProhibitViewIsFormLoginConfirmBlock(false,
                                                            [&choices](long choice) { choices.push_back(choice); });
  ASSERT_EQ(notices->prohibitFromLogin, std::vector<bool>{false});
  notices->prohibitHandler(1);
  EXPECT_EQ(choices, std::vector<long>{1});

  // The block may be null. The presenter still gets a handler it can call, and the call simply
  // does nothing.
  KVUSCheckHandler::showProhibitViewIsFormLoginConfirmBlock(true, nullptr);
  EXPECT_EQ(notices->prohibitFromLogin, (std::vector<bool>{false, true}));
  notices->prohibitHandler(1);
  EXPECT_EQ(choices.size(), 1u);
}

}  // namespace
