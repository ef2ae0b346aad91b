#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/KVLocalNotificationCommon.h"

// The one part of the application that schedules and cancels local
// notifications: the ten kinds, their texts, and the rule that keeps at most
// one notification of a kind per user and day. It keeps no state: the
// platform's list of scheduled notifications is the record (each one repeats
// by era, so it stays listed after it has been shown).
//
// Main thread. A raiser on another queue calls it all the same: the request
// is handed to the main queue.
class KVLocalNotificationRegister : public KVLocalNotificationCommon {
 public:
  static constexpr double kFireDelay = 0.5;

  static KVLocalNotificationRegister& shareInstance();

  // For a signed-in user, unless one of the kind already counts, schedules
  // one 0.5 s ahead with the kind's text and the three user-information keys.
  void registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(int64_t type, int64_t lifeCycleRemindTimes);
  // Whether one of the kind counts. A count of 1: any of the kind, of any
  // user or day. Another count: one of the signed-in user's dated today; the
  // user's notifications of the kind from other days are cancelled on the way.
  bool localNotificationDidRegisterdWithTypeWithLifeCycleRemindTimes(int64_t type, int64_t lifeCycleRemindTimes);
  // The kind's text from the table "Localizable"; none for kinds outside 1 to 10.
  std::optional<std::string> localNotificationAlertBodyWithType(int64_t type);
  // Type 3: today's weekday, last night's sleep and deep sleep.
  std::string localNotificationAlertBodyValueWithGetUpAndSyncDataSuccessfully();
  // Type 4: today's steps.
  std::string localNotificationAlertBodyValueWithStepsAchieveTheGoal();
  // "weeks_sun" .. "weeks_sat" of today, localised.
  std::string localNotificationWeekDayWithNowDate();
  // Below 60 minutes the minute text, from 60 on the hour-and-minute text.
  static std::string lastNightSleepTime(int64_t minutes);

 private:
  KVLocalNotificationRegister() = default;
};
