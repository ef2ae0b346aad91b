/*
 * Covers the shared controls of the e-mail account screens: the bar drawn by each screen class,
 * the spacing in password fields, the agreement panel's link and button, and the web page with its
 * progress bar. Screens run in a simulated window, where taps, typing and the clock are driven by
 * the tests. The web tests add a scripted engine, and its driver decides when a load starts or
 * fails. There the order of setting up matters, because a page sends its request when it appears.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EmailScreensWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressView.h"
#include "screens/profile/KVUSAgreementView.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/KVUSBaseViewController.h"
#include "screens/profile/KVUSChangePasswordViewController.h"
#include "screens/profile/KVUSForgotPassWordViewController.h"
#include "screens/profile/KVUSLoginViewController.h"
#include "screens/profile/KVUSSignupViewController.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/KVUSWebViewController.h"
#include "platform/web/WebEngine.h"
#include "support/web/WebDriver.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace {

using platform::ui::Rect;
using tarlin::test::EmailScreensTest;

// One step of the progress timer, a sixtieth of a second; the web tests count their advances in
// it.
constexpr double kTick = 1.0 / 60;

class KVUSControlsTest : public EmailScreensTest {};

// What a screen class is expected to draw. The bar and the right button are separate, since the
// web page has the first without the second.
struct ClassCase {
  std::shared_ptr<KVUSBaseViewController> screen;
  bool bar;
  bool rightButton;
  platform::ui::StatusBarStyle style;
};

TEST_F(KVUSControlsTest, EachScreenClassDrawsItsBarAndSetsItsStatusBarStyle) {
  const std::vector<ClassCase> cases = {
      {std::make_shared<KVUSLoginViewController>(), false, false, platform::ui::StatusBarStyle::lightContent},
      {std::make_shared<KVUSSignupViewController>(), false, false, platform::ui::StatusBarStyle::lightContent},
      {std::make_shared<KVUSForgotPassWordViewController>(), true, true, platform::ui::StatusBarStyle::darkContent},
      {std::make_shared<KVUSChangePasswordViewController>(), true, true, platform::ui::StatusBarStyle::darkContent},
      {KVUSWebViewController::initWithURLTitle("http://127.0.0.1:1/page", ""), true, false,
       platform::ui::StatusBarStyle::darkContent},
  };
  for (const ClassCase& c : cases) {
    // Names the screen class in a failure message, as the same checks run for all the cases.
    SCOPED_TRACE(c.screen->className());
    show(c.screen);
    EXPECT_EQ(c.screen->view()->backgroundColor(), (platform::ui::Color{242 / 255.0, 242 / 255.0, 242 / 255.0, 1}));
    EXPECT_EQ(c.screen->naviagtrionBarView() != nullptr, c.bar);
    EXPECT_EQ(c.screen->navigationRightButton() != nullptr, c.rightButton);
    EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarStyle(), c.style);
    // The system's navigation bar stays hidden throughout, also for login and sign-up, which have
    // no bar of their own either.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    if (c.bar) EXPECT_EQ(c.screen->naviagtrionBarView()->frame(), Rect::make(0, 0, 375, 64));
  }
}

TEST_F(KVUSControlsTest, TheRightButtonIsOrangeAndLightGreyWhenDisabledAndBackPops) {
  auto screen = show(std::make_shared<KVUSForgotPassWordViewController>());
  auto right = screen->navigationRightButton();
  // The x position is 375 - 44 - 6 = 325, which leaves 6 points to the right of the button; the 20
  // puts its lower edge at 64, level with the bar's.
  EXPECT_EQ(right->frame(), Rect::make(375 - 44 - 6, 20, 44, 44));
  EXPECT_EQ(right->titleColorForState(platform::ui::ControlState::normal),
            (platform::ui::Color{250 / 255.0, 93 / 255.0, 37 / 255.0, 1}));
  EXPECT_FALSE(right->isEnabled()) << "no address was handed over";
  EXPECT_EQ(right->titleColorForState(platform::ui::ControlState::disabled), platform::ui::Color::lightGray());
  EXPECT_EQ(screen->navigationTitleLabel()->text(), "Reset Password");

  // The change screen titles itself; a page made without a title shows an empty one.
  auto change = std::make_shared<KVUSChangePasswordViewController>();
  // Loading the view is enough to set the title, so this screen is never pushed and does not count
  // in the navigation stack measured below.
  change->loadViewIfNeeded();
  EXPECT_EQ(change->navigationTitleLabel()->text(), "Change Password");
  auto page = show(KVUSWebViewController::initWithURLTitle("http://127.0.0.1:1/page", ""));
  EXPECT_EQ(page->navigationTitleLabel()->text(), "");
  const size_t before = navigation->viewControllers().size();
  tap(world.one<platform::ui::Button>(KVUSBaseViewController::kBackId));
  EXPECT_EQ(navigation->viewControllers().size(), before - 1);
}

// Kerning pairs a range, given as start and length, with the spacing in points. The length is
// counted in UTF-16 units, so the range fits the text system's own indices and not the number of
// visible characters.
TEST_F(KVUSControlsTest, SecureFieldsTakeFourPointsOfLetterSpacingOverTheirUtf16Length) {
  auto screen = platform::ui::ViewController::create();
  auto secure = KVUSTextField::create(Rect::make(20, 100, 300, 44));
  secure->setSecureTextEntry(true);
  auto plain = KVUSTextField::create(Rect::make(20, 160, 300, 44));
  screen->view()->addSubview(secure);
  screen->view()->addSubview(plain);
  world.setRoot(screen);
  EXPECT_EQ(secure->caretColor(), platform::ui::Color::white());

  ASSERT_TRUE(world.driver().tap(secure));
  // Gaining focus is not a change of text, so no range exists until the first typing.
  EXPECT_FALSE(secure->attributedKerning()) << "nothing before a change";
  ASSERT_TRUE(world.driver().type("pa"));
  EXPECT_EQ(secure->attributedKerning(), (KVUSTextField::Kerning{{0, 2}, 4}));
  ASSERT_TRUE(world.driver().paste("\xF0\x9F\x98\x80x"));  // an emoji is two units
  // Two letters, two units for the emoji and one for the x make 2 + 2 + 1 = 5.
  EXPECT_EQ(secure->attributedKerning(), (KVUSTextField::Kerning{{0, 5}, 4}));
  EXPECT_EQ(secure->kerning(), 4) << "drawn with the spacing";
  // Text set in code changes nothing until editing ends or the field resigns.
  secure->setText("abc");
  // The range still describes the old text at this point. Resigning recomputes it, and the length
  // drops to the 3 units of the new one.
  EXPECT_EQ(secure->attributedKerning()->range.length, 5u);
  secure->resignFirstResponder();
  EXPECT_EQ(secure->attributedKerning(), (KVUSTextField::Kerning{{0, 3}, 4}));

  ASSERT_TRUE(world.driver().tap(plain));
  ASSERT_TRUE(world.driver().type("plain text"));
  plain->resignFirstResponder();
  // The plain field goes through the same typing and resigning but gets no range, so the spacing
  // depends on secure entry.
  EXPECT_FALSE(plain->attributedKerning());
  EXPECT_EQ(plain->kerning(), 0);
}

// Joins address and title into one string per tap, so a single comparison checks both, and counts
// confirmations separately.
class LinkRecorder : public KVUSAgreementViewDelegate {
 public:
  void kvusAgreementViewDidLinkToURLTitle(KVUSAgreementView&, const std::string& url,
                                          const std::string& title) override {
    links.push_back(url + " " + title);
  }
  void kvusAgreementViewDidConfirm(KVUSAgreementView&) override { ++confirms; }
  std::vector<std::string> links;
  int confirms = 0;
};

// The panel is used first without a delegate and then with one, and the totals at the end must
// show the second round alone.
TEST_F(KVUSControlsTest, TheAgreementPanelLinksItsSecondLineAndTellsOnlyADelegate) {
  auto screen = platform::ui::ViewController::create();
  auto panel = KVUSAgreementView::create(Rect::make(0, 300, 375, 200));
  screen->view()->addSubview(panel);
  world.setRoot(screen);
  // The panel exposes its label as a weak pointer; locking it keeps the label alive for the rest
  // of the test.
  auto detail = panel->detailLabel.lock();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->linkAttributes(), platform::graphics::TextAttributes{});
  EXPECT_EQ(detail->attributedText()->string(), "Before login, please agree with our\nPrivacy & Agreenment");
  ASSERT_EQ(detail->links().size(), 1u);
  // The first line has 35 characters and the line break is one more, so the link starts at 36. Its
  // length of 20 is the whole second line. Changing the wording means recomputing both numbers.
  EXPECT_EQ(detail->links()[0].range, (platform::graphics::TextRange{36, 20}));
  EXPECT_TRUE(detail->links()[0].url.ends_with("v1/agreement.json"));

  // Without a delegate neither the link nor the button does anything.
  EXPECT_TRUE(tapLink(detail));
  tap(panel->confirmButton.lock());
  auto recorder = std::make_shared<LinkRecorder>();
  panel->delegate = recorder;
  EXPECT_TRUE(tapLink(detail));
  tap(panel->confirmButton.lock());
  ASSERT_EQ(recorder->links.size(), 1u);
  EXPECT_TRUE(recorder->links[0].ends_with("v1/agreement.json Privacy & Agreenment"));
  EXPECT_EQ(recorder->confirms, 1);
}

class KVUSWebPageTest : public KVUSControlsTest {
 protected:
  // The locale and the scripted engine are set before the page is made. Loading the view creates
  // the web view that the driver attaches to, and show comes last because appearing sends the
  // request, which a driver attached later would miss.
  std::unique_ptr<tarlin::test::WebDriver> open(const std::string& language) {
    base::Calendar::setDefaultLocale(language);
    platform::web::WebEngine::useScripted();  // the application's start-up chose fetching
    page = KVUSWebViewController::initWithURLTitle("https://agreement.example/page", "Privacy");
    page->loadViewIfNeeded();
    auto driver = std::make_unique<tarlin::test::WebDriver>(*page->myWebView.lock());
    show(page);
    return driver;
  }
  // Holds the page for as long as the test runs, since the driver works on that page's web view.
  std::shared_ptr<KVUSWebViewController> page;
};

// The header does not repeat the locale: Simplified Chinese becomes zh_CN, while the other locales
// tried here give en, Korean among them.
TEST_F(KVUSWebPageTest, EachAppearanceLoadsThePageWithTheLanguageHeader) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zh_Hans_CN", "zh_CN"}, {"en_US", "en"}, {"ko_KR", "en"}};
  for (const auto& [locale, header] : cases) {
    SCOPED_TRACE(locale);
    auto driver = open(locale);
    ASSERT_EQ(driver->requests().size(), 1u);
    const auto& request = driver->requests()[0].request;
    EXPECT_EQ(request.url, "https://agreement.example/page");
    EXPECT_EQ(request.timeoutInterval, 30);
    EXPECT_EQ(request.valueForHTTPHeaderField("lang"), header);
  }
  auto driver = open("en_US");
  // Covering the page and popping back makes it appear a second time, which must send a second
  // request through the same web view.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  world.settle();
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_EQ(driver->requests().size(), 2u) << "coming back reloads";
}

TEST_F(KVUSWebPageTest, OneTimerClimbsToTheHoldThenCompletesAndLaterLoadsShowNothing) {
  auto driver = open("en_US");
  auto bar = page->loadProgressView.lock();
  driver->start();
  auto first = page->myTimer;
  // Had the first timer kept running beside the new one, the bar would climb twice as fast, so the
  // second start has to invalidate it.
  driver->start();
  EXPECT_FALSE(first->isValid()) << "a second start leaves one timer";
  ASSERT_TRUE(page->myTimer && page->myTimer->isValid());

  // The extra fifth of a tick keeps the checks between two timer firings, away from rounding at
  // the boundary. One firing has happened here, for 0.05; nine more make ten, for 0.5.
  world.advance(kTick * 1.2);
  EXPECT_NEAR(bar->progress(), 0.05, 1e-9);
  world.advance(kTick * 9);
  EXPECT_NEAR(bar->progress(), 0.5, 1e-9);
  // Two seconds are 120 ticks, far more than the bar needs, yet it stops at 0.95 and stays visible
  // until the load ends.
  world.advance(2);
  EXPECT_NEAR(bar->progress(), 0.95, 1e-9);
  EXPECT_FALSE(bar->isHidden());

  // The end of a load does not move the bar by itself: the next firing fills it, and the one after
  // that hides it and drops the timer.
  driver->fail();
  world.advance(kTick);
  EXPECT_NEAR(bar->progress(), 1, 1e-9) << "a failed load completes the bar";
  world.advance(kTick);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(page->myTimer);

  // Once a load has ended, even a failed one, a new start creates no timer, so the bar stays
  // hidden for the rest of the page's life.
  driver->start();
  world.advance(kTick * 2);
  EXPECT_TRUE(bar->isHidden()) << "no progress once a load has finished";
  EXPECT_FALSE(page->myTimer);
}

}  // namespace
