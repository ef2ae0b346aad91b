#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "support/TestSupport.h"

class KVAppDelegate;
namespace devcloud {
class DevCloud;
struct Request;
}  // namespace devcloud
namespace devworld {
class Development;
}

namespace tarlin::test {

// A sign-in's or sign-out's stages as its block heard them.
struct Stages {
  std::vector<uint64_t> states;
  std::optional<base::Error> error;  // the last one given
};

// The development start-up on the test's virtual clock (the loopback cloud
// with every service, the composition root's wiring: per-user hooks, the
// application delegate and its launch, the stand-in screens), nobody signed in.
class AccountWorld : public TempHome {
 protected:
  AccountWorld();
  ~AccountWorld() override;
  void SetUp() override;
  void TearDown() override;

  devworld::Development& development() const { return *development_; }
  devcloud::DevCloud& cloud() const;
  KVAppDelegate& appDelegate() const;
  // The delegate's calls after its launch, without the push client's results
  // and the device token.
  std::vector<std::string> callsSinceLaunch() const;

  // The credential the e-mail sign-in hands the login manager for a new
  // confirmed account of the e-mail account service.
  base::json emailCredential(const std::string& address);
  // Signs in through the login manager with that credential and pumps until
  // its last stage (and the routing a second later); the stages.
  Stages signIn(const std::string& address);
  Stages signOut(bool force);
  // Pumps the main queue until `done` or `seconds` of virtual time.
  static bool pumpUntil(const std::function<bool()>& done, double seconds = 300);

  // A complete profile and a step goal on the cloud for `userId`.
  void completeProfileOnCloud(const std::string& userId);
  // The requests to `path` since the last clear.
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;

 private:
  std::unique_ptr<devworld::Development> development_;
  size_t launchCalls_ = 0;
};

}  // namespace tarlin::test
