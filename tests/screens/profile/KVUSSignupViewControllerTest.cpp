/*
 * Takes the sign-up screen through its input checks, its network outcomes and its layout around
 * the keyboard. A test opens the screen, and signUp then fills name, address and password in the
 * panel and taps the button. The result is read from the panel's tip, an alert, the stored log-in
 * state or the cloud's own accounts. The keyboard fixture repeats the layout test for each phone
 * size.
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
#include "screens/profile/KVUSLoginViewController.h"
#include "screens/profile/KVUSSignupInputView.h"
#include "screens/profile/KVUSSignupViewController.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"

namespace {

using platform::ui::DeviceProfile;
using screens::profile::detail::KVUSSignedInAccount;
using tarlin::test::EmailScreensTest;
using tarlin::test::shownText;

class KVUSSignupViewControllerTest : public EmailScreensTest {
 protected:
  explicit KVUSSignupViewControllerTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch())
      : EmailScreensTest(profile) {}
  std::shared_ptr<KVUSSignupViewController> open() {
    screen = show(std::make_shared<KVUSSignupViewController>());
    return screen;
  }
  std::shared_ptr<KVUSSignupInputView> panel() const { return screen->inputContentView; }
  // Needs an open screen. The password is typed last and keeps the focus, and the wait gives the
  // request time to be answered after the tap.
  void signUp(const std::string& name, const std::string& address, const std::string& password, double wait = 30) {
    typeInto(panel()->nameTextField(), name);
    typeInto(panel()->accountTextField(), address);
    typeInto(panel()->passwordTextField(), password);
    tap(panel()->loginButton(), wait);
  }
  std::string tipText() const { return shownText(*panel()->tip().label); }

  std::shared_ptr<KVUSSignupViewController> screen;
};

// Rows with several faults prove the order, since only the text of the first failing check may
// appear.
TEST_F(KVUSSignupViewControllerTest, ChecksNameThenAddressThenPasswordAndStopsAtTheFirst) {
  open();
  EXPECT_TRUE(panel()->nameTextField()->isFirstResponder()) << "the name edits on appearing";
  const size_t sent = requestsUnder("/registrations/");
  offline();
  struct Case {
    std::string name, address, password, tip;
  };
  // 31 letters are one over the limit. The second name has only 7 characters, but one is the
  // direction override U+202E, and it is refused with the same length text. The row with 300
  // letters before the @ shows that an address of the right form can still be too long.
  const std::vector<Case> cases = {
      {std::string(31, 'n'), "not an address", "short", "Nick name must be no longer than 30 characters."},
      {"Ann\u202Enna", "ann@mail.example.com", "secret-123", "Nick name must be no longer than 30 characters."},
      {"Ann", "not an address", "short", "Email invalid"},
      {"Ann", std::string(300, 'a') + "@mail.example.com", "secret-123", "Email invalid"},
      {"Ann", "ann@mail.example.com", "short",
       "Password must contain 8-60 characters of letter, number, puctuation mark or any combination of them."},
      {"   ", "ann@mail.example.com", "secret-123", ""},  // blanks pass: only the length counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    signUp(c.name, c.address, c.password, 1);
    // The last row expects an empty text, so the tip left by the row before must have been cleared
    // by then.
    EXPECT_EQ(tipText(), c.tip);
    if (c.tip.empty()) {
      EXPECT_EQ(shownAlert(),
                (std::vector<std::string>{"Regestration failed", "Please check your network and try again", "OK"}));
      ASSERT_TRUE(dismissAlert());
    }
  }
  EXPECT_EQ(requestsUnder("/registrations/"), sent) << "offline sends nothing";
}

TEST_F(KVUSSignupViewControllerTest, TheButtonWaitsForAllThreeFields) {
  open();
  typeInto(panel()->nameTextField(), "Ann");
  typeInto(panel()->accountTextField(), "a");
  EXPECT_FALSE(panel()->loginButton()->isEnabled());
  typeInto(panel()->passwordTextField(), "p");
  EXPECT_TRUE(panel()->loginButton()->isEnabled());
  // Deletes the "p" from the password field, which was typed into last and has the focus, and so
  // leaves one field empty again.
  ASSERT_TRUE(world.driver().deleteBackward());
  EXPECT_FALSE(panel()->loginButton()->isEnabled());
}

// Signing up needs no separate log-in afterwards: the same state is stored as after an e-mail
// log-in.
TEST_F(KVUSSignupViewControllerTest, ASignUpSignsInAndTheLogInScreenShowsTheAddress) {
  open();
  signUp("Ann", "ann@mail.example.com", "secret-123");
  ASSERT_TRUE(KVLoginManger::isLogin());
  EXPECT_EQ(KVLoginManger::currentLoginPlatform(), 5u);
  EXPECT_TRUE(KVUSLoginTool::isEmailLoginFromLocal());
  EXPECT_EQ(KVUSSignedInAccount::current(), "ann@mail.example.com");
  EXPECT_TRUE(cloud().accounts().emailAccount("ann@mail.example.com"));

  KVLoginManger::sharedInstance()->logout();
  world.settle();
  // The sign-out has forgotten the signed-in account, but the address used as prefill outlives it.
  auto login = show(std::make_shared<KVUSLoginViewController>());
  EXPECT_EQ(login->inputContentView->accountTextField()->text(), "ann@mail.example.com");
}

TEST_F(KVUSSignupViewControllerTest, RefusalsShowTheSignUpTextsAndKeepTheFields) {
  addAccount("ann@mail.example.com", "secret-123");
  open();
  // The name, address and password all pass the local checks, so only the existing account can
  // cause the refusal.
  signUp("Ann", "ann@mail.example.com", "other-secret", 5);
  EXPECT_EQ(tipText(), "The email has already be taken");
  EXPECT_FALSE(KVLoginManger::isLogin());
  EXPECT_EQ(panel()->nameTextField()->text(), "Ann");
  EXPECT_EQ(panel()->passwordTextField()->text(), "other-secret");

  // The body is not JSON, so the text shown has to come from the status.
  cloud().setPrefixHandler("POST", "/registrations/",
                           [](const devcloud::Request&) { return devcloud::Reply{.status = 500, .body = "oops"}; });
  signUp("Bob", "bob@mail.example.com", "secret-123", 5);
  EXPECT_EQ(tipText(), "Internal Server Error");
  // Differs from the log-in screen, where the address of a refused attempt is kept as prefill.
  EXPECT_FALSE(KVUSLoginTool::accountFromLocal() == std::optional<std::string>("bob@mail.example.com"))
      << "nothing is remembered from a failed sign-up";
}

struct PhoneCase {
  DeviceProfile profile;
  double resting;
  // True where the greeting has to give way while the keyboard is up.
  bool greetingHides;
};

class KVUSSignupKeyboardTest : public KVUSSignupViewControllerTest, public ::testing::WithParamInterface<PhoneCase> {
 protected:
  KVUSSignupKeyboardTest() : KVUSSignupViewControllerTest(GetParam().profile) {}
};

// Nothing is tapped to bring up the keyboard, because the name field takes the focus when the
// screen appears.
TEST_P(KVUSSignupKeyboardTest, ThePanelRidesOverTheKeyboardAndSmallPhonesHideTheGreeting) {
  open();
  world.advance(1);  // the name field's keyboard is up
  const double height = screen->view()->bounds().size.height;
  const double keyboardTop = platform::ui::Keyboard::shared().frame().origin.y;
  EXPECT_NEAR(panel()->frame().maxY(), keyboardTop - 16, 1e-9);
  // The label is faded and not removed, so its alpha tells the two phones apart.
  EXPECT_EQ(screen->welcomeLabel->alpha(), GetParam().greetingHides ? 0 : 1);
  panel()->resignInputViewFirstResponder();
  world.advance(1);
  EXPECT_NEAR(height - panel()->frame().maxY(), GetParam().resting, 1e-9);
  EXPECT_EQ(KVUSSignupViewController::restingDistance(), GetParam().resting);
  // Holds for both phones: where the greeting was hidden, it has to come back once editing ends.
  EXPECT_EQ(screen->welcomeLabel->alpha(), 1);
}

// Only the 4 inch phone expects the greeting to hide; the distances are 60 and 100 points.
INSTANTIATE_TEST_SUITE_P(Phones, KVUSSignupKeyboardTest,
                         ::testing::Values(PhoneCase{DeviceProfile::phone4Inch(), 60, true},
                                           PhoneCase{DeviceProfile::phone4Point7Inch(), 100, false}));

}  // namespace
