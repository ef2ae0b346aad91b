/*
 * Turns a request for one kind of reminder into a scheduled platform notification, or drops it
 * when nobody is signed in or one of the kind already counts. A request first moves to the main
 * thread, then the duplicate check walks the platform's list, and only then is the text built,
 * from the key table or, for two kinds, from band data. The user, day and kind written into the
 * user information are what the duplicate check reads back later, so the writing and the reading
 * side must change together.
 */
#include "shell/KVLocalNotificationRegister.h"

#include <nlohmann/json.hpp>

#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/LogMask.h"
#include "foundation/MinuteStrings.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/notifications/LocalNotifications.h"
#include "shell/KVLoginManger.h"

namespace {

namespace notifications = platform::notifications;

// The kinds whose text is the table's text alone.
struct Body {
  int64_t type;
  const char* key;
};
// The two kinds whose text carries figures are answered before this table is searched and so have
// no row here. A key must match the string table exactly, even where its wording differs from the
// constant beside it.
constexpr Body kBodies[] = {
    {kLocalNotificationPowerLessThanFive, "PowerLessThanFive"},
    {kLocalNotificationPowerLessThanFifteen, "PowerLessThanFifteen"},
    {kLocalNotificationStepsAchieveTenThousand, "StepsAchieveTenKilometers"},
    {kLocalNotificationBackgroundRefreshClosed, "BackgroundRefreshClosed"},
    {kLocalNotificationBluetoothClosed, "BluetoothClosedAndNotOpenRemind"},
    {kLocalNotificationBluetoothClosedCallReminder, "BluetoothClosedAndOpenRemind"},
    {kLocalNotificationApplicationTerminate, "ApplicationTerminate"},
    {kLocalNotificationFallAsleep, "FallAsleep"},
};

// Weekday 1 (Sunday) to 7 (Saturday), as the calendar counts.
struct WeekDay {
  int weekday;
  const char* key;
};
constexpr WeekDay kWeekDays[] = {{1, "weeks_sun"}, {2, "weeks_mon"}, {3, "weeks_tue"}, {4, "weeks_wed"},
                                 {5, "weeks_thu"}, {6, "weeks_fri"}, {7, "weeks_sat"}};

// Serves both as the stamp on a new notification and as the value the duplicate check compares
// with. If the two used different formats, today's notification would look like another day's and
// be cancelled and scheduled again.
std::string today() { return base::Calendar::shortDateString(platform::Clock::current().now()); }

}  // namespace

KVLocalNotificationRegister& KVLocalNotificationRegister::shareInstance() {
  // Stateless, so nothing to forget between tests.
  static auto* made = new KVLocalNotificationRegister;
  return *made;
}

void KVLocalNotificationRegister::registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(
    int64_t type, int64_t lifeCycleRemindTimes) {
  // The whole request is repeated on the main queue, so sign-in, day and duplicates are judged
  // when it runs there, not when it was raised. Check and scheduling then happen in one turn, and
  // two raisers cannot both slip past the check.
  if (!platform::isMainThread()) {
    platform::mainQueue().async([type, lifeCycleRemindTimes] {
      shareInstance().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(type, lifeCycleRemindTimes);
    });
    return;
  }
  if (!KVLoginManger::isLogin()) return;
  // More than a question: on the way it may cancel the user's notifications of this kind from
  // earlier days, so it belongs after the sign-in check and before the new one is scheduled.
  if (localNotificationDidRegisterdWithTypeWithLifeCycleRemindTimes(type, lifeCycleRemindTimes)) return;
  notifications::LocalNotification notification;
  notification.fireDate = platform::Clock::current().now().dateByAddingTimeInterval(kFireDelay);
  notification.timeZone = base::Calendar::defaultTimeZone();
  notification.repeatInterval = notifications::kCalendarUnitEra;
  notification.soundName = notifications::kDefaultSoundName;
  // A kind without a text gets an empty body; the request is not dropped for it.
  notification.alertBody = localNotificationAlertBodyWithType(type).value_or("");
  notification.applicationIconBadgeNumber = 0;
  const std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  notification.userInfo = {{kUserIdKey, userId}, {kDateKey, today()}, {kTypeKey, type}};
  // The mask goes into a copy made for the log. The scheduled notification keeps the full id,
  // because the duplicate check compares it with the signed-in user's.
  base::json logged = notification.userInfo;
  logged[kUserIdKey] = foundation::maskedIdentity(userId);
  KVLogger::logWithFormat("%@", logged.dump());
  notifications::LocalNotificationCenter::shared().scheduleLocalNotification(std::move(notification));
}

bool KVLocalNotificationRegister::localNotificationDidRegisterdWithTypeWithLifeCycleRemindTimes(
    int64_t type, int64_t lifeCycleRemindTimes) {
  auto& center = notifications::LocalNotificationCenter::shared();
  const std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  const std::string day = today();
  for (const notifications::LocalNotification& scheduled : center.scheduledLocalNotifications()) {
    // Each notification scheduled here carries an object, so anything else cannot count as one of
    // the kind.
    if (!scheduled.userInfo.is_object()) continue;
    if (storedType(scheduled.userInfo) != type) continue;
    // Decided before user and day are looked at: with a count of 1, one that another user
    // scheduled last week still answers true.
    if (lifeCycleRemindTimes == 1) return true;
    if (storedUser(scheduled.userInfo) != userId) continue;  // another user's stays
    if (storedDate(scheduled.userInfo) == day) return true;
    // What gets here is the same kind and user but another day, such as yesterday's. The loop goes
    // on after cancelling, since a later entry may still be today's.
    center.cancelLocalNotification(scheduled);
  }
  return false;
}

std::optional<std::string> KVLocalNotificationRegister::localNotificationAlertBodyWithType(int64_t type) {
  if (type == kLocalNotificationGetUp) return localNotificationAlertBodyValueWithGetUpAndSyncDataSuccessfully();
  if (type == kLocalNotificationStepsAchieveGoal) return localNotificationAlertBodyValueWithStepsAchieveTheGoal();
  for (const Body& body : kBodies) {
    if (body.type == type) return base::localized(body.key, "Localizable");
  }
  return std::nullopt;
}

std::string KVLocalNotificationRegister::localNotificationAlertBodyValueWithGetUpAndSyncDataSuccessfully() {
  auto data = KVBandDataManager::shared();
  // The arguments go in the order weekday, whole sleep, deep sleep; each translation of the text
  // has to take them in that order.
  return base::stringWithFormat(base::localized("sleepInfoLastNight", "Localizable"),
                                localNotificationWeekDayWithNowDate(), lastNightSleepTime(data->sleepTimeLastNight()),
                                lastNightSleepTime(data->deepSleepTimeLastNight()));
}

std::string KVLocalNotificationRegister::localNotificationAlertBodyValueWithStepsAchieveTheGoal() {
  return base::stringWithFormat(base::localized("stepsAchieveGoal", "Localizable"),
                                static_cast<long>(KVBandDataManager::shared()->stepsToday()));
}

std::string KVLocalNotificationRegister::localNotificationWeekDayWithNowDate() {
  const int weekday = base::Calendar::components(platform::Clock::current().now()).weekday;
  for (const WeekDay& day : kWeekDays) {
    if (day.weekday == weekday) return base::localized(day.key, "Localizable");
  }
  // Reached only for a weekday outside 1 to 7; the sentence is then built with an empty weekday.
  return {};
}

std::string KVLocalNotificationRegister::lastNightSleepTime(int64_t minutes) {
  const int m = static_cast<int>(minutes);
  // 59 gives the minute text, 60 already the hour-and-minute text; 0 stays with the minutes.
  return minutes < 60 ? minuteStringFromMinutes(m) : hourMinuteStringFromMinutes(m);
}
