/*
 * Sets up and takes down the sign-in tests' surroundings: the loopback cloud starts first, then
 * the shared client gets its hosts, then the shared handler is made. Sign-in can skip the network
 * by creating a session in the cloud and copying its tokens into the handler. Tests then look at
 * the cloud's request list or at the recorded login events.
 */
#include "support/IdServiceFixture.h"

#include "base/SharedInstance.h"
#include "cloud/account/KVIDDebugManager.h"
#include "devcloud/Http.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace tarlin::test {

namespace {

// Looks the clock up on each call, so the cloud follows whichever clock is current at that moment.
base::Date cloudNow() { return platform::Clock::current().now(); }

}  // namespace

void IdServiceTest::SetUp() {
  TempHome::SetUp();
  console.emplace(platform::Console::capture());
  cloud.accounts().setClock(cloudNow);
  ASSERT_TRUE(cloud.start().ok());
  client()->setServiceHosts(hostsAt(cloud.baseUrl()));
  KVIDDebugManager::enableDebug(true);
  // The handler is made after the hosts, as at start-up.
  (void)handler();
}

void IdServiceTest::TearDown() {
  platform::runUntilIdle();
  // The clients go before the cloud stops and the home is removed.
  base::resetSharedInstances();
  // A second drain, for work queued while the shared instances were being dropped.
  platform::runUntilIdle();
  cloud.stop();
  console.reset();
  TempHome::TearDown();
}

cloud::IdServiceHosts IdServiceTest::hostsAt(const std::string& url) {
  return cloud::IdServiceHosts{url, url, url, url, url, url};
}

std::string IdServiceTest::localhostUrl() const { return "http://localhost:" + std::to_string(cloud.port()); }

std::string IdServiceTest::hostOf(const devcloud::Request& request) { return request.header("Host").value_or(""); }

devcloud::IdLogin IdServiceTest::signInDirectly(const std::string& thirdId) {
  devcloud::IdLogin login = cloud.accounts().createIdSession(devcloud::IdProfile{"wechat", thirdId, "Nick", ""},
                                                             handler()->uniqueDeviceIdentifier(), handler()->appName());
  auto loginItem = handler()->loginTokenItem();
  loginItem->setLoginToken(login.loginToken.token);
  loginItem->setLoginTokenTTL(login.loginToken.lifetime);
  auto appItem = handler()->appTokenItem();
  appItem->setAppToken(login.appToken.token);
  appItem->setAppTokenTTL(login.appToken.lifetime);
  appItem->setUserid(login.appToken.userId);
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a method that returns a
  // value.
  EXPECT_TRUE(handler()->save());
  return login;
}

std::vector<devcloud::Request> IdServiceTest::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> found;
  for (const auto& request : cloud.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

// The callback captures this object, which must therefore outlive it. Item and error keep the last
// non-null value.
KVIDHandler::LoginEventHandler LoginEvents::handler() {
  return [this](uint64_t event, const KVIDLoginItemPtr& item, const KVIDErrorItemPtr& error) {
    events.push_back(event);
    onMainThread.push_back(platform::isMainThread());
    if (item) this->item = item;
    if (error) this->error = error;
  };
}

}  // namespace tarlin::test
