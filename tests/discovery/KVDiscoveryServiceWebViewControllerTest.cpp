/*
 * Drives the service web page through a web view controlled by the test, covering its bridge
 * commands, back and exit, sharing, progress bar and failure view. A command is an address under a
 * private scheme: the page acts on it and refuses the navigation, so the usual check is a false
 * from navigate() followed by a look at the page's state. Commands count only from the main frame
 * of a page on an allowed host, which set-up makes the host of the service address. Nobody is
 * signed in for these tests; a last one runs signed in against the development cloud to check the
 * cookies of the first real request.
 */
#include "discovery/KVDiscoveryServiceWebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "cloud/network/KVNetworkCommon.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryLoginCookies.h"
#include "discovery/KVDiscoveryNavigationBarView.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/net/CookieStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ProgressView.h"
#include "platform/web/WebEngine.h"
#include "social/KVShareOperation.h"
#include "support/ui/RecordingController.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Color;
using tarlin::test::ScreenWorld;
using tarlin::test::WebDriver;
using Page = KVDiscoveryServiceWebViewController;

constexpr const char* kService = "https://pages.example/campaign/301";
// Prefix of every command; what follows it is the command's name and an optional query.
constexpr const char* kBridge = "bracelet://za.zev.iv.adivor/";
// One frame at sixty per second, the step in which the progress bar advances.
constexpr double kTick = 1.0 / 60;

std::string bridge(const std::string& command) { return kBridge + command; }

class KVDiscoveryServiceWebViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    // The host of kService, so commands sent from that page are accepted; any other host counts as
    // foreign.
    KVDiscoveryLoginCookies::setAllowedHosts({"pages.example"});
  }

  // Pushed over a plain screen, as the campaign list opens it, and shown.
  std::shared_ptr<Page> push(const std::string& address = kService) {
    auto page = std::make_shared<Page>();
    page->setServiceTitle("Spring 10 km");
    page->setServiceUrl(address);
    // The page sits above one plain screen, so the depth is 2 while it is shown and 1 once it has
    // been popped.
    navigation = world.showInNavigation(page);
    world.settle();
    // The driver refers to this page's web view, so each push replaces it; one made for an earlier
    // page would steer the wrong view.
    driver = std::make_unique<WebDriver>(*page->webView.lock());
    return page;
  }

  // 64 with the title bar shown, 20 when only the status strip is left.
  double titleAreaHeight(const Page& page) const { return page.navHeightCOnstraint.lock()->constant(); }
  bool gradientShown(const Page& page) const { return !page.navBarView.lock()->gradient()->isHidden(); }
  size_t depth() const { return navigation->viewControllers().size(); }

  ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  // Declared last and therefore destroyed first, before the navigation stack and the world that
  // hold the web view.
  std::unique_ptr<WebDriver> driver;
};

TEST_F(KVDiscoveryServiceWebViewControllerTest, TheTitleBarCommandsTakeAValueOfExactlyOneEqualsSign) {
  auto page = push();
  struct Case {
    const char* query;
    double height;
  };
  // The cases run in order on one page. The parameter's name does not matter, only its value:
  // "false" hides the bar, while "true" and even "no" show it. The fifth case hides it again, and
  // the three queries after it, with no equals sign or with two, leave the height at 20.
  const Case cases[] = {
      {"?visible=false", 20}, {"?visible=true", 64}, {"?x=false", 20}, {"?visible=no", 64},
      {"?visible=false", 20}, {"?visible", 20},      {"?a=b=c", 20},   {"", 20},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(driver->navigate(bridge("set_title_visible") + c.query)) << "handled, then refused";
    world.settle();
    EXPECT_EQ(titleAreaHeight(*page), c.height) << c.query;
    EXPECT_EQ(gradientShown(*page), c.height == 64) << c.query;
    EXPECT_EQ(page->navBarHidden(), c.height == 20) << c.query;
  }
  EXPECT_EQ(page->webView.lock()->frame().origin.y, 20) << "the page moves up under the status strip";

  // The escapes are UTF-8, three bytes for each of the two characters.
  EXPECT_FALSE(driver->navigate(bridge("set_title_content?t=%E4%BD%A0%E5%A5%BD")));
  EXPECT_EQ(page->titleLabel.lock()->text(), "你好");
  EXPECT_EQ(page->serviceTitle(), "你好");
  // The click comes first, since the checks below read the sharing state it leaves behind.
  page->shareButtonClick();
  EXPECT_EQ(page->zrShareWebPageWithTitle(), "你好") << "the share button shares the title set";
  EXPECT_EQ(page->zrShareWebPageWithWebpageUrl(), kService);
  EXPECT_EQ(KVShareOperation::sharedInstance()->contentType(), 2u);
  EXPECT_EQ(page->zrShareWebPageWithObjectID(), "5");
  EXPECT_EQ(page->zrShareWebPageByImageWithScence(4), true);
  EXPECT_EQ(page->zrShareWebPageByImageWithScence(2), false);

  // The bar colour lasts until the page disappears; the strip's stays.
  EXPECT_FALSE(driver->navigate(bridge("set_title_bgd_color?color=%23FF6600")));
  EXPECT_FALSE(gradientShown(*page));
  // The command carries the colour as %23FF6600, which decodes to a leading "#"; the expected
  // colour is written without it, so both spellings must give the same result.
  EXPECT_EQ(page->navBarView.lock()->backgroundColor(), UIColorExtension::colorWithHEXStr("FF6600"));
  EXPECT_FALSE(driver->navigate(bridge("set_status_bar_color?c=zz")));
  auto strip = world.one(Page::kStatusBarId);
  EXPECT_EQ(strip->backgroundColor(), Color::black()) << "no hexadecimal digits read as black";
  // Covering the page and returning to it makes it disappear and appear again, which is what
  // resets the bar's colour.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  world.settle();
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_TRUE(gradientShown(*page));
  EXPECT_FALSE(page->navViewBarColorSet());
  EXPECT_EQ(titleAreaHeight(*page), 64) << "each appearance brings the title bar back";
  EXPECT_EQ(strip->backgroundColor(), Color::black());
}

TEST_F(KVDiscoveryServiceWebViewControllerTest, ExitAndBackFollowTheirRules) {
  struct Case {
    const char* address;
    bool pops;
  };
  // The name must be exactly "exit", with or without a query. A trailing slash or a capital letter
  // makes it another command, which does nothing but is still not loaded as a page.
  const Case cases[] = {
      {"exit", true}, {"exit?", true}, {"exit?now=1", true}, {"exit/", false}, {"Exit", false},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, because a successful exit pops the one before.
    push();
    EXPECT_FALSE(driver->navigate(bridge(c.address)));
    world.settle();
    EXPECT_EQ(depth(), c.pops ? 1u : 2u) << c.address;
  }

  // "goback" steps through the page's history first.
  auto page = push();
  driver->loadPage(kService);
  // A second load gives the history one step back. The first click uses it up, and the second
  // finds none and leaves the page.
  driver->loadPage("https://pages.example/campaign/301/rules");
  EXPECT_FALSE(driver->navigate(bridge("set_back_button?action=goback")));
  EXPECT_EQ(page->backButtonAction(), "goback");
  page->backButtonClick();
  world.settle();
  EXPECT_EQ(depth(), 2u) << "went back in the page";
  EXPECT_EQ(driver->page().url, kService);
  page->backButtonClick();
  world.settle();
  EXPECT_EQ(depth(), 1u) << "no history left: popped";

  // A page from a push message is dismissed by back and by exit.
  for (const char* how : {"back", "exit"}) {
    auto presented = std::make_shared<Page>();
    presented->setServiceUrl(kService);
    // Marks the page as opened from a push message: it is presented, not pushed, so leaving it has
    // to dismiss it instead of popping a stack.
    presented->setNotificationMessage(true);
    auto root = platform::ui::ViewController::create();
    world.setRoot(root);
    root->presentViewController(presented, false);
    world.settle();
    // The member driver still belongs to the pushed page, so the presented one needs its own.
    WebDriver presentedDriver(*presented->webView.lock());
    if (std::string(how) == "back") {
      presented->backButtonClick();
    } else {
      EXPECT_FALSE(presentedDriver.navigate(bridge("exit")));
    }
    // The clock has to move on for the dismissal to finish before the presenter is checked.
    world.advance(1);
    EXPECT_FALSE(root->presentedViewController()) << how;
  }
}

TEST_F(KVDiscoveryServiceWebViewControllerTest, SharingAndTheRunScreenComeFromThePageItself) {
  auto page = push();
  // With no query there is no title, address or text to share, so these stay empty and only the
  // picture is filled in.
  EXPECT_FALSE(driver->navigate(bridge("share")));
  EXPECT_FALSE(page->shareTitle);
  EXPECT_FALSE(page->shareURL);
  EXPECT_FALSE(page->shareDescription);
  ASSERT_TRUE(page->shareImage) << "the web view's picture";
  EXPECT_EQ(page->shareImage->size().width, page->webView.lock()->bounds().size.width);

  // A 1 x 1 PNG as the icon; its title and address come from the query.
  const std::string icon =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
  // Here a value may contain equals signs of its own, unlike in the title commands: the url keeps
  // "?a=1" and the icon keeps the "==" that ends its base64 text.
  EXPECT_FALSE(driver->navigate(
      bridge("share?title=Run&url=https://pages.example/s?a=1&content=Go&icon=data:image/png;base64," + icon)));
  EXPECT_EQ(page->shareTitle, "Run");
  EXPECT_EQ(page->shareURL, "https://pages.example/s?a=1");
  EXPECT_EQ(page->shareDescription, "Go");
  // A width of 1 shows that the icon was decoded and used instead of the web view's picture.
  EXPECT_EQ(page->shareImage->size().width, 1);
  EXPECT_FALSE(driver->navigate(bridge("share?icon=not-base64-of-a-picture")));
  EXPECT_EQ(page->shareImage->size().width, page->webView.lock()->bounds().size.width)
      << "bad icon: the page's picture";

  auto log = std::make_shared<tarlin::test::CallbackLog>();
  // Registers a recording controller under the run screen's class name, so that the screen the
  // command opens can be recognised without building the real one.
  ASSERT_TRUE(
      platform::ui::ClassRegistry::shared()
          .registerClass("KVRunHomeViewController",
                         [log] { return tarlin::test::RecordingController::make("KVRunHomeViewController", log); })
          .ok());
  EXPECT_FALSE(driver->navigate(bridge("run")));
  world.advance(1);
  // The run screen is presented inside a navigation controller of its own, so the class to check
  // is that of its top controller.
  auto run = std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation->presentedViewController());
  ASSERT_TRUE(run);
  EXPECT_STREQ(run->topViewController()->className(), "KVRunHomeViewController");
}

TEST_F(KVDiscoveryServiceWebViewControllerTest, FramesAndForeignPagesCannotCommand) {
  auto page = push();
  EXPECT_FALSE(driver->navigateFrame(bridge("set_title_content?t=frame")));
  EXPECT_EQ(page->serviceTitle(), "Spring 10 km") << "a frame's command is refused and not run";
  // The main page itself now comes from a host that is not on the list, so its commands are
  // refused although they come from the main frame.
  driver->loadPage("https://tracker.example/landing");
  EXPECT_FALSE(driver->navigate(bridge("set_title_content?t=foreign")));
  EXPECT_EQ(page->serviceTitle(), "Spring 10 km") << "a page of a host off the list";

  // Addresses that are no command load, broken escapes and other schemes included.
  EXPECT_TRUE(driver->navigate("https://pages.example/a%zz"));
  // %E4 opens a three-byte character but the other two bytes are missing, so it does not decode to
  // text and the title keeps its old value.
  EXPECT_FALSE(driver->navigate(bridge("set_title_content?t=%E4")));
  EXPECT_EQ(page->serviceTitle(), "Spring 10 km");
  EXPECT_TRUE(driver->navigate("tel:4008201234"));
}

TEST_F(KVDiscoveryServiceWebViewControllerTest, ProgressRunsOnTheClockAndOfflineShowsTheFailureView) {
  auto page = push();
  auto bar = page->progressView.lock();
  // Nobody is signed in here: without a parameter set nothing loads, the
  // progress ends and the failure view says so.
  world.settle();
  EXPECT_FALSE(page->loadFailView.lock()->isHidden());
  EXPECT_EQ(page->failTipLabel.lock()->text(), base::localized("web_load_failed_tip"));
  EXPECT_TRUE(bar->isHidden());
  EXPECT_TRUE(driver->requests().empty());

  driver->start();
  world.settle();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->progress(), 0);
  // Each whole tick adds 0.005, so 10.5 ticks give 10 steps and 0.05. The extra half tick keeps
  // the reading away from the moment of a step.
  world.advance(kTick * 10.5);
  EXPECT_NEAR(bar->progress(), 0.05, 1e-9);
  // Ten more seconds are 600 ticks, which would add 3.0; the bar stops at 0.95 and waits for the
  // load to end.
  world.advance(10);
  EXPECT_NEAR(bar->progress(), 0.95, 1e-9);
  driver->navigateFrame("https://ads.example/frame");
  driver->start();
  world.settle();
  EXPECT_EQ(bar->progress(), 0) << "a frame's start restarts the bar";
  // A failure reported by the engine ends the progress and drops the timer, but the web view stays
  // visible.
  driver->fail(-1009);
  world.settle();
  EXPECT_TRUE(page->isWebViewLoadingFinished());
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(page->webView.lock()->isHidden());
  EXPECT_FALSE(page->webViewLoadingProgressTimer);

  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  // With no network the page refuses even an ordinary address and shows the failure view, this
  // time with the network tip. Once the status is reachable again, the same address loads and the
  // view is hidden.
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  EXPECT_FALSE(driver->navigate("https://pages.example/next"));
  EXPECT_FALSE(page->loadFailView.lock()->isHidden());
  EXPECT_EQ(page->failTipLabel.lock()->text(), base::localized("no_network_tip"));
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
  EXPECT_TRUE(driver->navigate("https://pages.example/next"));
  EXPECT_TRUE(page->loadFailView.lock()->isHidden());
}

TEST_F(KVDiscoveryServiceWebViewControllerTest, TheAgentSuffixIsRegisteredOnce) {
  Page::addUserAgentForWebview();
  const auto agent = platform::Preferences::standard().stringForKey(platform::web::WebEngine::kUserAgentKey);
  ASSERT_TRUE(agent);
  // Searching backwards from position 0 can match only at the start, so this checks that the agent
  // begins with the platform's own text followed by the application's name.
  EXPECT_EQ(agent->rfind(std::string(platform::web::WebEngine::kPlatformUserAgent) + " com.korva.borvale/", 0), 0u);
  // The second call finds the application's name already in the stored agent and must leave it as
  // it is, or the suffix would grow with every call.
  Page::addUserAgentForWebview();
  EXPECT_EQ(platform::Preferences::standard().stringForKey(platform::web::WebEngine::kUserAgentKey), agent)
      << "an agent naming the application stays";
}

// Against the development cloud, signed in: the page fetches as the
// application does.
TEST(KVDiscoveryServiceWebViewControllerCloudTest, TheFirstRequestCarriesTheAddresssCookiesOnly) {
  // A signed-in user is needed because the page loads only once it has a parameter set, and that
  // needs a token.
  ScreenWorld world{{.signedInWeek = true}};
  auto& jar = platform::net::CookieStorage::sharedHTTPCookieStorage();
  const std::string address = KVNetworkCommon::appServerHost() + "web/discover/campaign-301";
  const std::string host = platform::net::CookieStorage::hostOfURL(address);
  // Three cookies, three fates: the old apptoken must be replaced by the current one, "seen"
  // belongs to the page's host and must be kept and sent, and "session" belongs to another host
  // and must be neither sent nor deleted.
  jar.setCookie({.name = "apptoken", .value = "stale", .domain = host});
  jar.setCookie({.name = "seen", .value = "1", .domain = host});
  jar.setCookie({.name = "session", .value = "other", .domain = "other.example"});

  auto page = std::make_shared<Page>();
  page->setServiceTitle("Spring 10 km");
  page->setServiceUrl(address);
  world.showInNavigation(page);
  auto& cloud = world.data().development().cloud();
  std::optional<devcloud::Request> first;
  // The clock moves in steps of 0.1 for at most 200 turns, 20 seconds in all, so a page that never
  // loads fails the test instead of hanging it.
  for (int turn = 0; turn < 200 && !first; ++turn) {
    world.advance(0.1);
    for (const auto& request : cloud.requests()) {
      if (request.path == "/web/discover/campaign-301") first = request;
    }
  }
  ASSERT_TRUE(first) << "the page was requested";
  // A missing header becomes an empty string, and the list of names is then empty and fails the
  // comparison.
  const std::string cookie = first->header("Cookie").value_or("");
  std::vector<std::string> names;
  for (size_t at = 0; at < cookie.size();) {
    // With no further separator, find returns npos and the minimum takes the end of the text. For
    // "a=1; b=2" the pairs are cut at 0 to 3 and 5 to 8, and the next start, 10, ends the loop.
    const size_t end = std::min(cookie.find("; ", at), cookie.size());
    const std::string pair = cookie.substr(at, end - at);
    names.push_back(pair.substr(0, pair.find('=')));
    at = end + 2;
  }
  std::sort(names.begin(), names.end());
  // The twelve request parameters, with device_type sent as appplatform, plus the page's own
  // "seen". The names are kept in a vector, not a set, so a cookie sent twice would show up as a
  // difference.
  EXPECT_EQ(names, (std::vector<std::string>{"appname", "appplatform", "apptoken", "callid", "channel", "country", "cv",
                                             "device", "lang", "seen", "timezone", "userid", "v"}));
  EXPECT_EQ(cookie.find("stale"), std::string::npos) << "the page's old login cookie was replaced";
  EXPECT_EQ(cookie.find("session="), std::string::npos) << "another site's cookie is not sent";
  EXPECT_EQ(jar.cookiesForURL("https://other.example/").size(), 1u) << "nor deleted";
  EXPECT_NE(cookie.find("appplatform=ios_"), std::string::npos) << "the device_type parameter";
  world.settle();
  // The hidden failure view shows that the load went through, not only that the request was sent.
  EXPECT_TRUE(page->loadFailView.lock()->isHidden());
}

}  // namespace
