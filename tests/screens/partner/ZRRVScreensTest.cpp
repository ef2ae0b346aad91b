/*
 * Exercises the partner module's screens, web pages and link label inside a simulated screen
 * world. The push helper shows a page in a navigation controller and returns a driver for its web
 * engine, with which a test starts, finishes, fails or redirects loads while the world advances
 * time and delivers taps. Navigation changes are followed by settle or advance before the stack or
 * the requests are read, since their effects need that time to land.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ProgressView.h"
#include "platform/web/WebScript.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/ZRRVAgreementAndPolicyViewController.h"
#include "screens/partner/ZRRVAttributedLabel.h"
#include "screens/partner/ZRRVForgetPasswordViewController.h"
#include "screens/partner/ZRRVHelpViewController.h"
#include "social/PartnerNetwork.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"

namespace {

using platform::ui::Button;
using platform::ui::Rect;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using tarlin::test::WebDriver;
using Names = std::vector<std::string>;

// One frame at 60 a second, the unit in which the progress tests count the bar's steps.
constexpr double kTick = 1.0 / 60;
const std::string kAccount = "https://account.ravoni.com";

// A module screen whose left button goes back.
class BackScreen : public ZRRVBaseViewController {
 public:
  // Returning true turns the left button from cancelling the sign-in into popping the screen.
  bool leftBarAction() const override { return true; }
};

// A page of a fixed address.
class PlainPage : public ZRRVWebViewController {
 public:
  std::optional<std::string> loadWholeURLString() override { return "https://account.ravoni.com/page"; }
};

class ZRRVScreensTest : public ::testing::Test {
 protected:
  // Runs before each test because the forgotten password test makes its controller by class name
  // from the registry. A failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(screens::partner::registerPartnerScreens().ok()); }

  // The page pushed over a plain screen; its engine's driver.
  std::unique_ptr<WebDriver> push(const std::shared_ptr<ZRRVWebViewController>& page) {
    navigation = world.showInNavigation(page);
    // The page holds its web view weakly, so it is looked up once the page is on screen. The
    // driver is built on a reference to that view, so a test keeps its page alive while driving
    // it.
    auto view = page->webView.lock();
    EXPECT_TRUE(view);
    return std::make_unique<WebDriver>(*view);
  }
  std::shared_ptr<Button> leftButton() { return world.one<Button>(ZRRVBaseViewController::kLeftButtonId); }

  ScreenWorld world;
  // Each push replaces this with a new navigation controller, so it belongs to the page shown
  // last.
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(ZRRVScreensTest, TheLeftButtonCancelsTheSignInOrGoesBack) {
  int cancels = 0;
  // The observer captures a local counter by reference, so it has to be removed before the test
  // returns.
  base::NotificationCenter::defaultCenter().addObserver(this, ZRRVBaseViewController::kCancelNotification,
                                                        [&cancels](const base::Notification&) { ++cancels; });

  auto cancelling = std::make_shared<ZRRVBaseViewController>();
  navigation = world.showInNavigation(cancelling);
  EXPECT_EQ(cancelling->view()->backgroundColor(), (platform::ui::Color{248 / 255.0, 248 / 255.0, 248 / 255.0, 1}));
  auto button = leftButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->frame().size, (platform::ui::Size{60, 44}));
  // Comes to -7: the button starts slightly outside the left edge.
  EXPECT_EQ(button->frame().origin.x, 8 - 15) << "moved towards the edge by the fixed space";
  EXPECT_EQ(button->currentTitle(), "取消");
  EXPECT_EQ(button->titleLabel()->font().pointSize, 15);
  EXPECT_EQ(navigation->navigationBar()->backButton(), nullptr) << "in place of the bar's back button";
  EXPECT_TRUE(world.driver().tap(button));
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "ZRRVBaseViewController") << "cancelling pops nothing";
  EXPECT_EQ(UiDriver::statusBarRecords().back(), "style dark animated");

  auto back = std::make_shared<BackScreen>();
  navigation->pushViewController(back, false);
  world.settle();
  // A going-back button shows an image and no title, the opposite of the cancelling one.
  EXPECT_FALSE(leftButton()->currentTitle());
  EXPECT_TRUE(leftButton()->currentImage());
  EXPECT_TRUE(world.driver().tap(leftButton()));
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "ZRRVBaseViewController");
  // Going back must not post the cancel notification, so the count stays where the first tap left
  // it.
  EXPECT_EQ(cancels, 1);
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ZRRVScreensTest, APageLoadsItsAddressOnEveryAppearance) {
  auto page = std::make_shared<PlainPage>();
  auto driver = push(page);
  ASSERT_EQ(driver->requests().size(), 1u);
  EXPECT_EQ(driver->requests()[0].request.url, kAccount + "/page");
  EXPECT_EQ(driver->requests()[0].request.timeoutInterval, 30);

  // Covering the page and uncovering it again makes it appear a second time, which must request
  // the same address again.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  world.settle();
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_EQ(driver->requestedURLs(), (Names{kAccount + "/page", kAccount + "/page"}));
  EXPECT_TRUE(world.driver().tap(leftButton()));
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).size(), 1u) << "back pops the page";
}

TEST_F(ZRRVScreensTest, TheBarClimbsToAHoldThenCompletesAndHidesOnce) {
  auto page = std::make_shared<PlainPage>();
  auto driver = push(page);
  auto bar = page->loadProgressView.lock();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(page->myTimer) << "no timer before a load starts";
  driver->start();
  ASSERT_TRUE(page->myTimer);
  EXPECT_DOUBLE_EQ(page->myTimer->interval(), ZRRVWebViewController::kProgressTimerInterval);
  // A frame inside the page starts its own load, which leads to a second start while the first is
  // still running.
  driver->navigateFrame("https://ads.example/frame");
  driver->start();
  // Kept here so that its validity can still be checked after the page has dropped it.
  const auto timer = page->myTimer;
  EXPECT_TRUE(timer->isValid()) << "a second start replaces the timer: one runs";

  // The extra fifth of a tick keeps the reading clear of a tick boundary. One step has run, giving
  // 0.05; nine more bring it to 0.5.
  world.advance(kTick * 1.2);
  EXPECT_NEAR(bar->progress(), 0.05, 1e-9);
  world.advance(kTick * 9);
  EXPECT_NEAR(bar->progress(), 0.5, 1e-9);
  // Five seconds are about 300 ticks, far more than the bar needs, so a reading of 0.95 shows that
  // it stops short of full until the load ends.
  world.advance(5);
  EXPECT_NEAR(bar->progress(), 0.95, 1e-9) << "and waits there";
  EXPECT_FALSE(bar->isHidden());

  driver->finish();
  // The bar fills on the first tick after the finish, and that same tick hides it and drops the
  // timer.
  world.advance(kTick);
  EXPECT_NEAR(bar->progress(), 1, 1e-9);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(page->myTimer);
  EXPECT_FALSE(timer->isValid());

  // A later load on the same page must neither show the bar again nor start a timer.
  driver->loadPage(kAccount + "/next");
  world.advance(1);
  EXPECT_TRUE(bar->isHidden()) << "hidden for the page's life";
  EXPECT_FALSE(page->myTimer);
}

TEST_F(ZRRVScreensTest, AFailedLoadCompletesTheBarAndLeavingStopsEverything) {
  auto page = std::make_shared<PlainPage>();
  auto driver = push(page);
  auto bar = page->loadProgressView.lock();
  driver->start();
  // Four steps of 0.05 give 0.2 before the failure. The three ticks after it add 0.1 each, so the
  // bar reads 0.5 and is still on its way to full.
  world.advance(kTick * 4.2);
  driver->fail(-1009);
  world.advance(kTick * 3);
  EXPECT_NEAR(bar->progress(), 0.5, 1e-9) << "0.2, then 0.1 a tick";
  // The remaining half needs about five ticks, so a second is ample.
  world.advance(1);
  EXPECT_TRUE(bar->isHidden());

  auto second = std::make_shared<PlainPage>();
  auto another = push(second);
  another->start();
  auto timer = second->myTimer;
  ASSERT_TRUE(timer);
  // Popped in the middle of a load, so both the timer and the engine still have work that must be
  // stopped.
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_FALSE(timer->isValid()) << "no timer left running after the page closed";
  EXPECT_FALSE(second->webView.lock()->isLoading());
}

TEST_F(ZRRVScreensTest, TheForgottenPasswordPageNeverShowsTheSitesSignIn) {
  // The preferred language set here is what ends up as _locale in the page's address.
  platform::Preferences::standard().setObjectForKey(base::json::array({"zh-Hans"}), "AppleLanguages");
  auto opener = std::make_shared<ZRRVBaseViewController>();
  navigation = world.showInNavigation(opener);
  auto made = platform::ui::ClassRegistry::shared().makeController("ZRRVForgetPasswordViewController");
  ASSERT_TRUE(made.ok());
  auto page = std::dynamic_pointer_cast<ZRRVForgetPasswordViewController>(made.value());
  navigation->pushViewController(page, false);
  world.settle();
  WebDriver driver(*page->webView.lock());
  EXPECT_EQ(driver.requestedURLs(), Names{kAccount + "/pass/forgetPassword?&_locale=zh-Hans"});

  EXPECT_TRUE(driver.navigate(kAccount + "/pass/reset?step=2"));
  // The site's sign-in address is refused and the page pops itself. The last request therefore
  // stays the reset step, which was allowed.
  EXPECT_FALSE(driver.navigate(kAccount + "/pass/serviceLogin?callback=x"));
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "ZRRVBaseViewController") << "back to the login screen";
  EXPECT_EQ(driver.requestedURLs().back(), kAccount + "/pass/reset?step=2");
}

TEST_F(ZRRVScreensTest, TheHelpAndAgreementPagesBuildTheirAddresses) {
  // The number carries characters that have a meaning in a query. Escaped as %26type%3Dx, its
  // "&type=x" stays part of externalId and cannot compete with the page's own type=bind.
  auto help = ZRRVHelpViewController::initWithPhoneNumber("+86 138&type=x");
  auto driver = push(help);
  EXPECT_EQ(driver->requestedURLs(),
            Names{kAccount + "/pass/retrieve/prompt?externalId=%2B86%20138%26type%3Dx&type=bind&_locale=cn"});

  auto agreement =
      ZRRVAgreementAndPolicyViewController::initWithTitleLoadHTML("用户协议", kAccount + "/res/doc/eula/cn.html");
  auto shown = push(agreement);
  EXPECT_EQ(agreement->title(), "用户协议");
  EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "用户协议");
  EXPECT_EQ(shown->requestedURLs(), Names{kAccount + "/res/doc/eula/cn.html"});
}

// Records one address for each link tap, so a tap that misses the link leaves no entry.
class LinkRecorder : public platform::ui::LinkLabelDelegate {
 public:
  void attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel&, const std::string& url) override {
    urls.push_back(url);
  }
  Names urls;
};

TEST_F(ZRRVScreensTest, TheModulesLinkLabelLooksLikeItsTextAndTellsTaps) {
  auto label = ZRRVAttributedLabel::create(Rect::make(20, 200, 300, 40));
  // Empty attributes give a link no style of its own, at rest or while pressed, so it looks like
  // the text around it.
  EXPECT_EQ(label->linkAttributes(), platform::graphics::TextAttributes{});
  EXPECT_EQ(label->activeLinkAttributes(), platform::graphics::TextAttributes{});
  label->setAttributedText(platform::graphics::AttributedString("Agree to the terms"));
  // Characters 13 to 17 are the word "terms", which ends the text.
  label->addLinkToURLWithRange("https://account.ravoni.com/terms", {13, 5});
  auto links = std::make_shared<LinkRecorder>();
  label->delegate = links;
  auto screen = platform::ui::ViewController::create();
  screen->view()->addSubview(label);
  world.setRoot(screen);

  const auto link = label->linkAtPoint({label->bounds().size.width, 20});
  EXPECT_FALSE(link) << "past the end of the text";
  // The middle of the link's characters, as the measurer laid them.
  const auto& measurer = *platform::graphics::TextMeasurer::installed();
  // Measured in the label's own font, as any other would put the computed link position somewhere
  // else.
  const platform::graphics::AttributedString text("Agree to the terms", {.font = label->font()});
  // The width of the 13 characters before the link is where it starts. It ends with the text, so
  // the full width is its end.
  const double start = measurer.lineWidth(text.attributedSubstring({0, 13}).value());
  const double end = measurer.lineWidth(text);
  // The label sits at (20, 200) and is 40 high, so 20 is added to the measured x and 220 is its
  // middle line.
  EXPECT_EQ(world.driver().tapAt({20 + (start + end) / 2, 220}), label);
  // Lands halfway through the text before the link. The label is hit again but reports no address,
  // so the two taps leave a single entry.
  EXPECT_EQ(world.driver().tapAt({20 + start / 2, 220}), label) << "the label takes a tap outside its links";
  EXPECT_EQ(links->urls, Names{"https://account.ravoni.com/terms"});
}

}  // namespace
