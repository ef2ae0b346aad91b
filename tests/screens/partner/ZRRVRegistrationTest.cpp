/*
 * Runs the partner phone registration from the hub's sign-in to the authorised outcome, with real
 * screens talking to a development passport over HTTPS. A tap on the login screen's register link
 * opens the form, the form asks for an SMS quota and a captcha, and the confirmed captcha leads to
 * the SMS screen, whose code registers the account and signs it in. The fixture's helpers walk
 * this path step by step, each expecting the screen the one before it left. Outcomes come back
 * through the handler's callback into lines and token, while the passport and the request log show
 * what was sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "devcloud/PassportService.h"
#include "devcloud/ProfileService.h"
#include "platform/Dispatch.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/web/WebEngine.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/ZRRVAccountManager.h"
#include "screens/partner/ZRRVAgreementAndPolicyViewController.h"
#include "screens/partner/ZRRVAttributedLabel.h"
#include "screens/partner/ZRRVCountryListViewController.h"
#include "screens/partner/ZRRVHandler.h"
#include "screens/partner/ZRRVHelpViewController.h"
#include "screens/partner/ZRRVLoginViewController.h"
#include "screens/partner/ZRRVRegisterCodeView.h"
#include "screens/partner/ZRRVRegisterViewController.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/ZRRVSMSVerifyViewController.h"
#include "social/PartnerNetwork.h"
#include "support/IdServiceFixture.h"
#include "support/partner/PartnerCloud.h"
#include "support/ui/ScreenWorld.h"

namespace {

using devcloud::PassportService;
using platform::ui::Button;
using platform::ui::TextField;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using Names = std::vector<std::string>;
using Login = ZRRVLoginViewController;
using Register = ZRRVRegisterViewController;
using Sms = ZRRVSMSVerifyViewController;
using Dialog = ZRRVRegisterCodeView;

// The passport and the handler are both given this key and redirect, so the authorisation request
// matches the registered client.
constexpr const char* kAppKey = "5230117402958361047";
constexpr const char* kRedirect = "https://tarlin.app/partner/oauth";

// A field of a passport request, form or multipart.
std::string sentField(const devcloud::Request& request, const std::string& name) {
  // A multipart body is searched first and the first field of that name wins; a request that is
  // not multipart, or lacks the field, falls through to the ordinary parameters. Tests can then
  // check a value without knowing how the screen encoded it.
  if (auto multipart = devcloud::ProfileService::parseMultipart(request, "")) {
    for (const auto& [key, value] : multipart->fields) {
      if (key == name) return value;
    }
  }
  return request.paramOr(name);
}

// The phone registration end to end: the handler's screens over the
// development passport on the loopback cloud's HTTPS listener, the register
// link turned on, the authorisation page fetched by the web engine.
class ZRRVRegistrationTest : public tarlin::test::IdServiceTest {
 protected:
  // The order matters: the TLS listener must run before its port and certificate go into hosts,
  // and the partner network is configured with those hosts before its transport is handed to the
  // web engine. The handler comes last, when the root controller and the passport client are in
  // place.
  void SetUp() override {
    IdServiceTest::SetUp();
    world = std::make_unique<ScreenWorld>(options());
    ASSERT_TRUE(screens::partner::registerPartnerScreens().ok());
    ASSERT_TRUE(cloud.startTls().ok());
    passport = PassportService::install(cloud);
    passport->registerClient(kAppKey, kRedirect);
    hosts = tarlin::test::PartnerCloud::hostsFor(cloud.tlsPort(), cloud.caCertificatePem());
    social::PartnerNetwork::configure(hosts);
    platform::web::WebEngine::useFetching(social::PartnerNetwork::passportTransport());
    host = platform::ui::ViewController::create();
    world->setRoot(host);
    handler = ZRRVHandler::create();
    handler->registerWithAppKeyAppSecretRedirectURLAppDescription(kAppKey, "", kRedirect, "");
    // This switch is static and outlives the handler, so TearDown turns it off again for the tests
    // that follow.
    ZRRVHandler::configShouldShowRegisterShowForgotPassword(true, false);
    base::NotificationCenter::defaultCenter().addObserver(this, Sms::kLoginAuthNotification,
                                                          [this](const base::Notification&) { ++announced; });
  }
  // Undoes what lives outside the fixture's own members: the observer, the register link and the
  // partner hosts. The observer goes first because its callback writes to this object, and the
  // handler is released while the world still exists.
  void TearDown() override {
    base::NotificationCenter::defaultCenter().removeObserver(this);
    handler.reset();
    ZRRVHandler::configShouldShowRegisterShowForgotPassword(false, false);
    social::PartnerNetwork::configure({});
    world.reset();
    IdServiceTest::TearDown();
  }
  // Called from SetUp and not from a constructor, because a derived fixture's override is not
  // reachable while the base part is being constructed.
  virtual ScreenWorld::Options options() { return {}; }

  // A reply can start an animation or another request, so one pass is not enough. Four rounds
  // drain the queue and then move the clock, which adds 2 seconds in total; tests that read the
  // countdown have to allow for that.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      platform::runUntilIdle();
      world->advance(0.5);
    }
  }
  template <class T = platform::ui::View>
  std::shared_ptr<T> one(const char* identifier) {
    return world->one<T>(identifier);
  }
  // The sign-in is the first presented controller. The result is null when nothing is presented or
  // when that controller is not a navigation controller, and stack() and top() turn this into an
  // empty list and a null pointer.
  std::shared_ptr<platform::ui::NavigationController> navigation() {
    auto presented = world->driver().presentedControllers();
    return presented.empty() ? nullptr : std::dynamic_pointer_cast<platform::ui::NavigationController>(presented[0]);
  }
  // Calling back() on the result is valid only while the sign-in is presented, since the list is
  // empty otherwise.
  Names stack() {
    auto shown = navigation();
    return shown ? UiDriver::stackOf(*shown) : Names{};
  }
  template <class T>
  std::shared_ptr<T> top() {
    auto shown = navigation();
    return shown ? std::dynamic_pointer_cast<T>(shown->topViewController()) : nullptr;
  }
  // The tap gives the field the focus that the typing goes to. A failed ASSERT in a void helper
  // like this leaves only the helper, so the calling test carries on with its next line.
  void typeInto(const char* field, const std::string& text) {
    ASSERT_TRUE(world->driver().tap(one<TextField>(field)));
    ASSERT_TRUE(world->driver().type(text));
    world->advance(0.3);
  }
  // The dialog counts as shown while its code field can be found on the screen, so no pointer to
  // it is needed.
  bool dialogShown() { return !world->query().identifier(Dialog::kCodeFieldId).all().empty(); }
  void tap(const char* identifier) { ASSERT_TRUE(world->driver().tap(one<Button>(identifier))) << identifier; }
  // A label with alpha 0 keeps its old text but shows nothing, so it reads as empty here. A label
  // that is not on the screen gives a marker instead, which keeps it apart from a hidden one in a
  // comparison.
  std::string errorText(const char* identifier) {
    auto label = one<platform::ui::Label>(identifier);
    if (!label) return "<no label>";
    return label->alpha() > 0 ? label->text() : std::string();
  }
  // The hub's sign-in up to the registration screen.
  void openRegistration() {
    // An error and a false result both count as a failure to start, through value_or.
    ASSERT_TRUE(handler->authWithModeControllerHandler(ZRAuthModeCode, host.get(), outcomes()).value_or(false));
    world->advance(1);
    tap(Login::kRegisterButtonId);
    world->advance(1);
    ASSERT_EQ(stack(), (Names{"ZRRVLoginViewController", "ZRRVRegisterViewController"}));
  }
  // Number and password typed, "注册" tapped: the captcha dialog, when the
  // quota allows.
  void askForCaptcha(const std::string& phone, const std::string& password) {
    // A field that already holds the wanted text is left alone, so a second attempt with the same
    // number sends what the screen itself kept. Otherwise the field is emptied first, and the
    // number is pasted because a typed blank can be refused while a pasted one stays.
    if (auto field = one<TextField>(Register::kPhoneFieldId); field && field->text() != phone) {
      field->setText("");
      ASSERT_TRUE(world->driver().tap(field));
      ASSERT_TRUE(world->driver().paste(phone));  // blanks and all
    }
    if (auto field = one<TextField>(Register::kPasswordFieldId); field && field->text() != password) {
      field->setText("");
      typeInto(Register::kPasswordFieldId, password);
    }
    // Whether the dialog appears is left to the caller, since some tests expect a refusal at this
    // point.
    tap(Register::kRegisterButtonId);
    settle();
  }
  // Types `answer` into the shown dialog and confirms it.
  void answerCaptcha(const std::string& answer) {
    ASSERT_TRUE(dialogShown()) << "no captcha dialog";
    // No field is tapped first: the dialog puts its code field into editing when it is shown.
    ASSERT_TRUE(world->driver().type(answer));
    world->advance(0.3);
    tap(Dialog::kConfirmButtonId);
    settle();
  }
  // From the registration screen to the SMS screen for `phone`.
  void reachSmsScreen(const std::string& phone, const std::string& password) {
    askForCaptcha(phone, password);
    // Without a captcha for this number the answer becomes "none", so the helper fails on a
    // readable check and not on an empty optional.
    answerCaptcha(passport->captchaAnswer(phone).value_or("none"));
    ASSERT_EQ(stack().back(), "ZRRVSMSVerifyViewController");
  }
  // Codes are kept per number in sending order, so the last one belongs to the latest request. A
  // number without codes gives "none".
  std::string lastSmsCode(const std::string& phone) {
    auto sent = passport->sentSmsCodes();
    return sent.count(phone) && !sent.at(phone).empty() ? sent.at(phone).back() : std::string("none");
  }
  size_t requestCount(const std::string& path) { return requestsTo(path).size(); }

  // Each call adds one entry of platform and state. In these tests "4 0" is the start of a
  // sign-in, "4 1" its success and "4 3" its cancellation. The token is taken only from a call
  // that brings an item, so it keeps the latest one. The lambda captures the fixture, which
  // therefore has to outlive the handler's use of it.
  ZRAuthHandler outcomes() {
    return [this](uint64_t platform, uint64_t state, const std::shared_ptr<ZRAuthItem>& item,
                  const std::optional<base::Error>&) {
      lines.push_back(std::to_string(platform) + " " + std::to_string(state));
      if (item) token = item->thirdToken;
    };
  }

  // Held by pointer so that SetUp can build it from options() and TearDown can destroy it before
  // the base fixture shuts down.
  std::unique_ptr<ScreenWorld> world;
  std::shared_ptr<PassportService> passport;
  // Kept after the configuration so that tests can build the page addresses they expect.
  social::PartnerHosts hosts;
  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<ZRRVHandler> handler;
  Names lines;
  std::string token;
  // Counts the login notifications separately from the handler's callback, so a doubled
  // announcement would show.
  int announced = 0;
};

TEST_F(ZRRVRegistrationTest, ANewNumberRegistersSignsInAndIsAuthorised) {
  const std::string phone = "13800138000";
  openRegistration();
  EXPECT_TRUE(passport->sentSmsCodes().empty());
  askForCaptcha(phone, "abcd1234");
  EXPECT_EQ(requestsTo("/pass/sms/quota").back().paramOr("address"), phone) << "the number as typed after +86";
  ASSERT_TRUE(one<platform::ui::ImageView>(Dialog::kCodeImageId)->image()) << "the captcha picture arrived";
  answerCaptcha(passport->captchaAnswer(phone).value_or("none"));
  EXPECT_EQ(stack(), (Names{"ZRRVLoginViewController", "ZRRVRegisterViewController", "ZRRVSMSVerifyViewController"}));
  EXPECT_FALSE(dialogShown()) << "the dialog closed itself";
  EXPECT_EQ(one<platform::ui::Label>(Sms::kTitleLabelId)->text(), "已向手机13800138000发送了验证码短信");

  typeInto(Sms::kCodeFieldId, lastSmsCode(phone));
  tap(Sms::kNextButtonId);
  settle();
  // The first entry dates from openRegistration(); registering adds no entry of its own, so the
  // second is the finished sign-in.
  EXPECT_EQ(lines, (Names{"4 0", "4 1"})) << "signed in and authorised, after the dismissal";
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(world->driver().presentedControllers().empty());
  // Redeeming the token at the passport proves that it was issued there, which a check for a
  // non-empty string would not.
  EXPECT_TRUE(passport->redeemCode(token).has_value()) << "a code of the new account: " << token;
  EXPECT_EQ(ZRRVAccountManager::userAccount(), phone);
  auto registration = requestsTo("/pass/user/full/@phone");
  ASSERT_EQ(registration.size(), 1u);
  EXPECT_EQ(sentField(registration[0], "phone"), phone);
  EXPECT_EQ(sentField(registration[0], "password"), "abcd1234");
  // The two searches below look for absence, so they mean something only when there is a console
  // to search.
  ASSERT_TRUE(console);
  EXPECT_EQ(console->text().find("abcd1234"), std::string::npos) << "no password in the console";
  EXPECT_EQ(console->text().find(lastSmsCode(phone)), std::string::npos) << "no SMS code in the console";
}

TEST_F(ZRRVRegistrationTest, RefusalsShowTheirMessagesAndKeepWhatWasTyped) {
  // The number is taken before the screens ask, so the quota request for it is refused.
  passport->addAccount({"13900139000", "pass-taken-1", 1009});
  openRegistration();

  // Eight characters meet the length rule, but digits alone are one kind. The form refuses this by
  // itself, as the request count of 0 shows.
  askForCaptcha("13800138000", "12345678");
  EXPECT_EQ(errorText(Register::kErrorLabelId), "8-16位数字、字母、字符(至少两种)") << "one kind only";
  EXPECT_EQ(requestCount("/pass/sms/quota"), 0u) << "nothing sent";

  askForCaptcha("13900139000", "abcd1234");
  EXPECT_EQ(errorText(Register::kErrorLabelId), "该号码已经注册过Ravonia账号");
  EXPECT_FALSE(dialogShown()) << "no dialog after a refused quota";

  // Under +86 the number is not tidied up, so each of these is refused as it stands: eleven digits
  // with blanks, full-width digits, forty digits, and five digits followed by a four-byte UTF-8
  // character. The password stays in place between rounds, so only the number changes.
  for (const std::string& bad : {std::string("138 0013 8000"), std::string("１３８００１３８０００"),
                                 std::string(40, '1'), std::string("13800\xF0\x9F\x98\x80")}) {
    askForCaptcha(bad, "abcd1234");
    EXPECT_EQ(errorText(Register::kErrorLabelId), "手机号码格式错误") << bad;
  }

  const std::string phone = "13700137000";
  askForCaptcha(phone, "abcd1234");
  // A wrong captcha closes the dialog and returns to the form, so the message is read there and
  // both fields must still hold their text.
  answerCaptcha("0000");
  EXPECT_EQ(errorText(Register::kErrorLabelId), "您输入的验证码有误");
  EXPECT_EQ(stack().back(), "ZRRVRegisterViewController");
  EXPECT_EQ(one<TextField>(Register::kPhoneFieldId)->text(), phone);
  EXPECT_EQ(one<TextField>(Register::kPasswordFieldId)->text(), "abcd1234");

  // Both fields already match, so this only taps the button again and answers a new captcha.
  reachSmsScreen(phone, "abcd1234");
  typeInto(Sms::kCodeFieldId, "00000x");
  tap(Sms::kNextButtonId);
  settle();
  EXPECT_EQ(errorText(Sms::kErrorLabelId), "验证码错误") << "a wrong SMS code";
  EXPECT_EQ(one<TextField>(Sms::kCodeFieldId)->text(), "00000x") << "codes go as typed";
  EXPECT_EQ(sentField(requestsTo("/pass/user/full/@phone").back(), "ticket"), "00000x");
  // Refusals stay on the screens: the handler has heard nothing since the start.
  EXPECT_EQ(lines, Names{"4 0"});
}

TEST_F(ZRRVRegistrationTest, AfterAFailedSignInARetryOnlySignsIn) {
  const std::string phone = "13600136000";
  openRegistration();
  reachSmsScreen(phone, "abcd1234");
  // Only the sign-in address is replaced, so the registration before it succeeds and the failure
  // falls between the two steps.
  cloud.setHandler("POST", "/pass/serviceLoginAuth2", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.status = 503;
    return reply;
  });
  typeInto(Sms::kCodeFieldId, lastSmsCode(phone));
  tap(Sms::kNextButtonId);
  settle();
  EXPECT_NE(errorText(Sms::kErrorLabelId), "");
  EXPECT_TRUE(one<Button>(Sms::kNextButtonId)->isEnabled());
  // The screen remembers that the account exists. The retry depends on this flag, because sending
  // the registration again would be a second request for the same number.
  EXPECT_TRUE(top<Sms>()->registered());
  EXPECT_EQ(lines, Names{"4 0"});

  cloud.restoreHandler("POST", "/pass/serviceLoginAuth2");
  // The typed code is still in the field and the button is still enabled, so one tap is enough to
  // retry.
  tap(Sms::kNextButtonId);
  settle();
  EXPECT_EQ(lines, (Names{"4 0", "4 1"}));
  EXPECT_EQ(requestCount("/pass/user/full/@phone"), 1u) << "registered once, never 25001";
}

TEST_F(ZRRVRegistrationTest, TheFormsButtonsFieldsAndCountry) {
  openRegistration();
  auto screen = top<Register>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "注册");
  auto registerButton = one<Button>(Register::kRegisterButtonId);
  EXPECT_EQ(registerButton->currentTitle(), "注册");
  EXPECT_FALSE(registerButton->isEnabled());
  EXPECT_EQ(one<platform::ui::Label>(Register::kAreaCodeLabelId)->text(), "+86");
  EXPECT_EQ(one<platform::ui::Label>(Register::kPhoneTextLabelId)->text(), "手机号:");
  auto password = one<TextField>(Register::kPasswordFieldId);
  EXPECT_TRUE(password->isSecureTextEntry());
  EXPECT_EQ(password->placeholder(), "8-16位数字、字母、字符(至少两种)");

  ASSERT_TRUE(world->driver().tap(one<TextField>(Register::kPhoneFieldId)));
  ASSERT_TRUE(world->driver().type(" "));
  EXPECT_EQ(one<TextField>(Register::kPhoneFieldId)->text(), "") << "a blank alone is refused";
  ASSERT_TRUE(world->driver().paste("07700 900"));
  EXPECT_EQ(one<TextField>(Register::kPhoneFieldId)->text(), "07700 900") << "pasted blanks stay";
  // One filled field does not enable the button; the password is still empty.
  EXPECT_FALSE(registerButton->isEnabled());
  // Two characters break the 8 to 16 rule, yet the button turns on: it checks that the fields are
  // filled, and the rule is applied on the tap.
  typeInto(Register::kPasswordFieldId, "ab");
  EXPECT_TRUE(registerButton->isEnabled());
  ASSERT_TRUE(world->driver().clear());
  EXPECT_FALSE(registerButton->isEnabled()) << "cleared";
  // The field kept its focus through the clearing, so typing continues without a tap. This
  // password satisfies the rule, which the request at the end needs.
  ASSERT_TRUE(world->driver().type("abcd1234"));

  // The eye answers 20 points left of its frame and shows the password.
  auto eye = one<Button>(Register::kShowPasswordId);
  const auto frame = eye->convertRectToView(eye->bounds(), nullptr);
  // 15 points left of the frame is outside the button but within its 20-point margin. tapAt
  // returns the view that was hit, so the comparison shows that the eye took the tap.
  EXPECT_EQ(world->driver().tapAt({frame.origin.x - 15, frame.origin.y + frame.size.height / 2}), eye);
  EXPECT_FALSE(password->isSecureTextEntry());
  EXPECT_TRUE(eye->isSelected());
  ASSERT_TRUE(world->driver().tap(eye));
  EXPECT_TRUE(password->isSecureTextEntry());

  // A country from the list: its code and name, then back here.
  ASSERT_TRUE(world->driver().tap(one(Register::kCountryRowId)));
  world->advance(1);
  EXPECT_EQ(stack().back(), "ZRRVCountryListViewController");
  auto table = one<platform::ui::TableView>(ZRRVCountryListViewController::kTableId);
  ASSERT_TRUE(world->driver().selectRow(table, {21, 3})) << "U: United Kingdom";
  world->advance(1);
  EXPECT_EQ(stack().back(), "ZRRVRegisterViewController");
  EXPECT_EQ(one<platform::ui::Label>(Register::kAreaCodeLabelId)->text(), "+44");
  EXPECT_EQ(one<platform::ui::Label>(Register::kCountryLabelId)->text(), "United Kingdom");
  tap(Register::kRegisterButtonId);
  settle();
  // The typed "07700 900" loses its leading zero, gets +44 in front, and its blank becomes %20,
  // which gives +447700%20900.
  EXPECT_EQ(screen->phoneNumberString, "+447700%20900") << "the code, the national number, percent-encoded";
  EXPECT_EQ(requestsTo("/pass/sms/quota").back().paramOr("address"), "+447700%20900");
}

TEST_F(ZRRVRegistrationTest, TheAgreementLinksOpenTheirPages) {
  openRegistration();
  auto label = one<ZRRVAttributedLabel>(Register::kAgreementLabelId);
  ASSERT_TRUE(label->attributedText());
  EXPECT_EQ(label->text(), "点击\"注册\"代表您同意并接受Ravonia的用户协议和隐私政策");
  ASSERT_EQ(label->links().size(), 2u);
  struct Case {
    std::string title, url;
  };
  for (const Case& c : {Case{"用户协议", hosts.account + "/res/doc/eula/cn.html"},
                        Case{"隐私政策", hosts.account + "/res/doc/privacy/cn.html"}}) {
    // A point over the link's text, found through the label's own hit test.
    std::optional<platform::ui::Point> inside;
    // Where the link falls depends on fonts and line breaks, so the label is scanned from (1, 1)
    // in steps of 2 points. Both loops stop at the first point whose link has the wanted address.
    const auto bounds = label->bounds();
    for (double y = 1; y < bounds.size.height && !inside; y += 2) {
      for (double x = 1; x < bounds.size.width && !inside; x += 2) {
        auto link = label->linkAtPoint({x, y});
        if (link && link->url == c.url) inside = platform::ui::Point{x, y};
      }
    }
    ASSERT_TRUE(inside) << c.title;
    // The links are listed in text order, the user agreement before the privacy policy. The start
    // of the link's range is then a character that must carry the link colour.
    const size_t link = c.title == "用户协议" ? 0 : 1;
    auto attributes = label->attributedText()->attributesAt(label->links()[link].range.location);
    ASSERT_TRUE(attributes.ok());
    EXPECT_EQ(attributes.value().foregroundColor, Register::kLinkColor);
    // The point was found in the label's own coordinates, while tapAt takes screen coordinates.
    world->driver().tapAt(label->convertPointToView(*inside, nullptr));
    world->advance(1);
    auto page = top<ZRRVAgreementAndPolicyViewController>();
    ASSERT_TRUE(page) << c.title;
    EXPECT_EQ(page->title(), c.title);
    EXPECT_EQ(page->loadWholeURLString(), c.url);
    // Going back without animation brings the registration screen and its label up again for the
    // next case.
    navigation()->popViewControllerAnimated(false);
    world->settle();
  }
}

TEST_F(ZRRVRegistrationTest, TheSmsScreenCountsDownAndResendsThroughTheCaptcha) {
  const std::string phone = "13500135000";
  openRegistration();
  reachSmsScreen(phone, "abcd1234");
  auto sms = top<Sms>();
  auto resend = one<Button>(Sms::kResendButtonId);
  auto countdown = one<platform::ui::Label>(Sms::kCountDownLabelId);
  EXPECT_FALSE(resend->isEnabled());
  // Some simulated time has passed since the push, so the label is compared with the screen's own
  // counter and not with a fixed number.
  EXPECT_EQ(countdown->text(), std::to_string(sms->countdownSeconds()) + "s") << "counting since the push";
  EXPECT_FALSE(one<Button>(Sms::kNextButtonId)->isEnabled()) << "no code typed";
  // Starting again sets the count to a known 60, so 59 seconds leave "1s" and one more ends it.
  sms->startCountdown();
  EXPECT_EQ(countdown->text(), "60s");
  world->advance(59);
  EXPECT_EQ(countdown->text(), "1s");
  EXPECT_FALSE(countdown->isHidden());
  world->advance(1);
  EXPECT_TRUE(countdown->isHidden());
  EXPECT_TRUE(resend->isEnabled());
  EXPECT_EQ(resend->currentTitle(), "重新发送");

  // A resend: the quota, the captcha; its confirmation restarts the
  // countdown even when the ticket is then refused.
  tap(Sms::kResendButtonId);
  settle();
  answerCaptcha("0000");
  EXPECT_EQ(errorText(Sms::kErrorLabelId), "您输入的验证码有误");
  EXPECT_FALSE(resend->isEnabled()) << "restarted";
  // The captcha's confirmation restarts the count at 60 and settling then takes 2 seconds, so
  // about 58 is left; 57 gives a little room.
  EXPECT_GE(sms->countdownSeconds(), 57);
  EXPECT_EQ(countdown->text(), std::to_string(sms->countdownSeconds()) + "s");
  // The button stays off during the restarted countdown, so the full minute has to pass before the
  // next tap.
  world->advance(60);
  tap(Sms::kResendButtonId);
  settle();
  answerCaptcha(passport->captchaAnswer(phone).value_or("none"));
  // One code was sent on the way to this screen and one by this resend; the refused captcha in
  // between sent none.
  EXPECT_EQ(passport->sentSmsCodes().at(phone).size(), 2u);

  world->advance(60);
  // Two codes have gone out already, so a quota of two refuses the next request before a captcha
  // is offered. Without a confirmed captcha the countdown does not restart, which is why the
  // button stays enabled.
  passport->setSmsQuota(2);
  tap(Sms::kResendButtonId);
  settle();
  EXPECT_FALSE(dialogShown()) << "no dialog past the quota";
  EXPECT_NE(errorText(Sms::kErrorLabelId), "");
  EXPECT_TRUE(resend->isEnabled());

  // Help, then back to the registration: the countdown ends with the screen.
  tap(Sms::kHelpButtonId);
  world->advance(1);
  auto help = top<ZRRVHelpViewController>();
  ASSERT_TRUE(help);
  EXPECT_EQ(help->phoneNumberString, phone);
  navigation()->popViewControllerAnimated(false);
  world->settle();
  // The earlier countdown has run out, so a new one is started to give the back button a timer to
  // stop.
  sms->startCountdown();
  EXPECT_TRUE(sms->countdownTimer());
  tap(ZRRVBaseViewController::kLeftButtonId);
  world->advance(1);
  EXPECT_FALSE(sms->countdownTimer()) << "back stops the timer";
  EXPECT_EQ(stack().back(), "ZRRVRegisterViewController");
}

TEST_F(ZRRVRegistrationTest, TheCountdownEndsWhenTheScreenGoesAwayByAnyRoad) {
  const std::string phone = "13400134000";
  openRegistration();
  reachSmsScreen(phone, "abcd1234");
  auto sms = top<Sms>();  // held here, so only the leaving can stop it
  ASSERT_TRUE(sms->countdownTimer());
  // Popping to the root removes the SMS screen without its back button, so the timer has to stop
  // as a result of the screen leaving.
  navigation()->popToRootViewControllerAnimated(true);
  world->advance(1);
  EXPECT_FALSE(sms->countdownTimer()) << "popped with the stack, not by its back button";

  tap(Login::kRegisterButtonId);
  world->advance(1);
  reachSmsScreen(phone, "abcd1234");
  // The second pass pushes a new SMS screen, and this assignment also lets go of the first.
  sms = top<Sms>();
  ASSERT_TRUE(sms->countdownTimer());
  handler->rvLoginCancelNotification();
  settle();
  // Both passes belong to one sign-in, so there is a single "4 0" before the cancellation.
  EXPECT_EQ(lines, (Names{"4 0", "4 3"}));
  EXPECT_FALSE(sms->countdownTimer()) << "dismissed with the sign-in";
}

// The content follows the keyboard from a resting top of 84, lifted 30
// points less on a 480-point screen, and stays while the captcha dialog is up.
class ZRRVRegistrationSmallScreenTest : public ZRRVRegistrationTest {
 protected:
  ScreenWorld::Options options() override {
    ScreenWorld::Options small;
    // This profile gives the 480-point height that the expected positions are worked out from.
    small.profile = platform::ui::DeviceProfile::phone3Point5Inch();
    return small;
  }
};

TEST_F(ZRRVRegistrationTest, TheKeyboardLiftsTheContentOnlyAboveTheLine) {
  openRegistration();
  auto content = one(Register::kContentViewId);
  EXPECT_EQ(content->frame().origin.y, 84);
  ASSERT_TRUE(world->driver().tap(one<TextField>(Register::kPhoneFieldId)));
  world->advance(0.5);
  EXPECT_EQ(content->frame().origin.y, 84) << "the 4.7-inch keyboard leaves it uncovered";
  // The frame is handed over directly to stand for a keyboard tall enough to cover the content.
  // Its top at 300 becomes the content's bottom edge.
  top<Register>()->keyboardWillChangeFrameNotification(platform::ui::Rect::make(0, 300, 375, 367));
  world->advance(0.5);
  EXPECT_EQ(content->frame().origin.y, 300 - content->frame().size.height);
  // The constraint must agree with the frame; if the frame alone had moved, the next layout pass
  // would put the content back.
  EXPECT_EQ(top<Register>()->contentViewTopConstraint.lock()->constant(), content->frame().origin.y);
}

TEST_F(ZRRVRegistrationSmallScreenTest, TheKeyboardLiftsLessOnA480PointScreen) {
  openRegistration();
  auto content = one(Register::kContentViewId);
  const double height = content->frame().size.height;
  ASSERT_TRUE(world->driver().tap(one<TextField>(Register::kPhoneFieldId)));
  world->advance(0.5);
  // The keyboard's top is at 480 - 216 = 264. Aligning the bottom edge would give 264 - height;
  // lifting 30 points less gives 294 - height, so the lowest 30 points stay behind the keyboard.
  EXPECT_EQ(content->frame().origin.y, 480 - 216 - height + 30);
  top<Register>()->hidenKeyboard();
  world->advance(0.5);
  EXPECT_EQ(content->frame().origin.y, 84) << "back to its resting top";

  // While the dialog is shown the screen stays put.
  ASSERT_TRUE(world->driver().tap(one<TextField>(Register::kPhoneFieldId)));
  ASSERT_TRUE(world->driver().type("13300133000"));
  world->advance(0.5);
  typeInto(Register::kPasswordFieldId, "abcd1234");
  // The keyboard is put away first so that the content is at rest before the dialog opens. A later
  // move could then come only from the dialog's keyboard.
  top<Register>()->hidenKeyboard();
  world->advance(0.5);
  tap(Register::kRegisterButtonId);
  settle();
  ASSERT_TRUE(dialogShown());
  EXPECT_EQ(content->frame().origin.y, 84) << "the dialog's keyboard does not move the screen";
}

// Checks the number conversion as a plain function, without a screen or a server. With +86 the
// typed text comes back unchanged, blanks and prefix included. With another code a leading +86 or
// 0086 is dropped, then one leading zero, and the code goes in front with blanks encoded.
TEST(ZRRVRegisterNumberTest, ThePhoneNumberStringByCode) {
  struct Case {
    const char* code;
    const char* typed;
    const char* sent;
  };
  // "+8607700900123" loses +86 to give "07700900123", then its zero, and becomes "+447700900123".
  // "007700" loses a single zero and gives "+4407700". In "+1555%200100" the encoded blank is %20,
  // followed by 0100. An empty number leaves the bare code.
  for (const Case& c : {Case{"+86", "13800138000", "13800138000"}, Case{"+86", "+86 138 0013", "+86 138 0013"},
                        Case{"+44", "07700900123", "+447700900123"}, Case{"+44", "+8607700900123", "+447700900123"},
                        Case{"+44", "008607700900123", "+447700900123"}, Case{"+44", "007700", "+4407700"},
                        Case{"+1", "555 0100", "+1555%200100"}, Case{"+852", "", "+852"}}) {
    EXPECT_EQ(Register::phoneNumberStringFor(c.code, c.typed), c.sent) << c.code << " " << c.typed;
  }
}

}  // namespace
