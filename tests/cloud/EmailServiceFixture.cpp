/*
 * Sets up and tears down the e-mail account tests. The cloud has to start first, because the hosts
 * and the redirect address are built from its base URL.
 */
#include "EmailServiceFixture.h"

#include "base/SharedInstance.h"
#include "cloud/email/KVUSRequestTask.h"
#include "cloud/email/WSNetWorkClient.h"
#include "cloud/email/WSNetWorkConfig.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace tarlin::test {

void EmailServiceTest::SetUp() {
  TempHome::SetUp();
  cloud.accounts().setClock([] { return platform::Clock::current().now(); });
  ASSERT_TRUE(cloud.start().ok());
  WSNetWorkConfig::sharedInstance()->setHosts({cloud.baseUrl() + "/staging/", cloud.baseUrl() + "/production/"});
  KVUSRequestTask::setServiceHost(cloud.baseUrl() + "/");
  KVUSRequestTask::setRedirectAddress(redirectAddress());
}

void EmailServiceTest::TearDown() {
  // Work still queued runs while the clients exist, and the second pass below runs whatever
  // dropping them has queued.
  platform::runUntilIdle();
  // The clients go before the cloud stops and the home is removed.
  base::resetSharedInstances();
  platform::runUntilIdle();
  cloud.stop();
  TempHome::TearDown();
}

std::string EmailServiceTest::redirectAddress() const { return cloud.baseUrl() + "/signin/success"; }

std::shared_ptr<EmailOutcome> EmailServiceTest::loadAndWait(const std::shared_ptr<WSBaseRequest>& request) {
  // The completion shares ownership of the outcome, so a late call still has somewhere to write.
  // If none came, calls stays 0.
  auto outcome = std::make_shared<EmailOutcome>();
  request->loadWithComplateHandle(
      [outcome](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        ++outcome->calls;
        outcome->error = error;
        outcome->onMainThread = platform::isMainThread();
      });
  platform::runUntilIdle();
  return outcome;
}

std::vector<devcloud::Request> EmailServiceTest::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> found;
  for (const auto& request : cloud.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

}  // namespace tarlin::test
