#include "DemoSteps.h"

#include <atomic>
#include <optional>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "blesim/SimulatedBand.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/notifications/LocalNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVLocalNotificationCommon.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 120;

platform::notifications::SimulatedLocalNotificationCenter* center() {
  return dynamic_cast<platform::notifications::SimulatedLocalNotificationCenter*>(
      &platform::notifications::LocalNotificationCenter::shared());
}

// Asks the band for a synchronisation, as the home screen's pull does, and waits for its outcome.
bool synchronise() {
  auto controller = BandLogic::shareInstance();
  std::atomic<int64_t> outcome{-1};
  platform::Event finished;
  auto states = controller->bandStateSignal().subscribeNext([&](const int64_t& state) {
    if (state == kBandStateSyncSucceeded || state == kBandStateSyncFailed) {
      outcome = state;
      finished.set();
    }
  });
  controller->startSyncData();
  const bool ended = finished.waitFor(kLimitSeconds);
  // The other listeners of that state (the notice's) run in the same turn of the main queue.
  platform::mainQueue().sync([] {});
  return ended && outcome == kBandStateSyncSucceeded;
}

// What the band's notice gave, told with the fetch's line at the end (the
// story has room for one line).
std::string& bandNoticeStory() {
  static auto* told = new std::string;
  return *told;
}

size_t scheduledCount() {
  size_t count = 0;
  platform::mainQueue().sync([&] { count = center() ? center()->scheduled().size() : 0; });
  return count;
}

// The 10,000-step notices scheduled so far, and the last of them.
std::vector<platform::notifications::LocalNotification> tenThousandNotices() {
  std::vector<platform::notifications::LocalNotification> found;
  platform::mainQueue().sync([&] {
    for (const auto& n : center()->scheduled()) {
      if (KVLocalNotificationCommon::storedType(n.userInfo) == kLocalNotificationStepsAchieveTenThousand) {
        found.push_back(n);
      }
    }
  });
  return found;
}

// Opens the shown 10,000-step notice; the class on top of the root's stack
// when it is the day detail of today, else "nothing".
std::string openTenThousandNotice() {
  std::string opened = "nothing";
  platform::mainQueue().sync([&] {
    const auto& deliveries = center()->deliveries();
    size_t index = deliveries.size();
    for (size_t i = 0; i < deliveries.size(); ++i) {
      if (KVLocalNotificationCommon::storedType(deliveries[i].notification.userInfo) ==
          kLocalNotificationStepsAchieveTenThousand) {
        index = i;
      }
    }
    if (index == deliveries.size() || !center()->open(index)) return;
    auto delegate = KVAppDelegate::sharedInstance();
    auto navigation =
        delegate && delegate->window()
            ? std::dynamic_pointer_cast<platform::ui::NavigationController>(delegate->window()->rootViewController())
            : nullptr;
    auto detail = navigation ? std::dynamic_pointer_cast<KVDayDetailVC>(navigation->topViewController()) : nullptr;
    if (detail && detail->currentDate == base::Calendar::startOfDay(platform::Clock::current().now())) {
      opened = navigation->topViewController()->className();
    }
  });
  return opened;
}

}  // namespace

// The week's synchronisation brought the walk the band's backlog holds
// (Stage::walkMinutes); the band tells of its 10,000 steps. Its result codes
// on FF03 (the authentication's among them) are one-byte values too, so the
// reminders may already have been raised after the week's synchronisation:
// the rule keeps one notice of a kind a day either way.
bool remindFromBand(Stage& stage) {
  bandNoticeStory().clear();
  if (!center()) {
    stage.story.say("Band notices: the notification centre is not the simulated one");
    return false;
  }
  // The scheduler's pause holds the notice's own request: the pull's synchronisation answers it.
  for (int notice = 0; notice < 2; ++notice) {
    if (!stage.band->sendNotice(0x22) || !synchronise()) {
      stage.story.say("Band notices: the band's notice or its synchronisation failed");
      return false;
    }
  }
  const int64_t steps = KVBandDataManager::shared()->stepsToday();
  const auto notices = tenThousandNotices();
  if (notices.empty()) {
    bandNoticeStory() =
        base::stringWithFormat("Band 0x22, %ld steps: no notice (under 10,000 this early);", static_cast<long>(steps));
    return true;
  }
  // Shown half a second after it was scheduled; the user opens it.
  platform::Clock::current().sleepFor(1);
  const std::string opened = openTenThousandNotice();
  KVLOG(base::stringWithFormat("[Demo] two notices 0x22 gave %d notice of 10,000 steps; opening it shows %@",
                               static_cast<int>(notices.size()), opened));
  bandNoticeStory() =
      base::stringWithFormat("Band 0x22 x2, %ld steps: notice 5 \"%@\" %@, opens %@;", static_cast<long>(steps),
                             notices.back().alertBody, std::string(notices.size() == 1 ? "once" : "again"), opened);
  return notices.size() == 1 && opened != "nothing";
}

bool fetchWithBluetoothOff(Stage& stage) {
  stage.central->setState(platform::ble::ManagerState::poweredOff);
  for (int i = 0; i < 100 && BandLogicBase::bluetoothIsOpened(); ++i) platform::Clock::current().sleepFor(0.05);
  const size_t before = scheduledCount();
  std::atomic<int> result{-1};
  platform::mainQueue().sync([&] {
    platform::ui::Application::sharedApplication().performFetch(
        [&result](platform::ui::BackgroundFetchResult r) { result = static_cast<int>(r); });
  });
  for (int i = 0; i < 600 && result < 0; ++i) platform::Clock::current().sleepFor(0.1);
  std::optional<int64_t> kind;
  platform::mainQueue().sync([&] {
    const auto& scheduled = center()->scheduled();
    if (scheduled.size() > before) kind = KVLocalNotificationCommon::storedType(scheduled.back().userInfo);
  });
  stage.central->setState(platform::ble::ManagerState::poweredOn);
  const bool failed = result == static_cast<int>(platform::ui::BackgroundFetchResult::failed);
  stage.story.say(base::stringWithFormat("%@ Bluetooth off: notice %@, fetch %@", bandNoticeStory(),
                                         kind ? std::to_string(*kind) : std::string("none"),
                                         std::string(failed ? "failed" : "not failed")));
  return failed && kind == kLocalNotificationBluetoothClosed;
}

}  // namespace demo
