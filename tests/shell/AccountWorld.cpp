/*
 * Starts the whole development app in a temporary home and drives its real sign-in and sign-out
 * against the development cloud. Set-up notes how many delegate calls the launch made, so tests
 * can look at just the later ones. signIn gets a credential from the cloud's accounts, hands it to
 * the login manager and pumps the dispatch loop until the reported stages reach an end. Tests can
 * prepare the cloud's profile beforehand and read the requests it received.
 */
#include "AccountWorld.h"

#include <nlohmann/json.hpp>

#include "shell/KVAppDelegate.h"
#include "devcloud/DevCloud.h"
#include "devcloud/ProfileService.h"
#include "devworld/Development.h"
#include "platform/Dispatch.h"
#include "shell/KVLoginManger.h"
#include "support/Waits.h"

namespace tarlin::test {

AccountWorld::AccountWorld() = default;
AccountWorld::~AccountWorld() = default;

void AccountWorld::SetUp() {
  TempHome::SetUp();
  app::StartUpOptions options;
  options.requestHealthSharing = false;
  auto started = devworld::Development::startUp(std::move(options));
  ASSERT_TRUE(started.ok()) << started.error().toString();
  development_ = std::move(started.value());
  // The launch registration with the push client, and the screens' registrations.
  platform::runFor(1);
  // Taken after the one-second run, so calls made while the launch settles count as part of it.
  launchCalls_ = appDelegate().calls().size();
}

void AccountWorld::TearDown() {
  // Work already queued runs while the development world still exists, before that and then the
  // home are taken down.
  platform::runUntilIdle();
  development_.reset();
  TempHome::TearDown();
}

devcloud::DevCloud& AccountWorld::cloud() const { return development_->cloud(); }

KVAppDelegate& AccountWorld::appDelegate() const { return *development_->composition().appDelegate(); }

std::vector<std::string> AccountWorld::callsSinceLaunch() const {
  const auto& all = appDelegate().calls();
  std::vector<std::string> calls;
  for (size_t i = launchCalls_; i < all.size(); ++i) {
    // Searching backwards from position 0 can match only at the start, so this drops entries
    // beginning with "push ". With 3 launch calls and 5 in all, entries 3 and 4 are examined.
    if (all[i].rfind("push ", 0) != 0 && all[i] != "device token") calls.push_back(all[i]);
  }
  return calls;
}

bool AccountWorld::pumpUntil(const std::function<bool()>& done, double seconds) {
  // A step past the limit, as the world always gave.
  return tarlin::test::runUntil(done, seconds + 0.5, 0.5);
}

base::json AccountWorld::emailCredential(const std::string& address) {
  auto& accounts = cloud().accounts();
  // An address seen before keeps its account, so a test can sign in again after signing out. Both
  // calls use the same password for that reason.
  if (!accounts.emailAccount(address)) {
    auto made = accounts.createEmailAccount(address, "Ada", "password-12345");
    EXPECT_TRUE(made.ok()) << made.error().toString();
  }
  auto token = accounts.signInEmail(address, "password-12345");
  EXPECT_TRUE(token.has_value());
  return {{"access", token ? token->token : ""}, {"region", accounts.emailAccount(address)->region}};
}

Stages AccountWorld::signIn(const std::string& address) {
  // Shared with the callback, which may still be called after this function has returned its copy.
  auto stages = std::make_shared<Stages>();
  const bool started = KVLoginManger::sharedInstance()->loginWithViewControllerPlatformUserInfoLoginBlock(
      nullptr, 5, emailCredential(address), [stages](uint64_t state, const std::optional<base::Error>& error) {
        stages->states.push_back(state);
        if (error) stages->error = error;
      });
  EXPECT_TRUE(started);
  // Lower states are passed on the way; the wait ends once the latest one is 2 or more. Checking
  // for an empty list first keeps back() valid before any callback.
  EXPECT_TRUE(pumpUntil([&] { return !stages->states.empty() && stages->states.back() >= 2; }));
  // Runs half a second past the manager's routing delay, so routing timed by it has happened when
  // the stages are returned.
  platform::runFor(KVLoginManger::kRoutingDelay + 0.5);
  return *stages;
}

Stages AccountWorld::signOut(bool force) {
  auto stages = std::make_shared<Stages>();
  KVLoginManger::sharedInstance()->logoutForceCompleteBlock(
      force, [stages](uint64_t state, const std::optional<base::Error>& error) {
        stages->states.push_back(state);
        if (error) stages->error = error;
      });
  // Here any latest state other than 0 ends the wait, unlike in signIn, where 1 is still on the
  // way.
  EXPECT_TRUE(pumpUntil([&] { return !stages->states.empty() && stages->states.back() != 0; }));
  return *stages;
}

void AccountWorld::completeProfileOnCloud(const std::string& userId) {
  auto& profiles = development_->profileService();
  profiles.setUserInfo(
      userId, {{"nick_name", "Ada"}, {"birthday", "1990-05-12"}, {"gender", 1}, {"height", 168}, {"weight", 58.5}});
  profiles.setDeviceInfo(userId, {{"goalStepsCount", "9000"}});
}

std::vector<devcloud::Request> AccountWorld::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> found;
  for (const devcloud::Request& request : cloud().requests()) {
    // Paths must match in full, so a request to a longer path below this one is not counted.
    if (request.path == path) found.push_back(request);
  }
  return found;
}

}  // namespace tarlin::test
