/*
 * Checks how runs are written, listed, synced and reconciled in the track store, where a run is
 * identified by its track id together with its source. Writes are queued and applied in the order
 * given, so the tests call settle() before they read; fetches, including those with a handler,
 * answer before they return. Summaries and details are separate rows under the same key, and
 * deleting a summary takes its detail along. Some tests also count the rows through the fixture,
 * so that a duplicate cannot hide behind the store's own queries.
 */
#include "sport/KVSportTrackStore.h"

#include <gtest/gtest.h>

#include "SportStoreFixture.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportTrackBaseMangedObject.h"

namespace sporttest {
namespace {

// Tests set the distance to a different number for each write, so that a stored row shows which
// write it came from.
KVSportRunSummaryItem summary(int64_t trackId, const std::string& source = KVSportPhoneRunSource, int32_t dis = 0) {
  KVSportRunSummaryItem item;
  item.trackId = trackId;
  item.source = source;
  item.dis = dis;
  return item;
}

// The full range with no source takes in runs from every source. The ids stay in the order the
// store returned them, so callers can check the sorting as well.
std::vector<int64_t> storedTrackIds(const KVSportTrackStore& store) {
  std::vector<int64_t> ids;
  for (const auto& item : store.fetchSummaryItemsFromTrackIdToTrackIdSource(0, INT64_MAX, std::nullopt)) {
    ids.push_back(item.trackId);
  }
  return ids;
}

// Each test gets a new fixture and with it a new store object.
class KVSportTrackStoreTest : public SportStoreTest {
 protected:
  KVSportTrackStore store;
};

// The second insert finds the row with the same id and source and overwrites it, distance and sync
// flag included. A null item is accepted and adds nothing.
TEST_F(KVSportTrackStoreTest, InsertingARunTwiceKeepsOneRowUpdatedFromTheSecond) {
  auto first = summary(100, KVSportPhoneRunSource, 1000);
  store.insertSummaryItem(&first);
  auto second = summary(100, KVSportPhoneRunSource, 2000);
  second.isSynced = true;
  store.insertSummaryItem(&second);
  store.insertSummaryItem(nullptr);
  settle();
  EXPECT_EQ(store.totalSummaryCount(), 1);
  auto stored = store.summaryItemFetchByTrackIdSource(100, KVSportPhoneRunSource);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->dis, 2000);
  EXPECT_TRUE(stored->isSynced);
  EXPECT_EQ(fileRows("KVSportTrackSummary").size(), 1u);
}

// The id alone is not a key: phone and watch may both have a run that started in the same second.
// Deleting one must leave the other's summary and detail in place.
TEST_F(KVSportTrackStoreTest, TheSameTrackIdFromTwoSourcesIsTwoRuns) {
  store.insertSummaryItems({summary(100, KVSportPhoneRunSource, 1), summary(100, KVSportWatchRunSource, 2)});
  KVSportRunDetailItem phone, watch;
  phone.trackId = watch.trackId = 100;
  watch.source = KVSportWatchRunSource;
  phone.gait = "phone";
  watch.gait = "watch";
  store.insertDetailItem(&phone);
  store.insertDetailItem(&watch);
  settle();
  EXPECT_EQ(store.totalSummaryCount(), 2);
  // A source given to the range fetch narrows the list; without one, both runs with id 100 would
  // be returned.
  EXPECT_EQ(store.fetchSummaryItemsFromTrackIdToTrackIdSource(0, 200, std::string(KVSportWatchRunSource)).size(), 1u);
  EXPECT_EQ(store.detailItemFetchByTrackIdSource(100, KVSportWatchRunSource)->gait,
            std::optional<std::string>("watch"));

  store.deleteSummaryItemWithTrackIdSource(100, KVSportPhoneRunSource);
  settle();
  EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(100, KVSportPhoneRunSource).has_value());
  EXPECT_FALSE(store.detailItemFetchByTrackIdSource(100, KVSportPhoneRunSource).has_value());
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(100, KVSportWatchRunSource).has_value());
  EXPECT_TRUE(store.detailItemFetchByTrackIdSource(100, KVSportWatchRunSource).has_value());
  EXPECT_EQ(fileRows("KVSportTrackDetail").size(), 1u);
}

// The range includes its upper end: from 100 to 300 returns 300 and 120, and 50 falls below it.
// Zero from the smallest-id fetch stands for an empty store.
TEST_F(KVSportTrackStoreTest, ListsAreNewestFirstAndTheSmallestTrackIdIsZeroWhenEmpty) {
  EXPECT_EQ(store.fetchMinExistTrackID(), 0);
  store.insertSummaryItems({summary(50), summary(300), summary(120)});
  settle();
  EXPECT_EQ(storedTrackIds(store), (std::vector<int64_t>{300, 120, 50}));
  EXPECT_EQ(store.fetchMinExistTrackID(), 50);
  std::vector<int64_t> ranged;
  for (const auto& item : store.fetchSummaryItemsFromTrackIdToTrackIdSource(100, 300, std::nullopt)) {
    ranged.push_back(item.trackId);
  }
  EXPECT_EQ(ranged, (std::vector<int64_t>{300, 120}));
}

// Run 10 is stored as synced and run 30 is marked later, which leaves 20 as the one unsynced
// summary. The updates for 999 match no row and must not create one, so the count stays 3.
TEST_F(KVSportTrackStoreTest, SyncFlagsSelectRowsAndUpdatesOfMissingRunsChangeNothing) {
  auto synced = summary(10);
  synced.isSynced = true;
  store.insertSummaryItems({summary(30), synced, summary(20)});
  KVSportRunDetailItem detail;
  // No source is set here. The updates and the fetch below find the row under the phone source,
  // which is therefore the default.
  detail.trackId = 30;
  store.insertDetailItem(&detail);
  settle();
  store.updateSummaryItemWithTrackIdSourceIsSynced(30, KVSportPhoneRunSource, true);
  store.updateSummaryItemWithTrackIdSourceIsSynced(999, KVSportPhoneRunSource, true);
  store.updateDetailMilepaceSourceWithtrackId("0,300,,-1,-1,300", KVSportPhoneRunSource, 999);
  store.updateDetailMilepaceSourceWithtrackId("0,300,,-1,-1,300", KVSportPhoneRunSource, 30);
  // The detail has a sync flag of its own; marking the summary above does not stand in for this
  // call.
  store.updateDetailItemWithTrackIdSourceIsSynced(30, KVSportPhoneRunSource, true);
  settle();

  std::vector<int64_t> unsynced;
  int calls = 0;
  store.fetchSummaryWithSyncedCompleteHandler(false, [&](const auto& items, const auto& error) {
    ++calls;
    EXPECT_FALSE(error.has_value());
    for (const auto& item : items) unsynced.push_back(item.trackId);
  });
  // No settling is needed before this check, as the handler has already run, and exactly once.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(unsynced, std::vector<int64_t>{20});
  EXPECT_EQ(store.totalSummaryCount(), 3);
  auto stored = store.detailItemFetchByTrackIdSource(30, KVSportPhoneRunSource);
  EXPECT_EQ(stored->mile_pace, std::optional<std::string>("0,300,,-1,-1,300"));
  EXPECT_TRUE(stored->isSynced);
  std::vector<KVSportRunDetailItem> syncedDetails;
  store.fetchDetailWithSyncedCompleteHandler(true, [&](const auto& items, const auto&) { syncedDetails = items; });
  EXPECT_EQ(syncedDetails.size(), 1u);
}

// The oldest given id marks the boundary. Stored rows newer than it survive if they are among the
// given ones, and older rows are left alone. With {100, 70, 50, 10} stored and {100, 60} given, 70
// goes because it is above 60 and not given, 60 is added, and 50 and 10 stay. An empty list has no
// boundary and clears everything.
TEST_F(KVSportTrackStoreTest, ReconciliationMakesTheNewestRowsTheGivenOnes) {
  struct Case {
    std::vector<int64_t> stored;
    std::vector<int64_t> given;
    std::vector<int64_t> after;
  };
  std::vector<Case> cases = {
      {{100, 90, 80}, {95, 80}, {95, 80}},
      {{100, 70, 50, 10}, {100, 60}, {100, 60, 50, 10}},
      {{200, 100}, {150}, {150, 100}},
      {{200, 100}, {}, {}},
      {{}, {5, 7}, {7, 5}},
      {{30, 20}, {40, 10}, {40, 10}},
  };
  // No waits between the writes: the store applies them in the order given,
  // each clearing whole before the inserts after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored) + " <- " + testing::PrintToString(c.given));
    // The empty list doubles as the reset between cases.
    store.clearTrackStoreAndInsertSummaryItems({});
    std::vector<KVSportRunSummaryItem> stored;
    for (int64_t id : c.stored) stored.push_back(summary(id, KVSportPhoneRunSource, 1));
    store.insertSummaryItems(stored);
    std::vector<KVSportRunSummaryItem> given;
    for (int64_t id : c.given) given.push_back(summary(id, KVSportPhoneRunSource, 2));
    store.clearTrackStoreAndInsertSummaryItems(given);
    // A run recorded after the reconciliation, older than every other one.
    auto later = summary(1, KVSportPhoneRunSource, 3);
    store.insertSummaryItem(&later);
    settle();
    std::vector<int64_t> expected = c.after;
    // Lists are newest first, so the smallest id belongs at the end.
    expected.push_back(1);
    EXPECT_EQ(storedTrackIds(store), expected);
    EXPECT_EQ(fileRows("KVSportTrackSummary").size(), expected.size());
  }
}

// Unlike a plain insert, a reconciliation does not update a run it already finds: 100 keeps its
// distance of 1. For 90 the source differs, so it is another run, and the phone row gives way to
// the watch row.
TEST_F(KVSportTrackStoreTest, ReconciliationKeepsASameSourceRowAndReplacesAnotherSources) {
  store.insertSummaryItems({summary(100, KVSportPhoneRunSource, 1), summary(90, KVSportPhoneRunSource, 1)});
  settle();
  store.clearTrackStoreAndInsertSummaryItems(
      {summary(100, KVSportPhoneRunSource, 2), summary(90, KVSportWatchRunSource, 3)});
  settle();
  EXPECT_EQ(store.summaryItemFetchByTrackIdSource(100, KVSportPhoneRunSource)->dis, 1);  // not updated
  EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(90, KVSportPhoneRunSource).has_value());
  EXPECT_EQ(store.summaryItemFetchByTrackIdSource(90, KVSportWatchRunSource)->dis, 3);
}

// While fetches fail, the counting calls answer 0 as if the store were empty, and the handler gets
// an empty list along with the error.
TEST_F(KVSportTrackStoreTest, AFetchFaultIsLoggedAndAnsweredOnceWithTheError) {
  auto item = summary(1);
  store.insertSummaryItem(&item);
  settle();
  faulty->failAllFetches = true;
  int calls = 0;
  store.fetchSummaryWithSyncedCompleteHandler(false, [&](const auto& items, const auto& error) {
    ++calls;
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(error.has_value());
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(logged("查询KVSportTrackSummary error："));
  EXPECT_EQ(store.totalSummaryCount(), 0);
  EXPECT_EQ(store.fetchMinExistTrackID(), 0);
  // Normally an empty list clears the store. With the fetch failing, the row must survive, so a
  // read fault does not turn into lost runs. The fault stays on until the queued work has met it.
  store.clearTrackStoreAndInsertSummaryItems({});
  settle();
  faulty->failAllFetches = false;
  EXPECT_EQ(store.totalSummaryCount(), 1);
}

// The last half hour of a month is the critical moment: in a time zone ahead of UTC by less time
// than that has passed, a wrongly chosen zone could move the run into another month.
TEST_F(KVSportTrackStoreTest, MonthSectionIsTheLocalMonthOfTheRun) {
  // 2026-03-31 23:30 in the test's time zone.
  const auto& formatter = KVSportDateFormatter::shareInstance();
  // Formatting with "yyyy-MM" and reading back drops day and time, which gives the start of the
  // month. Adding 31 days less 1800 s then lands at 23:30 on the last day.
  double march = formatter.timeIntervalWithFormatterTimestamp("yyyy-MM", 1772409600 + 29 * 86400.0);
  int64_t lateOnTheLastDay = static_cast<int64_t>(march) + 31 * 86400 - 1800;
  auto context = stack()->mainManagedObjectContext();
  auto item = summary(lateOnTheLastDay);
  // The row is made directly in the main context, so its values can be read at once without
  // settling.
  auto row = KVSportTrackSummary::insertNewObjectItemInManagedObjectContext(&item, *context);
  EXPECT_EQ(platform::objectstore::numberOf(row.managedObject()->value("month_section")), march);
  EXPECT_EQ(platform::objectstore::numberOf(row.managedObject()->value("year_section")),
            formatter.timeIntervalWithFormatterTimestamp("yyyy", 1772409600));
  EXPECT_EQ(formatter.dateYYYYMMStringWithTimestamp(static_cast<double>(lateOnTheLastDay)), "2026-03");
}

}  // namespace
}  // namespace sporttest
