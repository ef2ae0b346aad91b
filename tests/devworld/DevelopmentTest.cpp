#include "devworld/Development.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/email/KVUSRequestTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "devcloud/DevCloud.h"
#include "devcloud/PushChannelServer.h"
#include "platform/BundleInfo.h"
#include "platform/notifications/RemoteNotifications.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKController.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "platform/Dispatch.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushSDKCoreParam.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

class DevelopmentTest : public tarlin::test::TempHome {};

TEST_F(DevelopmentTest, PointsEveryCloudClientAtTheLoopbackCloud) {
  app::StartUpOptions options;
  options.requestHealthSharing = false;
  options.cloudBaseUrl = "http://10.0.0.1:1";  // replaced by the loopback cloud's
  auto started = devworld::Development::startUp(options);
  ASSERT_TRUE(started.ok()) << started.error().toString();
  devcloud::DevCloud& cloud = started.value()->cloud();
  ASSERT_TRUE(cloud.isRunning());
  const std::string url = cloud.baseUrl();
  EXPECT_EQ(started.value()->composition().cloudBaseUrl(), url);

  EXPECT_EQ(KVNetworkCommon::getEnv(), KVApiEnvironmentCustom);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), url + "/");
  EXPECT_EQ(KVUSRequestTask::serviceHost(), url + "/");
  cloud::IdServiceHosts hosts = KVIDNetWorkClient::shareClient()->serviceHosts();
  for (const std::string& host :
       {hosts.production, hosts.test, hosts.globalProduction, hosts.globalTest, hosts.usLive, hosts.usTest}) {
    EXPECT_EQ(host, url);
  }
  // The push client reaches the HTTPS listener and the loopback long connection.
  EXPECT_EQ(RvPushNetWorkBaseUtils::serviceConfig().productionRoot, cloud.tlsBaseUrl());
  EXPECT_NE(RvPushSDKCoreParam::getXMPPPort(), 0);
  platform::runUntilIdle();
}

// Hears the push client's notifications and results (main queue).
class PushListener final : public RvPushSDKDelegate {
 public:
  void rvPushReceiveNotification(const base::json& notification) override { notifications.push_back(notification); }
  std::vector<base::json> notifications;
};

// Pumps the main queue until `done` holds; the loopback sockets work outside
// the virtual clock's world, so the limit is real time.
bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
  return tarlin::test::pumpUntil(done, seconds);
}

// As started, the push client holds the cipher material of the loopback push
// server: the long connection takes an enciphered registration result and an
// enciphered message and hands them over.
TEST_F(DevelopmentTest, TheLongConnectionTakesEncipheredActions) {
  app::StartUpOptions options;
  options.requestHealthSharing = false;
  auto started = devworld::Development::startUp(options);
  ASSERT_TRUE(started.ok()) << started.error().toString();
  devcloud::PushChannelServer* server = &started.value()->pushChannelServer();
  auto regId = [] { return RvPushSDKPreferenceUtil::getStringWithKey(kRvPushRegIdKey).value_or(""); };

  // A device without a platform token registers over the long connection.
  PushListener listener;
  platform::RemoteNotifications::shared().setDeviceTokenHandler(nullptr);
  platform::BundleInfo::setValueForKey("RvSDKRun", "online");
  RvPushSDK::registerRvPushTypeConnect(&listener, 0, true);
  ASSERT_TRUE(pumpUntil([&] { return !regId().empty(); })) << "no registration over the channel";
  const std::string userId = server->registrations().back().userId;

  ASSERT_TRUE(server->renewRegistration(userId, true));
  const std::string renewed = server->registrations().back().regid;
  EXPECT_TRUE(pumpUntil([&] { return regId() == renewed; })) << "the enciphered registration result was dropped";

  devcloud::PushChannelServer::Delivery message;
  message.userId = userId;
  message.messageId = "sealed-1";
  message.description = "Sealed for you";
  message.encrypt = true;
  ASSERT_TRUE(server->deliver(message));
  EXPECT_TRUE(pumpUntil([&] { return !listener.notifications.empty(); })) << "the enciphered message was dropped";
  if (!listener.notifications.empty()) {
    EXPECT_EQ(listener.notifications[0]["aps"]["alert"], "Sealed for you");
    EXPECT_EQ(listener.notifications[0]["_id_"], "sealed-1");
  }
  EXPECT_TRUE(pumpUntil([&] { return !server->acknowledged().empty(); }));

  auto controller = RvPushSDKController::sharedRvPushSDKSingleton();
  if (auto connection = controller->getXMPP()) connection->stop();
  controller->setDelegate(nullptr);
  platform::BundleInfo::setValueForKey("RvSDKRun", nullptr);
  platform::runUntilIdle();
}

}  // namespace
