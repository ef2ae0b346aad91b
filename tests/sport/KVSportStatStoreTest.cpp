/*
 * These tests cover the stores for run statistics and personal bests, both of which keep one row
 * per key and overwrite it on a later insert. Inserts and the per-date read finish only after
 * settle(), so checks on their outcome come after it. fetchItemWithAllType and fetchAllItems
 * answer directly. The faulty object makes chosen lookups fail, which shows what each store logs,
 * returns or leaves unwritten.
 */
#include "sport/KVSportStatStore.h"

#include <gtest/gtest.h>

#include "SportStoreFixture.h"
#include "sport/KVSportPersonBestStore.h"
#include "sport/KVSportRunItem.h"

namespace sporttest {
namespace {

// Time and calories are derived with whole-number division, so a distance of 500 gives a run_time
// of 166 and the sums below must add rounded parts.
KVSportStatItem stat(int64_t type, const std::string& date, const std::string& source, int64_t dis) {
  KVSportStatItem item;
  item.type = type;
  item.date = date;
  item.source = source;
  item.dis = dis;
  item.count = 1;
  item.run_time = dis / 3;
  item.calorie = dis / 10;
  return item;
}

class KVSportStatStoreTest : public SportStoreTest {
 protected:
  KVSportStatStore store;
};

TEST_F(KVSportStatStoreTest, OneRowPerDateTypeAndSourceAndAllTimeSumsEverySource) {
  store.insertItems({stat(0, "", KVSportPhoneRunSource, 1000), stat(0, "", KVSportWatchRunSource, 500)});
  // The phone row has the same type, date and source as before, so 3000 replaces 1000. With the
  // watch row and the monthly row that makes three rows.
  store.insertItems({stat(0, "", KVSportPhoneRunSource, 3000), stat(1, "202603", KVSportPhoneRunSource, 90)});
  store.insertItems({});
  settle();
  EXPECT_EQ(fileRows("KVSportStat").size(), 3u);
  KVSportStatItem all = store.fetchItemWithAllType();
  EXPECT_EQ(all.type, 0);
  // Only type 0 counts: 3000 + 500 = 3500 and 300 + 50 = 350 calories. The monthly row's 90 stays
  // out.
  EXPECT_EQ(all.dis, 3500);
  EXPECT_EQ(all.count, 2);
  EXPECT_EQ(all.run_time, 1000 + 166);
  EXPECT_EQ(all.calorie, 350);
  EXPECT_EQ(all.date, std::nullopt);
  EXPECT_EQ(all.source, std::nullopt);
}

TEST_F(KVSportStatStoreTest, PerDateSumsComeInDateOrderWithTheMissingDatesApart) {
  // The type 2 row carries the date 202601, but the query asks for type 1, so that date must still
  // be reported as missing.
  store.insertItems({stat(1, "202602", KVSportPhoneRunSource, 100), stat(1, "202602", KVSportWatchRunSource, 50),
                     stat(2, "202601", KVSportPhoneRunSource, 7)});
  settle();
  int calls = 0;
  std::vector<KVSportStatItem> found;
  std::vector<std::string> missing;
  store.fetchItemsWithTypeDatesCompleteHandle(1, {"202601", "202602", "202603"},
                                              [&](const auto& f, const auto& m, const auto& error) {
                                                ++calls;
                                                found = f;
                                                missing = m;
                                                EXPECT_FALSE(error.has_value());
                                              });
  // An empty list of dates never calls the handler, so a caller must not wait for an answer. The
  // next line shows that a null handler is accepted. The call count therefore stays at 1.
  store.fetchItemsWithTypeDatesCompleteHandle(1, {}, [&](const auto&, const auto&, const auto&) { ++calls; });
  store.fetchItemsWithTypeDatesCompleteHandle(1, {"202602"}, nullptr);
  settle();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(found.size(), 1u);
  // Both sources of 202602 are folded into one item: 100 + 50, with a count of 1 + 1.
  EXPECT_EQ(found[0].dis, 150);
  EXPECT_EQ(found[0].count, 2);
  EXPECT_EQ(found[0].type, 1);
  EXPECT_EQ(found[0].date, std::nullopt);
  EXPECT_EQ(missing, (std::vector<std::string>{"202601", "202603"}));
}

TEST_F(KVSportStatStoreTest, FaultsAreLoggedAndThePerDateReadAnswersWithTheError) {
  faulty->failAllFetches = true;
  store.insertItems({stat(0, "", KVSportPhoneRunSource, 1)});
  // The direct read has no way to report an error, so a failed fetch looks like an empty total
  // here.
  EXPECT_EQ(store.fetchItemWithAllType().dis, 0);
  std::optional<base::Error> error;
  store.fetchItemsWithTypeDatesCompleteHandle(1, {"202601"},
                                              [&](const auto&, const auto&, const auto& e) { error = e; });
  settle();
  EXPECT_TRUE(error.has_value());
  // The two messages differ in the case of the E and in the colon, which is full-width in the
  // first, so one cannot stand in for the other.
  EXPECT_TRUE(logged("查询KVSportStat error："));
  EXPECT_TRUE(logged("查询KVSportStat Error:"));
}

KVSportPersonalBestItem best(int64_t type, int64_t trackId, std::optional<std::string> data) {
  KVSportPersonalBestItem item;
  item.pb_type = type;
  item.trackId = trackId;
  item.pb_data = std::move(data);
  item.pace = 0.3;
  item.run_time = 100;
  item.dis = 400;
  return item;
}

TEST_F(KVSportStatStoreTest, PersonalBestsKeepOnePerKindAndAreStoredWholeOrNotAtAll) {
  KVSportPersonBestStore bests;
  // Kind 1 appears twice in a single batch and the later record wins, so run 12 is kept and run 10
  // is not.
  bests.insertItems({best(1, 10, "a"), best(2, 11, std::nullopt), best(1, 12, "b")});
  settle();
  auto stored = bests.fetchAllItems();
  ASSERT_EQ(stored.size(), 2u);
  // Indexed by kind, so the checks do not depend on the order in which the rows come back.
  std::map<int64_t, KVSportPersonalBestItem> byType;
  for (const auto& item : stored) byType[item.pb_type] = item;
  EXPECT_EQ(byType[1].trackId, 12);
  EXPECT_EQ(byType[1].pb_data, std::optional<std::string>("b"));
  EXPECT_EQ(byType[2].pb_data, std::nullopt);
  // The pace is stored in single precision. Comparing with the double 0.3 would fail, since 0.3f
  // widens to a slightly different number.
  EXPECT_EQ(byType[2].pace, static_cast<double>(0.3f));

  // The second lookup fails: none of the three records is stored.
  faulty->fetches = 0;
  faulty->failFetch = 2;
  bests.insertItems({best(1, 20, "c"), best(3, 21, "d"), best(2, 22, "e")});
  settle();
  EXPECT_TRUE(logged("查询KVSportPersonBest error："));
  stored = bests.fetchAllItems();
  ASSERT_EQ(stored.size(), 2u);
  // The second batch uses ids from 20 upwards. Its first record got through its own lookup, yet it
  // must not be stored either.
  for (const auto& item : stored) EXPECT_LT(item.trackId, 20);
}

}  // namespace
}  // namespace sporttest
