/*
 * Checks how the record manager joins the local store with the run host, using a fake cloud that
 * logs requests and can be told to fail. Uploads, fetches, deletions and statistics are started
 * with a completion handler, and the platform queue is then run until idle so that the handler has
 * fired before its result is read. The tests compare three things: what the handler received,
 * which requests the host saw and in what order, and what the store holds afterwards. Answers
 * available locally are expected with no request at all.
 */
#include "sport/KVSportRecordManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RunServiceFixture.h"
#include "sport/KVSportStatStore.h"

namespace {

constexpr const char* kStatPath = "/v1/sport/run/stat.json";

class KVSportRecordManagerTest : public sporttest::RunServiceTest {
 protected:
  // "METHOD path?type&source" of every run host request so far.
  std::vector<std::string> runHostCalls() const {
    std::vector<std::string> calls;
    for (const auto& request : cloud.requests()) {
      // Requests outside the run host's paths are skipped, so other traffic cannot disturb the
      // expected lists. Searching backwards from position 0 matches a prefix only.
      if (request.path.rfind("/v1/sport/", 0) != 0) continue;
      std::string call = request.method + " " + request.path;
      if (request.path == kStatPath) {
        // Type and date are joined without a separator: "month" and "202512" give "month202512",
        // while a totals request without a date gives plain "all". A source other than the watch
        // is shown as "phone".
        call += "?" + request.paramOr("type") + request.paramOr("date") + "&" +
                (request.paramOr("source") == KVSportWatchRunSource ? "watch" : "phone");
      }
      calls.push_back(call);
    }
    return calls;
  }
  // Fails the statistics requests of one type and source; the others get
  // the built-in answer.
  void failStat(const std::string& type, const std::string& source) {
    // Type and source are captured by value because the handler outlives this call. It stays in
    // place until the cloud's handlers are restored.
    cloud.setHandler("GET", kStatPath, [this, type, source](const devcloud::Request& request) {
      if (request.paramOr("type") == type && request.paramOr("source") == source) {
        return devcloud::envelopeReply(500, "statistics down", nullptr);
      }
      return cloud.defaultReply(request);
    });
  }
  // Uploads one run and returns the error its handler received, or nothing on success. The handler
  // writes to locals by reference, so the queue has to be drained before this returns. A handler
  // that never fires, fires twice or runs off the main thread fails the expectations at the end.
  std::optional<base::Error> upload(const KVSportRunSummaryItem& s, const KVSportRunDetailItem& d) {
    int calls = 0;
    std::optional<base::Error> outcome;
    bool onMain = false;
    manager->uploadRunSummaryItemDetailItemCompleteHandle(s, d, [&](const std::optional<base::Error>& error) {
      ++calls;
      outcome = error;
      onMain = platform::isMainThread();
    });
    platform::runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    return outcome;
  }

  std::shared_ptr<KVSportRecordManager> manager = KVSportRecordManager::create();
};

TEST_F(KVSportRecordManagerTest, AnUploadSendsDetailSummaryTotalsAndTheMonthOfTheStart) {
  // Started 31 December 23:30 local time, ended in January.
  const int64_t run = at(2025, 12, 31, 23, 30);
  storeRuns({summary(run)}, {detail(run)});
  EXPECT_FALSE(upload(summary(run), detail(run)));
  // The exact order matters: the detail goes before the summary, and statistics are requested only
  // after both. Taking the month from the end of the run would ask for 202601 instead.
  EXPECT_EQ(runHostCalls(),
            (std::vector<std::string>{"POST /v1/sport/run/detail.json", "POST /v1/sport/run/summary.json",
                                      "GET /v1/sport/run/stat.json?all&phone", "GET /v1/sport/run/stat.json?all&watch",
                                      "GET /v1/sport/run/stat.json?month202512&phone",
                                      "GET /v1/sport/run/stat.json?month202512&watch"}));
  EXPECT_TRUE(store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced);
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced);
  // The statistics follow the uploaded run.
  KVSportStatItem total = KVSportStatStore().fetchItemWithAllType();
  // The host's statistics now include the uploaded run, and the stored total shows that the
  // answers were saved as well as requested.
  EXPECT_EQ(total.count, 1);
  EXPECT_EQ(total.dis, 5000);
}

// The failing request itself is counted. If the phone totals fail, the detail, the summary and
// that request make 3; if the watch month fails, all 6 have been sent and the upload still
// succeeds. The synced flags show that a finished step keeps its mark when a later one fails.
TEST_F(KVSportRecordManagerTest, AnUploadFailingAtAStepSendsNothingAfterIt) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    size_t calls;  // run host requests sent
    bool error;
    bool detailSynced, summarySynced;
  };
  const std::vector<Case> cases = {
      {"detail", [this] { failWith("POST", "/v1/sport/run/detail.json"); }, 1, true, false, false},
      {"summary", [this] { failWith("POST", "/v1/sport/run/summary.json"); }, 2, true, true, false},
      {"phone totals", [this] { failStat("all", KVSportPhoneRunSource); }, 3, true, true, true},
      {"watch totals", [this] { failStat("all", KVSportWatchRunSource); }, 4, true, true, true},
      // A failed month statistic is not reported.
      {"watch month", [this] { failStat("month", KVSportWatchRunSource); }, 6, false, true, true},
  };
  int64_t run = at(2026, 4, 1);
  for (const Case& c : cases) {
    // A new track id for each case keeps the synced flags of the previous case out of this one.
    ++run;
    storeRuns({summary(run)}, {detail(run)});
    // Cleared after the runs are stored and before the upload, so the count covers this case's
    // upload alone.
    cloud.clearRequests();
    c.fail();
    auto error = upload(summary(run), detail(run));
    cloud.restoreAllHandlers();
    EXPECT_EQ(error.has_value(), c.error) << c.name;
    EXPECT_EQ(runHostCalls().size(), c.calls) << c.name;
    EXPECT_EQ(store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced, c.detailSynced) << c.name;
    EXPECT_EQ(store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced, c.summarySynced) << c.name;
  }
}

TEST_F(KVSportRecordManagerTest, GetsAnswerFromTheStoreFirst) {
  const int64_t stored = at(2026, 5, 1), remote = at(2026, 5, 2);
  storeRuns({summary(stored)}, {detail(stored)});
  runs->putSummary(userId(), serverSummary(remote, KVSportPhoneRunSource, 9000));

  std::optional<KVSportRunSummaryItem> local;
  manager->getRunSummaryWithTrackIdSourceCompleteHandle(stored, KVSportPhoneRunSource,
                                                        [&](const auto& item, const auto&) { local = item; });
  std::optional<KVSportRunDetailItem> localDetail;
  manager->getRunDetailWithTrackIdSourceCompleteHandle(stored, KVSportPhoneRunSource,
                                                       [&](const auto& item, const auto&) { localDetail = item; });
  // The queue has not been run yet, so a value here proves that the handler fired inside the call.
  ASSERT_TRUE(local) << "answered before the call returned";
  ASSERT_TRUE(localDetail);
  EXPECT_EQ(localDetail->kilo_pace, "1,380,,,");
  EXPECT_TRUE(runHostCalls().empty());

  std::optional<KVSportRunSummaryItem> fetched;
  std::optional<base::Error> error;
  manager->getRunSummaryWithTrackIdSourceCompleteHandle(remote, KVSportPhoneRunSource,
                                                        [&](const auto& item, const auto& e) {
                                                          fetched = item;
                                                          error = e;
                                                        });
  // A run that is not stored has to come from the host, so its handler is still waiting until the
  // queue runs.
  EXPECT_FALSE(fetched);
  platform::runUntilIdle();
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->dis, 9000);
  // The fetched summary is also stored, already marked as synced since the host has it. This makes
  // the total count 2.
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(remote, KVSportPhoneRunSource)->isSynced);
  EXPECT_EQ(manager->totalSummaryCount(), 2);
  // Both ends of the range are included: the same id as start and end still finds its run.
  EXPECT_EQ(manager->fetchSummaryItemsFromTrackIdToTrackIdSource(remote, remote, std::nullopt).size(), 1u);

  // A detail the host lacks: the error, nothing stored.
  std::optional<base::Error> detailError;
  manager->getRunDetailWithTrackIdSourceCompleteHandle(remote, KVSportPhoneRunSource,
                                                       [&](const auto&, const auto& e) { detailError = e; });
  platform::runUntilIdle();
  EXPECT_TRUE(detailError);
  EXPECT_FALSE(store.detailItemFetchByTrackIdSource(remote, KVSportPhoneRunSource));
}

TEST_F(KVSportRecordManagerTest, DeleteRemovesTheRunOnTheHostThenInTheStore) {
  const int64_t run = at(2026, 6, 1);
  storeRuns({summary(run, KVSportPhoneRunSource, true)}, {detail(run, true)});
  runs->putSummary(userId(), serverSummary(run));
  // Starts with a placeholder error, so the check below passes only if the handler ran and cleared
  // it. An empty start would pass even without an answer.
  std::optional<base::Error> error = base::Error{"unset", 0, ""};
  manager->deleteRunSummaryWithTrackIdCompleteHandle(run, [&](const auto& e) { error = e; });
  platform::runUntilIdle();
  EXPECT_FALSE(error);
  EXPECT_EQ(manager->totalSummaryCount(), 0);
  EXPECT_TRUE(runs->summary(userId(), KVSportPhoneRunSource, run).is_null());
}

TEST_F(KVSportRecordManagerTest, TotalsLocallyOrFromBothSources) {
  std::optional<KVSportStatItem> total;
  // With nothing stored, the local total is an item of zeros rather than no item, and it arrives
  // before the call returns.
  manager->getTotalStatUseLocalHandler(true, [&](const auto& item, const auto&) { total = item; });
  ASSERT_TRUE(total) << "answered at once";
  EXPECT_EQ(total->type, KVSportStatTypeAll);
  EXPECT_EQ(total->count + total->dis + total->run_time + total->calorie, 0);

  runs->putSummary(userId(), serverSummary(at(2026, 1, 3), KVSportPhoneRunSource, 3000));
  runs->putSummary(userId(), serverSummary(at(2026, 1, 4), KVSportWatchRunSource, 2000));
  // The watch request fails after the phone's succeeded: nothing is stored.
  failStat("all", KVSportWatchRunSource);
  std::optional<base::Error> error;
  manager->getTotalStatUseLocalHandler(false, [&](const auto&, const auto& e) { error = e; });
  platform::runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500);
  // The phone's answer, with one run, had already arrived. A count of 0 shows that it was held
  // back until the watch's answer could be added.
  EXPECT_EQ(KVSportStatStore().fetchItemWithAllType().count, 0);

  cloud.restoreAllHandlers();
  // Emptied so that the local answer from the start of the test cannot satisfy the check below.
  total.reset();
  manager->getTotalStatUseLocalHandler(false, [&](const auto& item, const auto&) { total = item; });
  platform::runUntilIdle();
  ASSERT_TRUE(total);
  // One run from each source: 1 + 1 gives the count, 3000 + 2000 the distance.
  EXPECT_EQ(total->count, 2);
  EXPECT_EQ(total->dis, 5000);
}

// A phone row alone is enough for 202601 to count as stored, so neither source is asked for it.
// The trailing comma in the list adds no third, empty month.
TEST_F(KVSportRecordManagerTest, MonthStatisticsAskTheHostForTheMissingMonthsOnly) {
  KVSportStatItem stored;
  stored.type = KVSportStatTypeMonth;
  stored.source = KVSportPhoneRunSource;
  stored.date = "202601";
  stored.count = 4;
  KVSportStatStore().insertItems({stored});
  runs->putSummary(userId(), serverSummary(at(2026, 2, 8), KVSportWatchRunSource, 6000));
  // Lets the stored row settle before the manager looks for missing months.
  platform::runUntilIdle();

  std::optional<std::vector<KVSportStatItem>> items;
  manager->getMonthStatWithDateUseLocalCompleteHandle("202601,202602,", true,
                                                      [&](const auto& found, const auto&) { items = found; });
  platform::runUntilIdle();
  EXPECT_EQ(runHostCalls(), (std::vector<std::string>{"GET /v1/sport/run/stat.json?month202602&phone",
                                                      "GET /v1/sport/run/stat.json?month202602&watch"}));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].count, 4);
  // February has no phone run, so the merged item carries just the watch's one run of 6000.
  EXPECT_EQ((*items)[1].count, 1);
  EXPECT_EQ((*items)[1].dis, 6000);

  // Everything stored now: no request at all.
  cloud.clearRequests();
  items.reset();
  manager->getMonthStatWithDateUseLocalCompleteHandle("202601,202602", true,
                                                      [&](const auto& found, const auto&) { items = found; });
  platform::runUntilIdle();
  EXPECT_TRUE(runHostCalls().empty());
  EXPECT_EQ(items->size(), 2u);

  // No period at all is refused rather than left unanswered.
  std::optional<base::Error> error;
  // A lone comma splits into empty pieces, which leaves no day to ask for. The handler must still
  // be called, here with code 600.
  manager->getDayStatWithDateUseLocalCompleteHandle(",", true, [&](const auto&, const auto& e) { error = e; });
  platform::runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 600);
}

TEST_F(KVSportRecordManagerTest, PersonalBestsComeFromTheHostOnTheMainQueue) {
  runs->setPersonalBests(
      userId(), base::json::array(
                    {{{"pb_type", 1}, {"trackid", at(2026, 1, 2)}, {"run_time", 1500}, {"dis", 5000}, {"pace", 0.3}}}));
  std::optional<std::vector<KVSportPersonalBestItem>> bests;
  bool onMain = false;
  manager->getPersonalBestWithUidCompleteHandle(userId(), [&](const auto& items, const auto&) {
    bests = items;
    onMain = platform::isMainThread();
  });
  platform::runUntilIdle();
  ASSERT_TRUE(bests);
  ASSERT_EQ(bests->size(), 1u);
  EXPECT_EQ(bests->front().trackId, at(2026, 1, 2));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(requestsTo("/v1/sport/run/personal_best.json").front().paramOr("uid"), userId());
}

}  // namespace
