/*
 * Drives the authorisation page through a scripted web view and checks how it reacts to signal
 * addresses, lost network, the withdrawal dialog and load progress. The fixture allows one host
 * and pushes a page that points at it, then ties a WebDriver to the page's web view. Tests start,
 * finish or fail loads through that driver and move the world's virtual clock to run the progress
 * timer. The reachability monitor is shared by the whole process, so the test that changes it sets
 * it back.
 */
#include "discovery/KVDiscoveryAuthorizationViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryLoginCookies.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"
#include "ui/dialogs/KVAlertView.h"

namespace {

using tarlin::test::ScreenWorld;
using tarlin::test::WebDriver;
using Page = KVDiscoveryAuthorizationViewController;

constexpr const char* kAuthPage = "https://auth.example/grant/201";
// One step of the progress timer in seconds; the progress test counts its waits in these.
constexpr double kTick = 1.0 / 60;

// Members are destroyed in reverse order, so the driver and the navigation stack go before the
// world they work in.
class KVDiscoveryAuthorizationViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    KVDiscoveryLoginCookies::setAllowedHosts({"auth.example"});
  }

  // The title, address and id are set before the page is shown, as loading starts from them. The
  // driver can be made only after settling, because the web view does not exist until the page's
  // view has loaded.
  std::shared_ptr<Page> push() {
    auto page = std::make_shared<Page>();
    page->setLabelTitle("Trail maps");
    page->setUrlString(kAuthPage);
    page->setThirdPartyId("201");
    navigation = world.showInNavigation(page);
    world.settle();
    driver = std::make_unique<WebDriver>(*page->webView.lock());
    return page;
  }

  bool cancelShown(const Page& page) const { return !page.cancelButton.lock()->isHidden(); }

  ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::unique_ptr<WebDriver> driver;
};

TEST_F(KVDiscoveryAuthorizationViewControllerTest, TheWithdrawalSignalHidesTheCancelButtonForGood) {
  auto page = push();
  EXPECT_FALSE(cancelShown(*page)) << "hidden until a load finishes";
  driver->loadPage("https://auth.example/grant/201/state");
  world.settle();
  EXPECT_TRUE(cancelShown(*page)) << "authorised is assumed";
  // A false result means the page kept the address for itself and the web view does not load it.
  // The signal takes effect at once, so no settling is needed before the checks.
  EXPECT_FALSE(driver->navigate(Page::kWithdrawalSignal));
  EXPECT_TRUE(page->isCanceled());
  EXPECT_FALSE(cancelShown(*page));
  driver->loadPage("https://auth.example/grant/201/again");
  world.settle();
  EXPECT_FALSE(cancelShown(*page)) << "later loads keep it hidden";
}

TEST_F(KVDiscoveryAuthorizationViewControllerTest, TheGrantSignalCountsOnlyFromTheAuthorisationHostWithANetwork) {
  auto page = push();
  // Nobody is signed in: the grant request cannot go out, so a grant that
  // was sent is seen as the request the page's client made nothing of.
  EXPECT_TRUE(driver->navigate("https://tracker.example/x?third_party_id=undefined")) << "another host: a plain link";
  EXPECT_TRUE(driver->navigate("https://auth.example/done?third_party_id=undefined")) << "the grant loads too";

  auto& monitor = platform::Reachability::sharedManager();
  // The address that loaded a moment ago is refused once the monitor reports no network, so the
  // result depends on the state at the time of the navigation.
  monitor.startMonitoring();
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  EXPECT_FALSE(driver->navigate("https://auth.example/done?third_party_id=undefined"));
  EXPECT_FALSE(page->loadFailView.lock()->isHidden()) << "no network: the failure view, nothing sent";
  page->cancelAuthorization();
  world.settle();
  EXPECT_FALSE(page->alert) << "no confirmation without a network";
  // Puts the shared monitor back to a reachable state, or the tests that follow in the same
  // process would run offline.
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
}

TEST_F(KVDiscoveryAuthorizationViewControllerTest, TheConfirmationAsksBeforeAnyWithdrawal) {
  auto page = push();
  page->cancelAuthorization();
  world.settle();
  ASSERT_TRUE(page->alert);
  EXPECT_EQ(page->alert->title(), "解除授权？");
  EXPECT_EQ(page->alert->message(), "解除后，将暂停此服务，服务提供商不再能获取你的信息");
  EXPECT_EQ(page->alert->cancelButtonTitle(), "取消");
  // Index 0 belongs to the cancel button, so the confirming button is at 1.
  EXPECT_EQ(page->alert->buttonTitleAtIndex(1), "解除授权");
  page->alert->buttonCancelTapped();
  world.settle();
  EXPECT_FALSE(page->alert);
  EXPECT_FALSE(page->isCanceled()) << "cancel sends nothing";
}

TEST_F(KVDiscoveryAuthorizationViewControllerTest, TheBarCreepsThenRunsUpOnceTheLoadEnds) {
  auto page = push();
  auto bar = page->progressView.lock();
  // The first step of 0.005 is already there before the load has reported anything.
  EXPECT_NEAR(bar->progress(), 0.005, 1e-9);
  driver->start();
  // Ten whole steps add 0.05 to the first 0.005. The extra half step keeps the clock away from a
  // tick, so rounding cannot decide whether the tenth or eleventh has run.
  world.advance(kTick * 10.5);
  EXPECT_NEAR(bar->progress(), 0.055, 1e-9);
  // Ten seconds are 600 steps, worth 3.0 at 0.005 each, so the bar has long met its ceiling of
  // 0.95. It waits there, with the web view hidden, until the load ends.
  world.advance(10);
  EXPECT_NEAR(bar->progress(), 0.95, 1e-9);
  EXPECT_TRUE(page->webView.lock()->isHidden());
  driver->finish();
  EXPECT_TRUE(page->webLoadingFinish());
  world.advance(kTick * 1.5);
  EXPECT_NEAR(bar->progress(), 1, 1e-9) << "0.95 + 0.1, held at full";
  EXPECT_FALSE(page->webView.lock()->isHidden());
  // The bar shows full for a moment and is hidden on a later tick, which also releases the timer.
  world.advance(kTick);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(page->myTimer);

  // Reloading starts the same progress afresh, without any settling in between.
  page->reloadWebWhenLoadFail();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_NEAR(bar->progress(), 0.005, 1e-9);
  driver->fail(-1001);
  world.advance(kTick * 3);
  EXPECT_TRUE(bar->isHidden()) << "a failed load ends the progress too";
}

}  // namespace
