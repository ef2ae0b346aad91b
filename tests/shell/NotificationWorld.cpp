/*
 * Supplies the notification tests with a simulated notification centre, control of the clock, and
 * a band that can record a walk and be synchronised. The centre is installed for the whole process
 * and also kept in center_, so what the app schedules can be read back directly. Days and times
 * are worked out from the virtual clock, so moving it changes what today means for later calls.
 */
#include "NotificationWorld.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "analysis/DayBuffer.h"
#include "band/sync/BandLogic.h"
#include "base/Calendar.h"
#include "blesim/SimulatedBand.h"
#include "devworld/DataWorld.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "shell/KVLocalNotificationCommon.h"
#include "support/TestSupport.h"

namespace tarlin::test {

void NotificationWorld::SetUp() {
  SignedInWorld::SetUp();
  center_ = platform::notifications::SimulatedLocalNotificationCenter::create();
  platform::notifications::LocalNotificationCenter::install(center_);
}

// Counts seconds from local midnight: 8:30 is 8 * 3600 + 30 * 60 = 30600. This equals the wall
// clock on days without a clock change.
base::Date NotificationWorld::todayAt(int hour, int minute) {
  return base::Calendar::startOfDay(platform::Clock::current().now())
      .dateByAddingTimeInterval(hour * 3600.0 + minute * 60.0);
}

void NotificationWorld::setNow(base::Date date) { virtualClock().setNow(date); }

std::string NotificationWorld::today() { return base::Calendar::shortDateString(platform::Clock::current().now()); }

std::string NotificationWorld::userId() { return KVUserInfo::defaultUserInfo()->getUserId(); }

// A missing user is written as an explicit null, so the key is present in either case.
base::json NotificationWorld::userInfo(int64_t type, std::optional<std::string> user, const std::string& day) {
  base::json info = {{KVLocalNotificationCommon::kDateKey, day}, {KVLocalNotificationCommon::kTypeKey, type}};
  info[KVLocalNotificationCommon::kUserIdKey] = user ? base::json(*user) : base::json(nullptr);
  return info;
}

void NotificationWorld::scheduleRaw(const base::json& info) {
  platform::notifications::LocalNotification n;
  // Half a second ahead of the virtual clock, so the notification is still to come when it is
  // scheduled.
  n.fireDate = platform::Clock::current().now().dateByAddingTimeInterval(0.5);
  n.repeatInterval = platform::notifications::kCalendarUnitEra;
  n.userInfo = info;
  center_->scheduleLocalNotification(n);
}

std::vector<int64_t> NotificationWorld::listedKinds() const {
  std::vector<int64_t> kinds;
  for (const auto& n : center_->scheduledLocalNotifications()) {
    kinds.push_back(KVLocalNotificationCommon::storedType(n.userInfo));
  }
  return kinds;
}

// `until` must be later than 08:00 on the current day. For 10:00, last is 120 + 480 - 1 = 599, the
// last minute walked. With three bytes a minute the slice runs from byte 1440 to 1800, which is
// 120 minutes.
bool NotificationWorld::walkUntilAndSynchronise(base::Date until) {
  const base::Date from = todayAt(8, 0);
  const int first = 8 * 60;
  const int last = static_cast<int>(until.timeIntervalSinceDate(from) / 60) + first - 1;
  const std::vector<uint8_t> day = DayBuffer::awake().walk(first, last, 112).bytes();
  setNow(until);
  world().band()->storeMinutes(from, base::Bytes(day.begin() + first * 3, day.begin() + (last + 1) * 3));
  std::atomic<int64_t> outcome{-1};
  // Subscribed before the start so that the final state cannot be missed; other states are ignored
  // and leave outcome at -1.
  auto states = BandLogic::shareInstance()->bandStateSignal().subscribeNext([&](const int64_t& state) {
    if (state == kBandStateSyncSucceeded || state == kBandStateSyncFailed) outcome = state;
  });
  BandLogic::shareInstance()->startSyncData();
  // Gives up after 600 steps of 0.1 s, one virtual minute. A timeout then returns false just as a
  // failure does.
  for (int i = 0; i < 600 && outcome < 0; ++i) platform::runFor(0.1);
  platform::runUntilIdle();
  return outcome == kBandStateSyncSucceeded;
}

void NotificationWorld::bandState(int64_t state) { BandLogic::shareInstance()->sendBandStateSingal(state); }

}  // namespace tarlin::test
