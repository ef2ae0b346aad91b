/*
 * Joins the push client to a loopback cloud for a test and keeps what the client reports so that
 * the test can check it. Setup starts the cloud, gives the simulated notification service a token,
 * then points the client at both; a restart repeats only the pointing. Client requests pass
 * through a watch in front of the transport, and what it caught becomes test failures when the
 * watch is replaced and at teardown. Tests start work, pump with settle(), then read the recorded
 * results.
 */
#include "PushFixture.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "platform/BundleInfo.h"
#include "platform/Dispatch.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushSDK.h"

namespace pushtest {

void RecordingDelegate::rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json& data) {
  // The thread is noted while the callback runs, since the stored record could not tell it later.
  // Success carries no code, so 0 stands for it.
  results.push_back(Heard{selector, 0, data, platform::isMainThread()});
}

void RecordingDelegate::rvPushRequestErrWithSelectorErrorData(const std::string& selector, int32_t error,
                                                              const base::json& data) {
  results.push_back(Heard{selector, error, data, platform::isMainThread()});
}

void RecordingDelegate::rvPushReceiveNotification(const base::json& notification) {
  notifications.push_back(notification);
}

std::vector<Heard> RecordingDelegate::of(const std::string& selector) const {
  std::vector<Heard> found;
  for (const auto& heard : results) {
    if (heard.selector == selector) found.push_back(heard);
  }
  return found;
}

void RecordingServerDelegate::rvPushServerSendWithResultData(int32_t result, const base::json& data) {
  sends.push_back(Heard{"send", result, data, platform::isMainThread()});
}

void RecordingServerDelegate::rvPushServerStatsWithResultData(int32_t result, const base::json& data) {
  stats.push_back(Heard{"stats", result, data, platform::isMainThread()});
}

void PushTest::SetUp() {
  TempHome::SetUp();
  service = devcloud::PushService::install(cloud);
  ASSERT_TRUE(cloud.startTls().ok());
  notifications = std::make_shared<platform::SimulatedRemoteNotifications>();
  notifications->setDeviceToken(base::Bytes{0x0a, 0x1b, 0x2c, 0x3d, 0xff});
  configure();
}

void PushTest::configure() {
  RvPushServiceConfig config;
  config.sandboxRoot = cloud.tlsBaseUrl();
  config.productionRoot = "https://localhost:" + std::to_string(cloud.tlsPort());
  config.resolverAddress = cloud.tlsBaseUrl() + "/gslb/gslb/getbucket.asp";
  config.caCertificates = cloud.caCertificatePem();
  // Must come before watchHttp(), which has the client make its transport from this config.
  RvPushNetWorkBaseUtils::setServiceConfig(config);
  watchHttp();
  platform::RemoteNotifications::install(notifications);
}

void PushTest::watchHttp(std::shared_ptr<platform::net::HttpTransport> target, std::chrono::milliseconds limit) {
  // The old watch is asked first, because httpWatch is overwritten below and its catch would be
  // lost.
  reportUnanswered();
  if (!target) {
    // Clearing the transport makes the client build its own again; otherwise the new watch would
    // wrap the previous one.
    RvPushNetWorkBaseUtils::setTransport(nullptr);
    target = RvPushNetWorkBaseUtils::transport();
  }
  httpWatch = std::make_shared<UnansweredRequestWatch>(std::move(target), limit);
  RvPushNetWorkBaseUtils::setTransport(httpWatch);
}

void PushTest::reportUnanswered() {
  if (!httpWatch) return;
  for (const auto& request : httpWatch->takeUnanswered()) ADD_FAILURE() << "the server never answered " << request;
}

void PushTest::restart(const std::string& run) {
  // Work in flight ends on the old instances before they are forgotten.
  settle();
  base::resetSharedInstances();
  configure();
  if (!run.empty()) platform::BundleInfo::setValueForKey("RvSDKRun", run);
}

void PushTest::TearDown() {
  settle();
  reportUnanswered();
  cloud.stop();
  TempHome::TearDown();
}

std::vector<devcloud::Request> PushTest::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> found;
  for (auto& request : cloud.requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

std::string PushTest::hostOf(const devcloud::Request& request) {
  std::string host = request.header("Host").value_or("");
  return host.substr(0, host.rfind(':'));
}

void PushTest::settle() { platform::runUntilIdle(); }

std::string PushTest::tokenText() const { return RvPushSDK::tokenText(notifications->deviceToken()); }

void PushTest::registerAndBind() {
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
  settle();
  auto registered = delegate.of("registerRvPush:type:connect:");
  ASSERT_EQ(registered.size(), 1u);
  ASSERT_EQ(registered[0].code, 0) << registered[0].data.dump();
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  settle();
  auto bound = delegate.of("bindDeviceToken:");
  ASSERT_EQ(bound.size(), 1u);
  ASSERT_EQ(bound[0].code, 0) << bound[0].data.dump();
  // Callers start from empty records, so their counts leave out the registration and the bind.
  delegate.results.clear();
  cloud.clearRequests();
}

}  // namespace pushtest
