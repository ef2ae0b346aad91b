#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"

// The platform's local notifications: notifications the application
// schedules itself, shown at their fire date, and the user's permission.
//
// Contract: main thread only. A scheduled notification keeps its place in
// the scheduled list, which is in scheduling order. When one fires it is
// delivered: with the application active the delegate hears it at once
// (Application::receiveLocalNotification); otherwise it is shown to the
// user, who may open it later. A notification without a repeat interval
// leaves the list when it fires; a repeating one stays listed, its next
// firing one interval later (an era is never reached). Cancelling takes
// notifications out of the list by their identifier; a cancelled one never
// fires.
namespace platform::notifications {

// Calendar units as the platform numbers them, for the repeat interval.
enum CalendarUnit : uint64_t {
  kCalendarUnitNone = 0,
  kCalendarUnitEra = 2,
  kCalendarUnitYear = 4,
  kCalendarUnitMonth = 8,
  kCalendarUnitDay = 16,
  kCalendarUnitHour = 32,
  kCalendarUnitMinute = 64,
  kCalendarUnitWeekOfYear = 8192,
};

// The notification types of the user's permission.
inline constexpr uint64_t kNotificationTypeBadge = 1;
inline constexpr uint64_t kNotificationTypeSound = 2;
inline constexpr uint64_t kNotificationTypeAlert = 4;

inline constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";

struct LocalNotification {
  // Given by the centre when scheduled; 0 before.
  uint64_t identifier = 0;
  // None: at once.
  std::optional<base::Date> fireDate;
  // The zone the notification was scheduled in (kept; the fire date is an
  // absolute moment).
  std::string timeZone;
  uint64_t repeatInterval = kCalendarUnitNone;
  std::string soundName;
  std::string alertBody;
  long applicationIconBadgeNumber = 0;
  base::json userInfo;
};

class LocalNotificationCenter {
 public:
  virtual ~LocalNotificationCenter();

  // The installed centre, else a SimulatedLocalNotificationCenter for the
  // process; install(nullptr) goes back to a fresh one.
  static LocalNotificationCenter& shared();
  static void install(std::shared_ptr<LocalNotificationCenter> center);

  // Answers the identifier given to the notification.
  virtual uint64_t scheduleLocalNotification(LocalNotification notification) = 0;
  virtual std::vector<LocalNotification> scheduledLocalNotifications() const = 0;
  // Unknown identifiers are ignored.
  virtual void cancelLocalNotification(const LocalNotification& notification) = 0;
  virtual void cancelAllLocalNotifications() = 0;

  // Asks the user for the types; what the user granted is the current setting.
  virtual void registerUserNotificationSettings(uint64_t types) = 0;
  virtual uint64_t currentUserNotificationSettings() const = 0;
};

// The centre here. Fire dates are kept on the platform clock through the
// main queue. Everything the application asked for is recorded.
class SimulatedLocalNotificationCenter final : public LocalNotificationCenter,
                                               public std::enable_shared_from_this<SimulatedLocalNotificationCenter> {
 public:
  // One firing: whether the application was active (then the delegate heard
  // it at once) or it was shown to the user.
  struct Delivery {
    LocalNotification notification;
    bool foreground = false;
  };

  static std::shared_ptr<SimulatedLocalNotificationCenter> create();

  uint64_t scheduleLocalNotification(LocalNotification notification) override;
  std::vector<LocalNotification> scheduledLocalNotifications() const override;
  void cancelLocalNotification(const LocalNotification& notification) override;
  void cancelAllLocalNotifications() override;
  void registerUserNotificationSettings(uint64_t types) override;
  uint64_t currentUserNotificationSettings() const override { return granted_; }

  // --- the user
  // The types the user grants when asked (all three unless set).
  void setUserAllows(uint64_t types) { allows_ = types; }
  // Opens the shown notification of that firing: an application in the
  // background comes to the foreground, its delegate hears the notification
  // while inactive, then it becomes active. False for a firing that was not
  // shown (foreground) or is unknown.
  bool open(size_t deliveryIndex);

  // --- what the application did
  const std::vector<LocalNotification>& scheduled() const { return everScheduled_; }
  const std::vector<uint64_t>& cancelled() const { return cancelled_; }
  const std::vector<Delivery>& deliveries() const { return deliveries_; }
  const std::vector<uint64_t>& permissionRequests() const { return requests_; }

 private:
  SimulatedLocalNotificationCenter() = default;
  void arm(uint64_t identifier, base::Date at);
  void fire(uint64_t identifier, uint64_t generation);

  std::vector<LocalNotification> list_;
  std::vector<uint64_t> generations_;  // per listed notification: bumped when it is re-armed
  std::vector<LocalNotification> everScheduled_;
  std::vector<uint64_t> cancelled_;
  std::vector<Delivery> deliveries_;
  std::vector<uint64_t> requests_;
  uint64_t allows_ = kNotificationTypeBadge | kNotificationTypeSound | kNotificationTypeAlert;
  uint64_t granted_ = 0;
  uint64_t nextIdentifier_ = 1;
  uint64_t nextGeneration_ = 1;
};

}  // namespace platform::notifications
