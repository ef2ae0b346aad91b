/*
 * Exercises the live log page, the log export page and the hook that places the laboratory list
 * inside a report overlay's menu. Log lines go through KVLogger into the real-time feed, and the
 * live page shows what the feed gathered since it was started. The overlay tests work with two
 * windows: pages are shown in the key window, while the floating button and its menu belong to the
 * overlay window. A hooker must be handed the window list before a tap on that button brings up
 * the laboratory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/KVLogger.h"
#include "foundation/KVLoggerBoard.h"
#include "foundation/KVRealTimeLogger.h"
#include "platform/Files.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ReportOverlay.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "screens/debug/DebugScreens.h"
#include "screens/debug/KVImportLogViewController.h"
#include "screens/debug/KVLabButtonHooker.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/debug/KVRealTimeLoggerViewController.h"
#include "platform/ui/NibRegistry.h"
#include "support/ui/ScreenWorld.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/navigation/KVNavigationController.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

class LaboratoryModulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screens::debug::registerDebugScreens().ok()); }
  // Some tests start the logger service, which is global, so it is stopped here to keep it from
  // running on into the next test.
  void TearDown() override { KVLogger::stopService(); }

  // Pushes `screen` onto a shown stack.
  template <class T>
  std::shared_ptr<T> show(std::shared_ptr<T> screen) {
    // The page is pushed above a plain root so that a test can also leave it by popping. A further
    // call builds a new stack and replaces the one in `navigation`.
    navigation = NavigationController::withRootViewController(ViewController::create());
    world.keyWindow()->setRootViewController(navigation);
    world.settle();
    navigation->pushViewController(screen, false);
    world.settle();
    return screen;
  }

  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<NavigationController> navigation;
};

TEST_F(LaboratoryModulesTest, LiveLogShowsWhatTheFeedGatheredAndFollowsIt) {
  KVLogger::startServiceWithFileSwitchs(platform::Files::documentsDirectory() + "/log.txt", 7);
  KVLogger::log("before the feed");
  // The feed has no memory of earlier lines: what was logged before this call must be missing from
  // the page, although the logger service was already running.
  KVRealTimeLogger::logger().startSaveLog();
  KVLogger::log("band connected");

  auto page = show(std::make_shared<KVRealTimeLoggerViewController>());
  ASSERT_NE(page->logerBoard, nullptr);
  const std::string shown = page->logerBoard->logTextView()->text();
  EXPECT_NE(shown.find("band connected"), std::string::npos);
  EXPECT_EQ(shown.find("before the feed"), std::string::npos);

  // This line is logged while the page is already on screen, so it can appear only if the board
  // keeps following the feed after its first fill.
  KVLogger::log("sync finished");
  world.advance(1);
  EXPECT_NE(page->logerBoard->logTextView()->text().find("sync finished"), std::string::npos);
}

TEST_F(LaboratoryModulesTest, LiveLogIsEmptyUntilTheFeedStarts) {
  // Running the logger service is not enough to fill the page; without startSaveLog the text stays
  // empty even after a second on screen.
  KVLogger::startServiceWithFileSwitchs(platform::Files::documentsDirectory() + "/log.txt", 7);
  KVLogger::log("nobody collects this");
  auto page = show(std::make_shared<KVRealTimeLoggerViewController>());
  world.advance(1);
  EXPECT_EQ(page->logerBoard->logTextView()->text(), "");
}

// Opened by name on the development world, the live log shows the lines the
// demo user's sign-in and synchronised week left.
TEST(LiveLogOnTheWeekTest, ShowsTheLinesOfTheSynchronisedWeek) {
  tarlin::test::ScreenWorld world({.signedInWeek = true});
  auto page = ClassRegistry::shared().makeController("KVRealTimeLoggerViewController");
  ASSERT_TRUE(page.ok()) << page.error().message;
  world.showInNavigation(page.value());
  auto board = std::dynamic_pointer_cast<KVRealTimeLoggerViewController>(page.value())->logerBoard;
  ASSERT_NE(board, nullptr);
  const std::string shown = board->logTextView()->text();
  EXPECT_NE(shown.find("[Demo]"), std::string::npos) << shown.substr(0, 500);
  EXPECT_NE(shown.find("Run recorded"), std::string::npos) << "the last step's lines are in the feed";
}

TEST_F(LaboratoryModulesTest, ExportSharesThePlainLogFileAlone) {
  auto page = show(std::make_shared<KVImportLogViewController>());
  ASSERT_TRUE(driver.tap(page->importButton));
  world.advance(1);
  auto sheet = std::dynamic_pointer_cast<ActivityViewController>(navigation->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  // The comparison is on the whole list, so a second shared item would fail it as well as a wrong
  // path. The item is a file URL, not a bare path.
  EXPECT_EQ(sheet->activityItems(),
            std::vector<std::string>{"file://" + platform::Files::documentsDirectory() + "/log.txt"});
  EXPECT_TRUE(sheet->applicationActivities().empty());
  EXPECT_EQ(ActivityViewController::madeSheets().size(), 1u);

  ASSERT_TRUE(driver.tap(sheet->cancelButton()));
  world.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

class LabButtonHookerTest : public LaboratoryModulesTest {
 protected:
  void SetUp() override {
    LaboratoryModulesTest::SetUp();
    overlay = ReportOverlayWindow::start();
    hooker = KVLabButtonHooker::create();
    KVLabButtonHooker::installHooker(hooker);
    world.settle();
  }

  // The button is looked up on each call instead of being kept, because recreateButton() replaces
  // it and a stored pointer would then tap the old one. The result is null if the key holds a view
  // of another type.
  std::shared_ptr<ReportOverlayButton> button() const {
    return std::dynamic_pointer_cast<ReportOverlayButton>(
        overlay->valueForKey(ReportOverlayWindow::kFloatingButtonKey));
  }
  std::shared_ptr<View> menu() const { return overlay->valueForKey(ReportOverlayWindow::kContextMenuKey); }

  std::shared_ptr<ReportOverlayWindow> overlay;
  std::shared_ptr<KVLabButtonHooker> hooker;

  // The inherited `driver` is bound to the key window, so a tap on the overlay needs a driver of
  // its own.
  bool tapButton() {
    UiDriver onOverlay(overlay);
    return onOverlay.tap(button());
  }
};

TEST_F(LabButtonHookerTest, TappingTheOverlayButtonPutsTheFourModuleLaboratoryBehindItsMenu) {
  // Passing the window list is what hooks the button. The overlay is found among these windows,
  // and the laboratory's navigation is first expected after the tap.
  hooker->handleWindows(Window::windows());
  ASSERT_TRUE(tapButton());
  world.settle();
  ASSERT_NE(hooker->labNAV(), nullptr);
  auto navView = hooker->labNAV()->view();
  EXPECT_EQ(navView->superview(), menu());
  EXPECT_EQ(menu()->subviews().front(), navView);  // at the back of the menu
  EXPECT_TRUE(overlay->isMenuOpen());
  // Layout is forced before the frames are compared, since the laboratory view takes the size of
  // the menu's bounds.
  menu()->layoutIfNeeded();
  EXPECT_EQ(navView->frame(), menu()->bounds());
  EXPECT_EQ(hooker->labVC()->datasDic().size(), 4u);
  EXPECT_EQ(overlay->windowLevel(), KVLabButtonHooker::kWindowLevel);

  // The list is built once; a later tap puts the same view back after it was removed.
  auto firstNav = hooker->labNAV();
  navView->removeFromSuperview();
  ASSERT_TRUE(tapButton());
  EXPECT_EQ(hooker->labNAV(), firstNav);
  EXPECT_EQ(firstNav->view()->superview(), menu());
}

TEST_F(LabButtonHookerTest, EditingACustomUrlLowersTheOverlayAndLeavingRaisesIt) {
  hooker->handleWindows(Window::windows());
  ASSERT_TRUE(tapButton());
  auto screen = show(std::make_shared<KVLaboratoryChangeAPIEnvViewController>());
  screen->setApiCustom();
  // Tapping the field starts the edit, and that alone must set the lowering flag and drop the
  // overlay to kLowerWindowLevel.
  ASSERT_TRUE(driver.tap(screen->urlTextFields[1]));
  EXPECT_TRUE(hooker->needLowerWindowLevel());
  EXPECT_EQ(overlay->windowLevel(), KVLabButtonHooker::kLowerWindowLevel);

  // The overlay raising itself meanwhile is put back.
  overlay->setLevel(ReportOverlayWindow::kOverlayLevel);
  EXPECT_EQ(overlay->windowLevel(), KVLabButtonHooker::kLowerWindowLevel);

  // The page is popped while the edit is still open, so leaving has to clear the flag and restore
  // the level without a separate end of editing.
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_FALSE(hooker->needLowerWindowLevel());
  EXPECT_EQ(overlay->windowLevel(), KVLabButtonHooker::kWindowLevel);
}

TEST_F(LabButtonHookerTest, AButtonTheOverlayRecreatesIsHookedAgainASecondLater) {
  hooker->handleWindows(Window::windows());
  // The new button carries no hook at first. The tap at 0.5 s therefore finds no laboratory, while
  // the one at 0.5 + 0.6 = 1.1 s, past the one-second mark, does.
  overlay->recreateButton();
  world.advance(0.5);
  ASSERT_TRUE(tapButton());
  EXPECT_EQ(hooker->labNAV(), nullptr) << "not hooked before the second has passed";
  world.advance(0.6);
  ASSERT_TRUE(tapButton());
  ASSERT_NE(hooker->labNAV(), nullptr);
  EXPECT_EQ(hooker->labNAV()->view()->superview(), menu());
}

TEST_F(LabButtonHookerTest, WindowsWithoutTheOverlayHookNothing) {
  // The list holds the key window alone, so no button is hooked even though the overlay exists and
  // can be tapped.
  hooker->handleWindows({world.keyWindow()});
  ASSERT_TRUE(tapButton());
  EXPECT_EQ(hooker->labNAV(), nullptr);
  EXPECT_TRUE(overlay->isMenuOpen());  // the overlay's own menu works regardless
}

}  // namespace
