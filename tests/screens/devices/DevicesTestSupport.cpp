/*
 * Gives the band screen tests their registration, analytics, alert and progress-indicator helpers,
 * and the fixture that ties them to the simulated band. The free functions work on state shared by
 * the whole process (registries, the analytics log, the window list), so a test notes the event
 * count first and reads what was recorded after it. The fixture sets up the band world before it
 * registers screens, and clears the window, the indicator and the alerts before that world ends.
 */
#include "DevicesTestSupport.h"

#include <gtest/gtest.h>

#include "discovery/DiscoveryPages.h"
#include "platform/Dispatch.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "screens/devices/DevicesScreens.h"
#include "support/Waits.h"

namespace devices::test {

void registerDevicesScreensAlone() {
  base::Status devices = screens::devices::registerDevicesScreens();
  EXPECT_TRUE(devices.ok()) << devices.error().message;
  base::Status help = discovery::registerDiscoveryPages();
  EXPECT_TRUE(help.ok()) << help.error().message;
}

void startAnalytics() {
  auto analytics = platform::analytics::UsageAnalytics::shared();
  // The library object is shared, so one that already runs is left as it is.
  if (!analytics->isStarted()) analytics->start("key", 0, "test");
}

std::vector<std::string> events(size_t from) {
  std::vector<std::string> out;
  const auto all = platform::analytics::UsageAnalytics::shared()->events();
  for (size_t i = from; i < all.size(); ++i) {
    std::string line = all[i].name;
    for (const auto& [k, v] : all[i].attributes) line += " " + k + "=" + v;
    out.push_back(line);
  }
  return out;
}

}  // namespace devices::test

namespace devices::test {

bool runUntil(const std::function<bool()>& done, double seconds) { return tarlin::test::runUntil(done, seconds, 0.05); }

}  // namespace devices::test

namespace devices::test {

std::shared_ptr<KVAlertView> shownAlert() {
  std::shared_ptr<KVAlertView> shown;
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
    // A later match replaces an earlier one, so the last window in the list wins when several
    // alerts are visible.
    if (alert && alert->isVisible()) shown = alert;
  }
  return shown;
}

bool answerAlert(long index) {
  auto alert = shownAlert();
  if (!alert) return false;
  // An index other than the cancel one goes to the first other button, so 1 and 2 act alike.
  if (index == alert->cancelButtonIndex()) {
    alert->buttonCancelTapped();
  } else {
    alert->buttonFirstOtherTapped();
  }
  platform::runFor(0.5);
  return true;
}

}  // namespace devices::test

namespace devices::test {

void BandScreensTest::SetUp() {
  BandLogicWorld::SetUp();
  registerDevicesScreensAlone();
  startAnalytics();
}

void BandScreensTest::TearDown() {
  world.keyWindow()->setRootViewController(nullptr);
  ZRProgressHUD::dismiss();
  while (shownAlert()) answerAlert(0);
  // What the dismissals started runs out here, while the band world still exists.
  world.advance(2);
  BandLogicWorld::TearDown();
}

void BandScreensTest::show(const std::shared_ptr<platform::ui::ViewController>& screen) {
  navigation = world.showInNavigation(screen);
}

bool BandScreensTest::hudShows() {
  auto hud = ZRProgressHUD::sharedView();
  return hud && hud->superview();
}

bool BandScreensTest::outcome() {
  // The wait below ends at once when no indicator is up, so queued work runs first and can still
  // show it.
  world.settle();
  return runUntil([] { return !hudShows(); }, 60);
}

std::string BandScreensTest::alertMessage() {
  auto alert = shownAlert();
  return alert ? alert->message() : std::string();
}

void BandScreensTest::tap(const std::shared_ptr<platform::ui::View>& view) {
  // A failed ASSERT leaves this helper alone: the queue is not run, and the calling test goes on
  // with the failure recorded.
  ASSERT_TRUE(world.driver().tap(view));
  world.settle();
}

void BandScreensTest::silenceBand() {
  blesim::SimulatedBand::Misbehaviour silent;
  silent.silent = true;
  band_->setMisbehaviour(silent);
}

}  // namespace devices::test
