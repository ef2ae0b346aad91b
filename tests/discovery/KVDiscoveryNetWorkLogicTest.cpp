/*
 * Runs the discovery poller against the development cloud. A poll sends the sum of the cached ids
 * for each list type, the reply gives a status per type, and the lists reported new or changed are
 * fetched and stored one after another. A pass that stored at least one list ends with a single
 * notification. The tests look at the requests the cloud received, the stored lists and marks, and
 * the notifications. Poller and store are shared objects, so SetUp resets the poller, and a test
 * that needs an empty store again clears it itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "devcloud/DiscoveryService.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/net/WebImageHttpLoader.h"
#include "platform/web/WebImageCache.h"
#include "support/MakersCloudFixture.h"

#include "CachedIds.h"

namespace {

using nlohmann::json;
using tarlin::test::cachedIds;
using Logic = KVDiscoveryNetWorkLogic;

constexpr const char* kUpdates = "/v1/discover/data/updates.json";
constexpr const char* kBannersPath = "/v1/discover/data/banners.json";
constexpr const char* kActivitiesPath = "/v1/discover/data/activities.json";
constexpr const char* kShoppingsPath = "/v1/discover/data/shoppings.json";
// The list keys select both a stored list and its red-dot mark in the data manager.
constexpr const char* kBanners = KVDiscoveryBannerItem::kListKey;
constexpr const char* kCampaigns = KVDiscoveryActivityItem::kListKey;
constexpr const char* kShop = KVDiscoveryShopItem::kListKey;

// A signed-in user on the development cloud with its discovery catalogue;
// the notifications the poller posts are kept.
class KVDiscoveryNetWorkLogicTest : public tarlin::test::MakersCloudTest {
 protected:
  // The base SetUp comes first because the service is installed on its cloud. Signing in matters
  // as well: without it the poller sends nothing, as the signed-out test at the end shows.
  void SetUp() override {
    MakersCloudTest::SetUp();
    service = devcloud::DiscoveryService::install(cloud);
    login = signIn();
    Logic::resetForTesting();
    base::NotificationCenter::defaultCenter().addObserver(
        this, Logic::kNewItemNotification,
        [this](const base::Notification& note) { posted.push_back(note.userInfo()); });
  }

  static Logic& logic() { return *Logic::sharedLogic(); }
  static KVDiscoveryDataManager& store() { return KVDiscoveryDataManager::shareInstance(); }

  // The call only starts a pass; the replies are handled later on the queues. Until runUntilIdle
  // returns, the requests, the store and the notifications may be incomplete.
  void poll() {
    logic().kvDiscoveryNetWorkUpdateData();
    platform::runUntilIdle();
  }

  // The discovery paths asked for, in order, without the images.
  std::vector<std::string> asked() const {
    std::vector<std::string> paths;
    for (const auto& request : cloud.requests()) {
      // rfind with position 0 matches only at the start of the path, so an image under
      // /discover/images/ is left out.
      if (request.path.rfind("/v1/discover/", 0) == 0) paths.push_back(request.path);
    }
    return paths;
  }

  std::shared_ptr<devcloud::DiscoveryService> service;
  devcloud::IdLogin login;
  std::vector<json> posted;
};

TEST_F(KVDiscoveryNetWorkLogicTest, AFirstPassFetchesEveryChangedListInReplyOrder) {
  poll();
  const auto sent = cloud.lastRequest(kUpdates);
  ASSERT_TRUE(sent);
  // Type 4 stands for banners, 3 for campaigns and 5 for the shop. The sums are 0 because nothing
  // is cached yet.
  EXPECT_EQ(json::parse(sent->param("updateArray").value()),
            json::parse(R"([{"type":4,"total_id":0},{"type":3,"total_id":0},{"type":5,"total_id":0}])"));
  EXPECT_EQ(asked(), (std::vector<std::string>{kUpdates, kBannersPath, kActivitiesPath, kShoppingsPath}));
  EXPECT_EQ(cachedIds(kBanners), (std::vector<int64_t>{101, 102}));
  EXPECT_EQ(cachedIds(kCampaigns), std::vector<int64_t>{301});
  EXPECT_EQ(cachedIds(kShop), std::vector<int64_t>{501});
  // New campaigns and shop entries get a red-dot mark; banners get none even when they are new.
  EXPECT_TRUE(store().getRecoveryShowRedDotStatus(kCampaigns));
  EXPECT_TRUE(store().getRecoveryShowRedDotStatus(kShop));
  EXPECT_FALSE(store().getRecoveryShowRedDotStatus(kBanners));
  // Three lists were fetched, but the pass posts once, at its end.
  EXPECT_EQ(posted, (std::vector<json>{{{"newUser", true}}}));
  // The statuses must be back at 0 after a pass, or an old one could cause a fetch in the next.
  for (const auto& entry : logic().updateArray()) EXPECT_EQ(entry.status, 0);
  EXPECT_FALSE(logic().isPassRunning());

  // The next pass sends the sums of what is cached; nothing changed, so the
  // reply is empty and the pass does not start.
  cloud.clearRequests();
  poll();
  // The banner sum is 101 + 102 = 203; the other two lists hold one entry each, so their sums are
  // the ids 301 and 501.
  EXPECT_EQ(json::parse(cloud.lastRequest(kUpdates)->param("updateArray").value()),
            json::parse(R"([{"type":4,"total_id":203},{"type":3,"total_id":301},{"type":5,"total_id":501}])"));
  EXPECT_EQ(asked(), std::vector<std::string>{kUpdates});
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(KVDiscoveryNetWorkLogicTest, StatusesDecideFetchesMarksAndTheFlag) {
  // A row gives the update reply, the list paths it must lead to in order, the marks left
  // afterwards and the notifications. failing names a path that answers with an error.
  struct Case {
    const char* name;
    json reply;
    std::vector<std::string> fetched;
    bool campaignMark;
    bool shopMark;
    std::vector<json> posted;
    const char* failing = nullptr;
  };
  // Status 0 fetches nothing, 1 fetches and marks a campaign or shop list, 2 fetches without a
  // mark. Among the hostile entries only {"5":"2"} is usable: the others have a key that is no
  // number, two keys, no object at all or an array as status. In the last row banners come after
  // campaigns, as their first entry says 0 and only the later one asks for a fetch. The campaign
  // fetch fails there, so no mark is set, yet newUser is true because the reply gave campaigns
  // status 1.
  const Case cases[] = {
      {"banners new, campaigns unchanged, shop changed",
       json::parse(R"([{"4":1},{"3":0},{"5":2}])"),
       {kBannersPath, kShoppingsPath},
       false,
       false,
       {{{"newUser", true}}}},
      {"campaigns changed", json::parse(R"([{"3":2}])"), {kActivitiesPath}, false, false, {{{"newUser", false}}}},
      {"nothing changed", json::parse(R"([{"4":0},{"3":0},{"5":0}])"), {}, false, false, {}},
      {"outside services only", json::parse(R"([{"2":1}])"), {}, false, false, {}},
      {"shop new, text status", json::parse(R"([{"5":"1"}])"), {kShoppingsPath}, false, true, {{{"newUser", true}}}},
      {"unknown type skipped like type 2",
       json::parse(R"([{"9":2},{"3":1}])"),
       {kActivitiesPath},
       true,
       false,
       {{{"newUser", true}}}},
      {"hostile entries skipped",
       json::parse(R"([{"abc":2},{"4":1,"5":1},"x",[1],{"5":"2"},{"3":[1]}])"),
       {kShoppingsPath},
       false,
       false,
       {{{"newUser", false}}}},
      {"a type seen twice is fetched once",
       json::parse(R"([{"5":2},{"5":1}])"),
       {kShoppingsPath},
       false,
       true,
       {{{"newUser", true}}}},
      {"changed, unchanged, failing and type 2, in reply order",
       json::parse(R"([{"5":2},{"2":1},{"4":0},{"3":1},{"4":2}])"),
       {kShoppingsPath, kActivitiesPath, kBannersPath},
       false,
       false,
       {{{"newUser", true}}},
       kActivitiesPath},
  };
  for (const Case& c : cases) {
    // Clears what the previous row stored, so that no list or mark carries over into this one.
    std::filesystem::remove_all(store().dataDocumentFilePathWithKey("").value());
    cloud.clearRequests();
    posted.clear();
    // Must come before the answers are set: it takes back the canned replies of the previous row,
    // including a failing path.
    service->restoreReplies();
    service->answer(kUpdates, 1, c.reply);
    if (c.failing) service->answer(c.failing, 9, nullptr);
    poll();
    std::vector<std::string> expected{kUpdates};
    expected.insert(expected.end(), c.fetched.begin(), c.fetched.end());
    EXPECT_EQ(asked(), expected) << c.name;
    EXPECT_EQ(store().getRecoveryShowRedDotStatus(kCampaigns), c.campaignMark) << c.name;
    EXPECT_EQ(store().getRecoveryShowRedDotStatus(kShop), c.shopMark) << c.name;
    EXPECT_FALSE(store().getRecoveryShowRedDotStatus(kBanners)) << c.name;
    EXPECT_EQ(posted, c.posted) << c.name;
    EXPECT_FALSE(logic().isPassRunning()) << c.name;
    for (const auto& entry : logic().updateArray()) EXPECT_EQ(entry.status, 0) << c.name;
  }
}

TEST_F(KVDiscoveryNetWorkLogicTest, AFailedFetchSkipsItsListAndThePassGoesOn) {
  // The failing list is the first in the queue, so the later requests prove that an error moves
  // the pass on instead of ending it.
  service->answer(kBannersPath, 9, nullptr);
  poll();
  EXPECT_EQ(asked(), (std::vector<std::string>{kUpdates, kBannersPath, kActivitiesPath, kShoppingsPath}));
  EXPECT_TRUE(cachedIds(kBanners).empty());
  EXPECT_EQ(cachedIds(kShop), std::vector<int64_t>{501});
  EXPECT_EQ(posted, (std::vector<json>{{{"newUser", true}}}));
}

TEST_F(KVDiscoveryNetWorkLogicTest, WhenEveryFetchFailsNothingIsPostedAndNothingChanges) {
  // Puts a shop list with id 7 into the store, so that the check below can tell "left as it was"
  // from "empty".
  store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(json::array({{{"shopping_id", 7}}}), kShop, 2);
  for (const char* path : {kBannersPath, kActivitiesPath, kShoppingsPath}) service->answer(path, 5, nullptr);
  poll();
  // The update request and three failed fetches: each list is still tried. With none of them
  // stored, no notification follows.
  EXPECT_EQ(asked().size(), 4u);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(cachedIds(kShop), std::vector<int64_t>{7});
  EXPECT_FALSE(logic().isPassRunning());

  // A failed update reply starts no pass at all.
  service->restoreReplies();
  // The error is now in the update reply itself, so there are no statuses to act on and no list is
  // requested.
  service->answer(kUpdates, 3, nullptr);
  cloud.clearRequests();
  poll();
  EXPECT_EQ(asked(), std::vector<std::string>{kUpdates});
  EXPECT_FALSE(logic().isPassRunning());
}

TEST_F(KVDiscoveryNetWorkLogicTest, TheNewUserFlagSuspendsPolling) {
  // A poll during the new-user login is dropped, not kept for later: after the flag is cleared,
  // the four requests are those of one pass, the update and three lists.
  logic().setIsNewUserLogin(true);
  poll();
  EXPECT_TRUE(asked().empty());
  logic().setIsNewUserLogin(false);
  poll();
  EXPECT_EQ(asked().size(), 4u);
}

TEST_F(KVDiscoveryNetWorkLogicTest, AnUnreachableNetworkSendsNothingButAnUndeterminedOneDoes) {
  auto& reachability = platform::Reachability::sharedManager();
  reachability.startMonitoring();
  reachability.setStatus(platform::Reachability::kStatusNotReachable);
  platform::runUntilIdle();
  poll();
  EXPECT_TRUE(asked().empty());
  EXPECT_FALSE(logic().isPassRunning());

  // Only a definite "not reachable" holds a poll back. After the reset the status is unknown, and
  // the full pass of four requests goes out.
  platform::Reachability::reset();
  ASSERT_EQ(reachability.networkReachabilityStatus(), platform::Reachability::kStatusUnknown);
  poll();
  EXPECT_EQ(asked().size(), 4u);
}

TEST_F(KVDiscoveryNetWorkLogicTest, APollWhileAPassRunsIsIgnored) {
  // Holding the update reply keeps the pass open for as long as the test needs. waitForArrivals
  // makes sure the request has reached the cloud before the overlapping polls are made.
  auto gate = cloud.hold("GET", kUpdates);
  logic().kvDiscoveryNetWorkUpdateData();
  ASSERT_TRUE(gate->waitForArrivals(1));
  EXPECT_TRUE(logic().isPassRunning());
  // The overlapping polls, from this thread and another, change nothing.
  logic().kvDiscoveryNetWorkUpdateData();
  auto other = platform::DispatchQueue::create("test.poll");
  // sync returns once the poll on the other queue has been made, so it surely falls inside the
  // held pass, before the gate opens.
  other->sync([] { KVDiscoveryNetWorkLogic::sharedLogic()->kvDiscoveryNetWorkUpdateData(); });
  gate->open();
  platform::runUntilIdle();
  // A single set of requests and one notification: the ignored polls are neither run in parallel
  // nor made up for afterwards.
  EXPECT_EQ(asked(), (std::vector<std::string>{kUpdates, kBannersPath, kActivitiesPath, kShoppingsPath}));
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_FALSE(logic().isPassRunning());
  EXPECT_NE(console->text().find("a pass is running; the poll is ignored"), std::string::npos);

  // Once ended, the next poll runs.
  cloud.clearRequests();
  poll();
  // Only the update is requested, since the lists are cached by now and the cloud reports no
  // change.
  EXPECT_EQ(asked(), std::vector<std::string>{kUpdates});
}

TEST_F(KVDiscoveryNetWorkLogicTest, ALateCompletionOfAResetPollerIsDropped) {
  auto gate = cloud.hold("GET", kUpdates);
  logic().kvDiscoveryNetWorkUpdateData();
  ASSERT_TRUE(gate->waitForArrivals(1));
  // The poller is replaced while its request is still held. When the gate opens, the reply belongs
  // to the old one and must neither store a list nor post a notification.
  Logic::resetForTesting();
  gate->open();
  platform::runUntilIdle();
  EXPECT_TRUE(cachedIds(kBanners).empty());
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(logic().isPassRunning());
}

TEST_F(KVDiscoveryNetWorkLogicTest, BannerAndCampaignImagesArePrefetchedIntoTheImageCache) {
  // The loader has to be registered before the poll, because the image downloads start during the
  // pass.
  platform::net::WebImageHttpLoader::registerAtStartUp();
  poll();
  auto& cache = platform::web::WebImageCache::shared();
  // The cache is keyed by the full image address, so the keys are built from the cloud's base URL
  // and the file name.
  const std::string base = cloud.baseUrl() + "/discover/images/";
  for (const char* name : {"banner-101.png", "banner-102.png", "campaign-301.png"}) {
    EXPECT_TRUE(cache.imageFromCacheForKey(base + name)) << name;
  }
  EXPECT_FALSE(cache.imageFromCacheForKey(base + "shop-501.png")) << "shop images are not prefetched";
}

TEST_F(KVDiscoveryNetWorkLogicTest, AHostileListStartsNoMoreThanTheLimitOfDownloads) {
  // Pictures on the disk: the image cache keeps no second copy of those.
  auto picture = platform::graphics::Image::filled(platform::graphics::Color::white(), {2, 2});
  ASSERT_TRUE(picture.ok());
  json campaigns = json::array();
  // A hundred campaigns, each with its own picture, go well past the prefetch limit of 64; one
  // more without an image address follows.
  for (int i = 1; i <= 100; ++i) {
    const std::string path = home() + "/c" + std::to_string(i) + ".png";
    std::ofstream(path, std::ios::binary) << picture.value().pngData().value();
    campaigns.push_back({{"activity_id", i}, {"bg_img_url", "file://" + path}});
  }
  campaigns.push_back({{"activity_id", 999}, {"bg_img_url", nullptr}});
  service->setList(devcloud::DiscoveryService::kCampaigns, campaigns);
  poll();
  auto& cache = platform::web::WebImageCache::shared();
  size_t loaded = 0;
  for (int i = 1; i <= 100; ++i) {
    loaded += cache.imageForKey("file://" + home() + "/c" + std::to_string(i) + ".png") ? 1 : 0;
  }
  // Exactly 64 pictures are in the cache, and c64.png being among them shows that the first in
  // list order are taken. The limit concerns the pictures only: all 101 campaigns are stored.
  EXPECT_EQ(loaded, Logic::kMaxPrefetchedImages);
  EXPECT_TRUE(cache.imageForKey("file://" + home() + "/c64.png"));
  EXPECT_EQ(cachedIds(kCampaigns).size(), 101u);
  EXPECT_NE(console->text().find("prefetched the first 64 images of tlDiscoveryActivityItem only"), std::string::npos);
}

// Nobody signed in at the ID service: the request layer sends nothing.
class KVDiscoveryNetWorkLogicSignedOutTest : public tarlin::test::MakersCloudTest {};

TEST_F(KVDiscoveryNetWorkLogicSignedOutTest, ThePollerStaysIdle) {
  devcloud::DiscoveryService::install(cloud);
  Logic::resetForTesting();
  int posted = 0;
  base::NotificationCenter::defaultCenter().addObserver(this, Logic::kNewItemNotification,
                                                        [&posted](const base::Notification&) { ++posted; });
  Logic::sharedLogic()->kvDiscoveryNetWorkUpdateData();
  platform::runUntilIdle();
  EXPECT_TRUE(requestsTo(kUpdates).empty());
  // The pass has to end even though no request went out. If it stayed marked as running, later
  // polls would be ignored, even after a sign-in.
  EXPECT_FALSE(Logic::sharedLogic()->isPassRunning());
  EXPECT_EQ(posted, 0);
}

}  // namespace
