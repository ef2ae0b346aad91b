#include "push/RvPushServerSDK.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "PushFixture.h"
#include "platform/BundleInfo.h"
#include "push/RvPushMessage.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace pushtest {
namespace {

class RvPushServerSDKTest : public PushTest {
 protected:
  void SetUp() override {
    PushTest::SetUp();
    service->setSecrets("ios-secret", "android-secret");
    platform::BundleInfo::setValueForKey("RvSDKAppSecretIOS", "ios-secret");
    platform::BundleInfo::setValueForKey("RvSDKAppSecretANDROID", "android-secret");
    RvPushServerSDK::registerRvPushServer(&server);
  }

  static std::shared_ptr<RvPushIOSMessage> iosMessage() {
    auto message = std::make_shared<RvPushIOSMessage>("Title", "Hello");
    message->setBadge(3);
    return message;
  }

  RecordingServerDelegate server;
};

TEST_F(RvPushServerSDKTest, SendsToEachTargetKindWithTheJoinedTargetsAndThePlatformsSecret) {
  RvPushServerSDK::sendWithRegidsMessage(base::json{"a", "b", "c"}, iosMessage());
  settle();
  RvPushServerSDK::sendWithAliasMessage("al", std::make_shared<RvPushAndroidMessage>("T", "D"));
  settle();
  RvPushServerSDK::sendWithTopicMessage("news", iosMessage());
  settle();
  ASSERT_EQ(server.sends.size(), 3u);
  for (const auto& heard : server.sends) {
    EXPECT_EQ(heard.code, 0) << heard.data.dump();
    EXPECT_TRUE(heard.onMainThread);
  }
  EXPECT_EQ(server.sends[0].data["regid"], "a,b,c");
  EXPECT_EQ(server.sends[1].data["alias"], "al");
  EXPECT_FALSE(server.sends[2].data.contains("topic"));

  auto sent = service->sentMessages();
  ASSERT_EQ(sent.size(), 3u);
  auto field = [](const devcloud::Fields& form, const std::string& name) -> std::optional<std::string> {
    for (const auto& [key, value] : form) {
      if (key == name) return value;
    }
    return std::nullopt;
  };
  EXPECT_EQ(sent[0].path, "/v2/message/regid");
  EXPECT_EQ(field(sent[0].form, "registration_id"), "a,b,c");
  EXPECT_EQ(field(sent[0].form, "extra.badge"), "3");
  EXPECT_EQ(field(sent[0].form, "timeToLive"), "0");
  EXPECT_EQ(sent[0].secretOf, "ios");
  EXPECT_EQ(sent[1].path, "/v2/message/alias");
  EXPECT_EQ(field(sent[1].form, "notify_type"), "0");
  EXPECT_EQ(sent[1].secretOf, "android");
  EXPECT_EQ(sent[2].path, "/v2/message/topic");
  EXPECT_EQ(field(sent[2].form, "topic"), "news");
  for (const auto& message : sent) EXPECT_EQ(field(message.form, "platform"), std::nullopt) << message.path;
}

TEST_F(RvPushServerSDKTest, BadArgumentsAreRefusedAtOnceAndSendNothing) {
  struct Case {
    std::function<void()> call;
    const char* what;
  };
  const Case cases[] = {
      {[] { RvPushServerSDK::sendWithRegidsMessage(base::json::array(), iosMessage()); }, "an empty list"},
      {[] { RvPushServerSDK::sendWithRegidsMessage("a", iosMessage()); }, "a text for a list"},
      {[] { RvPushServerSDK::sendWithRegidMessage("a", nullptr); }, "no message"},
      {[] { RvPushServerSDK::sendWithRegidMessage("", iosMessage()); }, "an empty id"},
      {[] { RvPushServerSDK::sendWithAliasMessage(3, iosMessage()); }, "a number for an alias"},
      {[] { RvPushServerSDK::sendWithAliasesMessage(base::json{"a"}, nullptr); }, "aliases without a message"},
      {[] { RvPushServerSDK::sendWithTopicMessage("", iosMessage()); }, "an empty topic"},
      {[] { RvPushServerSDK::getSendStatsWithStartEnd("20260301", "20260302"); }, "counters on the sandbox"},
      {[] { RvPushServerSDK::getSendStatsWithStartEnd("", "20260302"); }, "no start date"},
  };
  for (const Case& c : cases) {
    size_t before = server.sends.size();
    c.call();
    ASSERT_EQ(server.sends.size(), before + 1) << c.what << ": reported at once";
    EXPECT_EQ(server.sends.back().code, -5) << c.what;
    EXPECT_EQ(server.sends.back().data, nullptr) << c.what;
  }
  settle();
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_TRUE(server.stats.empty()) << "every refusal goes through the send callback";
}

TEST_F(RvPushServerSDKTest, AWrongOrMissingSecretIsTheServicesRefusal) {
  platform::BundleInfo::setValueForKey("RvSDKAppSecretIOS", nullptr);
  RvPushServerSDK::sendWithTopicMessage("news", iosMessage());
  settle();
  ASSERT_EQ(server.sends.size(), 1u);
  EXPECT_EQ(server.sends[0].code, -5);
  EXPECT_EQ(server.sends[0].data["code"], devcloud::PushService::kSecretRefused);
  EXPECT_EQ(requestsTo("/v2/message/topic").at(0).header("Authorization"), std::nullopt);
  EXPECT_TRUE(service->sentMessages().empty());
}

TEST_F(RvPushServerSDKTest, CountersAreQueriedOnTheProductionServiceOnly) {
  restart("online");
  service->setSecrets("ios-secret", "android-secret");
  platform::BundleInfo::setValueForKey("RvSDKAppSecretIOS", "ios-secret");
  RvPushServerSDK::registerRvPushServer(&server);
  RvPushServerSDK::getSendStatsWithStartEnd("2026-03-01", "2026-03-02");
  settle();
  ASSERT_EQ(server.stats.size(), 1u);
  EXPECT_EQ(server.stats[0].code, 0) << server.stats[0].data.dump();
  EXPECT_EQ(server.stats[0].data["start_date"], "2026-03-01");
  auto query = requestsTo("/v1/stats/message/counters");
  ASSERT_EQ(query.size(), 1u);
  EXPECT_EQ(hostOf(query[0]), "localhost");
  EXPECT_EQ(query[0].paramOr("restricted_package_name"), "com.korva.tarlin");
  EXPECT_EQ(query[0].param("platform"), std::nullopt);
  EXPECT_EQ(query[0].header("Authorization"), "key=ios-secret");
}

TEST_F(RvPushServerSDKTest, RegisteringTheServerSideAppliesTheFlagCheckSoNoRegistrationCrossesServices) {
  registerAndBind();
  restart("online");
  RvPushServerSDK::registerRvPushServer(&server);
  EXPECT_EQ(RvPushSDKPreferenceUtil::getStringWithKey(kRvPushServiceFlagKey), "online");
  EXPECT_EQ(RvPushSDKPreferenceUtil::getStringWithKey(kRvPushRegIdKey), std::nullopt)
      << "the sandbox registration is gone";
  EXPECT_EQ(RvPushSDKPreferenceUtil::getStringWithKey(kRvPushUserIdKey), std::nullopt);
  RvPushSDK::registerRvPush(&delegate);
  EXPECT_TRUE(delegate.results.empty()) << "the device registers anew on the production service";
  settle();
  EXPECT_EQ(hostOf(requestsTo("/pass/register").back()), "localhost");
}

TEST_F(RvPushServerSDKTest, JoinsTargetsByTheirTextForm) {
  EXPECT_EQ(RvPushServerSDKController::joinTargets(base::json{"a", 2, "c"}), "a,2,c");
  EXPECT_EQ(RvPushServerSDKController::joinTargets(base::json{"solo"}), "solo");
}

}  // namespace
}  // namespace pushtest
