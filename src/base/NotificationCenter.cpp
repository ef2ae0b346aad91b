/*
 * Delivers named notifications to registered handlers through shared entries. A post collects the
 * matching entries under the centre's lock, then runs them after releasing it, directly or through
 * the entry's executor, so a handler may itself post, register or remove. Removal first takes
 * entries off the list, then marks each one under its own run lock, which waits for a handler
 * running on another thread and stops deliveries still queued.
 */
#include "base/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"

namespace base {

// The user info sits behind a shared pointer, so copies made for executors share one JSON value.
Notification::Notification(std::string name, json userInfo, std::any object)
    : name_(std::move(name)),
      userInfo_(std::make_shared<const json>(std::move(userInfo))),
      object_(std::move(object)) {}

struct NotificationCenter::Entry {
  uint64_t id = 0;
  const void* owner = nullptr;
  std::string name;
  Handler handler;
  Executor executor;

  // Recursive because a handler that removes itself locks it again on the same thread; a plain
  // mutex would deadlock there.
  std::recursive_mutex runMutex;  // held while the handler runs; guards removed
  bool removed = false;

  void run(const Notification& n) {
    std::lock_guard lock(runMutex);
    if (!removed) handler(n);
  }
  void remove() {
    std::lock_guard lock(runMutex);
    removed = true;
  }
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = withResetHook(new NotificationCenter, [] { defaultCenter().removeAllObservers(); });
  return *center;
}

ObserverToken NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler,
                                              Executor executor) {
  auto e = std::make_shared<Entry>();
  e->owner = owner;
  e->name = name;
  e->handler = std::move(handler);
  e->executor = std::move(executor);
  std::lock_guard lock(mutex_);
  // Ids start at 1, so a default ObserverToken, with id 0, matches no registration.
  e->id = nextId_++;
  entries_.push_back(e);
  return ObserverToken{e->id};
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match) {
  std::vector<std::shared_ptr<Entry>> gone;
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (match(**it)) {
        gone.push_back(*it);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the centre's lock: waiting for a running handler must not block
  // posts and registrations on other threads.
  for (auto& e : gone) e->remove();
}

void NotificationCenter::removeObserver(ObserverToken token) {
  removeWhere([&](const Entry& e) { return e.id == token.id; });
}

void NotificationCenter::removeObserver(const void* owner) {
  removeWhere([&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  // An empty name here matches only registrations made with an empty name, not all of the owner's.
  removeWhere([&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::removeAllObservers() {
  removeWhere([](const Entry&) { return true; });
}

void NotificationCenter::postNotificationName(const std::string& name) { postNotification(Notification(name, json())); }

void NotificationCenter::postNotificationName(const std::string& name, const json& userInfo) {
  postNotification(Notification(name, userInfo));
}

void NotificationCenter::postNotificationNameObject(const std::string& name, std::any object) {
  postNotification(Notification(name, json(), std::move(object)));
}

void NotificationCenter::postNotification(const Notification& notification) {
  // A snapshot: an observer added by a handler during this post does not hear it.
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
      if (e->name.empty() || e->name == notification.name()) matching.push_back(e);
    }
  }
  for (auto& e : matching) {
    if (e->executor) {
      // The task may run after this call returns, so it holds the entry and its own copy of the
      // notification.
      e->executor([e, notification] { e->run(notification); });
    } else {
      e->run(notification);
    }
  }
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace base
