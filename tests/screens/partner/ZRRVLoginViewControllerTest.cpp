/*
 * Drives the password login screen and the screens it leads to over a loopback passport, and
 * checks layout, validation, captcha, second step and keyboard handling. The login screen has two
 * layouts: type 0 asks for account and password, and type 1 adds a captcha; the server's answer
 * moves it from one to the other. A request layer shared by the screens reports to one delegate at
 * a time, so moving between screens must also move that delegate. Success is seen as a posted
 * notification, which the fixture counts. Tests let the requests answer and the animations run
 * before they look at the result.
 */
#include "screens/partner/ZRRVLoginViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "devcloud/ProfileService.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/ZRRVAccountManager.h"
#include "screens/partner/ZRRVRegisterViewController.h"
#include "screens/partner/ZRRVVerifyLoginViewController.h"
#include "screens/partner/detail/ZRRVForm.h"
#include "support/TestSupport.h"
#include "support/partner/PartnerCloud.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::Button;
using platform::ui::TextField;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using Names = std::vector<std::string>;
using Login = ZRRVLoginViewController;
using Verify = ZRRVVerifyLoginViewController;

// A field of a passport request, form or multipart.
std::string sentField(const devcloud::Request& request, const std::string& name) {
  if (auto multipart = devcloud::ProfileService::parseMultipart(request, "")) {
    // The first field of that name wins. A multipart body without it falls through to the plain
    // parameters below.
    for (const auto& [key, value] : multipart->fields) {
      if (key == name) return value;
    }
  }
  return request.paramOr(name);
}

// The screens of a sign-in over the passport on the loopback cloud: alice
// signs in with her password, bob with a one-time code after it, carol with
// a captcha.
class ZRRVLoginViewControllerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    world = std::make_unique<ScreenWorld>();
    // Screens are also made by class name, as the register link shows, so their classes are
    // registered before a test opens one.
    ASSERT_TRUE(screens::partner::registerPartnerScreens().ok());
    partner = std::make_unique<tarlin::test::PartnerCloud>();
    partner->passport().addAccount({"alice", "pass-alice-1", 1001});
    partner->passport().addAccount({"bob", "pass-bob-2", 1002, true});
    partner->passport().addAccount({"carol", "pass-carol-3", 1003, false, "", true});
    // The observer captures the fixture, so TearDown removes it before anything else is released.
    base::NotificationCenter::defaultCenter().addObserver(this, Login::kLoginAuthNotification,
                                                          [this](const base::Notification&) { ++signedIn; });
  }
  void TearDown() override {
    base::NotificationCenter::defaultCenter().removeObserver(this);
    partner.reset();
    world.reset();
    TempHome::TearDown();
  }

  // The login screen as the root of a navigation of its own, as the handler shows it.
  std::shared_ptr<Login> showLogin(bool showRegister = false, bool showForgotPassword = false) {
    // The handle belongs to the fixture, so a test can compare it with the one a later screen
    // holds.
    auto login = Login::initWithRequestHandle(handle);
    // Both flags are set before the screen is shown, since they decide which links its first
    // layout hides.
    login->showRegister = showRegister;
    login->showForgotPassword = showForgotPassword;
    navigation = platform::ui::NavigationController::withRootViewController(login);
    world->setRoot(navigation);
    world->settle();
    return login;
  }
  template <class T = platform::ui::View>
  std::shared_ptr<T> one(const char* identifier) {
    return world->one<T>(identifier);
  }
  void typeInto(const char* field, const std::string& text) {
    // The tap gives the field the focus; typing goes to whichever field has it.
    ASSERT_TRUE(world->driver().tap(one<TextField>(field)));
    ASSERT_TRUE(world->driver().type(text));
    world->advance(0.3);  // the keyboard's move ends
  }
  // Lets the requests answer and the screens move.
  void settle() {
    // An answer can start a transition, and the screen it brings may send more requests, so
    // requests and time take turns for three rounds.
    for (int i = 0; i < 3; ++i) {
      platform::runUntilIdle();
      world->advance(0.5);
    }
  }
  bool loginEnabled() { return one<Button>(Login::kLoginButtonId)->isEnabled(); }
  std::string errorText(const char* identifier) {
    auto label = one<platform::ui::Label>(identifier);
    // A missing label gives a text of its own, so that it cannot pass for a label that is hidden.
    if (!label) return "<no label>";
    // Errors disappear by fading and the label may keep its text, so only a visible label counts
    // as showing one.
    return label->alpha() > 0 ? label->text() : std::string();
  }
  void signIn(const std::string& account, const std::string& password) {
    typeInto(Login::kAccountFieldId, account);
    typeInto(Login::kPasswordFieldId, password);
    ASSERT_TRUE(world->driver().tap(one<Button>(Login::kLoginButtonId)));
    settle();
  }

  std::unique_ptr<ScreenWorld> world;
  std::unique_ptr<tarlin::test::PartnerCloud> partner;
  std::shared_ptr<ZRRVRequestHandle> handle = std::make_shared<ZRRVRequestHandle>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
  // Counts the sign-in notifications, so a repeated one shows as well as a missing one.
  int signedIn = 0;
};

TEST_F(ZRRVLoginViewControllerTest, FirstDisplayIsThePasswordLayoutWithTheLastAccount) {
  // Stored before the screen is made, because the account field is filled from it when the screen
  // first shows.
  ZRRVAccountManager::saveUserAccount("alice");
  auto login = showLogin();
  EXPECT_EQ(login->loginType, 0u);
  EXPECT_EQ(login->title(), "登录");
  EXPECT_TRUE(one<TextField>(Login::kCodeFieldId)->isHidden());
  EXPECT_TRUE(one(Login::kCodeImageId)->isHidden());
  EXPECT_EQ(one<TextField>(Login::kAccountFieldId)->text(), "alice");
  EXPECT_EQ(one<TextField>(Login::kAccountFieldId)->placeholder(), "邮箱/手机号/RavoniaID");
  EXPECT_TRUE(one<TextField>(Login::kPasswordFieldId)->isSecureTextEntry());
  // The content starts 64 points down, below the bar. Its height of 381 and the 112 of the input
  // box are those of the layout without a captcha row; with one they become 430 and 162.
  EXPECT_EQ(one(Login::kContentViewId)->frame(), (platform::ui::Rect::make(0, 64, 375, 381)));
  EXPECT_EQ(one(Login::kInputBackId)->frame().size.height, 112);
  EXPECT_TRUE(one(Login::kForgetButtonId)->isHidden()) << "the application shows neither link";
  EXPECT_TRUE(one(Login::kRegisterButtonId)->isHidden());
  auto button = one<Button>(Login::kLoginButtonId);
  EXPECT_EQ(button->layer()->cornerRadius(), 22);
  EXPECT_EQ(button->layer()->borderWidth(), 1);

  EXPECT_FALSE(loginEnabled());
  // One character is enough: the button asks only that the fields in use are not empty.
  typeInto(Login::kPasswordFieldId, "p");
  EXPECT_TRUE(loginEnabled()) << "the account was prefilled";
  ASSERT_TRUE(world->driver().deleteBackward());
  EXPECT_FALSE(loginEnabled());
}

TEST_F(ZRRVLoginViewControllerTest, ASingleTypedSpaceIsRefusedButPastedSpacesStay) {
  showLogin();
  // Entered key by key, the space arrives as a change of its own and is turned down, leaving "ab".
  // The pasted text below is longer than a single space and goes in whole.
  typeInto(Login::kAccountFieldId, "a b");
  EXPECT_EQ(one<TextField>(Login::kAccountFieldId)->text(), "ab");
  ASSERT_TRUE(world->driver().paste(" c d"));
  EXPECT_EQ(one<TextField>(Login::kAccountFieldId)->text(), "ab c d");
}

TEST_F(ZRRVLoginViewControllerTest, ValidationRefusesInOrderAndTheTextFadesOut) {
  auto login = showLogin();
  struct Case {
    const char* account;
    const char* password;
    const char* refusal;
  };
  // The account is checked before the password, so with both empty only the account is named.
  for (const Case& c : {Case{"", "", "账号不能为空"}, Case{"alice", "", "密码不能为空"}}) {
    one<TextField>(Login::kAccountFieldId)->setText(c.account);
    one<TextField>(Login::kPasswordFieldId)->setText(c.password);
    // Called directly, because the button is disabled while a field is empty and a tap would not
    // reach the check.
    login->loginButtonAction();
    world->advance(0.3);
    EXPECT_EQ(errorText(Login::kErrorLabelId), c.refusal);
    // Together with the wait above this is 2.6 seconds, enough for the two seconds on show and the
    // fade.
    world->advance(2.3);
    EXPECT_EQ(one<platform::ui::Label>(Login::kErrorLabelId)->alpha(), 0) << c.refusal << " fades after 2 s";
  }
  // In type 1 the captcha is required as well. The account is still alice from the last round and
  // the password gets a text, so the captcha is the one thing left to refuse.
  login->switchLoginType(1);
  one<TextField>(Login::kPasswordFieldId)->setText("x");
  login->loginButtonAction();
  world->advance(0.3);
  EXPECT_EQ(errorText(Login::kErrorLabelId), "验证码不能为空");
  EXPECT_TRUE(partner->requestsTo("/pass/serviceLoginAuth2").empty()) << "nothing is sent";
}

TEST_F(ZRRVLoginViewControllerTest, APasswordLoginStoresTheAccountAndAnnouncesIt) {
  showLogin();
  signIn("alice", "wrong");
  EXPECT_EQ(errorText(Login::kErrorLabelId), "账号或密码错误,请重新填写");
  EXPECT_TRUE(loginEnabled());
  // Input is blocked for the whole screen during a login, so a failed one has to release it again.
  EXPECT_TRUE(one(Login::kContentViewId)->superview()->isUserInteractionEnabled());
  EXPECT_EQ(signedIn, 0);
  ASSERT_TRUE(world->driver().tap(one<TextField>(Login::kPasswordFieldId)));
  EXPECT_EQ(errorText(Login::kErrorLabelId), "") << "the next edit hides a server message";
  // The wrong password is still in the field, and typing would add to it.
  one<TextField>(Login::kPasswordFieldId)->setText("");
  ASSERT_TRUE(world->driver().type("pass-alice-1"));
  // No time passes between this call and the checks below, so they see the screen while the
  // request is still under way.
  std::dynamic_pointer_cast<Login>(navigation->topViewController())->loginButtonAction();
  EXPECT_FALSE(loginEnabled()) << "while the login runs";
  EXPECT_FALSE(one(Login::kIndicatorId)->isHidden());
  EXPECT_FALSE(one(Login::kContentViewId)->superview()->isUserInteractionEnabled());
  settle();
  EXPECT_EQ(signedIn, 1);
  EXPECT_EQ(ZRRVAccountManager::userAccount(), "alice");
  EXPECT_TRUE(one(Login::kIndicatorId)->isHidden());
}

TEST_F(ZRRVLoginViewControllerTest, ACaptchaDemandSwitchesToTheCaptchaLayout) {
  auto login = showLogin();
  signIn("carol", "pass-carol-3");
  // The first answer demands a captcha, and the screen switches by itself. Coming from type 0 it
  // asks for the code, and does not call it wrong, since none has been entered yet.
  EXPECT_EQ(login->loginType, 1u);
  EXPECT_EQ(errorText(Login::kErrorLabelId), "请输入验证码");
  EXPECT_FALSE(one(Login::kCodeImageId)->isHidden());
  EXPECT_TRUE(one<platform::ui::ImageView>(Login::kCodeImageId)->image()) << "the picture that came with the error";
  EXPECT_FALSE(loginEnabled()) << "the captcha is empty";
  EXPECT_EQ(one(Login::kContentViewId)->frame().size.height, 430);
  EXPECT_EQ(one(Login::kInputBackId)->frame().size.height, 162);
  // The constraint must change along with the frame, or the next layout pass would bring back the
  // old height.
  EXPECT_EQ(login->inputContentViewHeightConstraint.lock()->constant(), 162);

  typeInto(Login::kCodeFieldId, "0000");
  EXPECT_TRUE(loginEnabled());
  // Taken before the login, so that the comparison below sees only captchas loaded after the wrong
  // code.
  const size_t captchas = partner->requestsTo("/pass/getCode").size();
  ASSERT_TRUE(world->driver().tap(one<Button>(Login::kLoginButtonId)));
  settle();
  EXPECT_EQ(errorText(Login::kErrorLabelId), "您输入的验证码有误") << "already in type 1: the error's own text";
  EXPECT_GT(partner->requestsTo("/pass/getCode").size(), captchas) << "a new captcha";

  // Counted afresh, since a wrong code has already loaded a new picture; a tap must add exactly
  // one.
  const size_t before = partner->requestsTo("/pass/getCode").size();
  ASSERT_TRUE(world->driver().tap(one(Login::kCodeImageId)));
  settle();
  ASSERT_EQ(partner->requestsTo("/pass/getCode").size(), before + 1) << "a tap loads another";
  EXPECT_EQ(partner->requestsTo("/pass/getCode").back().paramOr("phone"), "carol");

  // Removes the wrong "0000", which typing would otherwise extend.
  one<TextField>(Login::kCodeFieldId)->setText("");
  typeInto(Login::kCodeFieldId, "4721");
  ASSERT_TRUE(world->driver().tap(one<Button>(Login::kLoginButtonId)));
  settle();
  EXPECT_EQ(signedIn, 1);
  EXPECT_EQ(sentField(partner->requestsTo("/pass/serviceLoginAuth2").back(), "captCode"), "4721");
}

TEST_F(ZRRVLoginViewControllerTest, CaptchaBytesThatDoNotDecodeLeaveTheGreyBox) {
  auto login = showLogin();
  login->switchLoginType(1);
  partner->cloud().setHandler("GET", "/pass/getCode", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "image/png";
    // The request succeeds and claims to be a PNG, so only the decoding can fail. The escape ends
    // after 89, because P is not a hexadecimal digit.
    reply.body = "\x89PNG not really";
    return reply;
  });
  // No address means the picture is loaded for the account in the field.
  login->changeImageVerificationCodeWithURLString(std::nullopt);
  settle();
  auto image = one<platform::ui::ImageView>(Login::kCodeImageId);
  EXPECT_FALSE(image->image());
  EXPECT_TRUE(image->isUserInteractionEnabled()) << "a tap retries";
}

TEST_F(ZRRVLoginViewControllerTest, TwoStepAccountsGoOnOnTheSecondScreen) {
  auto login = showLogin();
  signIn("bob", "pass-bob-2");
  // The demand for a second step is not shown as an error: the verify screen goes on top and the
  // login screen stays below it.
  ASSERT_EQ(UiDriver::stackOf(*navigation), (Names{"ZRRVLoginViewController", "ZRRVVerifyLoginViewController"}));
  EXPECT_EQ(login->errorTipLabel.lock()->alpha(), 0) << "no text on the login screen";
  EXPECT_EQ(world->one<platform::ui::Label>(Verify::kTipLabelId)->text(), "一个账号,玩转所有Ravonia服务!");
  auto confirm = one<Button>(Verify::kConfirmButtonId);
  EXPECT_FALSE(confirm->isEnabled());
  typeInto(Verify::kCodeFieldId, " ");
  EXPECT_EQ(one<TextField>(Verify::kCodeFieldId)->text(), "") << "a single space is refused";
  ASSERT_TRUE(world->driver().type("1"));
  // The length of the code is not checked here; a wrong one is left for the server to refuse.
  EXPECT_TRUE(confirm->isEnabled()) << "any non-empty code";
  ASSERT_TRUE(world->driver().tap(confirm));
  settle();
  EXPECT_EQ(errorText(Verify::kErrorLabelId), "动态口令错误");
  EXPECT_TRUE(confirm->isEnabled());
  // The trust choice is off until it is tapped, which is the starting point for the three taps
  // below.
  EXPECT_EQ(sentField(partner->requestsTo("/pass/loginStep2").back(), "trust"), "false");

  // Each tap toggles the choice, so three of them run on, off, on, and the request must carry the
  // final state.
  ASSERT_TRUE(world->driver().tap(one<Button>(Verify::kTrustButtonId)));
  ASSERT_TRUE(world->driver().tap(one<Button>(Verify::kTrustButtonId)));
  ASSERT_TRUE(world->driver().tap(one<Button>(Verify::kTrustButtonId)));
  // Replaces the "1" of the failed try in one go.
  one<TextField>(Verify::kCodeFieldId)->setText("135790");
  ASSERT_TRUE(world->driver().tap(confirm));
  settle();
  EXPECT_EQ(sentField(partner->requestsTo("/pass/loginStep2").back(), "trust"), "true") << "three taps: trusted";
  EXPECT_EQ(signedIn, 1);
}

TEST_F(ZRRVLoginViewControllerTest, BackFromTheSecondStepHandsTheOutcomesBackToTheLogin) {
  auto login = showLogin();
  signIn("bob", "pass-bob-2");
  auto verify = std::dynamic_pointer_cast<Verify>(navigation->topViewController());
  ASSERT_TRUE(verify);
  ASSERT_TRUE(world->driver().tap(world->one<Button>(ZRRVBaseViewController::kLeftButtonId)));
  // The request layer holds its delegate weakly, and the second screen took it over when it
  // appeared. The cast picks the delegate part of the login object, so that both sides have the
  // same pointer type. No time has passed since the tap, so the hand-over cannot wait for the
  // animation.
  EXPECT_EQ(handle->delegate.lock().get(), static_cast<ZRRVRequestHandleDelegate*>(login.get()))
      << "before the pop ends";
  world->advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation), Names{"ZRRVLoginViewController"});
  EXPECT_EQ(login->loginType, 0u);

  // A captcha layout left behind resets when the screen shows again.
  login->switchLoginType(1);
  // Covering the login screen and uncovering it makes it appear again, and that is what brings
  // back type 0.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  navigation->popViewControllerAnimated(false);
  world->settle();
  EXPECT_EQ(login->loginType, 0u);
  EXPECT_TRUE(one(Login::kCodeImageId)->isHidden());
}

TEST_F(ZRRVLoginViewControllerTest, LinksShowAsConfiguredAndOpenTheirScreens) {
  showLogin(true, true);
  EXPECT_FALSE(one(Login::kForgetButtonId)->isHidden());
  ASSERT_TRUE(world->driver().tap(one<Button>(Login::kRegisterButtonId)));
  world->advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "ZRRVRegisterViewController") << "made by class name";
  auto registration = std::dynamic_pointer_cast<ZRRVRegisterViewController>(navigation->topViewController());
  ASSERT_TRUE(registration);
  // Sharing one handle keeps the registration in the same sign-in; a new one would have no link to
  // the login's delegate.
  EXPECT_EQ(registration->requestHandle, handle) << "the sign-in's request layer";
  // Back to the login screen without animation, so that its other link can be tapped.
  navigation->popViewControllerAnimated(false);
  world->settle();
  ASSERT_TRUE(world->driver().tap(one<Button>(Login::kForgetButtonId)));
  world->advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "ZRRVForgetPasswordViewController");

  // Builds a new login screen in a new navigation, so the flags of the first one have no effect
  // here.
  showLogin(true, false);
  EXPECT_TRUE(one(Login::kForgetButtonId)->isHidden());
  EXPECT_FALSE(one(Login::kRegisterButtonId)->isHidden());
}

TEST_F(ZRRVLoginViewControllerTest, TheKeyboardLiftsTheContentOnlyWhenItWouldCoverIt) {
  namespace form = screens::partner::detail;
  struct Case {
    double keyboardTop, viewHeight, contentHeight, raise;
    std::optional<double> top;
  };
  // At rest the content starts at 64, and it moves only if its lower edge would pass the
  // keyboard's top. 64 + 387 = 451 just touches and stays, while 64 + 430 = 494 passes 451 and
  // gives 451 - 430 = 21. The raise is added to that: 264 - 381 + 43 = -74. A keyboard top equal
  // to the view's height means it is down, so the content goes back to 64.
  for (const Case& c :
       {Case{667, 667, 381, 0, 64}, Case{451, 667, 381, 0, std::nullopt}, Case{451, 667, 430, 0, 21},
        Case{264, 480, 381, 43, -74}, Case{264, 480, 381, 73, -44}, Case{451, 667, 387, 0, std::nullopt}}) {
    EXPECT_EQ(form::contentTopForKeyboard(c.keyboardTop, c.viewHeight, c.contentHeight, c.raise), c.top)
        << c.keyboardTop << " " << c.contentHeight << " " << c.raise;
  }

  auto login = showLogin();
  // The taller captcha layout is needed here, since with 381 points the content would not reach
  // the keyboard and would not move.
  login->switchLoginType(1);
  ASSERT_TRUE(world->driver().tap(one<TextField>(Login::kCodeFieldId)));
  world->advance(0.5);
  EXPECT_EQ(one(Login::kContentViewId)->frame().origin.y, 21);
  // The constraint has to hold the new place too, not just the frame, so that a later layout keeps
  // it.
  EXPECT_EQ(login->contentViewTopConstraint.lock()->constant(), 21);
  login->hidenKeyboard();
  world->advance(0.5);
  EXPECT_EQ(one(Login::kContentViewId)->frame().origin.y, 64);
}

TEST_F(ZRRVLoginViewControllerTest, AccountTextsTravelIntact) {
  showLogin();
  const std::string longAccount(TextField::kMaxLength, 'a');  // all a field holds
  // The samples cover a character outside the basic plane, a control character and a field filled
  // to its limit. They are set directly, since a typed space would be refused.
  for (const std::string& account : {std::string("😀 user"), std::string("line\tbreak"), longAccount}) {
    one<TextField>(Login::kAccountFieldId)->setText(account);
    one<TextField>(Login::kPasswordFieldId)->setText("pw");
    auto login = std::dynamic_pointer_cast<Login>(navigation->viewControllers().front());
    login->loginButtonAction();
    settle();
    // Compared inside EXPECT_TRUE so that a failure does not print the longest text in full; the
    // first 20 bytes name the case.
    EXPECT_TRUE(sentField(partner->requestsTo("/pass/serviceLoginAuth2").back(), "user") == account)
        << account.substr(0, 20);
    // None of these accounts exists, so the refusal confirms that each request was answered before
    // the next round begins.
    EXPECT_EQ(errorText(Login::kErrorLabelId), "账号或密码错误,请重新填写");
  }
}

}  // namespace
