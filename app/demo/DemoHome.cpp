/*
 * Takes the home screen through one synchronisation and one energy conversion, and tells the
 * stage's story what the user would see. The demo waits off the main queue: short sync blocks
 * touch the screens, and between them it polls while the app does its own work. Each stage needs
 * the one before it: the walk is stored before the pull, the synchronisation ends before the
 * timeline is read, and the report is awaited before the bar is converted. A stage that fails or
 * runs out of time ends the run with false.
 */
#include "DemoSteps.h"
#include "foundation/KVLogger.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "band/sync/BandLogic.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "devcloud/MobileActivityService.h"
#include "devworld/Development.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyConvertView.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/home/KVStatusCellModel.h"
#include "screens/home/KVStatusViewController.h"
#include "shell/KVAppDelegate.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 120;
constexpr double kPoll = 0.05;
constexpr int kWalkMinutes = 30;
// How much further than its threshold the user pulls.
constexpr double kPullBeyond = 10;

// The home screen the window shows once the delegate shows the main screens
// (the demo's sign-in left the welcome screen: the profile came after it).
std::shared_ptr<KVStatusViewController> shownHome() {
  auto delegate = KVAppDelegate::sharedInstance();
  if (!delegate) return nullptr;
  // The main screens have to be in place before the window's root is read, because the lookup
  // below expects the navigation stack they bring.
  delegate->gotoMainVC();
  auto root = delegate->window() ? delegate->window()->rootViewController() : nullptr;
  auto stack = std::dynamic_pointer_cast<platform::ui::NavigationController>(root);
  if (!stack || stack->viewControllers().empty()) return nullptr;
  // The bottom of the stack is taken, not the top, so a screen pushed above the main one does not
  // hide it.
  auto main = stack->viewControllers().front();
  if (auto tabs = std::dynamic_pointer_cast<KVTabbarViewController>(main)) main = tabs->statusViewController();
  return std::dynamic_pointer_cast<KVStatusViewController>(main);
}

// Runs `check` on the main queue every 50 ms of clock time until it holds.
bool waitOnMain(const std::function<bool()>& check) {
  // The limit adds up the sleeps only, not the time spent in `check`: 120 s in steps of 0.05 s is
  // about 2,400 checks. Sleeping outside the sync block leaves the main queue free for the very
  // work being awaited.
  for (double waited = 0; waited < kLimitSeconds; waited += kPoll) {
    bool done = false;
    platform::mainQueue().sync([&] { done = check(); });
    if (done) return true;
    platform::Clock::current().sleepFor(kPoll);
  }
  return false;
}

}  // namespace

// The home screen as the user meets it: a walk since the last
// synchronisation, a pull on the timeline, the band's percentage on the
// ring, the rebuilt timeline, the diagnostics report at the cloud and the
// energy bar's conversion.
bool pullToSyncOnHome(Stage& stage) {
  Narrator& story = stage.story;
  std::shared_ptr<KVStatusViewController> home;
  platform::mainQueue().sync([&] { home = shownHome(); });
  if (!home) {
    story.say("Home: the main screens show no home screen");
    return false;
  }
  devworld::storeWalkEndingNow(*stage.band, kWalkMinutes);
  auto& activities = stage.development.mobileActivities();
  // Counted before the pull, so that a report already at the cloud is not taken for the one this
  // synchronisation sends.
  const size_t reported = activities.activities().size();

  std::mutex mutex;  // guards percents
  std::vector<int> percents;
  base::Subscription heard;
  double pulled = 0;
  platform::mainQueue().sync([&] {
    // Subscribed in the same block as the pull and ahead of it, so the first percentage cannot
    // slip by unheard.
    heard = BandLogic::shareInstance()->syncSignal().subscribeNext([&](const double& percent) {
      std::lock_guard lock(mutex);
      // The cast cuts off the fraction: 99.9 is kept as 99.
      percents.push_back(static_cast<int>(percent));
    });
    // The finger's pull, then its release, as the table tells its delegate.
    pulled = home->headerLayout().syncOffsetY + kPullBeyond;
    home->tableView->setContentOffset({0, -pulled});
    // False says that the list does not coast on after the finger lifts. The offset is still at
    // the pulled position here and returns to zero only afterwards.
    home->scrollViewDidEndDraggingWillDecelerate(*home->tableView, false);
    home->tableView->setContentOffset({0, 0});
  });
  bool started = false;
  // Read before any waiting: a ring that never started also counts as "not synchronising", so the
  // wait below would succeed at once and report a synchronisation that did not happen.
  platform::mainQueue().sync([&] { started = home->isSyncZenTrixData(); });
  const std::string pull = base::stringWithFormat(
      "Home: a %d-minute walk since the last synchronisation; pulled down "
      "%.0f pt (threshold %.0f), the ring",
      kWalkMinutes, pulled, home->headerLayout().syncOffsetY);
  if (!started) story.say(pull + " did not start");
  if (!started || !waitOnMain([&] { return !home->isSyncZenTrixData(); })) return false;
  platform::mainQueue().sync([&] { heard.unsubscribe(); });
  std::string shown;
  {
    std::lock_guard lock(mutex);
    // Percentages 10, 55 and 100 become "10% 55% 100%".
    for (size_t i = 0; i < percents.size(); ++i) shown += (i == 0 ? "" : " ") + std::to_string(percents[i]) + "%";
  }
  story.say(pull + " showed " + (shown.empty() ? std::string("no percentage") : shown) + " and its check mark");

  size_t rows = 0, sections = 0;
  std::string walk = "no walk";
  platform::mainQueue().sync([&] {
    sections = home->dataSource().size();
    for (const auto& section : home->dataSource()) {
      rows += section.size();
      for (const auto& row : section) {
        // The placeholder text doubles as the "not found yet" flag, so the first walk met is kept.
        // Calling it the latest relies on the data source listing newer rows first.
        if (row->itemType == KVStatusCellModel::kWalk && walk == "no walk") {
          walk = base::stringWithFormat("latest walk %@-%@, %ld steps", row->startTime(), row->endTime(),
                                        static_cast<long>(row->walkStepCount));
        }
      }
    }
  });
  const std::string refreshed =
      base::stringWithFormat("  timeline: %zu rows in %zu sections, %@", rows, sections, walk);

  if (!waitOnMain([&] { return activities.activities().size() > reported; })) {
    story.say(refreshed + "; no diagnostics report reached the cloud");
    return false;
  }
  // The report is JSON within JSON: "details" is a string that holds a document of its own, hence
  // the second parse.
  const base::json body = base::parseJson(activities.activities().back().body);
  const base::json details = body.is_object() && body.value("details", base::json()).is_string()
                                 ? base::parseJson(body["details"].get<std::string>())
                                 : base::json();
  story.say(refreshed + base::stringWithFormat("; diagnostics: firmware %@, %ld reboots, clock %@",
                                               details.value("firmwareVersion", "?"),
                                               static_cast<long>(details.value("rebootCount", 0)),
                                               details.value("newTimeAfterSync", 0.0) > 0 ? "read back" : "unknown"));
  KVLogger::log(base::stringWithFormat("[Demo]   diagnostics at the cloud (%@), last charge %@",
                                       activities.activities().back().activityType,
                                       details.value("lastCharge", 0.0) > 0 ? "known" : "unknown"));

  uint64_t energy = 0, before = 0;
  platform::mainQueue().sync([&] {
    // The bar is refreshed before its value is read, and both figures are taken before the
    // conversion in the same block, so no other main-queue work can change them in between.
    TLEnergyBar::updateEnergyBarValue();
    energy = TLEnergyBar::currentValue();
    before = TLEnergyCenter::shareInstance()->totalCredic();
    home->convertEnergy();  // what a tap on the bar does
  });
  // The cover being gone marks the end of the conversion. If none was put up, the first check
  // already passes.
  if (!waitOnMain([&] { return home->convertingCover() == nullptr; })) return false;
  std::string digits;
  uint64_t after = 0;
  platform::mainQueue().sync([&] {
    after = TLEnergyCenter::shareInstance()->totalCredic();
    auto window = home->view()->window();
    auto root = window && window->rootViewController() ? window->rootViewController()->view() : nullptr;
    // The conditional yields a copy of the list, so a tap that removes an overlay does not disturb
    // the loop. The label is read before that tap.
    for (const auto& view : root ? root->subviews() : std::vector<std::shared_ptr<platform::ui::View>>{}) {
      if (auto overlay = std::dynamic_pointer_cast<TLEnergyConvertView>(view)) {
        if (auto label = overlay->label()) digits = label->text();
        overlay->bgTapped();
      }
    }
  });
  if (energy == 0) {
    // Just after midnight the day has no steps yet: the bar says so and sends nothing.
    story.say("  the energy bar held nothing to convert yet; a tap only told so");
    // With nothing to convert, success means that no overlay showed digits and the credit did not
    // move.
    return digits.empty() && after == before;
  }
  story.say(
      base::stringWithFormat("  energy converted from the bar: %llu energy, credit %llu -> %llu, the overlay "
                             "showing \"%@\"",
                             static_cast<unsigned long long>(energy), static_cast<unsigned long long>(before),
                             static_cast<unsigned long long>(after), digits));
  // The credit must grow by exactly what the bar held: 40 energy on a credit of 100 has to give
  // 140.
  return !digits.empty() && after == before + energy;
}

}  // namespace demo
