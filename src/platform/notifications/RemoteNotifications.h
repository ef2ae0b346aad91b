#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace platform {

// The platform's remote-notification registration. An application asks for
// the notification types it wants and to be registered; the service then hands
// it a device token through the token handler, on the main queue.
//
// Two ways to register, by system version: from system 8 on, user-notification
// settings (types, no categories) and then registerForRemoteNotifications;
// before 8, registerForRemoteNotificationTypes with the types in one call.
// Every member may be called from any thread.
class RemoteNotifications {
 public:
  static constexpr uint64_t kTypeBadge = 1;
  static constexpr uint64_t kTypeSound = 2;
  static constexpr uint64_t kTypeAlert = 4;

  using TokenHandler = std::function<void(const base::Bytes& deviceToken)>;

  virtual ~RemoteNotifications();

  // The installed service: a SimulatedRemoteNotifications unless a test or
  // start-up installed another; install(nullptr) restores a fresh one.
  static RemoteNotifications& shared();
  static void install(std::shared_ptr<RemoteNotifications> service);

  // The version text of the system the service runs on ("10.3.3").
  virtual std::string systemVersion() const = 0;
  virtual void registerUserNotificationSettings(uint64_t types) = 0;
  virtual void registerForRemoteNotifications() = 0;
  virtual void registerForRemoteNotificationTypes(uint64_t types) = 0;
  virtual void unregisterForRemoteNotifications() = 0;
  // Replaces the application's token handler; nullptr removes it.
  virtual void setDeviceTokenHandler(TokenHandler handler) = 0;
};

// The service here: records what the application asked for and delivers a
// fixed device token (32 random bytes made with the object, or one a test
// sets) to the token handler on the main queue after each registration.
class SimulatedRemoteNotifications final : public RemoteNotifications {
 public:
  enum class Path {
    Settings,  // user-notification settings, then registerForRemoteNotifications
    Types,     // registerForRemoteNotificationTypes
  };
  struct Registration {
    Path path = Path::Settings;
    uint64_t types = 0;
    bool operator==(const Registration&) const = default;
  };

  SimulatedRemoteNotifications();

  std::string systemVersion() const override;
  void registerUserNotificationSettings(uint64_t types) override;
  void registerForRemoteNotifications() override;
  void registerForRemoteNotificationTypes(uint64_t types) override;
  void unregisterForRemoteNotifications() override;
  void setDeviceTokenHandler(TokenHandler handler) override;

  // --- for tests and the demo
  void setSystemVersion(std::string version);
  void setDeviceToken(base::Bytes token);
  base::Bytes deviceToken() const;
  // Every registration, in order; a settings registration carries the types of
  // the settings in force when registerForRemoteNotifications was called.
  std::vector<Registration> registrations() const;
  int unregistrationCount() const;
  bool isRegistered() const;

 private:
  void registered(Registration registration);

  mutable std::mutex mutex_;  // guards every field below
  std::string systemVersion_ = "10.3.3";
  base::Bytes token_;
  uint64_t settingsTypes_ = 0;
  std::vector<Registration> registrations_;
  int unregistrations_ = 0;
  bool registered_ = false;
  std::shared_ptr<TokenHandler> handler_;
};

}  // namespace platform
