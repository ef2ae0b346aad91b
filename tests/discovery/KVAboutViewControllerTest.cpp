/*
 * Opens the about page inside a simulated phone and checks its texts, fonts, layout, status bar
 * and the screens it leads to. The fixture registers the storyboard screens first, then each test
 * builds its own ScreenWorld and pushes the page through open(), which also keeps the navigation
 * stack for later checks. Taps and long presses go through the world's driver, and the virtual
 * time is moved by one transition before the resulting screen is examined. The page's views are
 * weak pointers, so they are locked at each use while the returned page keeps them alive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/network/KVNetworkCommon.h"
#include "discovery/DiscoveryPages.h"
#include "discovery/KVAboutViewController.h"
#include "foundation/KVAppCommon.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "web/KVWebViewController.h"
#include "web/WebScreens.h"

namespace {

using namespace platform::ui;
using tarlin::test::ScreenWorld;
using Page = KVAboutViewController;

// The about page as the profile page opens it; every string key answers itself.
class KVAboutViewControllerTest : public ::testing::Test {
 protected:
  // Registration has to come before any page is opened, and a failed one stops the test here. The
  // two version strings differ so that a label showing the build number 230 instead of 2.3.4 would
  // be noticed.
  void SetUp() override {
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    ASSERT_TRUE(web::registerWebScreens().ok());
    KVAppCommon::setBundleVersions("2.3.4", "230");
  }

  // The world is passed in because tests choose different device profiles. Settling lets the page
  // load and lay out, so its view pointers and frames can be read as soon as this returns.
  std::shared_ptr<Page> open(ScreenWorld& world) {
    auto page = std::make_shared<Page>();
    navigation = world.showInNavigation(page);
    world.settle();
    return page;
  }

  // Set by open(), and null until then. It is the stack on which the tests look for pushed and
  // popped pages.
  std::shared_ptr<NavigationController> navigation;
};

// The string keys stand for themselves in the expected texts, so the version lines are the key, a
// full-width colon and the value. The colon is not the ASCII one, and replacing it breaks the
// comparison.
TEST_F(KVAboutViewControllerTest, ShowsTheNameTheVersionsAndThePrivacyLink) {
  ScreenWorld world;
  auto page = open(world);
  EXPECT_EQ(page->labelAppVersion.lock()->text(), "about_version：2.3.4");
  EXPECT_EQ(page->labelCoreVersion.lock()->text(), "kernel_version：1.0.77");
  EXPECT_EQ(page->labelButtonPrivacy.lock()->text(), "about_remind");
  EXPECT_EQ(page->labelAppName.lock()->text(), "CFBundleDisplayName");
  EXPECT_EQ(page->labelAppName.lock()->font(), KVAppFonts::systemFontOfSize(18));
  for (const auto& label :
       {page->labelAppVersion.lock(), page->labelCoreVersion.lock(), page->labelButtonPrivacy.lock()}) {
    EXPECT_EQ(label->font(), KVAppFonts::systemFontOfSize(16)) << label->text();
  }
  EXPECT_EQ(page->backgroundContainerView.lock()->backgroundColor(), KVAppColor::kvLightWhiteBackgroundColor());
  EXPECT_TRUE(page->laboratoryBtn.lock()->isHidden());
  EXPECT_EQ(page->imageViewAppIcon.lock()->image()->name(), "about_app_icon");
}

// One world per test: the 4.7-inch phone scales 20 points by 1.171875.
TEST_F(KVAboutViewControllerTest, TheNameSitsBelowTheIconByTheScreenClassOnA47InchPhone) {
  // 20 points times 1.171875 gives 23.4375, which a double holds exactly, so exact equality works
  // here. The second check compares the laid-out frames, which shows that the constraint really
  // moved the label and not only that its constant changed.
  ScreenWorld world(ScreenWorld::Options{.profile = DeviceProfile::phone4Point7Inch()});
  auto page = open(world);
  EXPECT_EQ(page->labelAppNameTopConstraint.lock()->constant(), 23.4375);
  EXPECT_EQ(page->labelAppName.lock()->frame().origin.y, page->imageViewAppIcon.lock()->frame().maxY() + 23.4375);
}

// The 4-inch phone is the base size with a factor of 1, so the constant stays at 20.
TEST_F(KVAboutViewControllerTest, TheNameSitsBelowTheIconUnscaledOnA4InchPhone) {
  ScreenWorld world(ScreenWorld::Options{.profile = DeviceProfile::phone4Inch()});
  auto page = open(world);
  EXPECT_EQ(page->labelAppNameTopConstraint.lock()->constant(), 20);
  EXPECT_EQ(page->labelAppName.lock()->frame().origin.y, page->imageViewAppIcon.lock()->frame().maxY() + 20);
}

// The tap goes through the button's identifier, so the button must be present and reachable. The
// stack is read only after the transition's duration, and the cast fails the test if any other
// kind of page is on top.
TEST_F(KVAboutViewControllerTest, ThePrivacyButtonPushesTheAgreementPageWithoutTheTabBar) {
  ScreenWorld world;
  open(world);
  ASSERT_TRUE(world.driver().tap(world.one<Button>(Page::kPrivacyButtonId)));
  world.advance(ViewController::kDefaultTransitionDuration);
  auto web = std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->urlString(), KVNetworkCommon::appServerHost() + "v1/agreement.json");
  EXPECT_EQ(web->titleText(), "about_remind");
  EXPECT_TRUE(web->hidesBottomBarWhenPushed);
}

TEST_F(KVAboutViewControllerTest, ALongPressPresentsTheDebugMenuOnce) {
  ScreenWorld world;
  int made = 0;
  // A plain controller takes the place of the debug storyboard, and the counter tells how often
  // the page asks for it. A long press passes through several gesture states, so a handler that
  // acted on more than one of them would push the count past 1.
  ASSERT_TRUE(NibRegistry::shared()
                  .registerStoryboard(Page::kDebugStoryboard,
                                      [&made] {
                                        ++made;
                                        return ViewController::create();
                                      })
                  .ok());
  open(world);
  ASSERT_TRUE(world.driver().longPress(world.one<View>(Page::kContainerId), 1.5));
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(made, 1);
  EXPECT_NE(world.keyWindow()->rootViewController()->presentedViewController(), nullptr);
}

TEST_F(KVAboutViewControllerTest, TheStatusBarTurnsDarkEachTimeThePageAppears) {
  ScreenWorld world;
  // Starting from light content makes the later dark style the page's doing and not a default.
  Application::sharedApplication().setStatusBarStyle(StatusBarStyle::lightContent, false);
  open(world);
  EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::darkContent);
}

TEST_F(KVAboutViewControllerTest, TheHiddenLaboratoryButtonPushesPointsAndTheApiEnvironment) {
  ScreenWorld world;
  auto page = open(world);
  auto console = platform::Console::capture();
  // The button is hidden and cannot be tapped, so its handler is called directly. This call comes
  // before a maker is installed: the stack stays at the root and the about page, and the console
  // gets a line about it.
  page->onLaboratoryBtn();
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_NE(console.text().find("no laboratory is installed"), std::string::npos);

  std::vector<long> asked;
  auto laboratory = ViewController::create();
  // The maker receives the module numbers by reference and they are copied out for the check
  // below. It returns a controller the test holds, so the pushed page can be compared by identity.
  Page::setLaboratoryMaker([&](const std::vector<long>& modules) {
    asked = modules;
    return laboratory;
  });
  page->onLaboratoryBtn();
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(asked, (std::vector<long>{0, 2}));
  EXPECT_EQ(navigation->topViewController(), laboratory);
}

TEST_F(KVAboutViewControllerTest, BackPopsThePage) {
  ScreenWorld world;
  open(world);
  // The page hides the navigation bar while it is on top and has to give it back when it leaves,
  // otherwise the page beneath would be left without one.
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  ASSERT_TRUE(world.driver().tap(world.one<Button>(Page::kBackId)));
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_FALSE(navigation->isNavigationBarHidden());
}

}  // namespace
