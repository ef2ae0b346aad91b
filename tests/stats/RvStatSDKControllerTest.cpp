#include "stats/RvStatSDKController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "devcloud/DevCloud.h"
#include "devcloud/StatService.h"
#include "foundation/KVAppCommon.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvAPointStore.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvACrashReportStore.h"
#include "stats/RvACrashReportUpload.h"
#include "stats/RvStatCrashController.h"
#include "stats/RvStatPreferenceUtil.h"
#include "stats/RvStatSDK.h"
#include "support/TestSupport.h"

namespace {

using devcloud::StatService;
using tarlin::test::virtualClock;

const double kStart = tarlin::test::kStartDate.secondsSince1970;

std::string fieldOf(const devcloud::Fields& form, const std::string& name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  return "<missing>";
}

void post(const char* name) { base::NotificationCenter::defaultCenter().postNotificationName(name); }

// The statistics client against the loopback service, on the virtual clock.
class RvStatSDKControllerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    service = StatService::install(cloud);
    ASSERT_TRUE(cloud.startTls().ok());
    config.root = cloud.tlsBaseUrl();
    config.caCertificates = cloud.caCertificatePem();
    RvANetworkUtils::setServiceConfig(config);
    KVAppCommon::setBundleVersions("2.0", "200");
    RvStatSDKController::seedSampleSource(7);
  }
  void TearDown() override {
    platform::runUntilIdle();
    cloud.stop();
    KVAppCommon::resetBundleVersions();
    TempHome::TearDown();
  }
  // A new process over the same files and settings.
  void restart() {
    platform::runUntilIdle();
    base::resetSharedInstances();
    RvANetworkUtils::setServiceConfig(config);
    KVAppCommon::setBundleVersions("2.0", "200");
  }

  std::vector<devcloud::Fields> statForms() const { return service->forms(StatService::kStatsPath); }
  std::vector<devcloud::Fields> netForms() const { return service->forms(StatService::kNetworkPath); }
  // Every item key sent so far, per package, in order.
  std::vector<std::vector<std::string>> sentPackages() const {
    std::vector<std::vector<std::string>> packages;
    for (const devcloud::Fields& form : statForms()) {
      const base::json document = base::parseJson(fieldOf(form, "stat_value"));
      for (const base::json& package : document) {
        std::vector<std::string> keys;
        for (const base::json& category : package["content"]) {
          if (!category.contains("values")) continue;
          for (const base::json& item : category["values"]) {
            if (item.is_object() && item.contains("key")) keys.push_back(item["key"]);
          }
        }
        packages.push_back(keys);
      }
    }
    return packages;
  }
  std::vector<std::string> sentKeys() const {
    std::vector<std::string> keys;
    for (const auto& package : sentPackages()) keys.insert(keys.end(), package.begin(), package.end());
    return keys;
  }
  std::shared_ptr<RvStatSDKController> controller() { return RvStatSDKController::shareRvStatSDKSingletion(); }
  std::vector<RvAPointLocalModel> pooled() { return RvAPointStore::shareSingletion()->pooledPoints(); }
  static RvANetRequestModel record(const std::string& url) {
    RvANetRequestModel made;
    made.strURL = url;
    made.nStart = kStart;
    made.nCost = 0.25;
    made.nStateCode = 200;
    return made;
  }
  void addNetRecord(const std::string& url) { RvAPointStore::shareSingletion()->addNetPoint(record(url)); }

  devcloud::DevCloud cloud;
  std::shared_ptr<StatService> service;
  RvStatServiceConfig config;
};

// This machine has no carrier: the empty "operator" fact is recorded, and the
// document leaves an item without a value out.
const std::vector<std::string> kFirstStartFacts{"model", "OS", "IMEI", "new", "locale"};

TEST_F(RvStatSDKControllerTest, FirstStartSendsTheSixBaseFactsOnceAndLaterStartsNone) {
  RvStatSDK::registerRvStat("store");
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyAtLaunch, 0);
  platform::runUntilIdle();
  ASSERT_EQ(statForms().size(), 1u) << "policy 0 commits once, with the facts";
  EXPECT_EQ(sentKeys(), kFirstStartFacts);
  EXPECT_EQ(fieldOf(statForms()[0], "channel"), "store");
  EXPECT_EQ(RvStatPreferenceUtil::getStringWithKey(kRvStatAppVersionKey), "200");
  EXPECT_TRUE(pooled().empty());

  restart();
  RvStatSDK::recordCountEventKey("c", "tap");
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyAtLaunch, 0);
  platform::runUntilIdle();
  ASSERT_EQ(statForms().size(), 2u);
  EXPECT_EQ(sentPackages().back(), std::vector<std::string>{"tap"}) << "the same version records no fact";
}

TEST_F(RvStatSDKControllerTest, NewVersionRecordsOneUpgradeFact) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "100");
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyManual, 0);
  platform::runUntilIdle();
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"upgrade"});
  EXPECT_EQ(RvStatPreferenceUtil::getStringWithKey(kRvStatAppVersionKey), "200");
}

TEST_F(RvStatSDKControllerTest, RealTimePolicySendsEachPointOnceWithOneUploadInFlight) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyRealTime, 0);
  auto gate = cloud.hold("POST", StatService::kStatsPath);
  RvStatSDK::recordCountEventKey("c", "one");
  ASSERT_TRUE(gate->waitForArrivals(1));
  RvStatSDK::recordCountEventKey("c", "two");
  RvStatSDK::recordPropertyEventKeyString("c", "", "no key, no point");
  RvStatSDK::recordPropertyEventKeyString("c", "three", "x");
  gate->open();
  platform::runUntilIdle();
  EXPECT_EQ(sentPackages(), (std::vector<std::vector<std::string>>{{"one"}, {"three", "two"}}));
  EXPECT_TRUE(pooled().empty());

  post(platform::ui::kApplicationWillEnterForegroundNotification);
  platform::runUntilIdle();
  EXPECT_EQ(statForms().size(), 2u) << "an empty pool sends nothing";
}

TEST_F(RvStatSDKControllerTest, WiFiPolicyHoldsPointsOffWiFi) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWWAN);
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyRealTimeOnWiFi, 0);
  RvStatSDK::recordCountEventKey("c", "a");
  post(platform::ui::kApplicationDidEnterBackgroundNotification);
  post(platform::ui::kApplicationWillEnterForegroundNotification);
  RvStatSDK::recordCountEventKey("c", "b");
  platform::runUntilIdle();
  EXPECT_TRUE(statForms().empty());

  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  RvStatSDK::recordCountEventKey("c", "c");
  platform::runUntilIdle();
  ASSERT_EQ(statForms().size(), 1u);
  std::vector<std::string> keys = sentKeys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(fieldOf(statForms()[0], "stat_value").find("rvstat_session"), std::string::npos);
}

TEST_F(RvStatSDKControllerTest, IntervalPolicyCommitsEveryIntervalAndManualOnlyWhenTriggered) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyInterval, 5);
  EXPECT_EQ(controller()->getSendInterval(), 300);
  RvStatSDK::recordCountEventKey("c", "a");
  platform::runFor(299);
  EXPECT_TRUE(statForms().empty());
  platform::runFor(1);
  EXPECT_EQ(statForms().size(), 1u);

  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyManual, 7);
  EXPECT_EQ(controller()->getSendInterval(), 300) << "only policy 3 sets the interval";
  RvStatSDK::recordCountEventKey("c", "b");
  post(platform::ui::kApplicationWillEnterForegroundNotification);
  platform::runUntilIdle();
  // The interval timer of the earlier call still runs: stop the clock short of it.
  EXPECT_EQ(statForms().size(), 1u);
  RvStatSDK::triggerUploadManually();
  platform::runUntilIdle();
  EXPECT_EQ(statForms().size(), 2u);
  EXPECT_EQ(sentPackages().back(), std::vector<std::string>{"b"});
}

TEST_F(RvStatSDKControllerTest, SessionsBecomePointsWhenTheApplicationLeaves) {
  const double first = controller()->getSessionValue();
  EXPECT_EQ(first, kStart);
  RvStatSDK::recordPage("home");
  virtualClock().advance(40);
  post(platform::ui::kApplicationDidEnterBackgroundNotification);
  post(platform::ui::kApplicationDidEnterBackgroundNotification);
  std::vector<RvAPointLocalModel> points = pooled();
  ASSERT_EQ(points.size(), 2u) << "a second entry without a return adds no session";
  EXPECT_EQ(points[0].strKey, "1772409600");
  EXPECT_EQ(points[1].nPointType, kRvAPointSession);
  EXPECT_EQ(std::get<RvATimeModel>(points[1].objValue), (RvATimeModel{kStart, kStart + 40}));
  EXPECT_EQ(points[1].dicParam, (base::json{{"env", "WIFI"}}));
  virtualClock().advance(60);
  post(platform::ui::kApplicationWillEnterForegroundNotification);
  EXPECT_EQ(controller()->getSessionValue(), kStart + 100);
}

TEST_F(RvStatSDKControllerTest, DayEdgesCutPackagesAndARestartSendsNothingTwice) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  virtualClock().setNow(base::Date{kStart - 1});  // a second before a UTC midnight
  RvStatSDK::recordCountEventKey("c", "yesterday");
  virtualClock().setNow(base::Date{kStart});
  RvStatSDK::recordCountEventKey("c", "today");
  virtualClock().setNow(base::Date{kStart + 86400});  // recorded under a clock set ahead
  RvStatSDK::recordCountEventKey("c", "tomorrow");
  virtualClock().setNow(base::Date{kStart + 5});
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyAtLaunch, 0);
  platform::runUntilIdle();
  EXPECT_EQ(sentPackages(), (std::vector<std::vector<std::string>>{{"yesterday"}, {"today"}}));
  ASSERT_EQ(pooled().size(), 1u);
  EXPECT_EQ(pooled()[0].strKey, "tomorrow");

  restart();
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyAtLaunch, 0);
  platform::runUntilIdle();
  EXPECT_EQ(statForms().size(), 1u) << "the next day's point waits; nothing is sent again";
  virtualClock().setNow(base::Date{kStart + 86400 + 5});
  post(platform::ui::kApplicationWillEnterForegroundNotification);
  platform::runUntilIdle();
  EXPECT_EQ(sentPackages().back(), std::vector<std::string>{"tomorrow"});
}

TEST_F(RvStatSDKControllerTest, FailedUploadKeepsThePointsForTheNextCommit) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  service->refuse(StatService::kStatsPath, "error", "busy");
  auto debug = std::make_shared<std::vector<base::json>>();
  base::NotificationCenter::defaultCenter().addObserver(
      nullptr, RvStatSDKController::kDebugNotification,
      [debug](const base::Notification& notice) { debug->push_back(notice.userInfo()); });
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyManual, 0);
  RvStatSDK::recordCountEventKey("c", "a");
  RvStatSDK::triggerUploadManually();
  platform::runUntilIdle();
  EXPECT_EQ(pooled().size(), 1u);
  ASSERT_EQ(debug->size(), 1u);
  EXPECT_EQ((*debug)[0]["reason"], "busy");
  service->restoreReplies();
  RvStatSDK::triggerUploadManually();
  platform::runUntilIdle();
  EXPECT_TRUE(pooled().empty());
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"a", "a"}));
  base::NotificationCenter::defaultCenter().removeAllObservers();
}

TEST(RvStatNetworkReportPeriodTest, HonoursDelaysFromAMinuteToAWeek) {
  const std::pair<int64_t, double> cases[] = {{0, 300},    {60000, 300},        {60999, 300},     {61000, 61},
                                              {61999, 61}, {604800999, 604800}, {604801000, 300}, {-61000, 300}};
  for (const auto& c : cases) EXPECT_EQ(RvStatSDKController::netRequestPeriod(c.first), c.second) << c.first;
}

TEST_F(RvStatSDKControllerTest, NetworkReportHonoursBanAndSample) {
  struct Case {
    double ban;
    int64_t sample;
    bool sent;
  };
  const Case cases[] = {{0, 0, true},     {kStart + 10, 0, false}, {kStart - 10, 0, true},
                        {0, 10000, true}, {0, 1, false},           {0, -5, true}};
  size_t expected = 0;
  for (const Case& c : cases) {
    RvStatPreferenceUtil::setKeyDoubleValue(kRvStatNetworkBanTimeKey, c.ban);
    RvStatPreferenceUtil::setKeyIntValue(kRvStatNetworkSampleKey, c.sample);
    addNetRecord("https://a.example/x");
    controller()->commitNetRequestList();
    platform::runUntilIdle();
    if (c.sent) ++expected;
    EXPECT_EQ(netForms().size(), expected) << c.ban << " " << c.sample;
    RvAPointStore::shareSingletion()->cleanNetRequest();
    RvAPointStore::shareSingletion()->getNetRequestList();
    RvAPointStore::shareSingletion()->cleanNetRequest();
  }
}

TEST_F(RvStatSDKControllerTest, ReportWithoutRecordsGoesOutOnceADay) {
  RvStatPreferenceUtil::setKeyDoubleValue(kRvStatNetworkUploadTimeKey, kStart - 23 * 3600);
  controller()->commitNetRequestList();
  platform::runUntilIdle();
  EXPECT_TRUE(netForms().empty());
  RvStatPreferenceUtil::setKeyDoubleValue(kRvStatNetworkUploadTimeKey, kStart - 25 * 3600);
  controller()->commitNetRequestList();
  platform::runUntilIdle();
  ASSERT_EQ(netForms().size(), 1u);
  EXPECT_EQ(fieldOf(netForms()[0], "net_value"), "[]");
  EXPECT_EQ(RvStatPreferenceUtil::getDoubleWithKey(kRvStatNetworkUploadTimeKey), kStart);
}

TEST_F(RvStatSDKControllerTest, ReplyUpdatesBanSampleAndDelaySkippingWrongEntries) {
  service->setNetworkControl({.banTime = kStart + 3600, .sampleRate = 5000, .delay = 61500});
  addNetRecord("https://a.example/x");
  controller()->commitNetRequestList();
  platform::runUntilIdle();
  EXPECT_EQ(RvStatPreferenceUtil::getDoubleWithKey(kRvStatNetworkBanTimeKey), kStart + 3600);
  EXPECT_EQ(RvStatPreferenceUtil::getIntWithKey(kRvStatNetworkSampleKey), 5000);
  EXPECT_EQ(RvStatPreferenceUtil::getIntWithKey(kRvStatNetworkDelayKey), 61500);
  EXPECT_TRUE(RvAPointStore::shareSingletion()->pooledNetRequests().empty());

  RvStatPreferenceUtil::setKeyDoubleValue(kRvStatNetworkBanTimeKey, 0);
  service->answerRaw(StatService::kNetworkPath, 200,
                     R"({"status":"ok","data":{"ban_time":"soon","sample_rate":[1],"delay":70000.9}})",
                     "application/json");
  addNetRecord("https://a.example/y");
  controller()->commitNetRequestList();
  platform::runUntilIdle();
  EXPECT_EQ(RvStatPreferenceUtil::getDoubleWithKey(kRvStatNetworkBanTimeKey), 0);
  EXPECT_EQ(RvStatPreferenceUtil::getIntWithKey(kRvStatNetworkSampleKey), 5000);
  EXPECT_EQ(RvStatPreferenceUtil::getIntWithKey(kRvStatNetworkDelayKey), 70000);
}

TEST_F(RvStatSDKControllerTest, RecordsMeasuredDuringAReportStayForTheNext) {
  auto gate = cloud.hold("POST", StatService::kNetworkPath);
  addNetRecord("https://a.example/first");
  controller()->commitNetRequestList();
  ASSERT_TRUE(gate->waitForArrivals(1));
  addNetRecord("https://a.example/second");
  controller()->commitNetRequestList();  // skipped: one report at a time
  gate->open();
  platform::runUntilIdle();
  ASSERT_EQ(netForms().size(), 1u);
  std::vector<RvANetRequestModel> left = RvAPointStore::shareSingletion()->pooledNetRequests();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].strURL, "https://a.example/second");
}

TEST_F(RvStatSDKControllerTest, NetworkTimerFollowsTheStoredDelay) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  RvStatPreferenceUtil::setKeyIntValue(kRvStatNetworkDelayKey, 61000);
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyManual, 0);
  addNetRecord("https://a.example/x");
  platform::runFor(60);
  EXPECT_TRUE(netForms().empty());
  platform::runFor(1);
  EXPECT_EQ(netForms().size(), 1u);
}

class RewritingDelegate final : public RvAAnalyticsNetworkDelegate {
 public:
  std::optional<std::string> rvstatAnalyticsNetwork(const std::string& url) override {
    return url.find("secret") != std::string::npos ? std::string() : url + "#seen";
  }
};

TEST_F(RvStatSDKControllerTest, DelegateRewritesOrDropsMeasuredURLs) {
  auto delegate = std::make_shared<RewritingDelegate>();
  RvStatNetwork::enableAnalyticsNetwork(delegate);
  EXPECT_FALSE(
      controller()->setNetworkWithURLStartTimeStateCodeDesc("https://127.0.0.1/secret", kStart, 1, 200, std::nullopt));
  EXPECT_TRUE(
      controller()->setNetworkWithURLStartTimeStateCodeDesc("https://127.0.0.1/a", kStart, 1, 404, std::nullopt));
  platform::runUntilIdle();
  std::vector<RvANetRequestModel> records = RvAPointStore::shareSingletion()->pooledNetRequests();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].strURL, "https://127.0.0.1/a#seen");
  EXPECT_EQ(records[0].strDNS, "127.0.0.1");
  EXPECT_EQ(records[0].nStateCode, 404);
  EXPECT_EQ(records[0].strNetType, "WIFI");
}

TEST_F(RvStatSDKControllerTest, SyncCrashUploadRidesAlongWithEachCommit) {
  RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, "200");
  RvACrashMessage message;
  message.objException.strType = "pending";
  RvACrashReportStore::saveCrashMessage(message);
  RvStatCrashController::shareSingletion()->enabledSyncUpload(true);
  RvStatSDK::setUploadPolicyInterval(RvStatUploadPolicyAtLaunch, 0);
  platform::runUntilIdle();
  RvACrashReportUpload::shareSingletion()->getTaskQueue()->sync([] {});
  EXPECT_EQ(service->forms(StatService::kCrashPath).size(), 1u);
  EXPECT_FALSE(RvStatCrashController::shareSingletion()->hasCrashReport());
}

}  // namespace
