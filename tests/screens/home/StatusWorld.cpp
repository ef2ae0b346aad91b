/*
 * Sets up the home status screen for a test, takes it down again, and makes the timeline items a
 * test can feed it. open() has to run before show(), because show() hands its navigation stack to
 * the world that open() creates. Usage events come from the shared analytics object and not from
 * the world, so a test notes eventCount() first and passes it to events() to see just what it
 * caused.
 */
#include "StatusWorld.h"

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "shell/KVAppDelegate.h"
#include "support/TestSupport.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "support/Waits.h"

namespace home::test {

// The navigation stack is released before the world that shows it. A test that never opened the
// world can still end here, since resetting an empty pointer does nothing.
void StatusScreenTest::TearDown() {
  navigation_.reset();
  world_.reset();
  KVTabbarViewController::resetForTesting();
  if (locale_) base::Calendar::setDefaultLocale(*locale_);
}

void StatusScreenTest::open(tarlin::test::ScreenWorld::Options options, const char* language, const char* locale) {
  // Set after the caller's options arrive, so a false passed in for this one has no effect.
  options.signedInWeek = true;
  world_ = std::make_unique<tarlin::test::ScreenWorld>(options);
  auto analytics = platform::analytics::UsageAnalytics::shared();
  if (!analytics->isStarted()) analytics->start("key", 0, "test");
  // The launch's home screen would hear the band too.
  if (auto delegate = KVAppDelegate::sharedInstance(); delegate && delegate->window()) {
    delegate->window()->setRootViewController(nullptr);
  }
  if (language) {
    // A failed ASSERT returns from open() at once, so the locale stays unchanged and the world is
    // not settled.
    ASSERT_TRUE(platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages"));
  }
  if (locale) {
    // The old default is saved before it is replaced; TearDown restores it only when this value is
    // set.
    locale_ = base::Calendar::defaultLocale();
    base::Calendar::setDefaultLocale(locale);
  }
  world_->settle();
}

std::shared_ptr<KVStatusViewController> StatusScreenTest::show() {
  auto made =
      platform::ui::NibRegistry::shared().instantiateInitialViewController(KVStatusViewController::kStoryboardName);
  EXPECT_TRUE(made.ok());
  // EXPECT records the failure but lets the function go on, so the early return keeps value() from
  // being read on a failed result.
  if (!made.ok()) return nullptr;
  auto screen = std::dynamic_pointer_cast<KVStatusViewController>(made.value());
  navigation_ = platform::ui::NavigationController::withRootViewController<KVNavigationController>(screen);
  navigation_->setNavigationBarHidden(true);
  world_->setRoot(navigation_);
  return screen;
}

bool StatusScreenTest::runUntil(const std::function<bool()>& done, double seconds) {
  return tarlin::test::runUntil(done, seconds, 0.05);
}

std::vector<std::string> StatusScreenTest::events(size_t from) {
  std::vector<std::string> out;
  const auto all = platform::analytics::UsageAnalytics::shared()->events();
  // With five events recorded, from = 3 gives the names at 3 and 4; a start past the end gives an
  // empty list.
  for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].name);
  return out;
}

size_t StatusScreenTest::eventCount() { return platform::analytics::UsageAnalytics::shared()->events().size(); }

std::vector<std::string> StatusScreenTest::consoleOf(const std::function<void()>& run) {
  platform::ConsoleCapture capture = platform::Console::capture();
  run();
  return capture.lines();
}

std::shared_ptr<ActivitySleeps> StatusScreenTest::sleep() {
  auto made = std::make_shared<ActivitySleeps>();
  made->timeStart = -50;
  made->timeEnd = 422;
  made->sleepTime = 452;
  made->sleepDeepTime = 160;
  made->sleepLightTime = 262;
  return made;
}

std::shared_ptr<ActivitySteps> StatusScreenTest::walk(float start, float end, int64_t steps) {
  auto made = std::make_shared<ActivitySteps>();
  made->timeStart = start;
  made->timeEnd = end;
  made->walkStepCount = steps;
  // The default 1200 steps give a distance of 840 and 40 calories. The calories use integer
  // division, so 1219 steps also give 40.
  made->walkDistance = steps * 0.7;
  made->walkCalories = steps / 30;
  return made;
}

std::shared_ptr<ActivityRunWithGPS> StatusScreenTest::phoneRun(float start, const std::string& trackId,
                                                               const std::string& source) {
  auto made = std::make_shared<ActivityRunWithGPS>();
  made->timeStart = start;
  made->timeEnd = start + 30;
  made->runDistance = 5200;
  made->paceStr = "6'00\"";
  made->runCalories = 310;
  made->trackID = trackId;
  made->source = source;
  return made;
}

std::shared_ptr<ActivitySingleWord> StatusScreenTest::word(const std::string& text, const std::string& link,
                                                           const std::string& linkTitle) {
  auto made = std::make_shared<ActivitySingleWord>();
  made->word = text;
  made->wordLinkURL = link;
  made->wordLinkTitle = linkTitle;
  return made;
}

}  // namespace home::test
