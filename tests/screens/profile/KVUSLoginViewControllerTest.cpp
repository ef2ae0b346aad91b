/*
 * Drives the log-in screen the way a finger and a keyboard would, then checks what it shows, what
 * it stores and how many requests reach the test cloud. A test calls open first, which sets the
 * locale, shows a new controller and keeps it in screen; the other helpers reach the input panel
 * through that field. Filling and tapping the button then leads to a tip in the panel, an alert or
 * a signed-in state. A second fixture runs the keyboard layout once per phone size, taking the
 * device from the test parameter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EmailScreensWorld.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/KVUSForgotPassWordViewController.h"
#include "screens/profile/KVUSLoginInputView.h"
#include "screens/profile/KVUSLoginViewController.h"
#include "screens/profile/KVUSSignupViewController.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/KVUSWebViewController.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"

namespace {

using platform::ui::DeviceProfile;
using platform::ui::Rect;
using screens::profile::detail::KVUSSignedInAccount;
using tarlin::test::EmailScreensTest;
using tarlin::test::shownText;

constexpr const char* kAddress = "ann@mail.example.com";
// Ten characters, so it passes the eight to sixty rule and a refusal in a row that uses it must
// come from the address.
constexpr const char* kPassword = "secret-123";

class KVUSLoginViewControllerTest : public EmailScreensTest {
 protected:
  // The profile reaches the base class before a screen exists. The default serves the plain tests,
  // and the keyboard fixture passes its own.
  explicit KVUSLoginViewControllerTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch())
      : EmailScreensTest(profile) {}
  // The locale is set before the controller is made, so the whole screen starts under it. With the
  // Chinese default the panel can be used at once; under en_US it stays hidden until the agreement
  // is confirmed, and typing right after open would not work.
  std::shared_ptr<KVUSLoginViewController> open(const char* locale = "zh_Hans_CN") {
    base::Calendar::setDefaultLocale(locale);
    screen = show(std::make_shared<KVUSLoginViewController>());
    return screen;
  }
  // Follows screen without a null check, so it may only be called after open.
  std::shared_ptr<KVUSLoginInputView> panel() const { return screen->inputContentView; }
  void fill(const std::string& address, const std::string& password) {
    typeInto(panel()->accountTextField(), address);
    typeInto(panel()->passwordTextField(), password);
  }
  // The wait is handed on to tap, which gives the request and its answer time to play out before
  // the caller looks at the result.
  void logIn(const std::string& address, const std::string& password, double wait = 30) {
    fill(address, password);
    tap(panel()->loginButton(), wait);
  }
  std::string tipText() const { return shownText(*panel()->tip().label); }

  // Holds the screen opened last. A second open replaces it, and the panel helpers then work on
  // the new one.
  std::shared_ptr<KVUSLoginViewController> screen;
};

// Being offline separates the two outcomes: an input that passes the check gets as far as the
// network alert, while a refused one shows the tip. Each row expects one of the two and not the
// other.
TEST_F(KVUSLoginViewControllerTest, TheInputCheckNeedsAnAddressAndAPasswordOfEightToSixty) {
  open();
  struct Case {
    std::string address, password;
    bool starts;
  };
  // The first password has 7 characters, one too few; 60 is the longest accepted and 61 is one too
  // many. The last row breaks both rules and still gives the same single tip.
  const std::vector<Case> cases = {
      {kAddress, "1234567", false},
      {kAddress, std::string(60, 'p'), true},
      {kAddress, std::string(61, 'p'), false},
      {"ann@mail.example.abcde", kPassword, false},  // a five-letter top-level domain
      {"ann@mäil.example.com", kPassword, false},
      {"ann", "1", false},
  };
  // Counted before the rows run and compared afterwards, so requests made while the screen opened
  // do not disturb the result.
  const size_t sent = requestsUnder("/registrations/");
  offline();  // a started log-in stops at the network check, with its alert
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " / " + std::to_string(c.password.size()));
    fill(c.address, c.password);
    tap(panel()->loginButton());
    EXPECT_EQ(!shownAlert().empty(), c.starts);
    // The first row leaves its tip up and the second expects none, so this also relies on new
    // input clearing the earlier tip.
    EXPECT_EQ(panel()->tip().isShown(), !c.starts);
    if (!c.starts) EXPECT_EQ(tipText(), "Enter correct email address or password");
    if (c.starts) {
      EXPECT_EQ(shownAlert(),
                (std::vector<std::string>{"Login Failed", "Please check your network and try again", "OK"}));
      // An alert left open would be found again in the next row and make a refused input look like
      // a started log-in.
      ASSERT_TRUE(dismissAlert());
    }
    // The address is remembered whatever the outcome of a started log-in.
    if (c.starts) EXPECT_EQ(KVUSLoginTool::accountFromLocal(), c.address);
  }
  EXPECT_EQ(requestsUnder("/registrations/"), sent) << "offline sends nothing";
}

// One continuous session: each step relies on the text and the focus left by the step before, so
// the order of the lines matters.
TEST_F(KVUSLoginViewControllerTest, FormRulesBlanksEnablingBordersReturnAndTheTip) {
  open();
  auto account = panel()->accountTextField();
  auto password = panel()->passwordTextField();
  auto button = panel()->loginButton();
  // Reads the layer at each call, so the same name gives the current border after every step.
  auto border = [&] { return button->layer()->borderColor().alpha; };
  // Typing an empty text still moves the focus into the field, which the highlighted icon and the
  // white text then show.
  typeInto(account, "");
  EXPECT_TRUE(panel()->isIconHighlighted(0));
  EXPECT_EQ(account->textColor(), platform::ui::Color::white());
  // The driver types into whichever field has the focus, so no field is named here or in the steps
  // below.
  ASSERT_TRUE(world.driver().type(" "));
  EXPECT_EQ(account->text(), "") << "a lone blank is refused";
  ASSERT_TRUE(world.driver().paste("a b"));
  EXPECT_EQ(account->text(), "a b") << "pasted blanks are kept";
  // Only the address field holds text at this point, which is not enough to enable the button.
  EXPECT_FALSE(button->isEnabled());
  EXPECT_NEAR(border(), 0.16, 1e-9);
  ASSERT_TRUE(world.driver().pressReturn());
  EXPECT_TRUE(password->isFirstResponder()) << "return moves to the password";
  EXPECT_FALSE(panel()->isIconHighlighted(0));
  EXPECT_NEAR(account->textColor().alpha, 0.54, 1e-9);
  // Lands in the password field because return has just moved the focus there.
  ASSERT_TRUE(world.driver().type("x"));
  EXPECT_TRUE(button->isEnabled()) << "both fields hold text";
  EXPECT_NEAR(border(), 0.72, 1e-9);
  ASSERT_TRUE(world.driver().pressReturn());
  EXPECT_FALSE(password->isFirstResponder()) << "return in the last field ends editing";
  // The gesture recogniser exists only during editing: it is gone here and present again once the
  // account field is tapped further down.
  EXPECT_FALSE(panel()->tapGestureRecognizer);

  // Touch-down 36%, dragging out opaque; a tap on the button shows the tip.
  world.advance(1);  // the panel back at rest
  // Measured with the panel at rest, because the finger moves below use fixed screen coordinates
  // and would miss a button that was still moving.
  const auto centre = *world.driver().visibleCentre(*button);
  ASSERT_TRUE(world.driver().pressAndHold(button, 0.1));
  EXPECT_NEAR(border(), 0.36, 1e-9);
  // 200 points below the centre is far enough to leave the button while the finger stays down.
  world.driver().moveFinger({centre.x, centre.y + 200});
  EXPECT_NEAR(border(), 1, 1e-9);
  world.driver().moveFinger(centre);
  EXPECT_NEAR(border(), 0.36, 1e-9);
  // Lifting inside the button counts as a tap. The fields hold "a b" and "x", which the input
  // check refuses, so the tip appears and no log-in starts.
  world.driver().liftFinger();
  world.advance(1);
  EXPECT_TRUE(panel()->tip().isShown());
  EXPECT_EQ(panel()->tip().icon->alpha(), 1);

  // A field starting to edit dismisses the tip over 0.25 s, its caret at the start.
  ASSERT_TRUE(world.driver().tap(account));
  // The field still holds "a b", so an empty range at 0 differs from a caret placed after the
  // text.
  EXPECT_EQ(account->selectedRange(), (platform::ui::TextRange{0, 0}));
  world.advance(0.3);
  EXPECT_FALSE(panel()->tip().isShown());
  EXPECT_EQ(tipText(), "");
  ASSERT_TRUE(panel()->tapGestureRecognizer);
  // The point lies near the top left corner, away from the panel, so the recogniser takes the tap
  // and not a field.
  ASSERT_TRUE(world.driver().tapAt({10, 10}));
  EXPECT_FALSE(account->isFirstResponder()) << "a tap beside the panel ends editing";
}

// Three stored things are told apart here: the log-in source, the signed-in account and the
// address used as prefill.
TEST_F(KVUSLoginViewControllerTest, AnEmailSignInStoresTheSourceAndTheSignedInAccount) {
  addAccount(kAddress, kPassword);
  open();
  logIn(kAddress, kPassword);
  ASSERT_TRUE(KVLoginManger::isLogin());
  EXPECT_EQ(KVLoginManger::currentLoginPlatform(), 5u);
  EXPECT_TRUE(KVUSLoginTool::isEmailLoginFromLocal());
  EXPECT_EQ(KVUSSignedInAccount::current(), kAddress);

  // A later failed attempt for another address moves the prefill, not the account.
  KVUSLoginTool::saveAccount("bob@mail.example.com");
  EXPECT_EQ(KVUSSignedInAccount::current(), kAddress);
  // Signing out forgets the account.
  KVLoginManger::sharedInstance()->logout();
  // Lets the work started by the sign-out finish before the account is read.
  world.settle();
  EXPECT_FALSE(KVUSSignedInAccount::current());
}

// The inputs all pass the local check, so each text here answers a reply from the service and not
// the form.
TEST_F(KVUSLoginViewControllerTest, ServiceRefusalsShowTheirTextsAndKeepTheAddress) {
  addAccount(kAddress, kPassword);
  open();
  logIn(kAddress, "wrong-password", 5);
  EXPECT_FALSE(KVLoginManger::isLogin());
  // The wording differs from the local check's tip in its capitals, which shows that the service
  // was asked.
  EXPECT_EQ(tipText(), "Enter correct Email address or Password");
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), kAddress);

  struct Case {
    int status;
    std::string body;
    std::string tip;
  };
  // The bodies are an empty object, text that is not JSON, nothing, and an array, so the tip has
  // to follow from the status. 413 shares the text of 500, and 418 falls to the general text that
  // carries its number.
  const std::vector<Case> cases = {
      {429, "{}", "Too Many attempts"},
      {500, "not json", "Internal Server Error"},
      {413, "", "Internal Server Error"},
      {418, "[1,2]", "Unkown error(418)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The row is captured by value, so the handler stays valid after the loop variable is gone.
    // Setting it again in the next row puts the new reply in place.
    cloud().setPrefixHandler("POST", "/registrations/", [c](const devcloud::Request&) {
      return devcloud::Reply{.status = c.status, .body = c.body};
    });
    logIn("carl@mail.example.com", kPassword, 5);
    EXPECT_EQ(tipText(), c.tip);
    EXPECT_FALSE(KVLoginManger::isLogin());
  }
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), "carl@mail.example.com") << "the last attempt prefills";
  // The source is stored only by a log-in that succeeds, unlike the address, which a refused
  // attempt leaves behind.
  EXPECT_FALSE(KVUSLoginTool::isEmailLoginFromLocal());
  // A new screen is needed to see the prefill, since the old one still shows what was typed into
  // it.
  open();
  EXPECT_EQ(panel()->accountTextField()->text(), "carl@mail.example.com");
}

TEST_F(KVUSLoginViewControllerTest, OutsideChineseTheAgreementComesFirstOnceAndLinksOpenTheWebPage) {
  open("en_US");
  EXPECT_FALSE(screen->agreementView->isHidden());
  // The casts give all four entries one type, without which the braced list could not be looped
  // over.
  for (const auto& hidden : {std::static_pointer_cast<platform::ui::View>(panel()),
                             std::static_pointer_cast<platform::ui::View>(screen->signupButton),
                             std::static_pointer_cast<platform::ui::View>(screen->privacyAgreementLabel),
                             std::static_pointer_cast<platform::ui::View>(screen->googleLoginButton)}) {
    EXPECT_TRUE(hidden->isHidden());
  }
  ASSERT_TRUE(tapLink(screen->agreementView->detailLabel.lock()));
  world.advance(1);
  auto page = std::dynamic_pointer_cast<KVUSWebViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->url().ends_with("v1/agreement.json"));
  EXPECT_EQ(page->title(), "Privacy & Agreenment");
  // Returning from the web page must not count as a confirmation, so the agreement is checked
  // again after the pop.
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_FALSE(screen->agreementView->isHidden()) << "still waiting for the confirmation";

  tap(screen->agreementView->confirmButton.lock());
  EXPECT_TRUE(screen->agreementView->isHidden());
  EXPECT_FALSE(panel()->isHidden());
  // Coming back does not show it again.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  world.settle();
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_TRUE(screen->agreementView->isHidden());

  // The privacy line's link, the sign-up and reset links; the spare button does nothing.
  EXPECT_EQ(screen->privacyAgreementLabel->attributedText()->string(),
            "By logging in,you agree to our <<Privacy & Agreenment>>");
  // "By logging in,you agree to our " is 31 characters long, so the link starts at 31. Its 24
  // characters are the 20 of "Privacy & Agreenment" and the two pairs of angle brackets.
  EXPECT_EQ(screen->privacyAgreementLabel->links().at(0).range, (platform::graphics::TextRange{31, 24}));
  ASSERT_TRUE(tapLink(screen->privacyAgreementLabel));
  world.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSWebViewController>(navigation->topViewController()));
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  // Taken after the web page is gone, so an unchanged depth means the tap opened nothing.
  const size_t depth = navigation->viewControllers().size();
  tap(screen->googleLoginButton);
  EXPECT_EQ(navigation->viewControllers().size(), depth);
  typeInto(panel()->accountTextField(), kAddress);
  // Ends editing so that the panel comes down again before the button is tapped.
  panel()->resignInputViewFirstResponder();
  tap(screen->forgotPasswordButton);
  auto reset = std::dynamic_pointer_cast<KVUSForgotPassWordViewController>(navigation->topViewController());
  ASSERT_TRUE(reset);
  // The reset screen receives the address as typed, although no log-in was tried with it.
  EXPECT_EQ(reset->account(), kAddress);
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  tap(screen->signupButton);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSSignupViewController>(navigation->topViewController()));
}

struct KeyboardCase {
  DeviceProfile profile;
  // Distance in points from the panel's lower edge to the bottom of the view while no keyboard is
  // up.
  double resting;
};

class KVUSLoginKeyboardTest : public KVUSLoginViewControllerTest, public ::testing::WithParamInterface<KeyboardCase> {
 protected:
  // The parameter can be read here because the test framework sets it before it constructs the
  // fixture.
  KVUSLoginKeyboardTest() : KVUSLoginViewControllerTest(GetParam().profile) {}
};

// Checks the panel at rest, raised and at rest again, so a keyboard that leaves an offset behind
// would be noticed.
TEST_P(KVUSLoginKeyboardTest, ThePanelRidesSixteenPointsAboveTheKeyboardAndRestsByThePhone) {
  open();
  const double height = screen->view()->bounds().size.height;
  EXPECT_EQ(KVUSLoginViewController::restingDistance(), GetParam().resting);
  EXPECT_NEAR(height - panel()->frame().maxY(), GetParam().resting, 1e-9);
  ASSERT_TRUE(world.driver().tap(panel()->accountTextField()));
  world.advance(1);
  const double keyboardTop = platform::ui::Keyboard::shared().frame().origin.y;
  EXPECT_NEAR(panel()->frame().maxY(), keyboardTop - 16, 1e-9);
  // The constraint counts upwards from the bottom of the view. With a height of 600 and a keyboard
  // top at 400, the panel ends at 384 and the constant is 216.
  EXPECT_NEAR(screen->inputContentViewBottomConstraint->constant(), height - (keyboardTop - 16), 1e-9);
  panel()->resignInputViewFirstResponder();
  world.advance(1);
  EXPECT_NEAR(height - panel()->frame().maxY(), GetParam().resting, 1e-9);
}

// The distances are written out and not computed, so a change to the screen's resting layout has
// to be repeated here.
INSTANTIATE_TEST_SUITE_P(Phones, KVUSLoginKeyboardTest,
                         ::testing::Values(KeyboardCase{DeviceProfile::phone4Inch(), 126},
                                           KeyboardCase{DeviceProfile::phone4Point7Inch(), 188}));

}  // namespace
