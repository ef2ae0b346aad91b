/*
 * Keeps two statuses, the simulated network as it is and the status last reported, and carries the
 * first over to the second on the main queue. setStatus and startMonitoring queue an update
 * through postUpdate; the queued block checks that it is still wanted, stores the reported status
 * and then tells the handler, the observers and the notification center. mutex_ guards the state
 * but is released before listeners run.
 */
#include "platform/Reachability.h"

#include <string>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace platform {

Reachability& Reachability::sharedManager() {
  // The static initializer runs once even with concurrent first calls, so the reset hook is
  // registered a single time.
  static auto* monitor = [] {
    auto* made = new Reachability;  // never destroyed: deliveries may be pending at exit
    base::registerResetHook(&Reachability::reset);
    return made;
  }();
  return *monitor;
}

void Reachability::reset() {
  Reachability& r = sharedManager();
  // Declared outside the locked block so that the old handler, with whatever it captured, is
  // destroyed after mutex_ is released.
  std::function<void(int)> old;
  {
    std::lock_guard<std::mutex> lock(r.mutex_);
    r.network_ = kStatusReachableViaWiFi;
    r.reported_ = kStatusUnknown;
    r.monitoring_ = false;
    // An update queued under generation 3 finds 4 here and returns without reporting.
    ++r.generation_;
    old = std::move(r.handler_);
    r.handler_ = nullptr;
    r.observers_ = base::Subject<int>();
  }
}

int Reachability::networkReachabilityStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reported_;
}

int Reachability::currentNetworkStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return network_;
}

bool Reachability::isReachable() const {
  // Reads the status once: with two reads, a change from Wi-Fi to mobile between them could match
  // neither test.
  int status = networkReachabilityStatus();
  return status == kStatusReachableViaWWAN || status == kStatusReachableViaWiFi;
}

bool Reachability::isReachableViaWWAN() const { return networkReachabilityStatus() == kStatusReachableViaWWAN; }
bool Reachability::isReachableViaWiFi() const { return networkReachabilityStatus() == kStatusReachableViaWiFi; }

void Reachability::setReachabilityStatusChangeBlock(std::function<void(int)> handler) {
  // Declared before the lock, hence destroyed after it: the replaced handler's captures are
  // released without mutex_ held.
  std::function<void(int)> old;
  std::lock_guard<std::mutex> lock(mutex_);
  old = std::move(handler_);
  handler_ = std::move(handler);
}

base::Subscription Reachability::addStatusObserver(std::function<void(int)> observer) {
  base::Subject<int> observers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    observers = observers_;
  }
  return observers.subscribeNext([observer = std::move(observer)](const int& status) { observer(status); });
}

void Reachability::startMonitoring() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (monitoring_) return;
  monitoring_ = true;
  postUpdate();
}

void Reachability::stopMonitoring() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The reported status keeps its last value. Updates still queued are dropped if monitoring is
  // off when they run; later changes are stored and reported at the next start.
  monitoring_ = false;
}

void Reachability::setStatus(int status) {
  if (status < kStatusUnknown || status > kStatusReachableViaWiFi) {
    Console::write("Reachability: ignored unknown status " + std::to_string(status));
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  network_ = status;
  if (monitoring_) postUpdate();
}

void Reachability::postUpdate() {
  // The status is captured now, so going from 2 to 0 and back to 2 delivers both steps. Queuing
  // under mutex_ keeps deliveries in the order of the changes.
  int status = network_;
  unsigned generation = generation_;
  mainQueue().async([this, status, generation] {
    std::function<void(int)> handler;
    base::Subject<int> observers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Comparing with the reported status drops repeats, such as the second update after a quick
      // stop and start.
      if (generation != generation_ || !monitoring_ || reported_ == status) return;
      reported_ = status;
      handler = handler_;
      observers = observers_;
    }
    // Works on copies with the lock released, so a listener may call back into the monitor without
    // deadlocking.
    if (handler) handler(status);
    observers.sendNext(status);
    base::NotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification,
                                                                   base::json{{"status", status}});
  });
}

}  // namespace platform
