#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Subscription.h"

namespace base {

// A named announcement with a JSON user info (an object, or null when none
// was given) and an optional object of any type (an image, a model), which
// observers read with std::any_cast.
class Notification {
 public:
  Notification(std::string name, json userInfo, std::any object = {});
  const std::string& name() const { return name_; }
  const json& userInfo() const { return *userInfo_; }
  const std::any& object() const { return object_; }

 private:
  std::string name_;
  std::shared_ptr<const json> userInfo_;
  std::any object_;
};

// Identifies one registration, for removeObserver.
struct ObserverToken {
  uint64_t id = 0;
  bool operator==(const ObserverToken&) const = default;
};

// Observers register for a name; a post runs every matching observer, on
// the posting thread or through the executor the observer gave. Once
// removeObserver returns, the removed handler neither runs nor is running
// on another thread (a handler may remove itself). Thread safe.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide centre.
  static NotificationCenter& defaultCenter();

  // `owner` groups registrations for removeObserver(owner); it may be null.
  // An empty name hears every notification.
  ObserverToken addObserver(const void* owner, const std::string& name, Handler handler, Executor executor = {});
  void removeObserver(ObserverToken token);
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const std::string& name);
  // Drops every registration (tests start from a clean centre).
  void removeAllObservers();

  void postNotificationName(const std::string& name);
  void postNotificationName(const std::string& name, const json& userInfo);
  void postNotificationNameObject(const std::string& name, std::any object);
  void postNotification(const Notification& notification);

  size_t observerCount() const;

 private:
  struct Entry;
  void removeWhere(const std::function<bool(const Entry&)>& match);

  mutable std::mutex mutex_;  // guards entries_ and nextId_
  std::vector<std::shared_ptr<Entry>> entries_;
  uint64_t nextId_ = 1;
};

}  // namespace base
