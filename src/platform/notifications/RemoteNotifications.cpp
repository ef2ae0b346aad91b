/*
 * Simulates registration for remote notifications: it records each request and posts a device
 * token to the application's handler on the main queue. Both ways of registering meet in
 * registered, which notes the request under the mutex and posts the token after releasing it. The
 * process-wide service sits in a slot that can be replaced or reset.
 */
#include "platform/notifications/RemoteNotifications.h"

#include <sys/random.h>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"

namespace platform {

namespace {

base::SharedInstance<RemoteNotifications>& slot() {
  static auto* s =
      new base::SharedInstance<RemoteNotifications>([] { return std::make_shared<SimulatedRemoteNotifications>(); });
  return *s;
}

}  // namespace

RemoteNotifications::~RemoteNotifications() = default;

RemoteNotifications& RemoteNotifications::shared() {
  // The slot keeps the instance alive until the next install or reset.
  return *slot().get();
}

void RemoteNotifications::install(std::shared_ptr<RemoteNotifications> service) {
  if (service) {
    slot().set(std::move(service));
  } else {
    slot().reset();
  }
}

SimulatedRemoteNotifications::SimulatedRemoteNotifications() : token_(32) {
  if (::getrandom(token_.data(), token_.size(), 0) != static_cast<ssize_t>(token_.size())) {
    // If the random read fails or falls short, a fixed pattern cut to a byte fills all 32 places:
    // index 0 gives 11, and index 7 gives 270 - 256 = 14.
    for (size_t i = 0; i < token_.size(); ++i) token_[i] = static_cast<uint8_t>(i * 37 + 11);
  }
}

std::string SimulatedRemoteNotifications::systemVersion() const {
  std::lock_guard lock(mutex_);
  return systemVersion_;
}

void SimulatedRemoteNotifications::registerUserNotificationSettings(uint64_t types) {
  std::lock_guard lock(mutex_);
  settingsTypes_ = types;
}

void SimulatedRemoteNotifications::registerForRemoteNotifications() {
  uint64_t types;
  {
    // The lock covers only this read, because registered takes the same mutex, which is not
    // recursive.
    std::lock_guard lock(mutex_);
    types = settingsTypes_;
  }
  registered(Registration{Path::Settings, types});
}

void SimulatedRemoteNotifications::registerForRemoteNotificationTypes(uint64_t types) {
  registered(Registration{Path::Types, types});
}

void SimulatedRemoteNotifications::registered(Registration registration) {
  std::shared_ptr<TokenHandler> handler;
  base::Bytes token;
  {
    std::lock_guard lock(mutex_);
    registrations_.push_back(registration);
    registered_ = true;
    // Handler and token are taken as they stand now. A handler replaced or a token changed before
    // the main queue gets there does not alter this delivery, and the shared pointer keeps the old
    // handler alive for it.
    handler = handler_;
    token = token_;
  }
  // The registration stays recorded, but a handler set later is not given a token for it.
  if (!handler) return;
  mainQueue().async([handler, token] { (*handler)(token); });
}

void SimulatedRemoteNotifications::unregisterForRemoteNotifications() {
  std::lock_guard lock(mutex_);
  // Counted even when nothing was registered; a token already posted is still delivered.
  ++unregistrations_;
  registered_ = false;
}

void SimulatedRemoteNotifications::setDeviceTokenHandler(TokenHandler handler) {
  std::lock_guard lock(mutex_);
  // An empty function is stored as a null pointer, so registered needs only one test.
  handler_ = handler ? std::make_shared<TokenHandler>(std::move(handler)) : nullptr;
}

void SimulatedRemoteNotifications::setSystemVersion(std::string version) {
  std::lock_guard lock(mutex_);
  systemVersion_ = std::move(version);
}

void SimulatedRemoteNotifications::setDeviceToken(base::Bytes token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

base::Bytes SimulatedRemoteNotifications::deviceToken() const {
  std::lock_guard lock(mutex_);
  return token_;
}

std::vector<SimulatedRemoteNotifications::Registration> SimulatedRemoteNotifications::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

int SimulatedRemoteNotifications::unregistrationCount() const {
  std::lock_guard lock(mutex_);
  return unregistrations_;
}

bool SimulatedRemoteNotifications::isRegistered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

}  // namespace platform
