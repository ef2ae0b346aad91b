/*
 * Simulates local notifications: it lists what the application schedules, sets a main-queue timer
 * for each fire date and records every delivery. Scheduling appends to the list and calls arm,
 * whose timer calls fire, which either drops the notification or arms it again for its next date.
 * list_ and generations_ run in parallel, so each insertion or removal must touch both at the same
 * index. Timers are not withdrawn on cancelling; fire recognises a stale one by its identifier or
 * generation.
 */
#include "platform/notifications/LocalNotifications.h"

#include <algorithm>
#include <utility>

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"

namespace platform::notifications {

namespace {

base::SharedInstance<LocalNotificationCenter>& slot() {
  static auto* s = new base::SharedInstance<LocalNotificationCenter>(
      [] { return std::static_pointer_cast<LocalNotificationCenter>(SimulatedLocalNotificationCenter::create()); });
  return *s;
}

// The firing after `at` for a repeat interval; none for the era, which no
// clock here reaches, and for no repeat.
std::optional<base::Date> nextFiring(base::Date at, uint64_t unit) {
  // Years and months go through the calendar because they have no fixed number of seconds. The
  // unit must match exactly: day and hour together, 16 + 32 = 48, match no case and give no next
  // firing.
  switch (unit) {
    case kCalendarUnitYear:
      return base::Calendar::dateByAddingMonths(at, 12);
    case kCalendarUnitMonth:
      return base::Calendar::dateByAddingMonths(at, 1);
    case kCalendarUnitWeekOfYear:
      return base::Calendar::dateByAddingDays(at, 7);
    case kCalendarUnitDay:
      return base::Calendar::dateByAddingDays(at, 1);
    case kCalendarUnitHour:
      return at.dateByAddingTimeInterval(3600);
    case kCalendarUnitMinute:
      return at.dateByAddingTimeInterval(60);
    default:
      return std::nullopt;
  }
}

}  // namespace

LocalNotificationCenter::~LocalNotificationCenter() = default;

LocalNotificationCenter& LocalNotificationCenter::shared() { return *slot().get(); }

void LocalNotificationCenter::install(std::shared_ptr<LocalNotificationCenter> center) {
  if (center) {
    slot().set(std::move(center));
  } else {
    slot().reset();
  }
}

std::shared_ptr<SimulatedLocalNotificationCenter> SimulatedLocalNotificationCenter::create() {
  // The constructor is private, which rules out make_shared. Shared ownership is required, as arm
  // takes weak_from_this.
  return std::shared_ptr<SimulatedLocalNotificationCenter>(new SimulatedLocalNotificationCenter);
}

uint64_t SimulatedLocalNotificationCenter::scheduleLocalNotification(LocalNotification notification) {
  // Any identifier the caller set is overwritten. Numbering starts at 1, so 0 keeps meaning not
  // scheduled.
  notification.identifier = nextIdentifier_++;
  const base::Date at = notification.fireDate.value_or(Clock::current().now());
  list_.push_back(notification);
  // A placeholder until arm sets the real number; generations start at 1, so no timer matches 0.
  // The entry must exist before arm looks it up.
  generations_.push_back(0);
  everScheduled_.push_back(notification);
  arm(notification.identifier, at);
  return notification.identifier;
}

std::vector<LocalNotification> SimulatedLocalNotificationCenter::scheduledLocalNotifications() const { return list_; }

void SimulatedLocalNotificationCenter::cancelLocalNotification(const LocalNotification& notification) {
  for (size_t i = 0; i < list_.size(); ++i) {
    // Only the identifier is compared, so a copy with other fields changed still cancels the right
    // one.
    if (list_[i].identifier != notification.identifier) continue;
    cancelled_.push_back(notification.identifier);
    list_.erase(list_.begin() + static_cast<long>(i));
    generations_.erase(generations_.begin() + static_cast<long>(i));
    return;
  }
}

void SimulatedLocalNotificationCenter::cancelAllLocalNotifications() {
  for (const LocalNotification& n : list_) cancelled_.push_back(n.identifier);
  list_.clear();
  generations_.clear();
}

void SimulatedLocalNotificationCenter::registerUserNotificationSettings(uint64_t types) {
  requests_.push_back(types);
  // The new grant replaces the old one: asking for 7 when the user allows 5 grants 5.
  granted_ = types & allows_;
}

void SimulatedLocalNotificationCenter::arm(uint64_t identifier, base::Date at) {
  const uint64_t generation = nextGeneration_++;
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].identifier == identifier) generations_[i] = generation;
  }
  // A fire date already past gives a delay of 0, so the notification still goes through the queue
  // and does not fire inside the scheduling call.
  const double delay = std::max(0.0, at.timeIntervalSinceDate(Clock::current().now()));
  // A weak pointer, so that a pending timer does not keep a replaced centre alive.
  std::weak_ptr<SimulatedLocalNotificationCenter> weak = weak_from_this();
  mainQueue().after(delay, [weak, identifier, generation] {
    if (auto self = weak.lock()) self->fire(identifier, generation);
  });
}

void SimulatedLocalNotificationCenter::fire(uint64_t identifier, uint64_t generation) {
  auto it =
      std::find_if(list_.begin(), list_.end(), [&](const LocalNotification& n) { return n.identifier == identifier; });
  if (it == list_.end()) return;  // cancelled
  const size_t index = static_cast<size_t>(it - list_.begin());
  if (generations_[index] != generation) return;
  // Copied because the list entry may be erased or given a new date before the delegate hears of
  // it.
  const LocalNotification fired = *it;
  auto& application = ui::Application::sharedApplication();
  const bool foreground = application.applicationState() == ui::ApplicationState::active;
  deliveries_.push_back({fired, foreground});
  if (fired.repeatInterval == kCalendarUnitNone) {
    list_.erase(it);
    generations_.erase(generations_.begin() + static_cast<long>(index));
  } else if (auto next = nextFiring(fired.fireDate.value_or(Clock::current().now()), fired.repeatInterval)) {
    it->fireDate = *next;
    arm(identifier, *next);
  }
  // Comes last, when the list is up to date and no iterator is in use, since the delegate may
  // schedule or cancel from here.
  if (foreground) application.receiveLocalNotification(fired.userInfo);
}

bool SimulatedLocalNotificationCenter::open(size_t deliveryIndex) {
  if (deliveryIndex >= deliveries_.size() || deliveries_[deliveryIndex].foreground) return false;
  // Copied, as the delegate may cause further deliveries and so move the vector's elements.
  const base::json userInfo = deliveries_[deliveryIndex].notification.userInfo;
  auto& application = ui::Application::sharedApplication();
  if (application.applicationState() == ui::ApplicationState::background) {
    application.post(ui::Application::Notice::willEnterForeground);
  }
  application.receiveLocalNotification(userInfo);
  application.post(ui::Application::Notice::didBecomeActive);
  return true;
}

}  // namespace platform::notifications
