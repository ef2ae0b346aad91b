/*
 * Checks the on-disk cache of the four discovery lists: what is written, when a red dot mark is
 * set, how changes are recognised and how bad files are read. Each test gets a fresh home with one
 * user signed in. The store keeps its files below that user's folder, in data, redDotStatus and
 * cache_time, with one file per list key in each. The helpers read and write those files directly,
 * so the tests can compare the store's answers with the bytes on disk or plant damaged ones. The
 * manager and the user info are shared instances, so signing in as someone else changes which
 * files the same calls reach.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "discovery/KVDiscoveryDataManager.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "support/FaultyFileSystem.h"
#include "support/TestSupport.h"

#include "CachedIds.h"

namespace {

using nlohmann::json;
using tarlin::test::cachedIds;
namespace fs = std::filesystem;
using Manager = KVDiscoveryDataManager;

// Each key serves both as the argument that picks a list and as the file name in the three
// subfolders.
constexpr const char* kBanners = KVDiscoveryBannerItem::kListKey;
constexpr const char* kServices = KVDiscoveryServiceItem::kListKey;
constexpr const char* kCampaigns = KVDiscoveryActivityItem::kListKey;
constexpr const char* kShop = KVDiscoveryShopItem::kListKey;

// Builds the smallest records a list accepts. The ids are JSON values and not integers, so a test
// can pass text such as "7" beside numbers.
json records(const char* idKey, const std::vector<json>& ids) {
  json out = json::array();
  for (const json& id : ids) out.push_back({{idKey, id}, {"last_update_time", 100}});
  return out;
}

// The cache of a signed-in user in a fresh home; the console's lines kept.
class KVDiscoveryDataManagerTest : public tarlin::test::TempHome {
 protected:
  // The temporary home must be in place before signing in, since the user's folder is located
  // below it.
  void SetUp() override {
    TempHome::SetUp();
    signIn("1000000001");
  }

  static void signIn(const std::string& userId) { KVUserInfo::defaultUserInfo()->updateUserId(userId); }
  static void signOut() { KVUserInfo::defaultUserInfo()->clear(); }
  static Manager& store() { return Manager::shareInstance(); }

  // The path is worked out on each call and follows whoever is signed in, so a test that switches
  // users must copy it first to compare. The user's folder path already ends in a separator.
  std::string folder() const { return KVUserInfo::defaultUserInfo()->getUserIDDirPath() + "RecoveryDataConfig"; }
  std::string file(const char* sub, const char* key) const { return folder() + "/" + sub + "/" + key; }
  bool exists(const char* sub, const char* key) const { return fs::exists(file(sub, key)); }
  json readJson(const char* sub, const char* key) const {
    return json::parse(platform::Files::readFile(file(sub, key)).value());
  }
  // Bypasses the store to plant any bytes. The assertion inside ends only this helper, not the
  // calling test.
  void write(const char* sub, const char* key, const std::string& bytes) const {
    ASSERT_TRUE(platform::Files::writeFileAtomically(file(sub, key), bytes).ok());
  }

  platform::ConsoleCapture console = platform::Console::capture();
};

TEST_F(KVDiscoveryDataManagerTest, NothingCachedGivesZeroSumsAndNoListsNoMarks) {
  EXPECT_EQ(store().getRecoveryDataLastUpdateNew(), json::parse(R"([{"type":4,"total_id":0},{"type":3,"total_id":0},
                                                                     {"type":5,"total_id":0}])"));
  for (const char* key : discovery::kListKeys) {
    EXPECT_FALSE(store().getRecoveryDataConfigWithKey(key)) << key;
    EXPECT_FALSE(store().getRecoveryShowRedDotStatus(key)) << key;
    EXPECT_EQ(store().getSaveCacheTimeInDocumentsWithKey(key), 978307200) << key;
  }
  EXPECT_FALSE(store().getRecoveryServiceRedDotStatus());
  EXPECT_TRUE(store().getRecoveryCacheTimeNewStatus());
  // Reading alone must not create the cache folder.
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(KVDiscoveryDataManagerTest, ThePollersSaveWritesTheListAndMarksByStatusAndList) {
  struct Case {
    const char* key;
    const char* idKey;
    int64_t status;
    bool marked;
  };
  // Only campaigns and the shop get a mark, and only with status 1. Banners and services stay
  // unmarked with the same status, and a campaign list saved with status 2 is stored without one.
  const Case cases[] = {
      {kBanners, "banner_id", 1, false},    {kCampaigns, "activity_id", 2, false},   {kShop, "shopping_id", 1, true},
      {kCampaigns, "activity_id", 1, true}, {kServices, "third_party_id", 1, false},
  };
  for (const Case& c : cases) {
    // Campaigns occur twice, so the folder is removed each time to keep one case's files from
    // answering for the next.
    fs::remove_all(folder());
    EXPECT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records(c.idKey, {3, 9}), c.key, c.status))
        << c.key;
    EXPECT_EQ(cachedIds(c.key), (std::vector<int64_t>{3, 9})) << c.key;
    EXPECT_EQ(exists("redDotStatus", c.key), c.marked) << c.key << " " << c.status;
    // The mark is an array with a single true, the same form that holds one mark per service in
    // the services list.
    if (c.marked) EXPECT_EQ(readJson("redDotStatus", c.key), json::array({true})) << c.key;
    EXPECT_EQ(store().getRecoveryShowRedDotStatus(c.key), c.marked) << c.key;
  }
  // The file is our own document of the entries' archive keys.
  const json document = readJson("data", kServices);
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["list"], kServices);
  EXPECT_EQ(document["items"][1]["IdKey"], 9);
}

TEST_F(KVDiscoveryDataManagerTest, AnEmptyListReadsAsNoListAndTheSumsFollowTheCache) {
  // The save succeeds and leaves a file, yet reading gives no list, so callers cannot tell an
  // empty list from one that was never cached.
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(json::array(), kBanners, 2));
  EXPECT_TRUE(exists("data", kBanners));
  EXPECT_FALSE(store().getRecoveryDataConfigWithKey(kBanners));

  ASSERT_TRUE(
      store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("banner_id", {3, 9, 0}), kBanners, 2));
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("shopping_id", {"7"}), kShop, 2));
  ASSERT_TRUE(
      store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("third_party_id", {50}), kServices, 2));
  // Banners add up to 3 + 9 + 0 = 12 under type 4, and the shop's text id "7" counts as 7 under
  // type 5. The services' 50 appears nowhere, because this summary leaves that list out.
  EXPECT_EQ(store().getRecoveryDataLastUpdateNew(), json::parse(R"([{"type":4,"total_id":12},{"type":3,"total_id":0},
                                                                     {"type":5,"total_id":7}])"));
}

TEST_F(KVDiscoveryDataManagerTest, EachUserHasACacheOfTheirOwn) {
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("shopping_id", {1}), kShop, 1));
  // Kept before the switch, as folder() answers for the second user afterwards.
  const std::string first = folder();
  signIn("1000000002");
  EXPECT_FALSE(store().getRecoveryDataConfigWithKey(kShop));
  EXPECT_FALSE(store().getRecoveryShowRedDotStatus(kShop));
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("shopping_id", {2}), kShop, 2));
  EXPECT_NE(folder(), first);
  // Coming back finds the first user's list and mark as they were, so the second user's save with
  // the same key did not touch them.
  signIn("1000000001");
  EXPECT_EQ(cachedIds(kShop), std::vector<int64_t>{1});
  EXPECT_TRUE(store().getRecoveryShowRedDotStatus(kShop));
}

TEST_F(KVDiscoveryDataManagerTest, WithoutAUserReadsAnswerNothingAndWritesAreRefused) {
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("shopping_id", {1}), kShop, 1));
  signOut();
  EXPECT_FALSE(store().dataDocumentFilePathWithKey("data"));
  EXPECT_FALSE(store().getRecoveryDataConfigWithKey(kShop));
  EXPECT_FALSE(store().getRecoveryShowRedDotStatus(kShop));
  EXPECT_FALSE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("shopping_id", {2}), kShop, 1));
  EXPECT_FALSE(store().setRecoveryRedDotStatusWithKey({true}, kCampaigns));
  EXPECT_FALSE(store().saveRecoveryDataCacheTimeWithCacheTimeWithKey(5, kCampaigns));
  // This method answers with a number, so a refusal is 0, the same value as for an unchanged list.
  EXPECT_EQ(store().saveRecoveryDataConfigInfoWithKey(records("shopping_id", {2}), kShop), 0);
  EXPECT_FALSE(store().deleteRecoveryDataConfigWithKey(kShop));
  EXPECT_NE(console.text().find("nobody is signed in"), std::string::npos);
  // Nothing went anywhere: not beside the user folders, not in the working folder.
  EXPECT_FALSE(fs::exists("RecoveryDataConfig"));
  std::vector<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(home())) {
    if (entry.path().filename() == "RecoveryDataConfig") made.push_back(entry.path().string());
  }
  // The one folder found is that of the save made before signing out. Any further one would mean a
  // refused write had landed somewhere else in the home.
  EXPECT_EQ(made.size(), 1u);
  signIn("1000000001");
  EXPECT_EQ(cachedIds(kShop), std::vector<int64_t>{1});
}

TEST_F(KVDiscoveryDataManagerTest, OnlyTheFourListKeysNameFiles) {
  // The key becomes part of a path, so keys that climb out of the folder, an unknown name and an
  // empty one are all turned away. This holds for reads and conversions as well as for writes.
  for (const char* key : {"../../escaped", "tlDiscoveryOtherItem", "", "data/../tlDiscoveryShopItem"}) {
    EXPECT_FALSE(store().setRecoveryRedDotStatusWithKey({true}, key)) << key;
    EXPECT_FALSE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("shopping_id", {1}), key, 1))
        << key;
    EXPECT_FALSE(store().getRecoveryShowRedDotStatus(key)) << key;
    EXPECT_FALSE(store().managerDataArrayToItemWithArrayWithKey(records("shopping_id", {1}), key)) << key;
  }
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_FALSE(fs::exists(fs::path(home()) / "escaped"));
}

TEST_F(KVDiscoveryDataManagerTest, DamagedOrHostileFilesReadAsNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    bool mark;
    int64_t cacheTime;
  };
  // The last element decides: [false, true] reads as marked with time 1, [true, false] as unmarked
  // with time 0. Input that does not parse, is no array or is empty gives no mark and the default
  // time 978307200. An element of the wrong kind is not treated as damage: the text "1" counts as
  // 1 and a nested array as 0. The 100000 open brackets check that deep nesting does not bring the
  // reader down.
  const Case cases[] = {
      {"marks [NO, YES]", "[false, true]", true, 1},
      {"marks [YES, NO]", "[true, false]", false, 0},
      {"numbers", "[0, 2]", true, 2},
      {"cache times", "[100, 200]", true, 200},
      {"empty array", "[]", false, 978307200},
      {"truncated", "[true, fa", false, 978307200},
      {"no array", R"({"mark": true})", false, 978307200},
      {"binary", std::string("\x00\xff\x10", 3), false, 978307200},
      {"deep", std::string(100000, '['), false, 978307200},
      {"text element", R"(["1"])", true, 1},
      {"container element", "[[true]]", false, 0},
  };
  for (const Case& c : cases) {
    // The same bytes go into all three files. None of them is a document with items, so the list
    // reads as missing in each case.
    write("redDotStatus", kCampaigns, c.bytes);
    write("cache_time", kCampaigns, c.bytes);
    write("data", kCampaigns, c.bytes);
    EXPECT_EQ(store().getRecoveryShowRedDotStatus(kCampaigns), c.mark) << c.name;
    EXPECT_EQ(store().getSaveCacheTimeInDocumentsWithKey(kCampaigns), c.cacheTime) << c.name;
    EXPECT_FALSE(store().getRecoveryDataConfigWithKey(kCampaigns)) << c.name;
  }
  EXPECT_NE(console.text().find("tlDiscoveryActivityItem is damaged"), std::string::npos);
  // A damaged list is replaced by the next save.
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("activity_id", {4}), kCampaigns, 2));
  EXPECT_EQ(cachedIds(kCampaigns), std::vector<int64_t>{4});
}

TEST_F(KVDiscoveryDataManagerTest, AFailedWriteKeepsThePreviousListAndSaysSo) {
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("banner_id", {1}), kBanners, 2));
  auto disk = tarlin::test::FaultyFileSystem::install();
  // Ten bytes are too few for the new document. The save reports failure and the old list stays
  // whole, which needs the new bytes to be complete before they replace the file.
  disk->setFreeSpace(10);
  EXPECT_FALSE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("banner_id", {2}), kBanners, 2));
  EXPECT_EQ(cachedIds(kBanners), std::vector<int64_t>{1});
  // The mark of a campaign list is written even when its list is not.
  disk = tarlin::test::FaultyFileSystem::install();
  // Here the fault meets the list's write but not the mark's. The save returns false although the
  // mark was set, so a false result does not mean that nothing changed on disk.
  disk->failWrite(1);
  EXPECT_FALSE(
      store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records("activity_id", {2}), kCampaigns, 1));
  EXPECT_TRUE(store().getRecoveryShowRedDotStatus(kCampaigns));
}

TEST_F(KVDiscoveryDataManagerTest, ServiceMarksAreOnePerService) {
  // One value per service, in list order, and read back the same way through the typed and the raw
  // getter.
  EXPECT_TRUE(store().setRecoveryRedDotStatusWithKey({false, true, false}, kServices));
  EXPECT_EQ(store().getRecoveryServiceRedDotStatus(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(store().getRecoveryRedDotDataConfigWithKey(kServices), json::array({false, true, false}));
  // A single false is a stored mark too, and reads as unmarked.
  EXPECT_TRUE(store().setRecoveryRedDotStatusWithKey({false}, kCampaigns));
  EXPECT_FALSE(store().getRecoveryShowRedDotStatus(kCampaigns));
}

TEST_F(KVDiscoveryDataManagerTest, IdComparisonsCountThenMatchAsValues) {
  using Ids = std::vector<json>;
  struct Case {
    Ids saved;
    Ids received;
    int result;
  };
  // Counts are compared first: more received ids give 1, fewer give -1. With equal counts the
  // result is 1 if a received id is not among the saved ones, else 0, so order does not matter.
  // {1, 2} against {1, 1} gives 0, because each received id is found and the absent 2 is not
  // looked for. JSON equality makes 1 equal to 1.0 but not to the text "1".
  const Case cases[] = {
      {{1, 2}, {2, 1}, 0}, {{1, 2}, {1, 3}, 1}, {{1, 2}, {1}, -1},   {{1, 2}, {1, 2, 3}, 1}, {{}, {}, 0},
      {{1}, {"1"}, 1},     {{1}, {1.0}, 0},     {{2, 2}, {2, 2}, 0}, {{1, 2}, {1, 1}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Manager::compareDiscoveryDataWithIdSavedArrayWithGetArray(c.saved, c.received), c.result)
        << json(c.saved) << " vs " << json(c.received);
  }
}

TEST_F(KVDiscoveryDataManagerTest, SaveIfChangedWritesOnlyAChangedList) {
  EXPECT_EQ(store().saveRecoveryDataConfigInfoWithKey(records("banner_id", {1, 2}), kBanners), 1);
  const auto written = fs::last_write_time(file("data", kBanners));
  // The same ids in another order count as unchanged, so the file is left alone and the cached
  // order stays 1, 2.
  EXPECT_EQ(store().needSaveRecoveryDataConfigInfoWithKey(records("banner_id", {2, 1}), kBanners), 0);
  EXPECT_EQ(store().saveRecoveryDataConfigInfoWithKey(records("banner_id", {2, 1}), kBanners), 0);
  // An equal modification time shows that the file was not rewritten with the same content.
  EXPECT_EQ(fs::last_write_time(file("data", kBanners)), written);
  // A shorter list gives -1 and is still saved, so callers must test for a non-zero result and not
  // for a positive one.
  EXPECT_EQ(store().saveRecoveryDataConfigInfoWithKey(records("banner_id", {1}), kBanners), -1);
  EXPECT_EQ(cachedIds(kBanners), std::vector<int64_t>{1});
  // A text id never equals a cached number.
  EXPECT_EQ(store().saveRecoveryDataConfigInfoWithKey(records("banner_id", {"2"}), kBanners), 1);
  // Records that are no list are refused, never saved as an empty one.
  EXPECT_EQ(store().saveRecoveryDataConfigInfoWithKey(json{{"banner_id", 3}}, kBanners), 0);
  // The text id "2" came back as the number 2, and the refused object after it left that list in
  // place.
  EXPECT_EQ(cachedIds(kBanners), std::vector<int64_t>{2});
  EXPECT_EQ(store().needSaveRecoveryDataConfigInfoWithKey(records("banner_id", {1}), "tlDiscoveryOtherItem"), 0);

  // The keys are matched as spelled here, including "baners". The reply has no campaigns, and that
  // list stays uncached while the others are stored.
  store().kvDiscoverySaveDataList({{"baners", records("banner_id", {5})},
                                   {"services", records("third_party_id", {6})},
                                   {"shoppings", records("shopping_id", {8})}});
  EXPECT_EQ(cachedIds(kBanners), std::vector<int64_t>{5});
  EXPECT_EQ(cachedIds(kServices), std::vector<int64_t>{6});
  EXPECT_FALSE(store().getRecoveryDataConfigWithKey(kCampaigns));
  EXPECT_EQ(cachedIds(kShop), std::vector<int64_t>{8});

  // The result tells whether there was a file to remove, so deleting a second time gives false.
  EXPECT_TRUE(store().deleteRecoveryDataConfigWithKey(kShop));
  EXPECT_FALSE(store().deleteRecoveryDataConfigWithKey(kShop));
  EXPECT_FALSE(store().getRecoveryDataConfigWithKey(kShop));
}

TEST_F(KVDiscoveryDataManagerTest, ServiceJudgementFlagsNewAndChangedServices) {
  auto service = [](int64_t id, int64_t time) { return json{{"third_party_id", id}, {"last_update_time", time}}; };
  // Nothing cached: every service is new, and the list is stored.
  EXPECT_EQ(store().judgeAndSaveServiceRecoveryDataConfigWithDataWithKey(json::array({service(1, 10), service(2, 10)}),
                                                                         kServices),
            (std::vector<bool>{true, true}));
  EXPECT_EQ(cachedIds(kServices), (std::vector<int64_t>{1, 2}));
  // The flags follow the order of the received list, not the cached one. Service 2 still has time
  // 10 and is false, service 1 went from 10 to 11 and is true, and 3 was not cached and is true.
  // The received list then replaces the cached one, order included.
  EXPECT_EQ(store().judgeAndSaveServiceRecoveryDataConfigWithDataWithKey(
                json::array({service(2, 10), service(1, 11), service(3, 10)}), kServices),
            (std::vector<bool>{false, true, true}));
  EXPECT_EQ(cachedIds(kServices), (std::vector<int64_t>{2, 1, 3}));
  EXPECT_FALSE(store().judgeAndSaveServiceRecoveryDataConfigWithDataWithKey(json::array(), "tlDiscoveryOtherItem"));
}

TEST_F(KVDiscoveryDataManagerTest, CacheTimesKeepTheLastOneWritten) {
  EXPECT_TRUE(store().saveRecoveryDataCacheTimeWithCacheTimeWithKey(1772409600, kShop));
  // The time is stored as an array of one number, the form the readers take the last element from.
  EXPECT_EQ(readJson("cache_time", kShop), json::array({1772409600}));
  EXPECT_EQ(store().getSaveCacheTimeInDocumentsWithKey(kShop), 1772409600);
  EXPECT_FALSE(store().getRecoveryCacheTimeNewStatus());
  EXPECT_EQ(store().getRecoveryCacheDataWithKey(kShop), json::array({1772409600}));
  // Unlike the id sums, this summary covers all four lists, services included under type 2. Lists
  // without a stored time report the default.
  EXPECT_EQ(store().getRecoveryDataLastUpdate(),
            json::parse(R"([{"type":4,"cache_time":978307200},{"type":2,"cache_time":978307200},
                            {"type":3,"cache_time":978307200},{"type":5,"cache_time":1772409600}])"));
  // The fraction .9 is cut off and not rounded, which would give 1772409601.
  tarlin::test::virtualClock().setNow(base::Date{1772409600.9});
  EXPECT_EQ(Manager::getCurrentTimeInterval(), 1772409600);
}

TEST_F(KVDiscoveryDataManagerTest, TheUpdateListNamesTheTypesWithStatusOne) {
  // An entry counts if it is an object with exactly one key whose value is 1, as a number or as
  // text. {"2":1,"9":1} is dropped for its two keys, and "x" for not being an object. The key
  // itself is not checked, so "abc" passes.
  const json reply = json::parse(R"([{"4":1},{"3":0},{"5":"1"},{"2":1,"9":1},"x",{"7":2},{"abc":1}])");
  EXPECT_EQ(Manager::kvDiscoveryUpdateList(reply), (std::vector<std::string>{"4", "5", "abc"}));
  EXPECT_TRUE(Manager::kvDiscoveryUpdateList(json::object()).empty());
}

TEST_F(KVDiscoveryDataManagerTest, ConversionsAndIdsOfEachList) {
  const json banners = json::parse(R"([{"banner_id":3},{"banner_id":null},{"banner_id":"9"},{}])");
  EXPECT_EQ(Manager::discoveryBannerArrayToItemWithArray(banners).size(), 4u);
  // Raw records keep the JSON type of their ids, and a null or absent id is left out, although all
  // four records become entries above.
  EXPECT_EQ(Manager::discoveryTranslateBannerArrayToIdWithArray(banners), (std::vector<json>{3, "9"}));
  const auto entries = Manager::discoveryBannerArrayToItemWithArray(banners);
  // Entries hold integers, so "9" is now 9, and the two entries without an id are left out here as
  // well.
  EXPECT_EQ(Manager::discoveryTranslateBannerArrayToIdWithArray(entries), (std::vector<json>{3, 9}));
  EXPECT_EQ(Manager::discoveryBannerIdSumWithSavedBannerArray(entries), 12);

  // INT64_MAX + 2 is expected to wrap round to INT64_MIN + 1. Overflow of signed integers is
  // undefined in C++, so a plain signed addition cannot be relied on for this.
  const json shops = records("shopping_id", {INT64_MAX, 2});
  EXPECT_EQ(
      Manager::discoveryShoppingIdSumWithSavedShoppingArray(Manager::discoveryShoppingArrayToItemWithArray(shops)),
      INT64_MIN + 1);
  EXPECT_EQ(Manager::discoveryActivityIdSumWithSavedActivityArray(
                Manager::discoveryActivityArrayToItemWithArray(records("activity_id", {1, 2}))),
            3);
  EXPECT_EQ(Manager::discoveryTranslateServiceArrayToIdWithArray(records("third_party_id", {5})),
            (std::vector<json>{5}));
  EXPECT_EQ(Manager::discoveryServiceIdSumWithSavedServiceArray(
                Manager::discoveryServiceArrayToItemWithArray(records("third_party_id", {5, 0}))),
            5);
}

TEST_F(KVDiscoveryDataManagerTest, TenThousandRecordsStoreAndReadBack) {
  json many = json::array();
  for (int i = 1; i <= 10000; ++i) {
    many.push_back({{"activity_id", i}, {"activity_name", "Campaign " + std::to_string(i)}, {"members", i}});
  }
  ASSERT_TRUE(store().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(many, kCampaigns, 2));
  // The ids 1 to 10000 add up to 10000 * 10001 / 2 = 50005000. Index 1 is the campaigns' place in
  // the summary, whose order is fixed as types 4, 3, 5.
  EXPECT_EQ(store().getRecoveryDataLastUpdateNew()[1]["total_id"], 50005000);
  // Comparing the records with their stored copy finds no change, so no id was lost or altered on
  // the way to disk and back.
  EXPECT_EQ(store().needSaveRecoveryDataConfigInfoWithKey(many, kCampaigns), 0);
}

}  // namespace
