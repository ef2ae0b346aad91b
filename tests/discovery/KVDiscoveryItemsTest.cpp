/*
 * Checks how discovery items are read from server records, how they pass through a StoreCoder and
 * back, and how whole lists become a text document and are read again. The item tests build values
 * from JSON literals with the static init functions, then compare single fields or send the item
 * through roundTrip. The list tests go through the discovery functions, where a list key selects
 * the item class and is compared again when a document is decoded. Reading a bad field or record
 * costs just that part, while a bad document is refused as a whole. Tests that expect a complaint
 * start the console capture before the call and read its text afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "discovery/KVDiscoveryList.h"
#include "foundation/StoreCoder.h"
#include "platform/Console.h"

namespace {

using nlohmann::json;

// Decodes from a second coder that receives just the first one's values(), so a field survives
// only when encodeWithCoder writes it and initWithCoder reads it back under the same key. Item
// needs both, with initWithCoder callable on the class.
template <class Item>
Item roundTrip(const Item& item) {
  foundation::StoreCoder coder;
  item.encodeWithCoder(coder);
  return Item::initWithCoder(foundation::StoreCoder(coder.values()));
}

TEST(KVDiscoveryItemsTest, RecordValuesReadNullMissingNumbersAndNumericText) {
  // The texts are optional so that "no text" stays distinct from an empty text; numbers have no
  // such state and fall back to 0.
  struct Case {
    const char* name;
    json record;
    int64_t startTime;
    int64_t members;
    std::optional<std::string> activityName;
  };
  // Numeric text is read from its leading digits: " 7 people" skips the blank, takes 7 and ignores
  // the rest, while "soon" has no digits and gives 0. Values that do not fit are held at the
  // limit: the twenty nines exceed INT64_MAX, about 9.22e18, and so does 1e30, so both read as
  // INT64_MAX. Converting 1e30 to int64_t without a range check would be undefined behaviour.
  const Case cases[] = {
      {"numbers", {{"start_time", 86400}, {"members", 12}, {"activity_name", "Run"}}, 86400, 12, "Run"},
      {"numeric text", {{"start_time", "86400"}, {"members", " 7 people"}}, 86400, 7, std::nullopt},
      {"null", {{"start_time", nullptr}, {"members", nullptr}, {"activity_name", nullptr}}, 0, 0, std::nullopt},
      {"missing", json::object(), 0, 0, std::nullopt},
      {"fraction cut toward zero", {{"start_time", -1.9}, {"members", 2.9}}, -1, 2, std::nullopt},
      {"text without digits", {{"start_time", "soon"}}, 0, 0, std::nullopt},
      {"beyond 64 bits",
       {{"start_time", "99999999999999999999"}, {"members", 1e30}},
       INT64_MAX,
       INT64_MAX,
       std::nullopt},
      {"booleans", {{"members", true}}, 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto item = KVDiscoveryActivityItem::initWithServerDict(c.record);
    EXPECT_EQ(item.startTime, c.startTime) << c.name;
    EXPECT_EQ(item.members, c.members) << c.name;
    EXPECT_EQ(item.activityName, c.activityName) << c.name;
  }
}

TEST(KVDiscoveryItemsTest, ContainersWhereTextsOrNumbersStandReadAsNothingWithAConsoleLine) {
  auto console = platform::Console::capture();
  // Four fields carry the wrong kind and the fifth a proper number, which shows that one bad field
  // does not spoil its neighbours. The number 42 in a text field is dropped too, not turned into
  // "42".
  const auto banner = KVDiscoveryBannerItem::initBannerWithServerDict({{"banner_id", json::array({1, 2})},
                                                                       {"banner_name", json::array({"A"})},
                                                                       {"jump_url", 42},
                                                                       {"bg_img_url", json{{"u", "x"}}},
                                                                       {"last_update_time", 5}});
  EXPECT_EQ(banner.bannerId, 0);
  EXPECT_EQ(banner.bannerName, std::nullopt);
  EXPECT_EQ(banner.bannerJumpUrl, std::nullopt);
  EXPECT_EQ(banner.bannerBGImageUrl, std::nullopt);
  EXPECT_EQ(banner.lastUpdateTime, 5);
  const std::string text = console.text();
  // The names are searched for with their quotes, so a console line has to name the field exactly
  // as the record spells it.
  for (const char* field : {"banner_id", "banner_name", "jump_url", "bg_img_url"}) {
    EXPECT_NE(text.find(std::string("\"") + field + "\""), std::string::npos) << field;
  }
}

TEST(KVDiscoveryItemsTest, BannerWithNullIdAndNoImageAddress) {
  // A null id must not reject the record: the id becomes 0 and the name beside it is still read.
  const auto banner = KVDiscoveryBannerItem::initBannerWithServerDict({{"banner_id", nullptr}, {"banner_name", "A"}});
  EXPECT_EQ(banner.bannerId, 0);
  EXPECT_EQ(banner.bannerName, "A");
  EXPECT_EQ(banner.bannerBGImageUrl, std::nullopt);
}

TEST(KVDiscoveryItemsTest, ServiceAuthorisationAndStatusAsSent) {
  struct Case {
    json value;
    bool authorised;
  };
  // The number 1, the text "1" and true all count as authorised; 0 and null do not, nor does a
  // record without the key, checked after the loop.
  for (const Case& c : {Case{1, true}, Case{"1", true}, Case{true, true}, Case{0, false}, Case{nullptr, false}}) {
    EXPECT_EQ(KVDiscoveryServiceItem::initWithServiceServerDict({{"authorization_status", c.value}}).authorzationStatus,
              c.authorised)
        << c.value;
  }
  EXPECT_FALSE(KVDiscoveryServiceItem::initWithServiceServerDict(json::object()).authorzationStatus);

  // The status keeps its kind, through the archive too.
  for (const json& status : {json(3), json("paused"), json{{"state", 1}}}) {
    // A number, a text and an object all have to come back unchanged. An object is accepted here,
    // although a container in one of the plain text fields reads as nothing.
    auto service =
        KVDiscoveryServiceItem::initWithServiceServerDict({{"third_party_id", 9}, {"service_status", status}});
    EXPECT_EQ(service.serviceStatus, status);
    EXPECT_EQ(roundTrip(service).serviceStatus, status);
  }
}

TEST(KVDiscoveryItemsTest, EveryClassArchivesItsFieldsAndLeavesNothingTextsOut) {
  // Within each record the numbers differ from one another and so do the texts, so two fields
  // swapped on the way through the archive would break the comparison.
  const auto banner = KVDiscoveryBannerItem::initBannerWithServerDict({{"banner_id", 3},
                                                                       {"banner_name", "B"},
                                                                       {"jump_url", "https://a/b"},
                                                                       {"bg_img_url", "https://a/i.png"},
                                                                       {"last_update_time", 17}});
  const auto service = KVDiscoveryServiceItem::initWithServiceServerDict({{"third_party_id", 4},
                                                                          {"third_party_name", "S"},
                                                                          {"page_url", "p"},
                                                                          {"bg_img_url", "b"},
                                                                          {"icon", "i"},
                                                                          {"authorization_status", 1},
                                                                          {"service_status", 2},
                                                                          {"last_update_time", 18}});
  const auto activity = KVDiscoveryActivityItem::initWithServerDict({{"activity_id", 5},
                                                                     {"activity_name", "C"},
                                                                     {"bg_img_url", "b"},
                                                                     {"jump_url", "j"},
                                                                     {"members", 6},
                                                                     {"start_time", 7},
                                                                     {"end_time", 8},
                                                                     {"last_update_time", 19}});
  const auto shop = KVDiscoveryShopItem::initWithShopServerDict({{"shopping_id", 6},
                                                                 {"shopping_name", "D"},
                                                                 {"shopping_slogan", "s"},
                                                                 {"bg_img_url", "b"},
                                                                 {"jump_url", "j"},
                                                                 {"last_update_time", 20}});
  // Whole items are compared, so this covers as many fields as the class's operator== does. A new
  // field has to be added to both coder methods and to that comparison to be tested here.
  EXPECT_EQ(roundTrip(banner), banner);
  EXPECT_EQ(roundTrip(service), service);
  EXPECT_EQ(roundTrip(activity), activity);
  EXPECT_EQ(roundTrip(shop), shop);

  foundation::StoreCoder coder;
  // With just an id in the record, the archive holds two keys: the numbers are written even when
  // 0, the absent texts get no key at all. The exact comparison would also fail on a key holding
  // null.
  KVDiscoveryShopItem::initWithShopServerDict({{"shopping_id", 6}}).encodeWithCoder(coder);
  EXPECT_EQ(coder.values(), (json{{"IdKey", 6}, {"LastUpdateTimeKey", 0}}));
  foundation::StoreCoder keys;
  // roundTrip cannot notice a key renamed in both the encoder and the decoder, so the key names
  // are spelled out here. Archives already written under the old name would otherwise decode as
  // nothing or zero.
  activity.encodeWithCoder(keys);
  EXPECT_EQ(keys.values(), (json{{"IdKey", 5},
                                 {"NameKey", "C"},
                                 {"BgImageUrlKey", "b"},
                                 {"JumpUrlKey", "j"},
                                 {"MembersKey", 6},
                                 {"StartTimeKey", 7},
                                 {"EndTimeKey", 8},
                                 {"LastUpdateTimeKey", 19}}));
}

TEST(KVDiscoveryItemsTest, TheNewItemMarkIsNeverArchived) {
  // The record carries showRedDot, yet the item starts with false: the mark is not taken from the
  // server.
  auto service = KVDiscoveryServiceItem::initWithServiceServerDict({{"third_party_id", 4}, {"showRedDot", true}});
  EXPECT_FALSE(service.showRedDot);
  // Set by hand because false is also the default; only a true that comes back false proves that
  // the archive drops the mark.
  service.showRedDot = true;
  EXPECT_FALSE(roundTrip(service).showRedDot);
}

TEST(KVDiscoveryItemsTest, MissingArchiveKeysDecodeAsNothingOrZero) {
  const auto activity = KVDiscoveryActivityItem::initWithCoder(foundation::StoreCoder(json{{"IdKey", 5}}));
  EXPECT_EQ(activity.activityId, 5);
  EXPECT_EQ(activity.members, 0);
  EXPECT_EQ(activity.activityName, std::nullopt);
}

TEST(KVDiscoveryListTest, RecordsBecomeEntriesOfTheKeysClassInOrder) {
  // The ids run 2, 1, so sorting by id would show. The text between them is skipped with a console
  // line and the two objects stay, unlike decodeListDocument, which refuses a document with such
  // an item.
  const json records = json::array({{{"shopping_id", 2}}, "not a record", {{"shopping_id", 1}}});
  auto console = platform::Console::capture();
  auto list = discovery::listFromRecords(records, KVDiscoveryShopItem::kListKey);
  ASSERT_TRUE(list);
  // std::get throws if the variant holds another class's vector, so this line also checks that the
  // key picked the shop class.
  const auto& shops = std::get<std::vector<KVDiscoveryShopItem>>(*list);
  ASSERT_EQ(shops.size(), 2u);
  EXPECT_EQ(shops[0].shoppingId, 2);
  EXPECT_EQ(shops[1].shoppingId, 1);
  EXPECT_NE(console.text().find("not an object"), std::string::npos);

  // No list at all comes back for an unknown key, or for a single record that is not wrapped in an
  // array.
  EXPECT_FALSE(discovery::listFromRecords(records, "tlDiscoveryOtherItem"));
  EXPECT_FALSE(discovery::listFromRecords(json{{"shopping_id", 1}}, KVDiscoveryShopItem::kListKey));
}

TEST(KVDiscoveryListTest, TheDocumentRoundTripsEveryList) {
  // The empty activity vector matters: its key comes from the type the variant holds, not from an
  // entry, and decoding must yield an empty list of that same type for the variants to compare
  // equal.
  const KVDiscoveryList lists[] = {
      std::vector<KVDiscoveryBannerItem>{KVDiscoveryBannerItem::initBannerWithServerDict({{"banner_id", 1}})},
      std::vector<KVDiscoveryServiceItem>{
          KVDiscoveryServiceItem::initWithServiceServerDict({{"third_party_id", 2}, {"service_status", "on"}})},
      std::vector<KVDiscoveryActivityItem>{},
      std::vector<KVDiscoveryShopItem>{KVDiscoveryShopItem::initWithShopServerDict({{"shopping_name", "Shop"}}),
                                       KVDiscoveryShopItem::initWithShopServerDict({{"shopping_id", 9}})},
  };
  for (const KVDiscoveryList& list : lists) {
    const std::string key = discovery::listKeyOf(list);
    auto decoded = discovery::decodeListDocument(discovery::encodeListDocument(list), key);
    // Stops the test before value() is read from a failed result.
    ASSERT_TRUE(decoded.ok()) << key << ": " << decoded.error().message;
    EXPECT_EQ(decoded.value(), list) << key;
  }
}

TEST(KVDiscoveryListTest, DamagedDocumentsAreRefusedWhole) {
  const std::string key = KVDiscoveryBannerItem::kListKey;
  const std::string good = discovery::encodeListDocument(
      std::vector<KVDiscoveryBannerItem>{KVDiscoveryBannerItem::initBannerWithServerDict({{"banner_id", 1}})});
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  // Each row breaks one rule: the text must parse, be an object, have version 1, name the
  // requested list and hold an array made up of objects. In "an item not an object" the first item
  // is fine, yet the document is still refused. The 5000 nested brackets are balanced and so valid
  // JSON; their depth alone makes the text count as damaged.
  const Case cases[] = {
      {"empty", "", "damaged"},
      {"truncated", good.substr(0, good.size() / 2), "damaged"},
      {"not an object", "[1,2]", "no object"},
      {"another version", R"({"version":2,"list":"tlDiscoveryBannerItem","items":[]})", "version"},
      {"no version", R"({"list":"tlDiscoveryBannerItem","items":[]})", "version"},
      {"another list", R"({"version":1,"list":"tlDiscoveryShopItem","items":[]})", "another list"},
      {"items not an array", R"({"version":1,"list":"tlDiscoveryBannerItem","items":{}})", "no items"},
      {"an item not an object", R"({"version":1,"list":"tlDiscoveryBannerItem","items":[{"IdKey":1},7]})", "no object"},
      {"nested too deep", std::string(5000, '[') + std::string(5000, ']'), "damaged"},
  };
  for (const Case& c : cases) {
    auto decoded = discovery::decodeListDocument(c.text, key);
    ASSERT_FALSE(decoded.ok()) << c.name;
    // The message must give the reason and also the key, so that a console line tells which list
    // was lost.
    EXPECT_NE(decoded.error().message.find(c.why), std::string::npos) << c.name << ": " << decoded.error().message;
    EXPECT_NE(decoded.error().message.find(key), std::string::npos) << c.name;
  }
  // An intact document is refused as well when it is asked for under a key other than the one it
  // names.
  EXPECT_FALSE(discovery::decodeListDocument(good, "../tlDiscoveryBannerItem").ok());
}

}  // namespace
