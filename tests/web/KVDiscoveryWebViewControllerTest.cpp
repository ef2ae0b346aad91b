/*
 * Checks a discovery page that shows a banner address with a title, a progress bar and a view for
 * failed loads. push() sets up the page and puts it on a simulated screen, then a scripted engine
 * ends or fails its loads. One test follows a normal visit through to the share data; the other
 * switches the network state and follows refusal, reload and a failed load.
 */
#include "web/KVDiscoveryWebViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Localization.h"
#include "platform/Reachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"
#include "web/WebScreens.h"

namespace {

using tarlin::test::ScreenWorld;
using tarlin::test::WebDriver;

constexpr const char* kBanner = "https://pages.example/banner/101";
// One frame at 60 per second, the step in which the simulated progress moves.
constexpr double kTick = 1.0 / 60;

class KVDiscoveryWebViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(web::registerWebScreens().ok()); }
  // Address and title are set before the page is shown, because loading begins when it appears.
  // The page holds its views weakly, hence the lock() calls in the tests.
  std::shared_ptr<KVDiscoveryWebViewController> push() {
    auto page = std::make_shared<KVDiscoveryWebViewController>();
    page->setUrlString(kBanner);
    page->setTitleText("Morning run week");
    navigation = world.showInNavigation(page);
    world.settle();
    return page;
  }
  ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVDiscoveryWebViewControllerTest, ThePlainAddressLoadsWithABarUntilTheFirstLoadEnds) {
  auto page = push();
  WebDriver driver(*page->webView.lock());
  ASSERT_EQ(driver.requests().size(), 1u);
  EXPECT_EQ(driver.requests()[0].request.url, kBanner);
  EXPECT_FALSE(driver.requestHeader(0, "Cookie")) << "no cookies, no extra fields";
  EXPECT_FALSE(driver.requestHeader(0, "lang"));
  EXPECT_EQ(page->titleLabel.lock()->text(), "Morning run week");
  auto bar = page->progressView.lock();
  // Ten whole ticks have passed, each adding 0.005, which makes 0.05. The extra half tick keeps
  // the reading clear of the edge between two ticks.
  world.advance(kTick * 10.5);
  EXPECT_NEAR(bar->progress(), 0.05, 1e-9);
  EXPECT_TRUE(page->webView.lock()->isHidden());
  driver.start();
  driver.finish();
  world.settle();
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(page->webView.lock()->isHidden());
  // The bar belongs to the first load only, so a second navigation is started to show that it does
  // not return.
  driver.navigate("https://pages.example/banner/101/more");
  driver.start();
  world.settle();
  EXPECT_TRUE(bar->isHidden()) << "a link followed afterwards shows no bar";

  page->shareButtonClick();
  EXPECT_EQ(page->navViewHeightConstraint.lock()->constant(), 64);
  EXPECT_EQ(page->zrShareWebPageWithTitle(), "Morning run week");
  EXPECT_EQ(page->zrShareWebPageWithDescription(), "");
  EXPECT_EQ(page->zrShareWebPageWithWebpageUrl(), kBanner);
  EXPECT_TRUE(page->zrShareWebPageWithImageData());
}

TEST_F(KVDiscoveryWebViewControllerTest, WithoutNetworkTheFailureViewRefusesAndReloadLoadsTheAddress) {
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  // Set before the page is pushed, so that it finds no network on its first load and sends no
  // request at all.
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  auto page = push();
  WebDriver driver(*page->webView.lock());
  EXPECT_TRUE(driver.requests().empty());
  EXPECT_FALSE(page->loadFailView.lock()->isHidden());
  EXPECT_EQ(page->failTipLabel.lock()->text(), base::localized("no_network_tip"));
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
  page->reloadWebWhenLoadFail();
  world.settle();
  ASSERT_EQ(driver.requests().size(), 1u) << "nothing shown yet: the address loads";
  EXPECT_FALSE(page->progressView.lock()->isHidden());
  driver.start();
  driver.fail(-1009);
  world.settle();
  EXPECT_TRUE(page->progressView.lock()->isHidden()) << "a failed load ends the progress";
  EXPECT_FALSE(page->webView.lock()->isHidden());
  // The network goes away after a page has been shown. The next link is refused, and the failure
  // view comes back over the page.
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  EXPECT_FALSE(driver.navigate("https://pages.example/next"));
  EXPECT_FALSE(page->loadFailView.lock()->isHidden());
}

}  // namespace
