/*
 * Presents the firmware upgrade screen over a plain root and follows it from the battery check to
 * success, failure or timeout. A scripted operation takes the place of the real upgrade: the
 * screen obtains it through the maker given to BandLogic and starts it, and the test then sends
 * progress or an ending back through the delegate. Results are read from the container shown, the
 * progress label and ring, and the analytics events recorded after a remembered count. The last
 * fixture installs no script and lets the simulated band go through a whole upgrade.
 */
#include "screens/devices/KVFirmwareUpdateViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <vector>

#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "band/sync/BandOperations.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "blesim/SimulatedBand.h"
#include "devworld/DataWorld.h"
#include "foundation/KVAppCommon.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/KVMDCircularProgressView.h"
#include "DevicesTestSupport.h"

namespace {

using tarlin::test::ScreenWorld;
using tarlin::test::UiQuery;
using Screen = KVFirmwareUpdateViewController;
using Lines = std::vector<std::string>;

// The band's side of an upgrade, driven by the test.
class ScriptedUpgrade : public BandFwUpgradeOperation {
 public:
  // The delegate is held weakly and locked for each report, so the script does not keep the screen
  // alive, and a report sent after the delegate has gone does nothing.
  explicit ScriptedUpgrade(std::weak_ptr<BandFwUpgradeDelegate> delegate) : delegate_(std::move(delegate)) {}
  bool isWorkingOn() const override { return working_; }
  // Starting reports nothing by itself. The screen stays in its waiting state until the test calls
  // progress(), succeed() or fail(), so each test decides when time passes and what arrives.
  void startFwUprade() override {
    working_ = true;
    ++starts;
  }
  // The value goes through unchanged, so NaN and numbers outside 0 to 100 reach the screen, which
  // has to deal with them.
  void progress(double percent) {
    if (auto d = delegate_.lock()) d->BandFwUpgradeLogicWithProgress(*this, percent);
  }
  // The working mark is cleared before the delegate hears of the end, so isWorkingOn() already
  // answers false inside the callback. fail() keeps the same order.
  void succeed() {
    working_ = false;
    if (auto d = delegate_.lock()) d->BandFwUpgradeLogicFwUpgradeSuccess(*this);
  }
  void fail() {
    working_ = false;
    if (auto d = delegate_.lock()) d->BandFwUpgradeLogicFwUpgradeFailWithError(*this, 7);
  }
  // Counts starts rather than holding a flag, so a test can tell a retry from the first start. It
  // is atomic because a test polls it while the start may come from another thread.
  std::atomic<int> starts{0};

 private:
  std::weak_ptr<BandFwUpgradeDelegate> delegate_;
  std::atomic<bool> working_{false};
};

// Nothing but the level varies between calls, so two battery records made here differ in what the
// gate looks at and in nothing else.
BandBatteryInfo batteryAt(uint8_t level) {
  // Charged on 2026-02-27, the week the world lives in.
  return BandBatteryInfo::initWithBandBatteryData({level, 26, 1, 27, 9, 0, 0, 0, 0, 1});
}

// On the signed-in world with its bound band; the upgrade itself is scripted
// unless a test lets the real one run.
class KVFirmwareUpdateViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices::test::startAnalytics();
    // The maker must be in place before a screen asks for its operation. Each call replaces
    // `upgrade`, so the tests always talk to the operation made last.
    BandLogic::setFwUpgradeLogicMaker([this](std::weak_ptr<BandFwUpgradeDelegate> delegate) {
      upgrade = std::make_shared<ScriptedUpgrade>(std::move(delegate));
      return upgrade;
    });
  }

  // Presented over a plain root, as the other screens present it.
  std::shared_ptr<Screen> present() {
    root = platform::ui::ViewController::create();
    world.setRoot(root);
    auto screen = std::make_shared<Screen>();
    root->presentViewController(screen, false);
    world.settle();
    return screen;
  }

  // `upgrade` is null until the maker has run, hence the null test before the count. A false
  // answer means that the wait ran out without a start.
  bool started() {
    return devices::test::runUntil([&] { return upgrade && upgrade->starts > 0; });
  }

  // The containers are asked in a fixed order and the first one shown gives the answer. "none" is
  // left for a screen that shows none of the three.
  std::string shownView(const Screen& screen) const {
    if (UiQuery::isShown(*screen.normalContainer)) return "normal";
    if (UiQuery::isShown(*screen.lowPowerContainer)) return "low power";
    if (UiQuery::isShown(*screen.failedContainer)) return "failed";
    return "none";
  }

  // Matches by prefix at position 0, so "BandRomUpgrade" also collects the LowPower, Success and
  // Failed events. `from` is an event count taken earlier, which keeps out what previous screens
  // recorded.
  Lines eventsNamed(const std::string& prefix, size_t from) const {
    Lines out;
    for (const std::string& e : devices::test::events(from)) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  // Declared first, so it is built before and destroyed after the root controller and the script
  // that the fixture holds.
  ScreenWorld world{ScreenWorld::Options{.signedInWeek = true}};
  std::shared_ptr<platform::ui::ViewController> root;
  std::shared_ptr<ScriptedUpgrade> upgrade;
};

TEST_F(KVFirmwareUpdateViewControllerTest, TheBatteryGateStopsAtFivePercentAndLetsSixThrough) {
  struct Case {
    uint8_t level;
    const char* view;
    Lines events;
    int starts;
  };
  // The refused level comes first on purpose. `upgrade` survives from one pass to the next, so
  // after a pass that started, started() could answer true at once from the old count.
  const Case cases[] = {
      {5, "low power", {"BandRomUpgrade", "BandRomUpgradeLowPower"}, 0},
      {6, "normal", {"BandRomUpgrade"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    KVBandInfo::defaultBandInfo()->updateBatteryInfo(batteryAt(c.level));
    const size_t before = devices::test::events().size();
    auto screen = present();
    const bool running = started();
    EXPECT_EQ(running, c.starts > 0);
    EXPECT_EQ(shownView(*screen), c.view);
    EXPECT_EQ(eventsNamed("BandRomUpgrade", before), c.events);
    EXPECT_TRUE(KVMainLogic::shareInstance()->isManualStop()) << "no automatic synchronisation while shown";
    if (c.starts == 0) {
      ASSERT_TRUE(world.driver().tap(screen->buttonLowPowerOK));
      EXPECT_TRUE(devices::test::runUntil([&] { return root->presentedViewController() == nullptr; }, 5));
      EXPECT_FALSE(KVMainLogic::shareInstance()->isManualStop()) << "restarted when it went";
    } else {
      // Ends the level 6 pass by the success path, so the root has nothing presented on it any
      // more.
      upgrade->succeed();
      EXPECT_TRUE(devices::test::runUntil([&] { return root->presentedViewController() == nullptr; }, 5));
    }
  }
}

// Progress shows as the number and the ring; values outside 0 to 100 are
// clamped, NaN is ignored; completion closes the screen and reports the time
// with six decimals.
TEST_F(KVFirmwareUpdateViewControllerTest, ProgressFillsTheRingAndCompletionClosesTheScreen) {
  auto screen = present();
  ASSERT_TRUE(started());
  EXPECT_EQ(screen->labelNormalProgress->text(), "0");
  struct Step {
    double value;
    const char* text;
    double ring;
  };
  // The order matters. NaN follows 37, so an unchanged "37" and 0.37 prove that it was ignored;
  // 140 becomes 100 and a full ring; -3 then becomes 0, which also shows that the display can go
  // back down.
  const Step steps[] = {
      {37, "37", 0.37}, {std::numeric_limits<double>::quiet_NaN(), "37", 0.37}, {140, "100", 1.0}, {-3, "0", 0.0}};
  for (const Step& step : steps) {
    upgrade->progress(step.value);
    world.settle();
    EXPECT_EQ(screen->labelNormalProgress->text(), step.text);
    // The label is right once the world has settled, but the ring gets there by animation, so it
    // is polled until it lies within a tiny distance of the target.
    EXPECT_TRUE(
        devices::test::runUntil([&] { return std::abs(screen->progressViewNormal->progress() - step.ring) < 1e-9; }, 5))
        << "the ring animates to " << step.ring;
  }
  const size_t before = devices::test::events().size();
  upgrade->succeed();
  EXPECT_TRUE(devices::test::runUntil([&] { return root->presentedViewController() == nullptr; }, 5));
  const Lines success = eventsNamed("BandRomUpgradeSuccess", before);
  ASSERT_EQ(success.size(), 1u);
  // regex_match has to cover the whole event, so a seventh decimal or a further attribute would
  // fail as well.
  EXPECT_TRUE(std::regex_match(success[0], std::regex(R"(BandRomUpgradeSuccess Time=\d+\.\d{6})"))) << success[0];
}

TEST_F(KVFirmwareUpdateViewControllerTest, AFailureShowsTheFailureViewWithWholeSecondsAndRetryStartsAgain) {
  auto screen = present();
  ASSERT_TRUE(started());
  // The failure comes 50 + 45.6 = 95.6 seconds after the start and is reported as "95", where
  // rounding would give "96". The report of 60 in between keeps each silent stretch short of the
  // progress timeout, which would otherwise end the upgrade first.
  upgrade->progress(40);
  world.advance(50);
  upgrade->progress(60);
  world.advance(45.6);
  const size_t before = devices::test::events().size();
  upgrade->fail();
  world.settle();
  EXPECT_EQ(shownView(*screen), "failed");
  EXPECT_TRUE(UiQuery::isShown(*screen->buttonContainer));
  EXPECT_FALSE(UiQuery::isShown(*screen->scalebuttonContainer));
  const auto all = platform::analytics::UsageAnalytics::shared()->events();
  // The last event is read only once the list is known to have grown, so it cannot be one from
  // before the failure.
  ASSERT_GT(all.size(), before);
  const auto& failed = all.back();
  EXPECT_EQ(failed.name, "BandRomUpgradeFailed");
  // The whole map is compared, so a missing attribute and an extra one both fail.
  EXPECT_EQ(failed.attributes, (std::map<std::string, std::string>{
                                   {"Time", "95"},
                                   {"FirmwareVersion", KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion()},
                                   {"APPVersion", KVAppCommon::appShortVersion()}}));

  ASSERT_TRUE(world.driver().tap(screen->buttonFailedRetry));
  EXPECT_EQ(shownView(*screen), "normal");
  EXPECT_EQ(screen->labelNormalProgress->text(), "0");
  // Two starts on the same object mean that the retry reuses the operation. A newly made one would
  // have replaced `upgrade` and would stand at 1.
  ASSERT_TRUE(devices::test::runUntil([&] { return upgrade->starts == 2; }));
}

// The controller ignores a start without a band and may never report: both
// end in the failure view, reported as failures, not in a ring held at 0.
TEST_F(KVFirmwareUpdateViewControllerTest, NoBandOrNoProgressForAMinuteEndsInTheFailureView) {
  auto screen = present();
  ASSERT_TRUE(started());
  upgrade->progress(12);
  size_t before = devices::test::events().size();
  // One second short of the limit the screen still waits; the next 1.5 seconds take it half a
  // second past. The wait is measured from the last report, the 12 above.
  world.advance(Screen::kProgressTimeout - 1);
  EXPECT_EQ(shownView(*screen), "normal");
  world.advance(1.5);
  EXPECT_EQ(shownView(*screen), "failed");
  EXPECT_EQ(eventsNamed("BandRomUpgradeFailed", before).size(), 1u);
  upgrade->progress(50);  // a late value changes nothing
  world.settle();
  EXPECT_EQ(shownView(*screen), "failed");

  ASSERT_TRUE(world.driver().tap(screen->buttonFailedOK));
  ASSERT_TRUE(devices::test::runUntil([&] { return root->presentedViewController() == nullptr; }, 5));
  // The band is removed only after the first screen has closed, so the second one starts without a
  // band from its first appearance.
  KVBandInfo::defaultBandInfo()->clear();
  ASSERT_FALSE(KVBandInfo::defaultBandInfo()->hasBindedBand());
  before = devices::test::events().size();
  auto second = present();
  EXPECT_EQ(shownView(*second), "failed");
  EXPECT_EQ(eventsNamed("BandRomUpgradeFailed", before).size(), 1u);
}

TEST_F(KVFirmwareUpdateViewControllerTest, EveryAppearanceRecordsTheUpgradeScreen) {
  // Level 3 is below the gate, so each appearance records the screen and the low power notice and
  // no upgrade interferes. Dismissing the cover makes the screen appear a second time, hence four
  // events.
  KVBandInfo::defaultBandInfo()->updateBatteryInfo(batteryAt(3));
  const size_t before = devices::test::events().size();
  auto screen = present();
  auto cover = platform::ui::ViewController::create();
  screen->presentViewController(cover, false);
  world.settle();
  cover->dismissViewControllerAnimated(false);
  world.settle();
  EXPECT_EQ(eventsNamed("BandRomUpgrade", before),
            (Lines{"BandRomUpgrade", "BandRomUpgradeLowPower", "BandRomUpgrade", "BandRomUpgradeLowPower"}));
}

// The real upgrade: the simulated band running the older firmware takes the
// carried image and comes back with its version.
class FirmwareUpgradeOfTheSimulatedBand : public ::testing::Test {
 protected:
  ScreenWorld world{ScreenWorld::Options{.signedInWeek = true, .olderFirmware = true}};
};

TEST_F(FirmwareUpgradeOfTheSimulatedBand, TheBandReachesTheCarriedVersion) {
  auto root = platform::ui::ViewController::create();
  world.setRoot(root);
  // This reference keeps the controller alive after its dismissal, so that its label can still be
  // read below.
  auto screen = std::make_shared<Screen>();
  root->presentViewController(screen, false);
  // The screen closing does not tell success from a cancelled failure, which is why the label is
  // checked next.
  ASSERT_TRUE(devices::test::runUntil([&] { return root->presentedViewController() == nullptr; }, 900));
  EXPECT_EQ(screen->labelNormalProgress->text(), "100") << "closed on completion, not on a failure";
  // The version is read from the simulated band's own record, not from the app's store, and gets
  // time of its own after the screen has closed.
  ASSERT_TRUE(
      devices::test::runUntil([&] { return world.data().band()->deviceRecord().firmwareVersion == 0x0610080Au; }, 120));
}

}  // namespace
