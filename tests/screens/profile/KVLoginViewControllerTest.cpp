/*
 * Runs the login screen on simulated phones and a simulated clock. The region set before the
 * screen is built decides which panel comes first, and the animation type how the screen enters;
 * the base fixture's open() sets both and waits until the entry is over. One group of tests checks
 * panels, timings and layout, the layout once per phone size. Another plays WeChat sign-ins
 * through the login manager, with scripted answers from the app and the account service. The last
 * fills the user profile from an in-memory health store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Calendar.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/Layer.h"
#include "platform/Reachability.h"
#include "platform/health/HealthStore.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ProfileWorld.h"
#include "screens/profile/KVLoginViewController.h"
#include "screens/profile/detail/SplashLayout.h"
#include "shell/KVLoginManger.h"
#include "social/ZRSocialShareHandler.h"
#include "support/social/SocialDriver.h"
#include "support/ui/UiDriver.h"
#include "ui/dialogs/KVAlertView.h"
#include "web/KVWebViewController.h"

namespace {

using platform::ui::DeviceProfile;
using tarlin::test::ScreenWorld;
using Login = KVLoginViewController;

// Base of all the fixtures here: a world, signed out unless asked otherwise, and the screen that
// open() puts into a navigation stack.
class LoginScreenTest : public ::testing::Test {
 protected:
  explicit LoginScreenTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch(), bool signedIn = false)
      : world(ScreenWorld::Options{.profile = profile, .signedInWeek = signedIn}) {}
  // The default locale is shared by the whole process and open() changes it, so later tests would
  // run in the wrong region without this.
  void TearDown() override { base::Calendar::setDefaultLocale(locale); }

  // The order matters: the region must be in place before the screen is made, and the animation
  // type before it is shown. Calling it again shows a new screen and replaces the stored one.
  std::shared_ptr<Login> open(uint64_t animation, const char* region) {
    base::Calendar::setDefaultLocale(region);
    screen = std::make_shared<Login>();
    screen->setAnimationType(animation);
    navigation = world.showInNavigation(screen);
    navigation->setNavigationBarHidden(true);
    world.advance(2);  // the entry animations end
    return screen;
  }
  // Both conditions are needed, since panels are put away in two ways: some are hidden, others are
  // faded to alpha 0.
  bool shown(const std::shared_ptr<platform::ui::View>& panel) const {
    return !panel->isHidden() && panel->alpha() == 1;
  }
  void tap(const std::shared_ptr<platform::ui::Button>& button) {
    ASSERT_TRUE(world.driver().tap(button));
    world.advance(1);
  }

  // Declared before the world, hence initialised first, so it keeps the locale from before the
  // world and the test touch it.
  std::string locale = base::Calendar::defaultLocale();
  ScreenWorld world;
  std::shared_ptr<Login> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(LoginScreenTest, InChinaTheButtonPanelComesFirstWhateverTheEntry) {
  for (uint64_t animation : {0u, 1u, 2u}) {
    SCOPED_TRACE(animation);
    open(animation, "zh_Hans_CN");
    // With the two seconds in open() this makes five, enough for the three-second pan of the
    // sign-out entry.
    world.advance(3);
    EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeButtons);
    EXPECT_FALSE(screen->loginWithFacebook);
    EXPECT_TRUE(shown(screen->buttonContentView));
    EXPECT_FALSE(shown(screen->facebookContentView));
    EXPECT_FALSE(shown(screen->privacyContentView));
    EXPECT_EQ(screen->buttonContentViewBottomConstant->constant(), 50);
    EXPECT_EQ(screen->helloImageView->alpha(), 1);
    // The pan belongs to animation type 1, so the edges are checked for that entry alone.
    if (animation != 1) continue;
    // After a sign-out the background pans to its far edges.
    EXPECT_EQ(screen->animationTopConstant->constant(), 0);
    EXPECT_EQ(screen->animationLeftConstant->constant(), 0);
    EXPECT_EQ(screen->animationRightConstant->constant(), -15);
    EXPECT_EQ(screen->animationBottomConstant->constant(), -6);
    // The negative right and bottom constants push the picture beyond the 375 by 667 screen, to
    // 390 by 673.
    EXPECT_EQ(screen->animationImageView->frame(), platform::ui::Rect::make(0, 0, 375 + 15, 667 + 6));
  }
}

TEST_F(LoginScreenTest, ElsewhereThePrivacyPanelComesFirstThenFacebookAndTheOptionsSwitch) {
  open(2, "en_US");
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypePrivacy);
  EXPECT_TRUE(screen->loginWithFacebook);
  EXPECT_TRUE(shown(screen->privacyContentView));
  tap(screen->agreePrivacyButton);
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeFacebook);
  EXPECT_TRUE(shown(screen->facebookContentView));
  EXPECT_TRUE(screen->privacyContentView->isHidden());
  // The two option buttons are each other's way back: this one leads from Facebook to the button
  // panel, otherLoginButton back again, and loginWithFacebook changes along with the panel.
  tap(screen->fbOtherLoginButton);
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeButtons);
  EXPECT_TRUE(shown(screen->buttonContentView));
  EXPECT_EQ(screen->facebookContentView->alpha(), 0);
  EXPECT_FALSE(screen->loginWithFacebook);
  tap(screen->otherLoginButton);
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeFacebook);
  EXPECT_EQ(screen->facebookContentViewBottomConstant->constant(), 50);
  // Opened again, the agreement comes first again.
  open(0, "en_US");
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypePrivacy);
}

// After a sign-out: the pan runs 3 s, the greeting fades in from 7/24 s for
// 13/24 s, the panel from 19/24 s for 16/24 s.
TEST_F(LoginScreenTest, TheSignOutEntryRunsOnItsTimings) {
  // The screen is shown by hand because open() would run the clock two seconds on, past the
  // moments under test.
  base::Calendar::setDefaultLocale("zh_Hans_CN");
  screen = std::make_shared<Login>();
  screen->setAnimationType(1);
  navigation = world.showInNavigation(screen);
  world.settle();
  // Reads the presentation layer, which holds the value on screen in the middle of an animation;
  // the view's own alpha already has the final one.
  auto opacity = [](const std::shared_ptr<platform::ui::View>& view) {
    return view->layer()->presentationLayer()->opacity();
  };
  struct Step {
    double at;
    double greeting;  // presented opacity, -1 for "between 0 and 1"
    double panel;
  };
  // The greeting fades from 0.29 to 0.83 s and the panel from 0.79 to 1.46 s. So at 0.25 s neither
  // has begun, at 0.6 s only the greeting is under way, at 0.9 s only the panel, and at 1.5 s both
  // are done.
  const std::vector<Step> steps = {{0.25, 0, 0}, {0.6, -1, 0}, {0.9, 1, -1}, {1.5, 1, 1}};
  double now = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    // The times count from the start of the entry, so the clock moves by the difference: 0.25,
    // 0.35, 0.3 and 0.6 s.
    world.advance(step.at - now);
    now = step.at;
    using Shown = std::pair<std::shared_ptr<platform::ui::View>, double>;
    for (auto [view, want] :
         {Shown{screen->helloImageView, step.greeting}, Shown{screen->buttonContentView, step.panel}}) {
      if (want < 0) {
        EXPECT_GT(opacity(view), 0);
        EXPECT_LT(opacity(view), 1);
      } else {
        EXPECT_NEAR(opacity(view), want, 1e-6);
      }
    }
  }
}

TEST_F(LoginScreenTest, ThePrivacyLinkPresentsTheAgreementPage) {
  open(0, "zh_Hans_CN");
  tap(screen->privateButton);
  auto presented = world.driver().presentedControllers();
  // Must stop the test here, because back() on an empty list is undefined.
  ASSERT_FALSE(presented.empty());
  auto page = std::dynamic_pointer_cast<KVWebViewController>(presented.back());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->titleText(), "about_remind");
  ASSERT_TRUE(page->urlString());
  // Only the end of the address is fixed; the server in front of it depends on the setup.
  EXPECT_TRUE(page->urlString()->ends_with("v1/agreement.json"));
  EXPECT_TRUE(page->hidesBottomBarWhenPushed);
}

TEST_F(LoginScreenTest, WithoutNetworkNothingStarts) {
  open(0, "zh_Hans_CN");
  // Set after open(), so the screen is already up when the network goes.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  // Called directly for its result: false means that no sign-in was started, and the panel checked
  // below must not have changed to the signing-in state.
  EXPECT_FALSE(screen->loginWithPlatForm(1));
  world.settle();
  EXPECT_EQ(tarlin::test::hudText(), "public_netError");
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeButtons);
}

// The layout expected on one phone, in points. The margin serves twice, to the left of the tip and
// to the right of the link.
struct PhoneCase {
  DeviceProfile profile;
  double bottom;
  double iconTop;
  double margin;
  double tipFont;
};

class LoginScreenPhoneTest : public LoginScreenTest, public ::testing::WithParamInterface<PhoneCase> {
 protected:
  // GetParam() can be used this early because GoogleTest sets the parameter before it creates the
  // fixture, and the world needs the phone when it is built.
  LoginScreenPhoneTest() : LoginScreenTest(GetParam().profile) {}
};

TEST_P(LoginScreenPhoneTest, ConstraintsAndSmallTextsFollowThePhone) {
  const PhoneCase& c = GetParam();
  open(2, "zh_Hans_CN");
  world.advance(1);
  EXPECT_EQ(screen->buttonContentViewBottomConstant->constant(), c.bottom);
  EXPECT_EQ(screen->privacyContentViewBottomConstant->constant(), 0);
  EXPECT_EQ(screen->iconImageTopConstant->constant(), c.iconTop);
  // Compared with a tolerance because some margins are products of fractions: 36.225 * 1.29375 is
  // about 46.87.
  EXPECT_NEAR(screen->bottomTipLabelLeftConstant->constant(), c.margin, 1e-9);
  EXPECT_NEAR(screen->bottomButtonRightConstant->constant(), c.margin, 1e-9);
  EXPECT_EQ(screen->bottomTipLabel->font().pointSize, c.tipFont);
  const platform::ui::Rect panel = screen->buttonContentView->frame();
  // Checks the constraint's effect as well as its number: on the 667-point phone a bottom of 50
  // puts the panel's lower edge at 617.
  EXPECT_NEAR(screen->view()->bounds().size.height - panel.maxY(), c.bottom, 1e-9);
}

// Where a one-line label's text lies across, by its alignment, in the
// coordinates of `origin`'s view.
std::pair<double, double> textSpan(const platform::ui::Label& label, double origin) {
  const platform::ui::Rect f = label.frame();
  // Asks for the width without a limit, then caps it at the frame, since a text that is cut off
  // covers no more than its frame.
  const double w = std::min(label.sizeThatFits({1e6, f.size.height}).width, f.size.width);
  // With a frame from 100 to 200 and a text 40 wide, left gives 100 to 140, right 160 to 200 and
  // centre 130 to 170.
  switch (label.textAlignment()) {
    case platform::ui::TextAlignment::left:
      return {origin + f.minX(), origin + f.minX() + w};
    case platform::ui::TextAlignment::right:
      return {origin + f.maxX() - w, origin + f.maxX()};
    case platform::ui::TextAlignment::center:
      break;
  }
  return {origin + f.midX() - w / 2, origin + f.midX() + w / 2};
}

// The agreement line reads as one sentence: the link's text right after the
// tip's, the two in the middle of the row and inside its margins.
TEST_P(LoginScreenPhoneTest, ThePrivacyLinkFollowsTheTipsText) {
  const PhoneCase& c = GetParam();
  for (const char* region : {"en_US", "zh_Hans_CN"}) {
    // Both panels are measured in both regions, although a region shows just one of them first;
    // the hidden one is laid out too.
    open(2, region);
    world.advance(1);
    const double width = screen->view()->bounds().size.width;
    // The Facebook panel keeps its interface file's margins of 24 points.
    for (const auto& [tip, link, least] : {std::tuple{screen->bottomTipLabel, screen->privateButton, c.margin},
                                           std::tuple{screen->fbBottomTipLabel, screen->fbPrivateButton, 24.0}}) {
      SCOPED_TRACE(std::string(region) + " " + tip->text());
      const double text = tip->sizeThatFits({1e6, tip->frame().size.height}).width;
      EXPECT_LE(text, tip->frame().size.width + 1e-6) << "the whole tip shows";
      // The tip's frame is already in the panel's coordinates. The link's label lies inside its
      // button, so the button's left edge is added to bring both spans onto one axis.
      const auto [tipStart, tipEnd] = textSpan(*tip, 0);
      const auto [linkStart, linkEnd] = textSpan(*link->titleLabel(), link->frame().minX());
      EXPECT_LE(link->titleLabel()->sizeThatFits({1e6, 20}).width, link->titleLabel()->frame().size.width + 1e-6)
          << "the whole link shows";
      // Zero or more means no overlap, and the limit of 6 below leaves room for about a word
      // space.
      EXPECT_GE(linkStart - tipEnd, 0);
      EXPECT_LE(linkStart - tipEnd, 6) << "no wide gap before the link";
      EXPECT_GE(tipStart, least - 1e-9);
      // The space on the right must equal the space on the left: on a 375-point screen, a tip
      // starting at 60 needs a link ending at 315.
      EXPECT_NEAR(width - linkEnd, tipStart, 1e-6) << "centred between the margins";
      EXPECT_EQ(tip->frame().origin.y, link->frame().origin.y);
    }
  }
}

// The splash picture's path winds up the hills above the rows where the
// panels set their sentences and links, so none of them is written over it.
TEST_P(LoginScreenPhoneTest, TheSplashPicturesPathStaysAboveThePanelsTexts) {
  // Starts above any real position, so that the first text measured replaces it. The smallest
  // value over both regions and all seven texts remains.
  double top = 1e9;
  for (const char* region : {"en_US", "zh_Hans_CN"}) {
    open(2, region);
    world.advance(1);
    for (const std::shared_ptr<platform::ui::View>& text : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             screen->bottomTipLabel, screen->fbBottomTipLabel, screen->privateButton, screen->fbPrivateButton,
             screen->privacyButton, screen->otherLoginButton, screen->fbOtherLoginButton}) {
      // A text's frame is relative to its panel, so the panel's own top is added to get its place
      // on the screen.
      top = std::min(top, text->superview()->frame().minY() + text->frame().minY());
    }
  }
  const std::string path = screens::profile::detail::SplashLayout::splashImagePath();
  ASSERT_FALSE(path.empty());
  auto picture = platform::graphics::Image::readFile(path);
  ASSERT_TRUE(picture.ok()) << path;
  // Pixels per point, taken from the heights. A picture 1334 pixels high on a 667-point screen
  // gives 2, and a text at 500 points then starts the search at row 1000.
  const double scale = picture->pixelHeight() / screen->view()->bounds().size.height;
  int light = 0;
  for (int y = static_cast<int>(top * scale); y < picture->pixelHeight(); ++y) {
    // Searches the full width, not just the columns under the texts, so the path may not appear
    // anywhere beside them either.
    for (int x = 0; x < picture->pixelWidth(); ++x) {
      const auto p = picture->pixel(x, y);
      if (p.r > 180 && p.g > 140) ++light;  // the path's sand colour over the dark hills
    }
  }
  EXPECT_EQ(light, 0) << "path pixels from " << top << " points down in " << path;
}

// Runs the three parameterised tests once for each of the four phones, twelve runs in all. A new
// phone needs its own row of expected numbers.
INSTANTIATE_TEST_SUITE_P(Phones, LoginScreenPhoneTest,
                         ::testing::Values(PhoneCase{DeviceProfile::phone3Point5Inch(), 24, 60, 17.92, 10.24},
                                           PhoneCase{DeviceProfile::phone4Inch(), 40, 60, 17.92, 10.24},
                                           PhoneCase{DeviceProfile::phone4Point7Inch(), 50, 60, 24, 12},
                                           PhoneCase{DeviceProfile::phone5Point5Inch(), 48, 66, 36.225 * 1.29375, 12}));

// Through the real login manager: the WeChat library's stand-in answers for
// the app, the development cloud's ID service for the account.
class LoginStateTest : public LoginScreenTest {
 protected:
  LoginStateTest() : LoginScreenTest(DeviceProfile::phone4Point7Inch(), true) {}
  // The world starts signed in and is signed out here, so the tests begin from the state a real
  // sign-out leaves. The WeChat app must be registered and installed before a test taps its
  // button.
  void SetUp() override {
    KVLoginManger::sharedInstance()->logout();
    world.settle();
    // The development world registers no WeChat application.
    social::ZRSocialShareHandler::sharedInstance()->registerPlatformAppKey(1, "wx0123456789abcdef");
    social.setInstalled(1, true);
    open(0, "zh_Hans_CN");
  }
  // It shares its name with the namespace used in SetUp(). That works because a name in front of
  // :: is looked up among namespaces and types, not members.
  tarlin::test::SocialDriver social;
};

TEST_F(LoginStateTest, AWeChatSignInShowsEachStateAndTheManagerRoutesOn) {
  tap(screen->wxLoginButton);
  // Authorised in the app: the account service's sign-in starts.
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::AuthResponse{0, "", "wx-code-1", "1"}));
  // Lets pending work finish without running the clock on, which catches the screen in its
  // signing-in state before the account service has completed the sign-in.
  world.settle();
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeSigningIn);
  EXPECT_EQ(screen->bottomLabel->alpha(), 1);
  EXPECT_TRUE(screen->buttonContentView->isHidden());
  world.advance(30);
  EXPECT_TRUE(KVLoginManger::isLogin());
  // 1 is the same platform number under which SetUp() registers WeChat.
  EXPECT_EQ(KVLoginManger::currentLoginPlatform(), 1u);
  EXPECT_NE(navigation->topViewController(), screen) << "routed on";
}

// Keeps the order of recording and covers everything since the events began, so a later check in
// the same test sees the earlier sign-ins again.
std::vector<std::string> loginEvents() {
  std::vector<std::string> made;
  for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
    if (record.name.starts_with("LoginFor")) made.push_back(record.name);
  }
  return made;
}

TEST_F(LoginStateTest, TheUsageEventsFollowTheStates) {
  // A WeChat sign-in that succeeds.
  tap(screen->wxLoginButton);
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::AuthResponse{0, "", "wx-code-1", "1"}));
  world.advance(30);
  ASSERT_TRUE(KVLoginManger::isLogin());
  EXPECT_EQ(loginEvents(), (std::vector<std::string>{"LoginForWechat", "LoginForWechatSuccess"}));

  // A sign-in the account service refuses records the start and the failure.
  KVLoginManger::sharedInstance()->logout();
  world.settle();
  open(0, "zh_Hans_CN");
  // POST and GET are both refused, so the sign-in fails whichever of the two it sends under this
  // prefix.
  world.data().development().cloud().setPrefixHandler(
      "POST", "/v1/client", [](const devcloud::Request&) { return devcloud::Reply{.status = 401, .body = "{}"}; });
  world.data().development().cloud().setPrefixHandler(
      "GET", "/v1/client", [](const devcloud::Request&) { return devcloud::Reply{.status = 401, .body = "{}"}; });
  tap(screen->wxLoginButton);
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::AuthResponse{0, "", "wx-code-2", "1"}));
  world.advance(5);
  // The first two names are left from the sign-in that succeeded; the refused one adds the last
  // two.
  EXPECT_EQ(loginEvents(), (std::vector<std::string>{"LoginForWechat", "LoginForWechatSuccess", "LoginForWechat",
                                                     "LoginForWechatFail"}));
}

TEST_F(LoginStateTest, ACancelLeavesThePanelsAndAFailureReturnsTheChosenPanel) {
  tap(screen->wxLoginButton);
  // WeChat reports -2 when the user cancels and 0 when they agree. A cancel must bring no
  // signing-in state and no sign-in.
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::AuthResponse{-2, "", "", "1"}));
  world.advance(0.5);
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeButtons);
  EXPECT_FALSE(KVLoginManger::isLogin());

  // The account service refuses the code.
  world.data().development().cloud().setPrefixHandler(
      "POST", "/v1/client", [](const devcloud::Request&) { return devcloud::Reply{.status = 401, .body = "{}"}; });
  world.data().development().cloud().setPrefixHandler(
      "GET", "/v1/client", [](const devcloud::Request&) { return devcloud::Reply{.status = 401, .body = "{}"}; });
  tap(screen->wxLoginButton);
  // This time the app agrees and the account service says no, so the screen does enter the
  // signing-in state and has to find its way back.
  ASSERT_TRUE(social.answerWeChat(platform::social::WeChatSDK::AuthResponse{0, "", "wx-code-2", "1"}));
  world.advance(5);
  EXPECT_FALSE(KVLoginManger::isLogin());
  EXPECT_EQ(screen->visibleViewType, KVLoginVisibleViewTypeButtons);
  EXPECT_TRUE(shown(screen->buttonContentView));
  // The label is at alpha 1 during a sign-in, so 0 shows that this state was cleared away and not
  // just covered by the panel.
  EXPECT_EQ(screen->bottomLabel->alpha(), 0);
  bool alerted = false;
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    // An alert is the root view of a window of its own. Windows without a root controller, or with
    // another kind of view, give null and are passed over.
    auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
    if (alert && alert->isVisible())
      alerted = alert->title() == "login_failed" && alert->cancelButtonTitle() == "public_confirm";
  }
  EXPECT_TRUE(alerted) << "the login_failed alert shows";
}

// Puts an in-memory health store in place of the platform's, holding a woman born on 15 March
// 1988, 1.68 m tall and weighing 58,500 g.
class HealthPrefillTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    store = std::make_shared<platform::health::InMemoryHealthStore>();
    // Installed before open(), so that the screen finds this store from its first moment.
    platform::health::HealthStore::install(store);
    store->setBiologicalSex(platform::health::BiologicalSex::Female);
    store->setDateOfBirth(base::Calendar::parse("1988-03-15", "yyyy-MM-dd").value());
    auto add = [&](platform::health::SampleType type, double value, platform::health::Unit unit) {
      // The samples span dates 0 to 1, which lets a test add newer ones simply by using later
      // dates.
      store->addSample({type, base::Date{0}, base::Date{1}, std::nullopt, platform::health::Quantity{value, unit}});
    };
    add(platform::health::SampleType::Height, 1.68, platform::health::Unit::Meter);
    add(platform::health::SampleType::BodyMass, 58500, platform::health::Unit::Gram);
    open(0, "zh_Hans_CN");
  }
  void TearDown() override {
    // The store is installed for the whole process, so it is taken out again before the base class
    // restores the locale.
    platform::health::HealthStore::install(nullptr);
    LoginScreenTest::TearDown();
  }
  // Captures the console around the request alone, so the returned lines are those written while
  // the values were read and stored.
  std::vector<std::string> prefill() {
    auto console = platform::Console::capture();
    screen->requireHealthKitConnection();
    world.advance(1);
    return console.lines();
  }
  // The same object that is installed; samples a test adds through it are seen by the next
  // prefill().
  std::shared_ptr<platform::health::InMemoryHealthStore> store;
};

TEST_F(HealthPrefillTest, AnIncompleteProfileTakesTheValuesAndTheLogNamesNone) {
  auto profile = KVUserInfo::defaultUserInfo();
  // Values are taken over only into an incomplete profile, so whatever the world filled in has to
  // go first.
  profile->clear();
  const auto lines = prefill();
  // The day is dropped, as the profile keeps year and month. Below, 1.68 m becomes 168 cm and
  // 58,500 g becomes 58.5 kg.
  EXPECT_EQ(profile->getUserBrithday(), "1988-03");
  EXPECT_EQ(profile->getUserGender(), 1);
  EXPECT_DOUBLE_EQ(profile->getUserHeight(), 168);
  EXPECT_DOUBLE_EQ(profile->getUserWeight(), 58.5);
  for (const std::string& line : lines) {
    // Parts of the values are searched for, so that "58" finds 58.5 and 58500 alike, in whatever
    // unit a line might give them.
    for (const char* value : {"1988", "168", "1.68", "58", "Female"})
      EXPECT_EQ(line.find(value), std::string::npos) << line;
  }
}

TEST_F(HealthPrefillTest, ACompleteProfileAndUnusableSamplesChangeNothing) {
  auto profile = KVUserInfo::defaultUserInfo();
  profile->clear();
  // With name, birthday, height and weight set the profile counts as complete, and the store's
  // 1988-03 and 168 must not replace them.
  profile->setNickName("Ann");
  profile->setBrithday("1990-07");
  profile->setHeight(170);
  profile->setWeight(60);
  prefill();
  EXPECT_EQ(profile->getUserBrithday(), "1990-07");
  EXPECT_DOUBLE_EQ(profile->getUserHeight(), 170);

  // Cleared again, so that in this half only the samples can be the reason why nothing is stored.
  profile->clear();
  // Newer than the samples from SetUp(), at dates 2 to 3, and out of any human range: a height of
  // 10 m, followed by a weight of 0 g.
  store->addSample({platform::health::SampleType::Height, base::Date{2}, base::Date{3}, std::nullopt,
                    platform::health::Quantity{10, platform::health::Unit::Meter}});
  store->addSample({platform::health::SampleType::BodyMass, base::Date{2}, base::Date{3}, std::nullopt,
                    platform::health::Quantity{0, platform::health::Unit::Gram}});
  prefill();
  // The older 1.68 m and 58,500 g are still in the store, so 0 also shows that a bad latest sample
  // is not replaced by an earlier good one.
  EXPECT_DOUBLE_EQ(profile->height(), 0);
  EXPECT_DOUBLE_EQ(profile->weight(), 0);

  store->setHealthDataAvailable(false);
  // The whole log is compared: without health data the request writes this one line and nothing
  // more.
  EXPECT_EQ(prefill(), std::vector<std::string>{"theHealthStoreIsNotAvailable"});
}

}  // namespace
