/*
 * Drives phone number registration through the request handle against the development passport.
 * Each form helper sends one request, runs the main queue until idle and turns the outcome into a
 * short text, so a test reads as a list of expected answers. The steps build on each other: a
 * captcha answer buys an SMS, and the SMS code registers the number. That state lives in the
 * passport, which SetUp creates anew for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "devcloud/PassportService.h"
#include "platform/Dispatch.h"
#include "screens/partner/ZRRVDownLoader.h"
#include "screens/partner/ZRRVErrorTool.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "support/TestSupport.h"
#include "support/partner/PartnerCloud.h"

namespace {

using social::PartnerError;
using Lines = std::vector<std::string>;

// Records how a sign-in ended, one line per callback. The form requests answer through their
// completions instead, so refused forms leave no line here.
class Screen : public ZRRVRequestHandleDelegate {
 public:
  void requestHandleDidSuccess(ZRRVRequestHandle&) override { lines.push_back("signed in"); }
  void requestHandleFailedWithTypeErrorMessageError(ZRRVRequestHandle&, uint64_t type, const std::string&,
                                                    const PartnerError&) override {
    lines.push_back("type " + std::to_string(type));
  }
  Lines lines;
};

// The development passport's registration state, reached through the
// module's request layer as the registration screens reach it.
class PartnerRegistrationCloudTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The language in force is saved before it is changed, so that TearDown can put it back.
    language_ = base::localizationLanguage();
    base::setLocalizationLanguage("zh-Hans");
    partner = std::make_unique<tarlin::test::PartnerCloud>();
    handle->delegate = screen;
  }
  void TearDown() override {
    // The cloud goes first, while the temporary home still exists, and the rest is undone in the
    // reverse order of SetUp.
    partner.reset();
    base::setLocalizationLanguage(language_);
    TempHome::TearDown();
  }

  // "ok" or "type N" of one form request.
  std::string form(const std::function<void(ZRRVRequestHandle::FormCompletion)>& send) {
    // Shared with the completion, so an answer that arrives after this function has returned still
    // writes to a live string. The text stays "no answer" if nothing came by the time the queue is
    // idle.
    auto line = std::make_shared<std::string>("no answer");
    send([line](const std::optional<base::json>& reply, const std::optional<PartnerError>& error,
                const std::optional<std::string>&) {
      if (reply) *line = "ok";
      // Checked after the reply, so an error wins if both are present. "type 0" would mean that
      // the error dictionary holds no code.
      if (error)
        *line = "type " + std::to_string(ZRRVErrorTool::errorDictionaryWithError(*error).value(
                              ZRRVErrorTool::kErrorCodeKey, uint64_t{0}));
    });
    platform::runUntilIdle();
    return *line;
  }
  std::string quota(const std::string& phone) {
    return form([&](auto done) { handle->checkSMSQuotaWithPhoneNumberCompleteHandler(phone, std::move(done)); });
  }
  std::string ticket(const std::string& icode, const std::string& phone) {
    return form([&](auto done) { handle->sendPhoneTicketPhoneNumberCompleteHandler(icode, phone, std::move(done)); });
  }
  std::string registration(const std::string& phone, const std::string& password, const std::string& sms) {
    return form([&](auto done) {
      handle->registerAccountWithPhoneNumberPasswordSmsCodeCompleteHandler(phone, password, sms, std::move(done));
    });
  }
  // Loads the number's register captcha and reads its answer at the cloud.
  std::string captcha(const std::string& phone) {
    // The image itself is ignored. The request only makes the passport create a captcha, whose
    // answer is then read on the cloud side; "none" means it holds none for this number.
    ZRRVDownLoader::loadRegisterCodeImageWithAccountCompleteHandle(phone, [](const auto&, const auto&) {});
    platform::runUntilIdle();
    return partner->passport().captchaAnswer(phone).value_or("none");
  }

  std::unique_ptr<tarlin::test::PartnerCloud> partner;
  std::shared_ptr<ZRRVRequestHandle> handle = std::make_shared<ZRRVRequestHandle>();
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();

 private:
  std::string language_;
};

TEST_F(PartnerRegistrationCloudTest, ANumberRegistersThenSignsInByItsPassword) {
  const std::string phone = "13800138000";
  EXPECT_EQ(quota(phone), "ok");
  EXPECT_EQ(ticket("0000", phone), "type 7") << "no captcha asked for yet";
  EXPECT_EQ(ticket("", phone), "type 7");
  const std::string answer = captcha(phone);
  EXPECT_EQ(ticket(answer + "x", phone), "type 7") << "a wrong answer";
  EXPECT_EQ(ticket(answer, phone), "type 7") << "an answer is used up by any try";
  // Both a wrong try and a late right one fail with the first captcha, so this send loads a new
  // one.
  EXPECT_EQ(ticket(captcha(phone), phone), "ok");
  const auto sent = partner->passport().sentSmsCodes();
  // The four refused tickets sent nothing; only the accepted one left a code.
  ASSERT_EQ(sent.at(phone).size(), 1u);
  EXPECT_EQ(registration(phone, "abcd1234", "000000"), "type 11") << "a wrong SMS code";
  // The wrong code just before did not use up the real one, which still registers the number.
  EXPECT_EQ(registration(phone, "abcd1234", sent.at(phone).back()), "ok");
  EXPECT_EQ(registration(phone, "abcd1234", sent.at(phone).back()), "type 9") << "taken for good";
  EXPECT_EQ(quota(phone), "type 9");

  handle->loginWithAccountPasswordVerifyCode(phone, "abcd1234", "");
  platform::runUntilIdle();
  EXPECT_EQ(screen->lines, Lines{"signed in"});
}

TEST_F(PartnerRegistrationCloudTest, NumbersAreCheckedAndTheQuotaCountsPerDay) {
  // A space, letters, a lone plus, forty digits and full-width digits are each refused as a
  // number, before any quota is counted.
  for (const std::string& bad : {std::string("138 0013"), std::string("abc"), std::string("+"), std::string(40, '1'),
                                 std::string("１３８００１３８０００")}) {
    EXPECT_EQ(quota(bad), "type 10") << bad;
  }
  // 1772409600 is 20514 times 86400, so the clock starts exactly on a day boundary and stays on
  // that day until it is moved.
  double now = 1772409600;  // a day's start
  // The clock reads the variable by reference, so adding to it below moves the passport's time as
  // well.
  partner->passport().setClock([&now] { return base::Date{now}; });
  partner->passport().setSmsQuota(2);
  const std::string phone = "+447700900123";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ticket(captcha(phone), phone), "ok");
  EXPECT_EQ(quota(phone), "type 8");
  // The captcha is right here, so the refusal comes from the quota of two alone.
  EXPECT_EQ(ticket(captcha(phone), phone), "type 8");
  now += 86400;
  EXPECT_EQ(quota(phone), "ok") << "a new day";
  // Still two: the ticket over the quota sent no code, and asking for the quota sends none either.
  EXPECT_EQ(partner->passport().sentSmsCodes().at(phone).size(), 2u);
}

}  // namespace
