/*
 * Checks the four-step watch guide: its rows, the second step's dependence on the sign-in
 * platform, and the button that opens the watch's application. Two inputs from outside the page
 * steer it, the platform number in the preferences and the application's answer on whether a URL
 * can be opened. Tests set these before opening the page, or bring it to appear again, because the
 * install check runs on appearance.
 */
#include "screens/devices/KVWatchGuideController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/devices/KVWatchGuideCell.h"
#include "shell/KVLoginManger.h"
#include "support/ui/ScreenWorld.h"
#include "DevicesTestSupport.h"

namespace {

using Guide = KVWatchGuideController;
using tarlin::test::ScreenWorld;

class KVWatchGuideControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { devices::test::registerDevicesScreensAlone(); }
  void TearDown() override {
    // The handler set by a test captures a local variable by reference, so it must go before
    // anything can ask again. Taking the root away and advancing a second then lets the page leave
    // while the world still exists.
    platform::ui::Application::sharedApplication().setCanOpenURLHandler(nullptr);
    world.keyWindow()->setRootViewController(nullptr);
    world.advance(1);
  }
  std::shared_ptr<Guide> open() {
    screen = std::make_shared<Guide>();
    navigation = world.showInNavigation(screen);
    world.settle();
    return screen;
  }
  // A table has cells only for rows on screen, so a row further down has to be scrolled into view
  // first; otherwise this gives null.
  std::shared_ptr<KVWatchGuideCell> cell(size_t row) const {
    return std::dynamic_pointer_cast<KVWatchGuideCell>(screen->tableView->cellForRowAtIndexPath({0, row}));
  }
  // No value removes the key, which is not the same as storing 0: platform 0 has a text of its
  // own, a missing key has none.
  static void signedInWith(std::optional<uint64_t> platform) {
    auto& defaults = platform::Preferences::standard();
    if (platform) {
      ASSERT_TRUE(defaults.setObjectForKey(*platform, KVLoginManger::kPlatformKey));
    } else {
      ASSERT_TRUE(defaults.removeObjectForKey(KVLoginManger::kPlatformKey));
    }
  }

  ScreenWorld world;
  std::shared_ptr<Guide> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVWatchGuideControllerTest, FourStepsWithTheirHeightsPicturesAndTexts) {
  signedInWith(0);
  open();
  struct Step {
    std::string title, content;
    const char* image;
    double height;
  };
  // The number and the point are put before the translated title. The fourth step joins two texts
  // with a line break, so both must be there.
  const Step steps[] = {
      {"1." + base::localized("watch_download_zentrix_app"), base::localized("watch_synchronize_data"),
       "zentrixWatch_p1", 220},
      {"2." + base::localized("watch_same_id_share_data"), base::localized("watch_logged_by_rvid"), "zentrixWatch_p2",
       222},
      {"3." + base::localized("watch_use_watch_app_synchronize"), base::localized("watch_need_watch_app_synchronize"),
       "zentrixWatch_p3", 273},
      {"4." + base::localized("watch_check_running_data"),
       base::localized("watch_show_running_data_of_watch") + "\n" + base::localized("watch_tarlin_running_history"),
       "zentrixWatch_p4", 420},
  };
  ASSERT_EQ(screen->guideData().size(), std::size(steps));
  // Running sum of the heights, so each row must begin where the one before ended: 0, 220, 442 and
  // 715.
  double top = 0;
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(k);
    screen->tableView->scrollToRowAtIndexPath({0, k}, platform::ui::TableViewScrollPosition::top, false);
    world.settle();
    auto row = cell(k);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->titleLabel->text(), steps[k].title);
    EXPECT_EQ(row->contentLabel->text(), steps[k].content);
    EXPECT_EQ(row->guideImageView->image()->name(), steps[k].image);
    EXPECT_EQ(row->frame().size.height, steps[k].height);
    EXPECT_EQ(row->frame().minY(), top);
    top += steps[k].height;
  }
}

// Step 2 names the account of the last sign-in; the e-mail account and none
// stored have no text.
TEST_F(KVWatchGuideControllerTest, TheSecondStepFollowsTheSignInPlatform) {
  struct Case {
    std::optional<uint64_t> platform;
    std::string text;
  };
  const Case cases[] = {{0, base::localized("watch_logged_by_rvid")},
                        {1, base::localized("watch_logged_by_wechat")},
                        {4, base::localized("watch_logged_by_facebook")},
                        {2, ""},
                        {5, ""},
                        {std::nullopt, ""}};
  // The 6 only labels the case without a stored platform in failure messages; no other case uses
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform.value_or(6));
    signedInWith(c.platform);
    // Asks the factory directly, without a page. Index 1 is the second step.
    EXPECT_EQ(KVWatchGuideCellModelFactory::guideCellModels().at(1)->guideContent, c.text);
  }
}

// The button asks for the watch's application whether or not it is there;
// its title follows the check made on each appearance; a refusal changes
// nothing on the page.
TEST_F(KVWatchGuideControllerTest, TheButtonOpensTheWatchAppAndItsTitleFollowsTheInstallCheck) {
  auto& application = platform::ui::Application::sharedApplication();
  bool installed = false;
  // `installed` is captured by reference, so changing the variable later changes the answer
  // without setting a new handler. Other URLs are refused in either state.
  application.setCanOpenURLHandler(
      [&installed](const std::string& url) { return installed && url == Guide::kWatchURL; });
  open();
  EXPECT_FALSE(screen->isInstalledWatchApp());
  EXPECT_EQ(screen->launchWatchAppButton->currentTitle(), base::localized("watch_download_zentrix_app"));
  ASSERT_TRUE(world.driver().tap(screen->launchWatchAppButton));
  world.advance(1);
  // The URL was asked for although the check had said no. The page stays on top and presents
  // nothing.
  EXPECT_EQ(application.openedURLs(), std::vector<std::string>{Guide::kWatchURL});
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);

  installed = true;
  // Pushing a plain page and popping it makes the guide appear again, which repeats the install
  // check. Changing `installed` alone would leave the old title.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_TRUE(screen->isInstalledWatchApp());
  EXPECT_EQ(screen->launchWatchAppButton->currentTitle(), base::localized("watch_synchronize_watch_data"));
  ASSERT_TRUE(world.driver().tap(screen->launchWatchAppButton));
  // The list keeps growing, so two stands for one request from each tap.
  EXPECT_EQ(application.openedURLs().size(), 2u);

  ASSERT_TRUE(world.driver().tap(screen->backButton));
  world.advance(1);
  EXPECT_NE(navigation->topViewController(), screen);
}

}  // namespace
