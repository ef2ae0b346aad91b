#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// The application's local notification kinds.
enum KVLocalNotificationType : int64_t {
  kLocalNotificationPowerLessThanFive = 1,
  kLocalNotificationPowerLessThanFifteen = 2,
  kLocalNotificationGetUp = 3,
  kLocalNotificationStepsAchieveGoal = 4,
  kLocalNotificationStepsAchieveTenThousand = 5,
  kLocalNotificationBackgroundRefreshClosed = 6,
  kLocalNotificationBluetoothClosed = 7,
  kLocalNotificationBluetoothClosedCallReminder = 8,
  kLocalNotificationApplicationTerminate = 9,
  kLocalNotificationFallAsleep = 10,
};

// What the scheduler and the responder share: the keys of a local
// notification's user information, and how they are read back.
class KVLocalNotificationCommon {
 public:
  static constexpr const char* kUserIdKey = "localNotificationUserId";
  static constexpr const char* kDateKey = "localNotificationDate";
  static constexpr const char* kTypeKey = "localNotificationTypeKey";
  static constexpr int64_t kFirstType = kLocalNotificationPowerLessThanFive;
  static constexpr int64_t kLastType = kLocalNotificationFallAsleep;

  // The stored type: the integer of a number under kTypeKey; 0 for a missing,
  // null or non-numeric value, or user information that is no dictionary.
  static int64_t storedType(const base::json& userInfo);
  // The stored user: the text under kUserIdKey; none for anything else.
  static std::optional<std::string> storedUser(const base::json& userInfo);
  // The stored day's text under kDateKey; none when it is no text.
  static std::optional<std::string> storedDate(const base::json& userInfo);

 protected:
  KVLocalNotificationCommon() = default;
  ~KVLocalNotificationCommon() = default;
};
