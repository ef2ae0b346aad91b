/*
 * Checks how the push host is chosen: from a list fetched from the resolver and walked in turn,
 * with a position for each kind of network, or a default host where no usable entry exists. A
 * refresh may load the stored copy at once, then asks the resolver on a task queue, and a good
 * answer replaces the list on the main queue. That is why the tests call settle before they look
 * at the result of a refresh.
 */
#include "push/DLSmartHost.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "PushFixture.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace {

constexpr const char* kResolverPath = "/gslb/gslb/getbucket.asp";
constexpr const char* kDefault = "default.push.test";

class DLSmartHostTest : public pushtest::PushTest {
 protected:
  void SetUp() override {
    PushTest::SetUp();
    DLSmartHost::setDefaultHost(kDefault);
    // The reachability manager is shared and tests leave it at another status, so each test starts
    // from Wi-Fi.
    setNetwork(platform::Reachability::kStatusReachableViaWiFi);
  }

  static void setNetwork(int status) { platform::Reachability::sharedManager().setStatus(status); }

  // Reading a host also moves the position on, so the number asked for here decides where a later
  // call continues.
  static std::vector<std::string> next(DLSmartHost& host, int count) {
    std::vector<std::string> hosts;
    for (int i = 0; i < count; ++i) hosts.push_back(host.nextURL());
    return hosts;
  }

  // A refresh run to its end, the new list installed (or not) on the main queue.
  void refresh(DLSmartHost& host) {
    host.resetHostInfo();
    settle();
  }

  static base::json lists(std::vector<std::string> wifi, std::vector<std::string> wap) {
    return base::json{{"wifi", {{"app", wifi}}}, {"wap", {{"app", wap}}}, {"ttl", 600}};
  }

  static std::optional<base::json> stored() {
    return RvPushSDKPreferenceUtil::getDictionaryWithKey(kRvPushHostCacheListKey);
  }

  // Takes over the resolver's path with a fixed reply, for answers outside the normal form such as
  // a failed status or a body that is not JSON.
  void answerResolver(devcloud::Reply reply) {
    cloud.setHandler("GET", kResolverPath, [reply](const devcloud::Request&) { return reply; });
  }
};

TEST_F(DLSmartHostTest, WithoutAListEveryRecordIsTheDefaultHostAtAddressZero) {
  setNetwork(platform::Reachability::kStatusNotReachable);
  DLSmartHost host;
  refresh(host);
  for (int i = 0; i < 3; ++i) {
    auto info = host.nextHostInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mHost(), kDefault);
    EXPECT_EQ(info->mPublicIp(), "0.0.0.0");
  }
  EXPECT_TRUE(requestsTo(kResolverPath).empty()) << "no network, no request";
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(DLSmartHostTest, RefreshAsksTheResolverStoresTheListAndWalksEachNetworkKindRoundRobin) {
  service->setHostLists(lists({"w1", "w2", "w3"}, {"m1", "m2"}));
  DLSmartHost host;
  EXPECT_EQ(host.nextURL(), kDefault) << "before any refresh";
  refresh(host);

  auto asked = requestsTo(kResolverPath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query, (devcloud::Fields{{"ver", "3.0"}}));
  EXPECT_EQ(stored(), lists({"w1", "w2", "w3"}, {"m1", "m2"})) << "kept whole, other entries included";

  // Four calls on three entries wrap round and leave the Wi-Fi position at w2; three calls on the
  // two mobile entries leave that one at m2. The checks below rely on both positions.
  EXPECT_EQ(next(host, 4), (std::vector<std::string>{"w1", "w2", "w3", "w1"}));
  setNetwork(platform::Reachability::kStatusReachableViaWWAN);
  EXPECT_EQ(next(host, 3), (std::vector<std::string>{"m1", "m2", "m1"}));
  setNetwork(platform::Reachability::kStatusNotReachable);
  EXPECT_EQ(host.nextURL(), "m2") << "no network walks the other list";
  setNetwork(platform::Reachability::kStatusReachableViaWiFi);
  EXPECT_EQ(host.nextURL(), "w2") << "the Wi-Fi position was kept";

  // A new list restarts both positions (both stand mid-list here).
  service->setHostLists(lists({"n1", "n2", "n3"}, {"o1", "o2", "o3"}));
  refresh(host);
  EXPECT_EQ(host.nextURL(), "n1");
  setNetwork(platform::Reachability::kStatusReachableViaWWAN);
  EXPECT_EQ(host.nextURL(), "o1");
}

TEST_F(DLSmartHostTest, TheNewListIsInstalledOnTheMainQueue) {
  service->setHostLists(lists({"w1"}, {}));
  DLSmartHost host;
  host.update();
  // This call returns after the work that update queued before it, without running the main queue.
  // It separates the arrival of the answer from the installing of the list.
  host.getTaskQueue()->sync([] {});  // the resolver has answered
  EXPECT_EQ(host.nextURL(), kDefault) << "not installed before the main queue runs";
  settle();
  EXPECT_EQ(host.nextURL(), "w1");
}

TEST_F(DLSmartHostTest, AFailedRefreshKeepsListPositionsAndStoredCopy) {
  service->setHostLists(lists({"w1", "w2", "w3"}, {"m1"}));
  DLSmartHost host;
  refresh(host);
  EXPECT_EQ(host.nextURL(), "w1");
  const auto before = stored();

  struct Case {
    const char* name;
    devcloud::Reply reply;
  };
  auto text = [](int status, std::string body) {
    devcloud::Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  };
  const Case cases[] = {
      {"not ok", devcloud::Reply::json(200, {{"S", "Err"}, {"R", lists({"bad"}, {})}})},
      {"empty list", devcloud::Reply::json(200, {{"S", "Ok"}, {"R", base::json::object()}})},
      {"list not a map", devcloud::Reply::json(200, {{"S", "Ok"}, {"R", base::json::array({"bad"})}})},
      {"list a text", devcloud::Reply::json(200, {{"S", "Ok"}, {"R", "bad"}})},
      {"no list", devcloud::Reply::json(200, {{"S", "Ok"}})},
      {"not JSON", text(200, "<html>")},
      {"server error", text(500, "")},
  };
  // w1 was taken before the loop, so the seven failed refreshes continue at w2, wrap twice and end
  // on w2; the offline check afterwards then expects w3. A position that was reset would show as
  // w1 in the first case.
  std::vector<std::string> expected = {"w2", "w3", "w1", "w2", "w3", "w1", "w2"};
  size_t at = 0;
  for (const auto& c : cases) {
    answerResolver(c.reply);
    refresh(host);
    EXPECT_EQ(stored(), before) << c.name;
    EXPECT_EQ(host.nextURL(), expected[at++]) << c.name;
  }
  // Offline: no request at all, nothing changes.
  setNetwork(platform::Reachability::kStatusNotReachable);
  size_t requests = requestsTo(kResolverPath).size();
  refresh(host);
  EXPECT_EQ(requestsTo(kResolverPath).size(), requests);
  setNetwork(platform::Reachability::kStatusReachableViaWiFi);
  EXPECT_EQ(host.nextURL(), "w3");
}

TEST_F(DLSmartHostTest, UnusableEntriesGiveTheDefaultHostAndStillAdvance) {
  service->setHostLists(base::json{{"wifi", {{"app", {"a", "", 5, nullptr, base::json::object(), "b"}}}}});
  DLSmartHost host;
  refresh(host);
  // Six entries and seven calls: the empty text, the number, the null and the map each use up a
  // turn and give the default host, then b follows and the seventh call wraps to a.
  EXPECT_EQ(next(host, 7), (std::vector<std::string>{"a", kDefault, kDefault, kDefault, kDefault, "b", "a"}));
  setNetwork(platform::Reachability::kStatusReachableViaWWAN);
  EXPECT_EQ(host.nextURL(), kDefault) << "only a Wi-Fi list";

  struct Case {
    const char* name;
    base::json wifi;
  };
  const Case sections[] = {
      {"section not a map", base::json::array({"x"})},
      {"empty section", base::json::object()},
      {"app not a list", {{"app", "x"}}},
      {"app empty", {{"app", base::json::array()}}},
  };
  setNetwork(platform::Reachability::kStatusReachableViaWiFi);
  for (const auto& c : sections) {
    // The mobile list has a usable host in each case, so getting the default host also shows that
    // a broken Wi-Fi section does not fall back to the other list.
    service->setHostLists(base::json{{"wifi", c.wifi}, {"wap", {{"app", {"m"}}}}});
    refresh(host);
    EXPECT_EQ(host.nextURL(), kDefault) << c.name;
  }
}

TEST_F(DLSmartHostTest, TheStoredCopyIsReadOnlyByARefresh) {
  RvPushSDKPreferenceUtil::setKeyDictionaryValue(kRvPushHostCacheListKey, lists({"s1", "s2"}, {"sm"}));
  // With the resolver refusing, the hosts seen below come from the stored copy or the default.
  answerResolver(devcloud::Reply::json(200, {{"S", "Err"}}));
  DLSmartHost host;
  EXPECT_EQ(host.nextURL(), kDefault) << "a stored list alone is not read";
  host.resetHostInfo();
  EXPECT_EQ(host.nextURL(), "s1") << "loaded at once, before the refresh answers";
  settle();
  EXPECT_EQ(host.nextURL(), "s2") << "the failed refresh kept the stored list";

  // A usable current list is not replaced by the stored copy.
  RvPushSDKPreferenceUtil::setKeyDictionaryValue(kRvPushHostCacheListKey, lists({"other"}, {}));
  // Both entries of the current list have been taken, so s1 is the wrap to its start; loading the
  // stored copy again would have given other.
  refresh(host);
  EXPECT_EQ(host.nextURL(), "s1");
}

}  // namespace
