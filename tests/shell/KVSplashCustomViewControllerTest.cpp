/*
 * Checks how the splash screen looks on different phones, how it moves when the app goes to the
 * background, and which screen it opens next. A test prepares the account, calls makeSplash to
 * load the screen without showing it, then calls show, which puts it in the window and lets the
 * routing run. That order matters because show uses the navigation controller makeSplash stored.
 * The outcome is read from the window's root, the navigation stack, the saved snapshot, the
 * console and the recorded app delegate calls.
 */
#include "shell/KVSplashCustomViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AccountWorld.h"
#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVSplashImageManger.h"
#include "shell/KVSplashViewController.h"
#include "screens/profile/KVLoginViewController.h"

namespace {

using platform::ui::DeviceProfile;

constexpr const char* kAda = "ada@mail.example.com";
// The main-screen test completes the profile under this id before kAda signs in, so both constants
// must mean the same account.
constexpr const char* kFirstUserId = "2000000001";

class KVSplashCustomViewControllerTest : public tarlin::test::AccountWorld {
 protected:
  void TearDown() override {
    // The installed profile is global, so it is put back here or the next test would run on the
    // last phone tried.
    DeviceProfile::install(previous_);
    AccountWorld::TearDown();
  }

  // The splash as the window's only screen, inside a navigation controller
  // as the launch would hold it; loaded, not yet shown.
  std::shared_ptr<KVSplashCustomViewController> makeSplash() {
    auto splash = std::make_shared<KVSplashCustomViewController>();
    // Kept in a member because nothing else owns the controller until show hands it to the window;
    // a second call replaces it.
    navigation_ = platform::ui::NavigationController::withRootViewController(splash);
    navigation_->setNavigationBarHidden(true);
    (void)splash->view();
    return splash;
  }
  // Puts the splash on screen, which routes it; the console lines meanwhile.
  std::vector<std::string> show() {
    // Capture starts before the root is set, so lines printed during the switch itself are
    // included.
    auto console = platform::Console::capture();
    appDelegate().window()->setRootViewController(navigation_);
    platform::runFor(1);
    return console.lines();
  }
  std::shared_ptr<platform::ui::ViewController> shownRoot() const {
    auto navigation =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(appDelegate().window()->rootViewController());
    // Takes the bottom of the stack, not the top, and gives null when the root is no navigation
    // controller or holds no screens.
    return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
  }
  size_t gotoMainCalls() const {
    const auto calls = callsSinceLaunch();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), "gotoMainVC"));
  }
  static platform::ui::Rect frameOf(const std::shared_ptr<platform::ui::View>& view) {
    // Frames come from constraints, so the parent is laid out first; without that the frame could
    // be stale. The view must already have a parent.
    view->superview()->layoutIfNeeded();
    return view->frame();
  }

  // Read while the fixture is being constructed, before a test body can install another profile.
  DeviceProfile previous_ = DeviceProfile::current();
  std::shared_ptr<platform::ui::NavigationController> navigation_;
};

TEST_F(KVSplashCustomViewControllerTest, EachPhoneClassGetsItsPictureAndTheLargestABiggerGreeting) {
  struct Case {
    DeviceProfile profile;
    const char* file;  // "" for none
    int pixelWidth;
    double iconTop, iconWidth, iconHeight;
  };
  auto tall = DeviceProfile::phone4Point7Inch();
  // Same width as the 4.7-inch phone but taller, so a match on width alone would wrongly find a
  // picture.
  tall.portraitSize = {375, 812};
  // On the largest phone the greeting grows by a tenth: 60 becomes 66, 110 becomes 121, and 48
  // becomes 52.8, expected as 53.
  const Case cases[] = {
      {DeviceProfile::phone3Point5Inch(), "splash_image_3_5@2x.png", 640, 60, 110, 48},
      {DeviceProfile::phone4Inch(), "splash_image_4_0@2x.png", 640, 60, 110, 48},
      {DeviceProfile::phone4Point7Inch(), "splash_image_4_7@2x.png", 750, 60, 110, 48},
      {DeviceProfile::phone5Point5Inch(), "splash_image_5_5@3x.png", 1242, 66, 121, 53},
      {tall, "", 0, 60, 110, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.portraitSize.height);
    // Must come before makeSplash, since the picture and the constraint constants are checked as
    // they stand right after loading.
    DeviceProfile::install(c.profile);
    const std::string bundle = platform::Files::bundleResourceDirectory();
    EXPECT_EQ(KVSplashCustomViewController::animationImagePath(bundle), *c.file ? bundle + "/" + c.file : "");
    auto splash = makeSplash();
    const auto& picture = splash->animationImageView()->image();
    if (*c.file) {
      ASSERT_NE(picture, nullptr) << "the bundle carries " << c.file;
      EXPECT_EQ(picture->pixelWidth(), c.pixelWidth);
    } else {
      EXPECT_EQ(picture, nullptr);
    }
    EXPECT_EQ(splash->iconTopConstraint->constant(), c.iconTop);
    EXPECT_EQ(splash->iconWidthConstraint->constant(), c.iconWidth);
    EXPECT_EQ(splash->iconHeightConstraint->constant(), c.iconHeight);
    EXPECT_EQ(splash->bottomLabel()->alpha(), 0);
    EXPECT_EQ(splash->greetingImageView()->alpha(), 0);
  }
}

TEST_F(KVSplashCustomViewControllerTest, ThePictureSlidesInTheBackgroundAndTheGreetingShows) {
  auto splash = makeSplash();
  // Loaded: 6 points above and 15 to the left of the 375 x 667 screen.
  const auto loaded = frameOf(splash->animationImageView());
  EXPECT_EQ(loaded, platform::ui::Rect::make(-15, -6, 390, 673));
  base::NotificationCenter::defaultCenter().postNotificationName(
      platform::ui::kApplicationDidEnterBackgroundNotification);
  // Read without frameOf, which would force a layout and hide a missing one. The size stays 375 +
  // 15 by 667 + 6, so the picture now reaches past the right and bottom edges instead.
  EXPECT_EQ(splash->animationImageView()->frame(), platform::ui::Rect::make(0, 0, 390, 673))
      << "the layout is applied at once, the picture's size kept";
  EXPECT_EQ(splash->greetingImageView()->alpha(), 1);
  EXPECT_EQ(splash->bottomLabel()->alpha(), 1);
}

TEST_F(KVSplashCustomViewControllerTest, SignedOutItKeepsItsSnapshotAndOpensTheSignInScreen) {
  auto splash = makeSplash();
  // Set to dark first, so the light style found after showing must come from the splash.
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  ASSERT_EQ(KVSplashImageManger::splashImage(), nullptr);
  const auto lines = show();
  EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarStyle(),
            platform::ui::StatusBarStyle::lightContent);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "*******"), lines.end());
  auto signIn = std::dynamic_pointer_cast<KVLoginViewController>(shownRoot());
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(signIn->animationType, 2u);
  auto snapshot = KVSplashImageManger::splashImage();
  ASSERT_NE(snapshot, nullptr);
  // The 375-point width at two pixels a point.
  EXPECT_EQ(snapshot->pixelWidth(), 750);
  EXPECT_EQ(gotoMainCalls(), 0u);
}

TEST_F(KVSplashCustomViewControllerTest, AnIncompleteProfileOpensTheProfileWithoutASnapshot) {
  signIn(kAda);
  // Clears whatever signing in may have left, so the null check at the end speaks for the splash
  // alone.
  KVSplashImageManger::removeSplashSnapshot();
  makeSplash();
  show();
  // The profile screen is looked for on the splash's own navigation stack, not as a new window
  // root.
  auto top = navigation_->topViewController();
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->className(), "KVWelcomeViewController");
  EXPECT_EQ(KVSplashImageManger::splashImage(), nullptr);
  EXPECT_EQ(gotoMainCalls(), 0u);
}

TEST_F(KVSplashCustomViewControllerTest, ACompleteProfileGoesToTheMainScreensAndSaysSo) {
  completeProfileOnCloud(kFirstUserId);
  signIn(kAda);
  KVSplashImageManger::removeSplashSnapshot();
  // Calls made before the splash shows are taken as a baseline, so the later check counts the
  // splash's own call.
  const size_t before = gotoMainCalls();
  int notices = 0;
  // The block holds a reference to the local counter, so the observer has to be removed before the
  // test returns.
  base::NotificationCenter::defaultCenter().addObserver(this, KVLaunchViewChoose::kMainWithoutLoginNotification,
                                                        [&](const base::Notification&) { ++notices; });
  auto splash = makeSplash();
  show();
  EXPECT_EQ(gotoMainCalls(), before + 1);
  EXPECT_EQ(notices, 1);
  EXPECT_NE(KVSplashImageManger::splashImage(), nullptr);

  // Back from the background, the main screens open at once, without the label's fade.
  splash->bottomLabel()->setAlpha(1);
  base::NotificationCenter::defaultCenter().postNotificationName(
      platform::ui::kApplicationWillEnterForegroundNotification);
  // Checked without running the loop: signed in, the second notice must be posted during the
  // foreground notification itself.
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(splash->bottomLabel()->alpha(), 1);
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(KVSplashCustomViewControllerTest, SignedOutTheForegroundFadesTheLabelBeforeRouting) {
  auto splash = makeSplash();
  base::NotificationCenter::defaultCenter().postNotificationName(
      platform::ui::kApplicationDidEnterBackgroundNotification);
  // Starts after the background step, so the lines checked below belong to the return to the
  // foreground.
  auto console = platform::Console::capture();
  base::NotificationCenter::defaultCenter().postNotificationName(
      platform::ui::kApplicationWillEnterForegroundNotification);
  EXPECT_EQ(splash->bottomLabel()->alpha(), 0) << "the label's target, fading";
  // Stops at 0.9 of the fade, then goes on to 1.1, so the routing has to fall between the two
  // checks; the single line shows it ran once.
  platform::runFor(KVSplashCustomViewController::kLabelFadeSeconds * 0.9);
  EXPECT_TRUE(console.lines().empty()) << "routing waits for the fade";
  platform::runFor(KVSplashCustomViewController::kLabelFadeSeconds * 0.2);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"*******"});
  EXPECT_NE(std::dynamic_pointer_cast<KVLoginViewController>(shownRoot()), nullptr);
}

}  // namespace
