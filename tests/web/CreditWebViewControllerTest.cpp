/*
 * Drives the mall's web pages through a simulated screen and a scripted web engine, and checks
 * what each address does to the navigation stack. The fixture presents a root page inside its own
 * navigation controller; tests then navigate the page on top, advance the clock so that
 * transitions finish, and look at the stack, the requested addresses and the notifications. The
 * last test puts the welfare pages, which wrap their engine differently, through similar commands.
 */
#include "web/CreditWebViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/web/WebEngine.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"
#include "web/CreditNavigationController.h"
#include "web/CreditUrlFilter.h"
#include "web/CreditWebView.h"
#include "web/KVWealCenterViewController.h"
#include "web/WebScreens.h"

namespace {

using tarlin::test::ScreenWorld;
using tarlin::test::WebDriver;

constexpr const char* kEntry = "https://app.example/users/1/credit/login";

// Holds one mall per test. The members for the mall stay null until open() is called, so a test
// using top() or driverOfTop() must call it first.
class CreditWebViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web::registerWebScreens().ok());
    base::NotificationCenter::defaultCenter().addObserver(this, CreditUrlFilter::kRefreshMission,
                                                          [this](const base::Notification&) { ++refreshes; });
  }
  // The refresh observer captures this fixture while the default centre is shared, so it has to be
  // removed before the fixture is destroyed.
  void TearDown() override { base::NotificationCenter::defaultCenter().removeObserver(this); }

  // The mall presented as the missions screen presents it.
  void open() {
    opener = platform::ui::ViewController::create();
    world.setRoot(opener);
    root = CreditWebViewController::initWithUrlRequestByPresent(platform::web::URLRequest::requestWithURL(kEntry));
    mall = platform::ui::NavigationController::withRootViewController<CreditNavigationController>(root);
    mall->setNavColorStyle({248.0 / 255, 134.0 / 255, 15.0 / 255, 1});
    opener->presentViewController(mall, false);
    // Lets the presentation finish, so tests start with the root page on screen.
    world.advance(1);
  }
  // Gives null when the top controller is not a CreditWebViewController, which driverOfTop() does
  // not allow for.
  std::shared_ptr<CreditWebViewController> top() const {
    return std::dynamic_pointer_cast<CreditWebViewController>(mall->topViewController());
  }
  // Bound to the page on top at the time of the call. After a push or a pop it must be fetched
  // again, or it would still drive the earlier page.
  WebDriver driverOfTop() const { return WebDriver(*top()->webView); }

  ScreenWorld world;
  std::shared_ptr<platform::ui::ViewController> opener;
  std::shared_ptr<CreditWebViewController> root;
  std::shared_ptr<CreditNavigationController> mall;
  int refreshes = 0;
};

// Walks one stack through the commands, with page counts 1, 2, 3, 2, 3, 1, 1 and finally 2 before
// closing. A refused navigation is the sign that a command was taken, and the clock is advanced
// before the stack is read.
TEST_F(CreditWebViewControllerTest, TheRootPageMovesTheStackOnTheMallsCommands) {
  open();
  EXPECT_TRUE(CreditWebViewController::presentedMode());
  EXPECT_EQ(driverOfTop().requestedURLs(), std::vector<std::string>{kEntry});
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/a?dbnewopen"));
  world.advance(1);
  ASSERT_EQ(mall->viewControllers().size(), 2u);
  EXPECT_EQ(top()->request->url, "https://mall.example/a?none");
  EXPECT_EQ(root->navigationItem().backBarButtonItem->title, "返回");
  // A third page is needed here so that going back one page ends on the second, which tells
  // dbbackrefresh apart from a return to the root.
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/b?dbnewopen"));
  world.advance(1);
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/c?dbbackrefresh"));
  world.advance(1);
  ASSERT_EQ(mall->viewControllers().size(), 2u);
  EXPECT_EQ(top()->needRefreshUrl, std::nullopt) << "loaded as it came back on screen";
  EXPECT_EQ(WebDriver(*top()->webView).requestedURLs().back(), "https://mall.example/c?none");
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/d?dbnewopen"));
  world.advance(1);
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/e?dbbackrootrefresh"));
  world.advance(1);
  ASSERT_EQ(mall->viewControllers().size(), 1u);
  EXPECT_EQ(WebDriver(*root->webView).requestedURLs().back(), "https://mall.example/e?none");
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/f?dbback"));
  world.advance(1);
  EXPECT_EQ(mall->viewControllers().size(), 1u) << "a single page stays";
  // The double negative expects navigate() to return true: command words are matched by case, so
  // this address loads in place and the stack keeps its single page.
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/g?DBNEWOPEN") == false);

  // Closing posts the refresh once and takes the whole mall away.
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/h?dbnewopen"));
  world.advance(1);
  // Called on the root while another page lies above it, so the check covers closing the whole
  // stack and not just the visible page.
  root->dismiss();
  world.advance(1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(opener->presentedViewController());
}

// Two pages are open, so the effect of a sign-in on the page that performs it can be told from its
// effect on the others. The second page then goes through share texts with four, three, five and
// no parts.
TEST_F(CreditWebViewControllerTest, OtherPagesReloadAfterAnAutomaticSignInAndShareComesFromThePage) {
  open();
  driverOfTop().loadPage("https://mall.example/home");
  EXPECT_FALSE(driverOfTop().navigate("https://mall.example/x?dbnewopen"));
  world.advance(1);
  auto second = top();
  EXPECT_TRUE(WebDriver(*second->webView).navigate("https://mall.example/autoLogin/autologin?to=x"));
  EXPECT_FALSE(second->needRefreshUrl) << "the page signing in does not mark itself";
  // The mark holds the address the root page had reached, not the entry address it was opened
  // with.
  EXPECT_EQ(root->needRefreshUrl, "https://mall.example/home");

  WebDriver driver(*second->webView);
  driver.start();
  driver.answerScript("document.title", "兑换");
  // The answer is split at the bars into address, thumbnail, title and subtitle, in that order.
  // Answers are set before finish(), since the page takes its title and share text when a load
  // ends.
  driver.answerScript(CreditWebViewController::kShareScript, "https://m/s|https://m/t.png|Gift|Get it");
  driver.finish();
  EXPECT_EQ(second->title(), "兑换");
  ASSERT_TRUE(second->navigationItem().rightBarButtonItem());
  EXPECT_EQ(second->navigationItem().rightBarButtonItem()->title, "分享");
  EXPECT_EQ(second->shareThumbnail, "https://m/t.png");
  std::vector<std::string> shared;
  base::NotificationCenter::defaultCenter().addObserver(
      this, CreditUrlFilter::kShareClick,
      [&shared](const base::Notification& n) { shared.push_back(n.userInfo().dump()); });
  second->onShareClick();
  // The keys stand in alphabetical order because the JSON library sorts them when dumping,
  // whatever order they were filled in.
  EXPECT_EQ(
      shared,
      (std::vector<std::string>{
          R"({"shareSubtitle":"Get it","shareThumbnail":"https://m/t.png","shareTitle":"Gift","shareUrl":"https://m/s"})"}));
  driver.answerScript(CreditWebViewController::kShareScript, "a|b|c");
  driver.start();
  driver.finish();
  EXPECT_TRUE(second->navigationItem().rightBarButtonItem()) << "three parts change nothing";
  // Five parts are ignored just as three are, so the values from the earlier four-part text must
  // survive.
  driver.answerScript(CreditWebViewController::kShareScript, "a|b|c|d|e");
  driver.finish();
  EXPECT_EQ(second->shareTitle, "Gift");
  driver.answerScript(CreditWebViewController::kShareScript, "");
  driver.finish();
  EXPECT_FALSE(second->navigationItem().rightBarButtonItem()) << "no share text: no button";
}

TEST_F(CreditWebViewControllerTest, TheMallsAgentSuffixHoldsWhileAMallPageIsOnScreen) {
  open();
  // Reads the stored preference afresh on each call, so the same lambda serves before and after
  // closing. A missing value becomes an empty string and fails the comparison.
  const auto agent = [] {
    return platform::Preferences::standard().stringForKey(platform::web::WebEngine::kUserAgentKey).value_or("");
  };
  EXPECT_EQ(agent(), std::string(platform::web::WebEngine::kPlatformUserAgent) + " Duiba/1.0.1");
  root->dismiss();
  world.advance(1);
  EXPECT_EQ(agent(), platform::web::WebEngine::kPlatformUserAgent);
  // The bar must carry exactly the colour that open() passed to setNavColorStyle().
  EXPECT_EQ(mall->navigationBar()->barTintColor(), (platform::ui::Color{248.0 / 255, 134.0 / 255, 15.0 / 255, 1}));
  EXPECT_EQ(mall->navigationBar()->tintColor(), platform::ui::Color::white());
  EXPECT_EQ(platform::ui::NavigationBar::appearanceTitleTextColor(), platform::ui::Color::white());
  EXPECT_EQ(mall->supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskPortrait);
  EXPECT_FALSE(mall->shouldAutorotate());
}

// Both welfare pages are alive while the second gets its command, so a page reacting to another
// page's command would show up as an extra push.
TEST_F(CreditWebViewControllerTest, TheWelfareCentreCarriesOutACommandOncePerStack) {
  auto first = std::make_shared<KVWealCenterViewController>();
  first->setUrlString("https://mall.example/welfare");
  auto navigation = world.showInNavigation(first);
  world.settle();
  // The static cast is not checked at run time: it relies on the page's wrapper having chosen the
  // classic engine.
  auto engineOf = [](const KVWealCenterViewController& page) {
    return WebDriver(*std::static_pointer_cast<platform::web::ClassicWebView>(page.webView->realWebView()));
  };
  EXPECT_EQ(engineOf(*first).requestedURLs(), std::vector<std::string>{"https://mall.example/welfare"});
  EXPECT_FALSE(engineOf(*first).navigate("https://mall.example/w2?dbnewopen"));
  world.advance(1);
  auto second = std::dynamic_pointer_cast<KVWealCenterViewController>(navigation->topViewController());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->urlString(), "https://mall.example/w2?none");
  EXPECT_FALSE(engineOf(*second).navigate("https://mall.example/w3?dbnewopen"));
  world.advance(1);
  // Each of the two commands added one page to a stack that began with two. Had both welfare pages
  // answered the second command, the count would be five.
  EXPECT_EQ(navigation->viewControllers().size(), 4u) << "one push, not one per welfare page";
  EXPECT_FALSE(engineOf(*second).navigate("https://mall.example/w1?dbbackrootrefresh"));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), first);
  EXPECT_EQ(first->urlString(), "https://mall.example/w1?none") << "stored, not loaded again";
  EXPECT_FALSE(engineOf(*first).navigate("objc://duiba/login"));
}

}  // namespace
