#include "devworld/Development.h"

#include <gtest/gtest.h>

#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/email/KVUSRequestTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushSDKCoreParam.h"
#include "support/TestSupport.h"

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
  for (const std::string& host : {hosts.production, hosts.test, hosts.globalProduction, hosts.globalTest,
                                  hosts.usLive, hosts.usTest}) {
    EXPECT_EQ(host, url);
  }
  // The push client reaches the HTTPS listener and the loopback long connection.
  EXPECT_EQ(RvPushNetWorkBaseUtils::serviceConfig().productionRoot, cloud.tlsBaseUrl());
  EXPECT_NE(RvPushSDKCoreParam::getXMPPPort(), 0);
  platform::runUntilIdle();
}

}  // namespace
