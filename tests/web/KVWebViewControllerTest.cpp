/*
 * Shows the web page controller in a simulated screen world and checks its outlets, its request
 * headers, its progress bar and what it does on leaving. The fixture makes the page, pushes it and
 * hands back a WebDriver bound to the page's web view, with which a test plays the engine's part:
 * start, finish, fail. The tests move time forward through the world, so the bar can be read after
 * a chosen number of timer ticks. The last test has the engine fetch over HTTP from a local cloud
 * and reads back the headers that arrived.
 */
#include "web/KVWebViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/WebPageService.h"
#include "platform/Preferences.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"
#include "web/WebScreens.h"

namespace {

using platform::ui::Button;
using tarlin::test::ScreenWorld;
using tarlin::test::WebDriver;
using Lines = std::vector<std::string>;

constexpr const char* kAddress = "https://help.example.com/faq.html";
constexpr double kTick = 1.0 / 60;

class KVWebViewControllerTest : public ::testing::Test {
 protected:
  // The screens are registered before each test because addressPage asks the class registry for
  // the controller by name. A failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(web::registerWebScreens().ok()); }

  // A page of an address, made as the openers make it: by class name.
  std::shared_ptr<KVWebViewController> addressPage(const std::string& address = kAddress) {
    auto made = platform::ui::ClassRegistry::shared().makeController("KVWebViewController");
    EXPECT_TRUE(made.ok());
    auto page = std::dynamic_pointer_cast<KVWebViewController>(made.value());
    page->setTitleText("Help");
    page->setUrlString(address);
    return page;
  }

  // Pushed over a plain screen; the web view's driver.
  std::unique_ptr<WebDriver> push(const std::shared_ptr<KVWebViewController>& page) {
    // The page has to be on screen before driverOf runs, since the web view outlet is filled when
    // the interface loads. The navigation controller is kept so that a test can pop the page and
    // look at the bar.
    navigation = world.showInNavigation(page);
    return driverOf(*page);
  }

  static std::unique_ptr<WebDriver> driverOf(const KVWebViewController& page) {
    // The outlet is a weak pointer, so this works only while the page's view is loaded and alive.
    auto view = page.webView.lock();
    EXPECT_TRUE(view);
    return std::make_unique<WebDriver>(*view);
  }

  static std::shared_ptr<platform::ui::ProgressView> bar(const KVWebViewController& page) {
    return page.progressView.lock();
  }

  // Taps the button found by its id, then lets a second pass so the pop or dismissal is over
  // before the caller looks. A failed ASSERT leaves only this helper, not the calling test.
  void tapBack() {
    auto back = world.one<Button>(KVWebViewController::kBackButtonId);
    ASSERT_TRUE(back);
    ASSERT_TRUE(world.driver().tap(back));
    world.advance(1);
  }

  // Declared before navigation and therefore destroyed after it. GoogleTest builds a new fixture
  // for each test.
  ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVWebViewControllerTest, TheInterfaceFileConnectsEveryOutlet) {
  auto page = addressPage();
  push(page);
  EXPECT_TRUE(page->titleLabel.lock());
  EXPECT_TRUE(page->progressView.lock());
  EXPECT_TRUE(page->webView.lock());
  EXPECT_EQ(world.one<platform::ui::Label>(KVWebViewController::kTitleLabelId)->text(), "Help");
}

TEST_F(KVWebViewControllerTest, TellsTheServerTheAppLanguage) {
  struct Case {
    const char* language;
    const char* lang;
  };
  // Only zh-Hans is expected to give zh_CN; Korean and zh-Hant both fall back to en.
  for (const Case& c : {Case{"zh-Hans", "zh_CN"}, Case{"ko", "en"}, Case{"en", "en"}, Case{"zh-Hant", "en"}}) {
    platform::Preferences::standard().setObjectForKey(base::json::array({c.language}), "AppleLanguages");
    auto page = addressPage();
    // The header is checked twice: on the request the page builds, and below on the one the engine
    // was really asked to load.
    EXPECT_EQ(page->requestWithLanguage().valueForHTTPHeaderField("lang"), c.lang) << c.language;
    auto driver = push(page);
    ASSERT_EQ(driver->requests().size(), 1u);
    EXPECT_EQ(driver->requests()[0].request.url, kAddress);
    EXPECT_EQ(driver->requestHeader(0, "lang"), c.lang) << c.language;
  }
}

TEST_F(KVWebViewControllerTest, TheBarClimbsEverySixtiethToAHoldUntilTheLoadEnds) {
  auto page = addressPage();
  auto driver = push(page);
  auto shown = bar(*page);
  EXPECT_FALSE(shown->isHidden());
  EXPECT_EQ(shown->progress(), 0);
  EXPECT_EQ(shown->superview()->subviews().back(), shown) << "in front";
  ASSERT_TRUE(page->webViewLoadingProgressTimer);
  EXPECT_DOUBLE_EQ(page->webViewLoadingProgressTimer->interval(), KVWebViewController::kProgressTimerInterval);

  // Stopping at 1.2 ticks keeps the check away from a timer's exact firing moment. One firing
  // gives 0.05; nine more ticks make ten firings and 0.5; nine more make nineteen and 0.95.
  world.advance(kTick * 1.2);
  EXPECT_NEAR(shown->progress(), 0.05, 1e-9);
  world.advance(kTick * 9);
  EXPECT_NEAR(shown->progress(), 0.5, 1e-9);
  world.advance(kTick * 9);
  EXPECT_NEAR(shown->progress(), 0.95, 1e-9) << "in about a third of a second";
  // Five seconds are 300 ticks, which would carry the bar far past 1 if it did not hold at 0.95.
  world.advance(5);
  EXPECT_NEAR(shown->progress(), 0.95, 1e-9) << "and waits there";

  driver->start();
  EXPECT_EQ(shown->progress(), 0) << "a start while loading starts the bar again";
  driver->finish();
  EXPECT_TRUE(page->isWebViewLoadingFinished());
  EXPECT_TRUE(shown->isHidden());
  EXPECT_FALSE(page->webViewLoadingProgressTimer);

  // A frame can begin its own load after the main one is over, and the finished state must win
  // over that start.
  driver->navigateFrame("https://ads.example/frame");
  driver->start();
  EXPECT_TRUE(shown->isHidden()) << "a start after the load ended does not restart it";
}

TEST_F(KVWebViewControllerTest, AFailedLoadEndsTheProgress) {
  auto page = addressPage();
  auto driver = push(page);
  driver->start();
  driver->fail(-1009);
  EXPECT_TRUE(page->isWebViewLoadingFinished());
  EXPECT_TRUE(bar(*page)->isHidden());
  // A timer left running would fire about sixty times in this second, so the hidden bar is checked
  // again after it.
  world.advance(1);
  EXPECT_TRUE(bar(*page)->isHidden());
}

TEST_F(KVWebViewControllerTest, HtmlTextShowsWithoutBaseAddressDataDetectorsOrBar) {
  auto page = std::make_shared<KVWebViewController>();
  page->setTitleText("About");
  const std::string html = "<p>Call 400-820-1234 or see <a href=\"terms.html\">the terms</a></p>";
  page->setHtmlString(html);
  auto driver = push(page);
  world.advance(1);
  EXPECT_TRUE(bar(*page)->isHidden());
  EXPECT_TRUE(page->isWebViewLoadingFinished());
  EXPECT_FALSE(page->webViewLoadingProgressTimer);
  EXPECT_EQ(driver->page().html, html);
  EXPECT_EQ(driver->page().baseURL, "");
  EXPECT_EQ(driver->page().url, "about:blank");
  EXPECT_EQ(page->webView.lock()->dataDetectorTypes, platform::web::kDataDetectorTypeNone);
  EXPECT_TRUE(driver->requests().empty()) << "nothing from the network";

  // Popping an address page adds a request for about:blank; for text the list has to stay empty.
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_TRUE(driver->requests().empty()) << "no blank page for text";
}

TEST_F(KVWebViewControllerTest, BackPopsAPushedPageAndLeavingLoadsTheBlankPage) {
  auto page = addressPage();
  auto driver = push(page);
  EXPECT_TRUE(navigation->isNavigationBarHidden()) << "the page has its own title bar";
  // Once the test drops its own pointer, the navigation stack is what should keep the page alive.
  // If the timer or anything else still held it after the pop, the weak pointer would lock.
  std::weak_ptr<KVWebViewController> weak = page;
  page.reset();
  tapBack();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_FALSE(navigation->isNavigationBarHidden()) << "given back";
  EXPECT_EQ(driver->requestedURLs(), (Lines{kAddress, "about:blank"}));
  EXPECT_FALSE(weak.lock()) << "released, its timer with it";
}

TEST_F(KVWebViewControllerTest, BackDismissesAPagePresentedWithoutNavigation) {
  auto opener = platform::ui::ViewController::create();
  world.setRoot(opener);
  auto page = addressPage();
  opener->presentViewController(page, false);
  world.settle();
  // There is no navigation controller here, so push is not used and the driver is made once the
  // presentation has settled.
  auto driver = driverOf(*page);
  tapBack();
  EXPECT_FALSE(opener->presentedViewController());
  EXPECT_EQ(driver->requestedURLs(), (Lines{kAddress, "about:blank"}));
}

TEST_F(KVWebViewControllerTest, TheStatusBarTurnsDarkOnAppearance) {
  auto& application = platform::ui::Application::sharedApplication();
  // Starting from light content makes the dark style a real change and not a value that was there
  // already.
  application.setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
  push(addressPage());
  EXPECT_EQ(application.statusBarStyle(), platform::ui::StatusBarStyle::darkContent);
  EXPECT_EQ(application.statusBarChanges().back().style, platform::ui::StatusBarStyle::darkContent);
}

TEST_F(KVWebViewControllerTest, AFetchedPageReachesTheCloudWithSessionAgentAndLanguage) {
  devcloud::DevCloud cloud;
  ASSERT_TRUE(cloud.start().ok());
  devcloud::WebPageService::install(cloud);
  // The engine gets its transport before the page is pushed, because pushing starts the load.
  platform::web::WebEngine::useFetching(
      std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{}));
  platform::Preferences::standard().registerDefaults(base::json{{"UserAgent", "TarlinWebEngine/1.0 tarlin/3.2"}});

  // The session cookie comes from a reply of the cloud.
  auto session = std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{});
  platform::net::HttpRequest signIn;
  signIn.url = cloud.baseUrl() + devcloud::WebPageService::kSessionPath;
  // The sign-in goes through its own transport, not the engine's, so the Cookie check below also
  // shows that the two share cookies. The world settles before the page is made so that the reply
  // has come in by then.
  session->dataTask(signIn, [](const platform::net::HttpResponse&, const std::optional<base::Error>&) {})->resume();
  world.settle();

  auto page = addressPage(cloud.baseUrl() + "/web/help.html");
  push(page);
  world.settle();
  auto sent = cloud.lastRequest("/web/help.html");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("Cookie"), "web_session=s1");
  EXPECT_EQ(sent->header("User-Agent"), "TarlinWebEngine/1.0 tarlin/3.2");
  EXPECT_EQ(sent->header("lang"), "en");
  EXPECT_TRUE(page->isWebViewLoadingFinished());
  EXPECT_TRUE(bar(*page)->isHidden());
}

}  // namespace
