/*
 * Records what the hub's blocks report and prepares the handlers and platforms a test runs
 * against. The share and authorisation blocks append to the same list and stamp each entry with
 * the in-call flag, which lets startedThenEndedOnce judge timing as well as order. SetUp registers
 * the handler classes; registerPlatform then gives the hub one platform's ids and marks its app as
 * installed.
 */
#include "PlatformHandlerFixture.h"

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRFacebookHandler.h"
#include "social/ZRSinaHandler.h"
#include "social/ZRTencentHandler.h"
#include "social/ZRTwitterHandler.h"
#include "social/ZRWeChatHandler.h"

namespace social::test {

ZRShareHandler Reports::share() {
  // The block keeps a pointer to this Reports, which must therefore stay in place for as long as
  // the block can be called. inCall is read when a report arrives, not when the block is made.
  return [this](uint64_t platform, uint64_t scene, uint64_t state, const std::optional<base::Error>& error) {
    entries.push_back(Entry{platform, scene, state, nullptr, error, inCall});
  };
}

ZRAuthHandler Reports::auth() {
  return [this](uint64_t platform, uint64_t state, const std::shared_ptr<ZRAuthItem>& item,
                const std::optional<base::Error>& error) {
    // An authorisation has no scene, so the entry holds 0 there.
    entries.push_back(Entry{platform, 0, state, item, error, inCall});
  };
}

std::vector<uint64_t> Reports::states() const {
  std::vector<uint64_t> out;
  for (const Entry& entry : entries) out.push_back(entry.state);
  return out;
}

::testing::AssertionResult Reports::startedThenEndedOnce() const {
  // Checked first because the lines below index both entries.
  if (entries.size() != 2) return ::testing::AssertionFailure() << entries.size() << " reports";
  if (entries[0].state != ZRSocialEventStateStarted || !entries[0].duringCall) {
    return ::testing::AssertionFailure() << "the first report is state " << entries[0].state
                                         << (entries[0].duringCall ? "" : " after the call");
  }
  // Any state but the started one counts as final, so a failure passes here too; a test that needs
  // success checks last().state as well.
  if (entries[1].state == ZRSocialEventStateStarted || entries[1].duringCall) {
    return ::testing::AssertionFailure() << "the final report is state " << entries[1].state
                                         << (entries[1].duringCall ? " during the call" : "");
  }
  return ::testing::AssertionSuccess();
}

void PlatformHandlerTest::SetUp() {
  for (HandlerClass handlerClass :
       {ZRWeChatHandler::handlerClass(), ZRTencentHandler::handlerClass(), ZRSinaHandler::handlerClass(),
        ZRFacebookHandler::handlerClass(), ZRTwitterHandler::handlerClass()}) {
    // A failed registration leaves SetUp at once, before the Facebook id is set.
    ASSERT_TRUE(HandlerClassRegistry::shared().registerClass(std::move(handlerClass)).ok());
  }
  // The bundle carries the same id that registerPlatform later gives the hub for Facebook.
  platform::BundleInfo::setValueForKey(platform::social::FacebookSDK::kAppIdKey, kFacebookAppId);
}

void PlatformHandlerTest::registerPlatform(uint64_t platform) {
  switch (platform) {
    case ZRSocialPlatformWeChat:
      hub->registerPlatformAppKeyAppSecretRedirectURLAppDescription(platform, kWeChatAppId, "", "", "tarlin");
      break;
    case ZRSocialPlatformQQ:
      hub->registerPlatformAppKey(platform, kQQAppId);
      break;
    case ZRSocialPlatformWeibo:
      hub->registerPlatformAppKey(platform, kWeiboAppKey);
      break;
    case ZRSocialPlatformFacebook:
      hub->registerPlatformAppKey(platform, kFacebookAppId);
      break;
    case ZRSocialPlatformTwitter:
      hub->registerPlatformAppKeyAppSecret(platform, "consumer-key", "consumer-secret");
      break;
    default:
      // FAIL returns from the method, so an unknown platform is never marked as installed.
      FAIL() << "no handler serves platform " << platform;
  }
  driver.setInstalled(platform, true);
}

}  // namespace social::test
