/*
 * Plays through resetting a password, changing one, the prompt to verify an address and the notice
 * about age, each as its user would. The two screens are pushed over an empty controller, so a
 * success can be recognised by the pop. Signed-in state is written straight into the local stores,
 * and the prefilled address is often set to somebody else, to prove which of the two a request
 * uses. The cloud's request log and its replaceable handlers show what was sent and supply the
 * failures.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EmailScreensWorld.h"
#include "cloud/email/KVUSCheckHandler.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "screens/profile/KVUSChangePasswordViewController.h"
#include "screens/profile/KVUSForgotPassWordViewController.h"
#include "screens/profile/KVUSNoticePresenter.h"
#include "screens/profile/KVUSProhibitAgeView.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/KVUSVerifyEmailView.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"

namespace {

using screens::profile::detail::KVUSSignedInAccount;
using tarlin::test::EmailScreensTest;
using tarlin::test::shownText;

constexpr const char* kAddress = "ann@mail.example.com";
constexpr const char* kPassword = "secret-123";

class KVUSPasswordScreensTest : public EmailScreensTest {
 protected:
  // The address is handed over before the push, so the screen has it when it appears. Every call
  // builds a fresh stack, and a test may therefore open the screen twice.
  std::shared_ptr<KVUSForgotPassWordViewController> openReset(const std::string& account) {
    auto below = show(platform::ui::ViewController::create());
    auto reset = std::make_shared<KVUSForgotPassWordViewController>();
    reset->setAccount(account);
    navigation->pushViewController(reset, false);
    world.advance(1);
    return reset;
  }
  // Takes no address, because this screen works on the signed-in account. A test that needs one
  // calls signedInAs first.
  std::shared_ptr<KVUSChangePasswordViewController> openChange() {
    show(platform::ui::ViewController::create());
    auto change = std::make_shared<KVUSChangePasswordViewController>();
    navigation->pushViewController(change, false);
    world.advance(1);
    return change;
  }
  // The signed-in e-mail account as a successful log-in leaves it.
  void signedInAs(const std::string& address) {
    // Both writes belong together: the source says that the log-in was by e-mail, and the second
    // line says for which address. The prefill is left alone.
    KVUSLoginTool::saveLoginSource(KVUSLoginTool::kEmailLoginSource);
    KVUSSignedInAccount::remember(address);
  }
};

// An invalid address is dropped and not shown for correction: the field, account() and the button
// all behave as if nothing had been handed over.
TEST_F(KVUSPasswordScreensTest, TheResetScreenStartsFromAValidHandedAddressOnly) {
  auto reset = openReset("not an address");
  EXPECT_EQ(reset->emailTextField->text(), "");
  EXPECT_EQ(reset->account(), "");
  EXPECT_FALSE(reset->navigationRightButton()->isEnabled());
  // No field is tapped first, so this also proves that the address field has the focus on opening.
  ASSERT_TRUE(world.driver().type("a"));
  EXPECT_TRUE(reset->navigationRightButton()->isEnabled());
  ASSERT_TRUE(world.driver().type(" "));
  // The blank was refused, so the field still holds the single letter.
  EXPECT_EQ(reset->emailTextField->text(), "a");

  // One letter is enough to enable the button; whether it is an address is checked only on the
  // tap.
  tap(reset->navigationRightButton());
  EXPECT_EQ(shownText(*reset->tip.label), "Email invalid");
  // Puts the focus back in the field so that the next letter changes its text, which is what
  // dismisses the tip.
  ASSERT_TRUE(world.driver().tap(reset->emailTextField));
  ASSERT_TRUE(world.driver().type("b"));
  world.advance(0.3);
  EXPECT_FALSE(reset->tip.isShown()) << "a change of text dismisses the tip";

  reset = openReset(kAddress);
  EXPECT_EQ(reset->emailTextField->text(), kAddress);
  EXPECT_TRUE(reset->navigationRightButton()->isEnabled());
  EXPECT_TRUE(reset->emailTextField->isFirstResponder());
}

// Three outcomes follow in turn: the service refuses, the network is missing, and the mail is
// sent. Only the last one leaves the screen.
TEST_F(KVUSPasswordScreensTest, AResetMailsTheLinkOrShowsTheServicesText) {
  // The address is well formed but has no account in the cloud, so the form lets it through and
  // the refusal comes from the service.
  auto reset = openReset("bob@mail.example.com");
  tap(reset->navigationRightButton(), 5);
  EXPECT_EQ(shownText(*reset->tip.label), "The account does not exist");
  EXPECT_EQ(navigation->topViewController(), reset);

  // The field still holds the same address, so only the missing network can change the outcome.
  offline();
  tap(reset->navigationRightButton(), 1);
  EXPECT_EQ(shownAlert(),
            (std::vector<std::string>{"Fail to send email", "Please check your network and try again", "I Konw"}));
  ASSERT_TRUE(dismissAlert());
  // Takes back the effect of offline(); otherwise the next reset would end in the same alert.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);

  addAccount(kAddress, kPassword);
  reset = openReset(kAddress);
  tap(reset->navigationRightButton(), 5);
  EXPECT_EQ(shownAlert(),
            (std::vector<std::string>{
                "Mail Sent Successfully",
                "Login ann@mail.example.com, Click the links,change your password and back to Zentrix", "OK"}));
  // Checked while the alert is still open, so the pop does not wait for the user to close it.
  EXPECT_NE(navigation->topViewController(), reset) << "the screen pops behind the alert";
}

TEST_F(KVUSPasswordScreensTest, TheChangeChecksRunInOrderBeforeAnyRequest) {
  auto change = openChange();
  // Compared after the refused rows and again after the offline attempt, so neither may send
  // anything.
  const size_t sent = requestsUnder("/registrations/");
  auto right = change->navigationRightButton();
  EXPECT_FALSE(right->isEnabled());
  struct Case {
    std::string old, changed, repeated, tip;
  };
  const std::string rule =
      "Password must contain 8-60 characters of letter, number, puctuation mark or any combination of them.";
  // In the second row only the repeated password equals the old one, and that is enough for a
  // refusal. "short" and "tiny" are both too short and give the length rule, but "1234567" against
  // "12345678", 7 characters against 8, gives the mismatch. The last row differs only in the case
  // of one letter.
  const std::vector<Case> cases = {
      {"1234567", "new-secret", "new-secret", "Old password is incorrect"},
      {kPassword, "new-secret", kPassword, "New password must not be the same as old"},
      {kPassword, kPassword, "new-secret", "New password must not be the same as old"},
      {kPassword, "short", "tiny", rule},
      {kPassword, "1234567", "12345678", "Two new passwords are not consistent"},
      {kPassword, "new-secret", "new-secreT", "Two new passwords are not consistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    // Emptied first, because the text left by the previous row would keep all three fields filled
    // and the button enabled while the other two are typed.
    typeInto(change->confirmPasswordTextField, "");
    typeInto(change->oldPasswordTextField, c.old);
    typeInto(change->changePasswordTextField, c.changed);
    EXPECT_FALSE(right->isEnabled()) << "one field still empty";
    typeInto(change->confirmPasswordTextField, c.repeated);
    EXPECT_TRUE(right->isEnabled());
    tap(right);
    EXPECT_EQ(shownText(*change->tip.label), c.tip);
    EXPECT_TRUE(change->tip.isShown()) << "a tip stays until the next check";
  }
  EXPECT_EQ(requestsUnder("/registrations/"), sent);
  offline();
  // This input passes all the checks above, so the missing network is the only thing left to stop
  // it.
  typeInto(change->oldPasswordTextField, kPassword);
  typeInto(change->changePasswordTextField, "new-secret");
  typeInto(change->confirmPasswordTextField, "new-secret");
  tap(right);
  EXPECT_EQ(shownAlert(),
            (std::vector<std::string>{"Change Password Failed", "Please check your network and try again", "OK"}));
  EXPECT_EQ(requestsUnder("/registrations/"), sent);
}

// The prefill names an address without an account, so a change that used it could not succeed.
TEST_F(KVUSPasswordScreensTest, TheChangeActsOnTheSignedInAccountNotThePrefill) {
  addAccount(kAddress, kPassword);
  signedInAs(kAddress);
  KVUSLoginTool::saveAccount("bob@mail.example.com");  // a later failed log-in's address
  auto change = openChange();
  // Ends with the tap and its wait, so the result can be read as soon as it returns.
  auto fill = [&](const std::string& old) {
    typeInto(change->oldPasswordTextField, old);
    typeInto(change->changePasswordTextField, "new-secret");
    typeInto(change->confirmPasswordTextField, "new-secret");
    tap(change->navigationRightButton(), 5);
  };
  // With 18 characters it passes the local length check, so the same text now comes from the
  // service's answer.
  fill("wrong-old-password");
  EXPECT_EQ(shownText(*change->tip.label), "Old password is incorrect");
  EXPECT_EQ(navigation->topViewController(), change);
  fill(kPassword);
  EXPECT_NE(navigation->topViewController(), change) << "a success pops";
  // Asks the cloud's own account store, which shows that the new password took effect there and
  // for this address.
  EXPECT_TRUE(cloud().accounts().signInEmail(kAddress, "new-secret"));
  // Either spelling of the path is accepted, with the @ escaped or plain.
  ASSERT_TRUE(cloud().lastRequest("/registrations/ann%40mail.example.com/password") ||
              cloud().lastRequest("/registrations/ann@mail.example.com/password"));
}

// The first half shows the prompt at its different heights and closes it with skip; the second
// half lets a resend fail and then succeed on one prompt.
TEST_F(KVUSPasswordScreensTest, ThePromptFitsItsMessageAndResendsOnlyOnRequest) {
  addAccount(kAddress, kPassword);
  signedInAs(kAddress);
  auto host = show(platform::ui::ViewController::create());
  const size_t sent = requestsUnder("/registrations/");
  // Two lines give the lower box. Zero gives the same height as three.
  for (const auto& [lines, height] : std::vector<std::pair<int, double>>{{2, 230}, {3, 260}, {0, 260}}) {
    auto prompt = KVUSVerifyEmailView::verifyEmailView(lines);
    prompt->showInViewWithEmail(host->view(), kAddress);
    world.advance(0.3);
    EXPECT_EQ(prompt->alterContentViewHeightConstraint->constant(), height) << lines;
    // The constant alone would not prove that the layout followed it, so the frame is compared as
    // well.
    EXPECT_EQ(prompt->alterContentView.lock()->frame().size.height, height);
    const auto message = prompt->detailLabel.lock()->attributedText();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->string(),
              "A mail has been sent to ann@mail.example.com, please click the link to verify your email address.");
    bool bold = false;
    // "A mail has been sent to " has 24 characters and the address 20, which gives the range {24,
    // 20}. Fonts are compared by name, so the size is not checked.
    for (const auto& run : message->runs()) {
      bold = bold || (run.range == platform::graphics::TextRange{24, 20} && run.attributes.font &&
                      run.attributes.font->name == platform::ui::Font::boldSystemFontOfSize(14).name);
    }
    EXPECT_TRUE(bold) << "the address in bold";
    tap(prompt->skipButton.lock(), 0.5);
    EXPECT_FALSE(prompt->superview()) << "skip closes it";
  }
  EXPECT_EQ(requestsUnder("/registrations/"), sent) << "skip sends nothing";

  auto prompt = KVUSVerifyEmailView::verifyEmailView();
  prompt->showInViewWithEmail(host->view(), kAddress);
  // The resend goes out as a GET, so this reply makes it fail while leaving other methods alone.
  cloud().setPrefixHandler("GET", "/registrations/",
                           [](const devcloud::Request&) { return devcloud::Reply{.status = 500, .body = ""}; });
  tap(prompt->resentButton.lock(), 0.3);
  EXPECT_EQ(tarlin::test::hudText(), "Sent Failed");
  EXPECT_TRUE(prompt->superview()) << "a failed resend keeps the prompt";
  // Without this the second resend would meet the same 500.
  cloud().restoreAllHandlers();
  // Changed between the two taps, so that the path of the next request reveals which stored
  // address it was built from.
  KVUSLoginTool::saveAccount("bob@mail.example.com");
  tap(prompt->resentButton.lock(), 0.3);
  EXPECT_EQ(tarlin::test::hudText(), "Sent Success");
  world.advance(1);
  EXPECT_FALSE(prompt->superview());
  std::vector<std::string> paths;
  // Goes through the whole log, which can hold the failed resend too; the last path belongs to the
  // successful one.
  for (const auto& request : cloud().requests()) {
    if (request.path.ends_with("/confirmation")) paths.push_back(request.path);
  }
  ASSERT_FALSE(paths.empty());
  // Looking for the name alone works whether or not the @ is escaped in the path.
  EXPECT_NE(paths.back().find("ann"), std::string::npos) << "the signed-in account, not the prefill";
}

// The border has two states, 0.54 at rest and 0.36 under the finger, and the finger is led through
// each change without a tap ever being completed.
TEST_F(KVUSPasswordScreensTest, TheResendBorderDarkensUnderTheFingerAndComesBackWhenItLeaves) {
  auto host = show(platform::ui::ViewController::create());
  const size_t sent = requestsUnder("/registrations/");
  auto prompt = KVUSVerifyEmailView::verifyEmailView();
  prompt->showInViewWithEmail(host->view(), kAddress);
  world.advance(0.3);
  auto resend = prompt->resentButton.lock();
  ASSERT_TRUE(resend);
  auto border = [&] { return resend->layer()->borderColor().alpha; };
  // Empty when no part of the button can be reached, hence the check before it is used.
  const auto centre = world.driver().visibleCentre(*resend);
  ASSERT_TRUE(centre);
  // 200 points above the centre, outside the button.
  const platform::ui::Point away{centre->x, centre->y - 200};
  EXPECT_EQ(border(), 0.54);

  ASSERT_TRUE(world.driver().pressAndHold(resend, 0.1));
  EXPECT_EQ(border(), 0.36) << "touch down";
  world.driver().moveFinger(away);
  EXPECT_EQ(border(), 0.54) << "dragged out";
  world.driver().moveFinger(*centre);
  EXPECT_EQ(border(), 0.36) << "dragged back in";
  world.driver().moveFinger(away);
  // Dragging out already lightened it: darken it again so the lift alone is seen.
  resend->layer()->setBorderColor(platform::ui::Color::black().withAlpha(0.36));
  world.driver().liftFinger();
  EXPECT_EQ(border(), 0.54) << "lifted outside";
  // Gives a request started by the lift time to show up in the log before it is counted.
  world.advance(1);
  EXPECT_EQ(requestsUnder("/registrations/"), sent) << "a finger lifted outside resends nothing";
}

// All three notices share one list of answers, so an unwanted call shows as an extra entry in a
// later comparison.
TEST_F(KVUSPasswordScreensTest, TheAgeNoticeAnswersOnlyThroughItsAcceptingButtons) {
  auto host = show(platform::ui::ViewController::create());
  auto& application = platform::ui::Application::sharedApplication();
  // A style the notice does not use itself, so both the change to dark and the return to the
  // earlier one can be seen.
  application.setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
  std::vector<long> answers;
  // Captures the list by reference and appends, so a handler called twice for one tap would be
  // noticed.
  auto record = [&answers](long value) { answers.push_back(value); };

  auto notice = KVUSProhibitAgeView::prohibitAgeView();
  // True asks for the form with a single button; false, used below, brings up the one with two
  // choices.
  notice->showInViewIsFromLoginWithHandler(host->view(), true, record);
  world.advance(0.3);
  EXPECT_FALSE(notice->okContentView.lock()->isHidden());
  EXPECT_TRUE(notice->optionalContentView.lock()->isHidden());
  EXPECT_EQ(application.statusBarStyle(), platform::ui::StatusBarStyle::darkContent);
  const auto detail = notice->detailLabel.lock()->attributedText();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->string(), "As your age is bellow 13\nYou are ineligible to ues the APP");
  tap(notice->okButton.lock(), 0.5);
  EXPECT_EQ(answers, std::vector<long>{1});
  EXPECT_FALSE(notice->superview());
  EXPECT_EQ(application.statusBarStyle(), platform::ui::StatusBarStyle::lightContent) << "the earlier style returns";

  notice = KVUSProhibitAgeView::prohibitAgeView();
  notice->showInViewIsFromLoginWithHandler(host->view(), false, record);
  world.advance(0.3);
  EXPECT_TRUE(notice->okContentView.lock()->isHidden());
  tap(notice->cancelButton.lock(), 0.5);
  EXPECT_EQ(answers, std::vector<long>{1}) << "beyond 13 only closes";
  EXPECT_FALSE(notice->superview());

  // Through the account check's interface, the two-choice form over the window's root.
  KVUSCheckHandler::registerNoticePresenter(std::make_shared<KVUSNoticePresenter>());
  world.keyWindow()->makeKeyWindow();
  KVUSCheckHandler::showProhibitViewIsFormLoginConfirmBlock(false, record);
  world.advance(0.3);
  std::shared_ptr<KVUSProhibitAgeView> shown;
  // The notice is created out of the test's sight, so it is looked up among the direct subviews of
  // each window's root view. Windows without a root controller are skipped.
  for (const auto& window : platform::ui::Window::windows()) {
    if (!window->rootViewController()) continue;
    for (const auto& view : window->rootViewController()->view()->subviews()) {
      if (auto notice = std::dynamic_pointer_cast<KVUSProhibitAgeView>(view)) shown = notice;
    }
  }
  ASSERT_TRUE(shown) << "over the key window's root view";
  EXPECT_TRUE(shown->okContentView.lock()->isHidden());
  tap(shown->confirmButton.lock(), 0.5);
  // The second 1 comes from the confirm button; the cancelled notice in between added nothing.
  EXPECT_EQ(answers, (std::vector<long>{1, 1}));
}

}  // namespace
