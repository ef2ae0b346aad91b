/*
 * Puts an application with a signed-in account in front of a cloud that the fixture itself runs,
 * then takes both down again. The cloud starts first because the account and data hosts are built
 * from its base URL. The session is then made directly at the cloud and its tokens are written
 * into the client's token store, with no login request. The user id the cloud gave also becomes
 * the local user, so tokens, folders and database belong to one person.
 */
#include "BandCloudHome.h"

#include "base/SharedInstance.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/network/KVNetworkCommon.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace tarlin::test {

void BandCloudHome::SetUp() {
  BandDataHome::SetUp();
  console.emplace(platform::Console::capture());
  cloud.accounts().setClock([] { return platform::Clock::current().now(); });
  ASSERT_TRUE(cloud.start().ok());
  band = devcloud::BandDataService::install(cloud);
  std::string url = cloud.baseUrl();
  KVIDNetWorkClient::shareClient()->setServiceHosts(cloud::IdServiceHosts{url, url, url, url, url, url});
  auto handler = KVIDHandler::sharedInstance();
  std::string host = url + "/";
  ASSERT_TRUE(KVNetworkCommon::setCustomUrls({host, host, host, host}));
  KVNetworkCommon::setEnv(KVApiEnvironmentCustom);

  devcloud::IdLogin login = cloud.accounts().createIdSession(devcloud::IdProfile{"wechat", "user-1", "Nick", ""},
                                                             handler->uniqueDeviceIdentifier(), handler->appName());
  auto loginItem = handler->loginTokenItem();
  loginItem->setLoginToken(login.loginToken.token);
  loginItem->setLoginTokenTTL(login.loginToken.lifetime);
  auto appItem = handler->appTokenItem();
  appItem->setAppToken(login.appToken.token);
  appItem->setAppTokenTTL(login.appToken.lifetime);
  appItem->setUserid(login.appToken.userId);
  ASSERT_TRUE(handler->save());
  userId = login.appToken.userId;
  // Replaces the user "1001" that the base set-up signed in, so databasePath() follows the cloud's
  // id from here on.
  signIn(userId);

  health = std::make_shared<platform::health::InMemoryHealthStore>();
  platform::health::HealthStore::install(health);
}

void BandCloudHome::TearDown() {
  platform::runUntilIdle();
  // The clients go before the cloud stops and the home is removed.
  base::resetSharedInstances();
  // Drains again while the cloud still runs, for work that the reset itself may have queued.
  platform::runUntilIdle();
  cloud.stop();
  console.reset();
  BandDataHome::TearDown();
}

std::function<void(bool, const std::optional<std::string>&, const base::json&, int64_t)> BandCloudHome::record(
    std::shared_ptr<Reply> reply) {
  // The captured shared pointer keeps the reply alive for a late completion. `calls` shows
  // repeats; the other fields keep the last answer.
  return [reply](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
    ++reply->calls;
    reply->success = success;
    reply->message = message;
    reply->data = data;
    reply->code = code;
  };
}

std::vector<devcloud::Request> BandCloudHome::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> found;
  for (const auto& request : cloud.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

void BandCloudHome::signOutTokens() { KVIDHandler::sharedInstance()->clear(); }

}  // namespace tarlin::test
