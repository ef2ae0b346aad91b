/*
 * Runs the web view wrapper on both of its engines and checks the progress bar, the reports to its
 * delegate and the choice of engine. open() installs a phone with a given system version, builds a
 * wrapper on it and attaches a recording delegate; a driver then plays the part of the engine by
 * starting, finishing or failing loads. The old engine's bar is worked out from counted loads, the
 * new engine's from its reported progress. Both bars fade over one second of simulated time.
 */
#include "web/KLWebView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"

namespace {

using platform::ui::Rect;
using platform::web::ClassicWebView;
using platform::web::ModernWebView;
using tarlin::test::ScreenWorld;
using tarlin::test::WebDriver;
using Lines = std::vector<std::string>;

constexpr const char* kOldSystem = "7.1";
// The major version has two digits on purpose: compared as text, "10.2" would sort before "8" and
// choose the old engine.
constexpr const char* kNewSystem = "10.2";

// Writes every report as a line, checks it names the wrapper, refuses
// addresses containing "blocked".
class RecordingDelegate : public KLWebViewDelegate {
 public:
  // The line is written before the decision, so refused addresses are recorded too. The number
  // tells how a load began: one asked for through the wrapper gives 5 on the old engine and -1 on
  // the new, while a followed link on the new engine gives 0.
  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(KLWebView& webView,
                                                                      const platform::web::URLRequest& request,
                                                                      int64_t navigationType) override {
    note(webView, "ask " + request.url + " " + std::to_string(navigationType));
    return request.url.find("blocked") == std::string::npos;
  }
  void webViewDidStartLoad(KLWebView& webView) override { note(webView, "start"); }
  void webViewDidFinishLoad(KLWebView& webView) override { note(webView, "finish"); }
  void webViewDidFailLoadWithError(KLWebView& webView, const base::Error& error) override {
    note(webView, "fail " + std::to_string(error.code));
  }

  // Used only for comparing addresses. It must be set before the first report, which open() does.
  const KLWebView* wrapper = nullptr;
  Lines lines;

 private:
  void note(KLWebView& webView, std::string line) {
    EXPECT_EQ(&webView, wrapper) << "reported with the wrapper itself";
    lines.push_back(std::move(line));
  }
};

// Each call of open() replaces the wrapper but keeps the same delegate, so recorded lines add up
// across calls within a test.
class KLWebViewTest : public ::testing::Test {
 protected:
  // A screen holding a new wrapper, made on a phone of that system version.
  void open(const char* systemVersion) {
    platform::ui::DeviceProfile phone = platform::ui::DeviceProfile::current();
    phone.systemVersion = systemVersion;
    // Must come before the wrapper is made, because the engine is picked from the installed
    // profile at that moment.
    platform::ui::DeviceProfile::install(phone);
    auto host = platform::ui::ViewController::create();
    wrapper = KLWebView::initWithFrame(Rect::make(0, 64, 375, 603));
    host->view()->addSubview(wrapper);
    world.setRoot(host);
    delegate->wrapper = wrapper.get();
    wrapper->delegate = delegate;
  }

  // Null when the wrapper runs the other engine, which is what driver() uses to tell the two
  // apart.
  std::shared_ptr<ClassicWebView> classic() const {
    return std::dynamic_pointer_cast<ClassicWebView>(wrapper->realWebView());
  }
  std::shared_ptr<ModernWebView> modern() const {
    return std::dynamic_pointer_cast<ModernWebView>(wrapper->realWebView());
  }
  // Drives whichever engine the wrapper holds now. A driver taken before another open() still
  // belongs to the previous wrapper's engine.
  std::unique_ptr<WebDriver> driver() const {
    if (auto old = classic()) return std::make_unique<WebDriver>(*old);
    return std::make_unique<WebDriver>(*modern());
  }
  const platform::ui::ProgressView& bar() const { return *wrapper->progressView(); }

  ScreenWorld world;
  std::shared_ptr<KLWebView> wrapper;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(KLWebViewTest, TheEngineIsChosenOnceByTheSystemVersion) {
  struct Case {
    const char* version;
    const char* engine;
  };
  // The versions lie around the boundary at 8: "7.1.2" has a third part and "8" has no minor part,
  // and both must still be read properly.
  for (const Case& c : {Case{"7.1", "ClassicWebView"}, Case{"7.1.2", "ClassicWebView"}, Case{"8.0", "ModernWebView"},
                        Case{"8", "ModernWebView"}, Case{"10.2", "ModernWebView"}}) {
    open(c.version);
    EXPECT_STREQ(wrapper->realWebView()->className(), c.engine) << c.version;
    // The engine's frame is relative to the wrapper, so it starts at 0 although the wrapper itself
    // sits at 64.
    EXPECT_EQ(wrapper->realWebView()->frame(), Rect::make(0, 0, 375, 603));
    EXPECT_TRUE(wrapper->showProgress);
    EXPECT_EQ(bar().frame(), Rect::make(0, 0, 375, 2));
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(wrapper->subviews().back(), wrapper->progressView()) << "in front of the page";
  }
  // The wrapper left from the last round was built for 10.2. Installing an older phone now must
  // not change its engine.
  platform::ui::DeviceProfile older = platform::ui::DeviceProfile::current();
  older.systemVersion = kOldSystem;
  platform::ui::DeviceProfile::install(older);
  EXPECT_STREQ(wrapper->realWebView()->className(), "ModernWebView") << "chosen once, at set-up";
}

TEST_F(KLWebViewTest, TheOldEnginesShadowsAreHiddenAndItsIndicatorShown) {
  open(kOldSystem);
  auto page = classic();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->backgroundColor(), platform::ui::Color::clear());
  EXPECT_TRUE(page->scrollView()->showsVerticalScrollIndicator);
  // The count keeps the loop from passing without having met an image view.
  int shadows = 0;
  for (const auto& inner : page->scrollView()->subviews()) {
    if (!inner->isKindOfClass("ImageView")) continue;
    ++shadows;
    EXPECT_TRUE(inner->isHidden());
  }
  EXPECT_EQ(shadows, 2);
}

// Here loadingCount counts loads that started and totalCount those that ended, and the bar shows
// ended over started. Two starts and one finish give 1/2 = 0.5; the second finish gives 2/2 = 1,
// after which both counts return to zero.
TEST_F(KLWebViewTest, OldEngineCountsTheLoadsOfTwoFramesAndFadesOnceTheDocumentIsComplete) {
  open(kOldSystem);
  auto web = driver();
  // Switched on by hand, so that the check further down proves the wrapper switched it off.
  platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(true);
  wrapper->setUrlString("https://a.example/");
  EXPECT_EQ(wrapper->urlString(), "https://a.example/");
  web->start();
  EXPECT_FALSE(bar().isHidden());
  EXPECT_DOUBLE_EQ(bar().progress(), 0.1);
  web->navigateFrame("https://ads.example/frame");
  web->start();
  EXPECT_DOUBLE_EQ(bar().progress(), 0.1) << "a later start keeps the bar where it is";
  web->finish();
  EXPECT_DOUBLE_EQ(bar().progress(), 0.5);
  EXPECT_EQ(wrapper->loadingCount, 2);
  EXPECT_EQ(wrapper->totalCount, 1);
  world.advance(2);
  EXPECT_FALSE(bar().isHidden()) << "one load still runs";

  web->finish();
  EXPECT_DOUBLE_EQ(bar().progress(), 1.0);
  EXPECT_EQ(wrapper->loadingCount, 0);
  EXPECT_EQ(wrapper->totalCount, 0);
  // The alpha takes its final value as soon as the fade begins; only the hiding waits for the end
  // of the animation. The steps of 0.99 and 0.02 seconds fall on either side of that one-second
  // mark.
  EXPECT_DOUBLE_EQ(bar().alpha(), KLWebView::kFadedAlpha);
  EXPECT_FALSE(platform::ui::Application::sharedApplication().isNetworkActivityIndicatorVisible());
  world.advance(0.99);
  EXPECT_FALSE(bar().isHidden()) << "still fading";
  world.advance(0.02);
  EXPECT_TRUE(bar().isHidden());
  EXPECT_EQ(delegate->lines, (Lines{"ask https://a.example/ 5", "start", "ask https://ads.example/frame 5", "start",
                                    "finish", "finish"}));
}

TEST_F(KLWebViewTest, OldEngineKeepsTheBarWhileTheDocumentIsNotComplete) {
  open(kOldSystem);
  auto web = driver();
  wrapper->loadRequest("https://a.example/");
  // Set before the load finishes, when the wrapper asks for the state. The bar then reaches 1
  // because the one started load has ended, but neither the fade nor the reset of the counts may
  // follow.
  web->answerScript("document.readyState", "interactive");
  web->start();
  web->finish();
  EXPECT_DOUBLE_EQ(bar().progress(), 1.0);
  world.advance(2);
  EXPECT_FALSE(bar().isHidden());
  EXPECT_EQ(wrapper->loadingCount, 1) << "counts kept until the page is complete";
}

// A failure has to count as an end. Otherwise the two starts here would never be matched, the bar
// would stop at 0.5 and it would stay on screen.
TEST_F(KLWebViewTest, OldEngineCountsAFailedFrameAsEndedSoTheBarStillFades) {
  open(kOldSystem);
  auto web = driver();
  wrapper->loadRequest("https://a.example/");
  web->start();
  web->navigateFrame("https://ads.example/frame");
  web->start();
  web->fail(-1001);
  EXPECT_DOUBLE_EQ(bar().progress(), 0.5);
  web->finish();
  world.advance(1.01);
  EXPECT_TRUE(bar().isHidden());
  EXPECT_EQ(delegate->lines.back(), "finish");
  EXPECT_EQ(delegate->lines[delegate->lines.size() - 2], "fail -1001");
}

// The fade leaves the bar's alpha at its faded value, so showing it again takes both unhiding it
// and restoring the alpha. The progress must also fall from 1 back to 0.1.
TEST_F(KLWebViewTest, OldEngineShowsTheBarAtFullOpacityForTheNextPage) {
  open(kOldSystem);
  auto web = driver();
  wrapper->loadRequest("https://a.example/");
  web->start();
  web->finish();
  world.advance(1.01);
  ASSERT_TRUE(bar().isHidden());
  web->navigate("https://a.example/next");
  web->start();
  EXPECT_FALSE(bar().isHidden());
  EXPECT_DOUBLE_EQ(bar().alpha(), 1.0);
  EXPECT_DOUBLE_EQ(bar().progress(), 0.1);
}

TEST_F(KLWebViewTest, NewEngineFollowsTheEstimatedProgressAndFadesAtOne) {
  open(kNewSystem);
  auto web = driver();
  // Capturing starts before the load, so the line logged for the progress change is caught. It
  // prints six decimals, hence 0.300000 for 0.3.
  auto console = platform::Console::capture();
  wrapper->setUrlString("https://a.example/");
  web->start();
  web->setProgress(0.3);
  EXPECT_FALSE(bar().isHidden());
  EXPECT_DOUBLE_EQ(bar().alpha(), 1.0);
  EXPECT_DOUBLE_EQ(bar().progress(), 0.3);
  ASSERT_FALSE(console.lines().empty());
  EXPECT_EQ(console.lines().back(), "[KLWebView]正在加载:0.300000");

  // Progress 1 starts the fade on this engine; no loads are counted and no document state is asked
  // for.
  web->setProgress(1);
  web->finish();
  EXPECT_DOUBLE_EQ(bar().alpha(), KLWebView::kFadedAlpha);
  world.advance(0.99);
  EXPECT_FALSE(bar().isHidden());
  world.advance(0.02);
  EXPECT_TRUE(bar().isHidden());

  web->navigate("https://a.example/next");
  web->start();
  web->setProgress(0.2);
  EXPECT_FALSE(bar().isHidden());
  EXPECT_DOUBLE_EQ(bar().alpha(), 1.0) << "a new navigation shows it again at full opacity";
  EXPECT_DOUBLE_EQ(bar().progress(), 0.2);
  EXPECT_EQ(delegate->lines,
            (Lines{"ask https://a.example/ -1", "start", "finish", "ask https://a.example/next 0", "start"}));
}

// An accepted new-window link is asked about twice: first as the link, with 0, then as the
// wrapper's own load in place, with -1. A refused one is asked about once and never reaches the
// requested addresses.
TEST_F(KLWebViewTest, ALinkForANewWindowLoadsInTheWrapperUnlessRefused) {
  open(kNewSystem);
  auto web = driver();
  wrapper->loadRequest("https://a.example/");
  EXPECT_TRUE(web->navigate("https://b.example/", WebDriver::NavigationKind::link, WebDriver::FrameTarget::newWindow));
  EXPECT_FALSE(
      web->navigate("https://b.example/blocked", WebDriver::NavigationKind::link, WebDriver::FrameTarget::newWindow));
  EXPECT_EQ(web->requestedURLs(), (Lines{"https://a.example/", "https://b.example/"}));
  EXPECT_EQ(modern()->URL(), "https://b.example/");
  EXPECT_EQ(delegate->lines, (Lines{"ask https://a.example/ -1", "ask https://b.example/ 0",
                                    "ask https://b.example/ -1", "ask https://b.example/blocked 0"}))
      << "the load in place is a navigation of its own";
}

TEST_F(KLWebViewTest, ADelegateThatImplementsNothingLetsEverythingLoad) {
  for (const char* version : {kOldSystem, kNewSystem}) {
    open(version);
    // Takes the place of the recorder that open() attached, so the recorder's lines must stay
    // empty while both engines run through a start, progress and a failure.
    wrapper->delegate = std::make_shared<KLWebViewDelegate>();
    auto web = driver();
    wrapper->loadRequest("https://a.example/");
    EXPECT_TRUE(web->navigate("https://a.example/next"));
    web->start();
    web->setProgress(0.4);
    web->fail(-1009);
    EXPECT_EQ(web->requestedURLs(), (Lines{"https://a.example/", "https://a.example/next"})) << version;
    EXPECT_FALSE(bar().isHidden()) << "the bar still moves";
    EXPECT_TRUE(delegate->lines.empty());
  }
}

}  // namespace
