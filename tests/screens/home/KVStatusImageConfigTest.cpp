/*
 * Checks the store of background pictures for the status screen: how it parses the server's list,
 * archives it, downloads the pictures and picks the one to show. A store asks the server, keeps
 * the reply's entries in a Preferences suite and fetches the pictures of currently valid entries
 * into WebImageCache over Wi-Fi. An ask for the image answers at once from what is on disk, so a
 * picture shows only on a later ask. The fixture tests run against a development cloud, and
 * world.settle() lets the pending requests and downloads finish between the steps.
 */
#include "screens/home/KVStatusImageConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "devcloud/HomePageService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/StoreCoder.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/web/WebImageCache.h"
#include "support/ui/ScreenWorld.h"

namespace {

using Item = KVStatusImageConfigItem;
using platform::Reachability;
using platform::web::WebImageCache;

// Keeps the order of the entries, so comparing ids also checks that the list was not reordered.
std::vector<uint64_t> ids(const std::vector<Item>& items) {
  std::vector<uint64_t> out;
  for (const Item& item : items) out.push_back(item.itemID);
  return out;
}

TEST(KVStatusImageConfigItemTest, AnEntryIsValidStrictlyBetweenItsStartAndItsExpiry) {
  const Item item{1, "https://x/a.png", 1000, 2000};
  EXPECT_FALSE(item.isValidAt(1000)) << "the start second is not yet valid";
  EXPECT_TRUE(item.isValidAt(1000.5));
  EXPECT_TRUE(item.isValidAt(1999));
  EXPECT_FALSE(item.isValidAt(2000)) << "the expiry second is no longer valid";
  // The extra parentheses are needed because the preprocessor would split the macro argument at
  // the commas inside the braces.
  EXPECT_FALSE((Item{2, "u", 2000, 2000}).isValidAt(2000));
  EXPECT_FALSE((Item{3, "u", 3000, 2000}).isValidAt(2500)) << "a start after the expiry never shows";
  EXPECT_EQ(item, (Item{1, "other", 0, 0})) << "equal by id";
  EXPECT_EQ(item.hash(), 1u);
}

TEST(KVStatusImageConfigItemTest, ReplyElementsThatAreNotWellFormedAreLeftOut) {
  // Only 1 and 8 survive. 2 has a text as id, 3 a number as address, 4 no start, 5 a negative
  // start and 6 a negative id. 7 fails on its expiry alone, as the fractions in its other fields
  // are accepted in the shorter list below. 8 shows that neither an unknown key nor a start after
  // the expiry rejects an entry.
  const base::json data = base::json::parse(R"([
    {"id": 1, "bg_img_url": "https://x/1.png", "start_time": 10, "expire_time": 20},
    "not an object", 7, null, [],
    {"id": "2", "bg_img_url": "https://x/2.png", "start_time": 10, "expire_time": 20},
    {"id": 3, "bg_img_url": 3, "start_time": 10, "expire_time": 20},
    {"id": 4, "bg_img_url": "https://x/4.png", "expire_time": 20},
    {"id": 5, "bg_img_url": "https://x/5.png", "start_time": -1, "expire_time": 20},
    {"id": -6, "bg_img_url": "https://x/6.png", "start_time": 10, "expire_time": 20},
    {"id": 7.9, "bg_img_url": "https://x/7.png", "start_time": 10.5, "expire_time": 1e300},
    {"id": 8, "bg_img_url": "https://x/8.png", "start_time": 30, "expire_time": 20, "extra": true}
  ])");
  const std::vector<Item> items = KVStatusImageConfig::itemsFromReplyData(data);
  EXPECT_EQ(ids(items), (std::vector<uint64_t>{1, 8})) << "7: an expiry beyond 64 bits does not fit";
  EXPECT_EQ(items[1].startTime, 30u) << "kept: it simply never shows";
  // A reply that is an object instead of a list gives no entries and no error.
  EXPECT_TRUE(KVStatusImageConfig::itemsFromReplyData(base::json::object()).empty());
  const auto fraction = KVStatusImageConfig::itemsFromReplyData(
      base::json::parse(R"([{"id": 7.9, "bg_img_url": "u", "start_time": 10.5, "expire_time": 20}])"));
  ASSERT_EQ(fraction.size(), 1u);
  EXPECT_EQ(fraction[0].itemID, 7u) << "numbers read as integers";
  EXPECT_EQ(fraction[0].startTime, 10u);
}

TEST(KVStatusImageConfigItemTest, EachEntryIsArchivedUnderOneToFourAndBrokenArchivesAreSkipped) {
  // The second id is the largest 64-bit unsigned value. It would change if the archive passed it
  // through a signed integer or a double.
  const std::vector<Item> items{{9, "https://x/9.png", 10, 20}, {18446744073709551615u, "u", 0, 1}};
  const base::json stored = KVStatusImageConfig::archiveItems(items);
  // The keys \"1\" to \"4\" stand for id, address, start and expiry. Lists already stored on a
  // device use them, so changing one makes those lists unreadable.
  EXPECT_EQ(stored[0], (base::json{{"1", 9u}, {"2", "https://x/9.png"}, {"3", 10u}, {"4", 20u}}));
  EXPECT_EQ(ids(KVStatusImageConfig::unarchiveItems(stored)), ids(items));

  base::json broken = stored;
  // Four kinds of damage follow: a record that is no object, one without its expiry, one with a
  // negative id and one with a number as address. Each is dropped alone, and the good records
  // before it stay.
  broken.push_back("not an archive");
  broken.push_back({{"1", 1}, {"2", "u"}, {"3", 1}});
  broken.push_back({{"1", -1}, {"2", "u"}, {"3", 1}, {"4", 2}});
  broken.push_back({{"1", 2}, {"2", 5}, {"3", 1}, {"4", 2}});
  EXPECT_EQ(ids(KVStatusImageConfig::unarchiveItems(broken)), ids(items));
  EXPECT_TRUE(KVStatusImageConfig::unarchiveItems(base::json("no list")).empty());
}

// Against the development cloud, signed in.
class KVStatusImageConfigTest : public ::testing::Test {
 protected:
  // The pictures and the Wi-Fi status are set before any store exists, so a test that wants mobile
  // data has to change the status before its run.
  void SetUp() override {
    homePage().setImage("red.png", picture({220, 30, 30, 255}));
    homePage().setImage("blue.png", picture({30, 30, 220, 255}));
    Reachability::sharedManager().setStatus(Reachability::kStatusReachableViaWiFi);
    world.settle();
  }
  // A single flat colour per picture lets a test tell from one pixel which picture is shown.
  static std::string picture(const platform::graphics::Rgba& colour) {
    auto image = platform::graphics::Image::blank(2, 2).value();
    image.fill(colour);
    return image.pngData().value();
  }
  devcloud::HomePageService& homePage() const { return world.data().development().homePage(); }
  devcloud::DevCloud& cloud() const { return world.data().development().cloud(); }
  // Cut to whole seconds, so the real time is at or slightly past this value. An entry that
  // expires at now() is therefore already expired.
  int64_t now() const { return static_cast<int64_t>(platform::Clock::current().now().secondsSince1970); }
  base::json item(uint64_t id, const std::string& name, int64_t start, int64_t expire) const {
    return {{"id", id}, {"bg_img_url", homePage().imageUrl(name)}, {"start_time", start}, {"expire_time", expire}};
  }
  size_t requestsTo(const std::string& path) const {
    size_t count = 0;
    for (const auto& request : cloud().requests()) count += request.path == path ? 1 : 0;
    return count;
  }
  // The cache key is the full address of the picture, not its bare name.
  bool onDisk(const std::string& name) const {
    return WebImageCache::shared().diskImageExistsWithKey(homePage().imageUrl(name));
  }
  // A run of the application: a new store that asks the server. A store
  // that is gone drops the answer.
  std::shared_ptr<KVStatusImageConfig> run() const {
    auto store = std::make_shared<KVStatusImageConfig>();
    store->requestServer();
    return store;
  }
  // Reads the preferences directly instead of asking a store, so it proves what was written. No
  // stored value and an empty list look the same here, which is why the tests first assert a
  // stored {1} before they look for a change.
  std::vector<uint64_t> storedIds() const {
    auto suite = platform::Preferences::suite(KVStatusImageConfig::kSuiteName).value();
    auto stored = suite->objectForKey(KVStatusImageConfig::kArrayKey);
    return stored ? ids(KVStatusImageConfig::unarchiveItems(*stored)) : std::vector<uint64_t>{};
  }

  tarlin::test::ScreenWorld world{{.signedInWeek = true}};
};

TEST_F(KVStatusImageConfigTest, TheFirstRunShowsNothingStoresTheListAndFetchesThePictureForTheNextAsk) {
  homePage().setItems(base::json::array({item(1, "red.png", now() - 60, now() + 3600)}));
  // The test never calls requestServer itself: this static ask has to lead to the one list request
  // counted below.
  EXPECT_EQ(KVStatusImageConfig::statusBGImage(), nullptr) << "nothing stored yet";
  world.settle();
  EXPECT_EQ(storedIds(), std::vector<uint64_t>{1});
  EXPECT_TRUE(onDisk("red.png")) << "downloaded over Wi-Fi";
  const auto sent = cloud().requests();
  size_t lists = 0;
  for (const auto& request : sent) {
    if (request.path != devcloud::HomePageService::kItemsPath) continue;
    ++lists;
    // The server gets pixels, not points: a width of 375 points at two pixels each is 750.
    EXPECT_EQ(request.param("w"), "750") << "the 4.7-inch screen in pixels";
    EXPECT_EQ(request.param("h"), "1334");
    EXPECT_TRUE(request.header("apptoken"));
  }
  EXPECT_EQ(lists, 1u) << "once per run";
  // The same ask as at the start now finds a stored entry and its picture on disk.
  auto shown = KVStatusImageConfig::statusBGImage();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pixel(0, 0).r, 220);
  EXPECT_EQ(KVStatusImageConfig::shareInstance(), KVStatusImageConfig::shareInstance());
  world.settle();
  EXPECT_EQ(requestsTo(devcloud::HomePageService::kItemsPath), 1u);
}

TEST_F(KVStatusImageConfigTest, OnMobileDataNothingIsDownloadedUntilAnAskOnWiFi) {
  Reachability::sharedManager().setStatus(Reachability::kStatusReachableViaWWAN);
  homePage().setItems(base::json::array({item(1, "red.png", now() - 60, now() + 3600)}));
  auto store = run();
  world.settle();
  // Mobile data holds back only the pictures; the list itself is still fetched and kept.
  EXPECT_EQ(ids(store->itemArray()), std::vector<uint64_t>{1});
  EXPECT_EQ(requestsTo(devcloud::HomePageService::kImagesPrefix + std::string("red.png")), 0u);
  EXPECT_EQ(store->statusBGImageOfStore(), nullptr);
  world.settle();
  EXPECT_FALSE(onDisk("red.png")) << "an ask on mobile data fetches nothing";

  Reachability::sharedManager().setStatus(Reachability::kStatusReachableViaWiFi);
  // Lets anything that the change of network might start run to its end. The null on the next ask
  // then shows that the change alone downloaded nothing.
  world.settle();
  EXPECT_EQ(store->statusBGImageOfStore(), nullptr) << "this ask starts the download";
  world.settle();
  EXPECT_NE(store->statusBGImageOfStore(), nullptr);
}

TEST_F(KVStatusImageConfigTest, OnlyEntriesValidNowAreFetchedAndTheLaterOfTwoOnDiskShows) {
  const int64_t t = now();
  // These two pictures exist on the server, so their absence from the disk can only come from the
  // validity check and not from a failed download.
  homePage().setImage("soon.png", picture({0, 0, 0, 255}));
  homePage().setImage("gone.png", picture({0, 0, 0, 255}));
  // The entries test the edges around t: 2 starts one second later, 3 expires exactly at t, and 1
  // and 4 are both valid now. 4 is later in the list than 1 and therefore wins.
  homePage().setItems(base::json::array({item(1, "red.png", t - 60, t + 3600), item(2, "soon.png", t + 1, t + 3600),
                                         item(3, "gone.png", t - 3600, t), item(4, "blue.png", t - 1, t + 60)}));
  auto store = run();
  world.settle();
  EXPECT_EQ(ids(store->itemArray()), (std::vector<uint64_t>{1, 2, 3, 4})) << "every entry is kept, in order";
  EXPECT_TRUE(onDisk("red.png"));
  EXPECT_TRUE(onDisk("blue.png"));
  EXPECT_FALSE(onDisk("soon.png")) << "not yet valid";
  EXPECT_FALSE(onDisk("gone.png")) << "its expiry is this second";
  auto shown = store->statusBGImageOfStore();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pixel(0, 0).b, 220) << "the later entry in the list";

  // 61 seconds take the clock past the expiry of entry 4 at t + 60. Entry 2 is valid by now and
  // comes after entry 1, but its picture was never fetched, so entry 1 shows.
  world.advance(61);
  EXPECT_EQ(store->statusBGImageOfStore()->pixel(0, 0).r, 220) << "once the later expired, the earlier shows";
}

TEST_F(KVStatusImageConfigTest, AFailureOrNoListKeepsTheStoredOneAndAnEmptyListClearsIt) {
  homePage().setItems(base::json::array({item(1, "red.png", now() - 60, now() + 3600)}));
  auto first = run();
  world.settle();
  ASSERT_EQ(storedIds(), std::vector<uint64_t>{1});

  // The reply arrives but its envelope carries code 2 instead of the 1 used for \"ok\" below, so
  // this is a refusal by the service and not a network error.
  cloud().setHandler("GET", devcloud::HomePageService::kItemsPath,
                     [](const devcloud::Request&) { return devcloud::envelopeReply(2, "busy", nullptr); });
  // A new store stands for the next start of the application, so its entries must come from the
  // preferences and not from the memory of the first store.
  auto failed = run();
  world.settle();
  EXPECT_EQ(storedIds(), std::vector<uint64_t>{1});
  EXPECT_EQ(ids(failed->itemArray()), std::vector<uint64_t>{1}) << "the stored list stays";
  EXPECT_NE(failed->statusBGImageOfStore(), nullptr) << "and its picture on disk still shows";

  cloud().setHandler("GET", devcloud::HomePageService::kItemsPath, [](const devcloud::Request&) {
    return devcloud::envelopeReply(1, "ok", base::json::object({{"id", 5}}));
  });
  auto noList = run();
  world.settle();
  EXPECT_EQ(storedIds(), std::vector<uint64_t>{1}) << "data that is no list changes nothing";
  EXPECT_EQ(ids(noList->itemArray()), std::vector<uint64_t>{1});

  // The service's own handler has to be back before the next run, or the reply without a list
  // would be sent again and the empty list would never reach the store.
  cloud().restoreHandler("GET", devcloud::HomePageService::kItemsPath);
  homePage().setItems(base::json::array());
  auto cleared = run();
  world.settle();
  EXPECT_TRUE(storedIds().empty());
  // red.png was downloaded by the first run, but a picture that no entry names must not show.
  EXPECT_EQ(cleared->statusBGImageOfStore(), nullptr);
}

TEST_F(KVStatusImageConfigTest, OnlyWebAddressesAreFetchedAndBrokenArchivesAreSkipped) {
  // Capturing starts before the run, because the line about the refused address is written while
  // the list is being handled.
  auto console = platform::Console::capture();
  homePage().setItems(base::json::array(
      {{{"id", 1}, {"bg_img_url", "file:///etc/hostname"}, {"start_time", now() - 60}, {"expire_time", now() + 60}},
       item(2, "red.png", now() - 60, now() + 60)}));
  auto store = run();
  world.settle();
  // Only the download is refused. The entry itself stays in the stored list, as the {1, 2} at the
  // end shows.
  EXPECT_FALSE(WebImageCache::shared().diskImageExistsWithKey("file:///etc/hostname"));
  EXPECT_TRUE(onDisk("red.png"));
  EXPECT_NE(console.text().find("KVStatusImageConfig: not a web address"), std::string::npos);

  auto suite = platform::Preferences::suite(KVStatusImageConfig::kSuiteName).value();
  base::json stored = suite->objectForKey(KVStatusImageConfig::kArrayKey).value();
  // The broken record goes to the front, so a reader that stopped at the first bad one would lose
  // both good entries.
  stored.insert(stored.begin(), base::json{{"1", "x"}});
  ASSERT_TRUE(suite->setObjectForKey(stored, KVStatusImageConfig::kArrayKey));
  // A store that is only constructed, without requestServer, already reads the stored list.
  EXPECT_EQ(ids(KVStatusImageConfig().itemArray()), (std::vector<uint64_t>{1, 2}));
}

}  // namespace
