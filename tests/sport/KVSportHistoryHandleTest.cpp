/*
 * Drives one run history handle between a local store, a scripted server and a small table, and
 * checks what reaches each of them. Runs put into the store change the handle's live list; the
 * handle passes that on as table updates and delegate calls, while the table's data source answers
 * from the same handle. Paging, upload, refresh and deletion are checked through the requests the
 * server received and the records left in the store. Much of this work is queued, so results may
 * be read only after platform::runUntilIdle, which the loading and off-main helpers call
 * themselves.
 */
#include "sport/KVSportHistoryHandle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RunServiceFixture.h"
#include "platform/Console.h"
#include "platform/objectstore/FetchedResultsController.h"
#include "platform/ui/TableView.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportRunRequest.h"
#include "sport/KVSportStatStore.h"

namespace {

using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewCellStyle;
using platform::ui::TableViewDataSource;
using platform::ui::TableViewRowAnimation;

constexpr const char* kHistoryPath = "/v1/sport/run/history.json";

// Writes a path as "[section,row]", so the second row of the newest month reads "[0,1]" in the
// delegate's records.
std::string text(const IndexPath& path) {
  return "[" + std::to_string(path.section) + "," + std::to_string(path.row) + "]";
}

// Whether the table wrote that it refused an update.
bool tableRefused(const std::string& console) {
  // Either fragment counts as a refusal. Only text written since the capture began can be found,
  // so a test has to start capturing before the updates it wants to judge.
  return console.find("Invalid update") != std::string::npos || console.find("attempt to") != std::string::npos;
}

// The run history's rows as a screen shows them: months and runs from the
// handle, each row showing its run's track id.
class HistoryRows : public TableViewDataSource {
 public:
  // Weak, so the data source does not keep the handle alive. Every method below dereferences
  // lock() directly, which means the handle must be set before the table asks its first question
  // and must outlive the last one.
  std::weak_ptr<KVSportHistoryHandle> handle;

  // The counts are asked of the handle each time and never kept here. After a batch the table can
  // therefore compare its own arithmetic with what the handle now says.
  std::optional<size_t> numberOfSectionsInTableView(TableView&) override { return handle.lock()->sectionCount(); }
  size_t tableViewNumberOfRowsInSection(TableView&, size_t section) override {
    return handle.lock()->numberOfRowsInSection(section);
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("run");
    if (!cell) cell = TableViewCell::make(TableViewCellStyle::plain, "run");
    auto item = handle.lock()->itemWithIndexPath(path);
    // A path for which the handle has no run shows as "?". No expected row list contains that, so
    // a wrong path fails the comparison instead of crashing on a null item.
    cell->textLabel()->setText(item ? std::to_string(item->trackId) : "?");
    return cell;
  }
};

// Records accumulate for the whole test and are never cleared, so the expected values are totals
// since the delegate was set, not the result of the last step.
class RecordingDelegate : public KVSportHistoryHandleDelegate {
 public:
  void kvSportTableViewUpdateIndexPathUpdateItem(TableView*, const IndexPath& path,
                                                 const KVSportRunSummaryItem& item) override {
    updates.push_back(text(path) + " dis " + std::to_string(item.dis));
  }
  void kvSportTableViewDidEndChanged(TableView*) override { ++batches; }
  std::vector<std::string> updates;
  int batches = 0;
};

// The outcome of one load. The count starts at -1 so that a handler that never ran cannot be
// mistaken for a page with 0 runs.
struct Page {
  int calls = 0;
  int64_t count = -1;
  bool hasMore = false;
  std::optional<base::Error> error;
};

class KVSportHistoryHandleTest : public sporttest::RunServiceTest {
 protected:
  // Asks for one page and waits for its answer. With more set to false the load starts again from
  // the newest runs; with true it goes on to older ones.
  Page loadPage(bool more) {
    Page page;
    handle->loadMoreDataCompleteHandler(more, [&page](int64_t count, bool hasMore, const auto& error) {
      ++page.calls;
      page.count = count;
      page.hasMore = hasMore;
      page.error = error;
    });
    // The handler writes to a local of this function, so it has to run before the return. The
    // count of calls then catches both a missing answer and a second one.
    platform::runUntilIdle();
    EXPECT_EQ(page.calls, 1);
    return page;
  }
  // The history requests of one source so far, as "from..to" or "<trackid>/<count>".
  std::vector<std::string> historyAsked(const std::string& source) const {
    std::vector<std::string> out;
    // The list grows through the whole test in the order of the requests, so index 1 is the
    // source's second load and index 2 its third.
    for (const auto& request : requestsTo(kHistoryPath)) {
      if (request.paramOr("source") != source) continue;
      // Paging by months sends "from", paging by track id does not, so its presence decides the
      // form: "2025-09..2026-03" in the first case, a track id followed by "/3" in the second.
      out.push_back(request.param("from") ? request.paramOr("from") + ".." + request.paramOr("to")
                                          : request.paramOr("trackid") + "/" + request.paramOr("count"));
    }
    return out;
  }
  std::vector<std::string> monthStatDates() const {
    std::vector<std::string> out;
    for (const auto& request : requestsTo("/v1/sport/run/stat.json")) {
      // Requests for other kinds of statistics and for other sources are left out, so an empty
      // result says only that no monthly figures of the phone were asked for.
      if (request.paramOr("type") == "month" && request.paramOr("source") == KVSportPhoneRunSource) {
        out.push_back(request.paramOr("date"));
      }
    }
    return out;
  }
  // Runs a blocking operation where the application runs it: off the main thread.
  void offMain(std::function<void()> work) {
    // The work is queued here and finished by the drain on the next line, which is why callers may
    // capture their locals by reference.
    platform::globalAsync(std::move(work));
    platform::runUntilIdle();
  }

  // The rows the table shows, "section.row:trackId", and whether the table
  // refused an update (a console line).
  std::vector<std::string> shown() const {
    std::vector<std::string> rows;
    // Reads the labels of the cells in view instead of asking the handle, so a row the table
    // failed to move or refresh shows up as a difference.
    for (const auto& path : table->indexPathsForVisibleRows()) {
      rows.push_back(std::to_string(path.section) + "." + std::to_string(path.row) + ":" +
                     table->cellForRowAtIndexPath(path)->textLabel()->text());
    }
    return rows;
  }

  // Two rows of 44 points in view.
  std::shared_ptr<TableView> table = TableView::create(Rect::make(0, 0, 375, 88));
  std::shared_ptr<HistoryRows> rows = std::make_shared<HistoryRows>();
  std::shared_ptr<RecordingDelegate> listener = std::make_shared<RecordingDelegate>();
  // Declared after the table because members are initialised in order of declaration and the
  // handle is created with the table.
  std::shared_ptr<KVSportHistoryHandle> handle = KVSportHistoryHandle::createWithTableView(table);
};

// Takes one table through an insert of two months, an insert into an existing month, a change and
// a deletion, checking rows, animation and delegate after the steps.
TEST_F(KVSportHistoryHandleTest, TheLiveListDrivesTheTableByMonth) {
  handle->delegate = listener;
  // The data source needs its handle before it is given to the table, since the reload below asks
  // it for counts at once.
  rows->handle = handle;
  table->dataSource = rows;
  table->reloadData();
  auto console = platform::Console::capture();
  EXPECT_FALSE(handle->hasHistoryRecord());
  // The time of a run is also its track id, so a larger id is a newer run. The two March runs
  // differ only in the hour, which puts them in one section.
  const int64_t feb = at(2026, 2, 14), mar1 = at(2026, 3, 1, 9), mar2 = at(2026, 3, 1, 18);
  storeRuns({summary(feb), summary(mar1)});
  // The older run was stored first, yet March comes out as section 0: months and runs are listed
  // newest first.
  EXPECT_EQ(shown(), (std::vector<std::string>{"0.0:" + std::to_string(mar1), "1.0:" + std::to_string(feb)}));
  EXPECT_EQ(table->lastRowAnimation(), TableViewRowAnimation::bottom);
  ASSERT_EQ(handle->sectionCount(), 2u);
  EXPECT_EQ(handle->sectionValueAtSection(0),
            KVSportDateFormatter::shareInstance().timeIntervalWithFormatterTimestamp("yyyy-MM", double(mar1)));
  EXPECT_EQ(handle->itemWithIndexPath({1, 0})->trackId, feb);

  // A newer run of March goes on top and pushes February out of view.
  storeRuns({summary(mar2)});
  EXPECT_EQ(shown(), (std::vector<std::string>{"0.0:" + std::to_string(mar2), "0.1:" + std::to_string(mar1)}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2u);

  // A changed run reaches the delegate only while its row is visible.
  KVSportRunSummaryItem longer = summary(mar1);
  longer.dis = 8000;
  KVSportRunSummaryItem hidden = summary(feb);
  hidden.dis = 9000;
  // Both runs change in one batch, but February's row [1,0] lies below the two rows in view, so
  // its new value of 9000 must not be reported.
  storeRuns({longer, hidden});
  EXPECT_EQ(listener->updates, (std::vector<std::string>{"[0,1] dis 8000"}));

  // The last run of February goes with its section, sliding out to the left.
  table->setContentOffset({0, 44});
  EXPECT_EQ(shown().back(), "1.0:" + std::to_string(feb));
  store.deleteSummaryItemWithTrackIdSource(feb, KVSportPhoneRunSource);
  platform::runUntilIdle();
  EXPECT_EQ(table->lastRowAnimation(), TableViewRowAnimation::left);
  EXPECT_EQ(table->numberOfSections(), 1u);
  EXPECT_EQ(handle->sectionCount(), 1u);
  // Four batches: two inserts, one change of two runs together, and one deletion. The first reload
  // came before them and does not count.
  EXPECT_EQ(listener->batches, 4);
  EXPECT_FALSE(tableRefused(console.text())) << "every batch agreed with the counts: " << console.text();
}

// Changes months whose runs the list has not read yet. The counts the table gets must still be
// right there, or it would refuse the batch.
TEST_F(KVSportHistoryHandleTest, ALongHistoryKeepsTheTableRightAsRunsComeAndGoInMonthsNotShownYet) {
  // Ten runs a month over ten months, stored before the list is read.
  std::vector<KVSportRunSummaryItem> stored;
  // Stored oldest first but shown newest first, so month m becomes section 10 - m: October is
  // section 0 and January section 9.
  for (int month = 1; month <= 10; ++month) {
    for (int day = 1; day <= 10; ++day) stored.push_back(summary(at(2025, month, day)));
  }
  storeRuns(stored);
  handle->delegate = listener;
  rows->handle = handle;
  table->dataSource = rows;
  auto console = platform::Console::capture();
  table->reloadData();
  ASSERT_EQ(handle->sectionCount(), 10u);
  // Guards the premise of the test: if January had been read already, the insert below would no
  // longer touch an unread section.
  EXPECT_TRUE(handle->fetchResultController()->sections()[9].objectIDs.empty()) << "January's runs not read yet";
  EXPECT_EQ(shown(), (std::vector<std::string>{"0.0:" + std::to_string(at(2025, 10, 10)),
                                               "0.1:" + std::to_string(at(2025, 10, 9))}));

  // A run in January, one gone from February, and a new month on top.
  storeRuns({summary(at(2025, 1, 20))});
  store.deleteSummaryItemWithTrackIdSource(at(2025, 2, 5), KVSportPhoneRunSource);
  platform::runUntilIdle();
  storeRuns({summary(at(2025, 11, 1))});
  EXPECT_FALSE(tableRefused(console.text())) << "every batch agreed with the counts: " << console.text();
  // November on top moves every older month down by one. January, now section 10, has 10 + 1 = 11
  // rows, and February, now section 9, has 10 - 1 = 9.
  ASSERT_EQ(table->numberOfSections(), 11u);
  EXPECT_EQ(table->numberOfRowsInSection(10), 11u);
  EXPECT_EQ(table->numberOfRowsInSection(9), 9u);
  EXPECT_EQ(shown(), (std::vector<std::string>{"0.0:" + std::to_string(at(2025, 11, 1)),
                                               "1.0:" + std::to_string(at(2025, 10, 10))}));

  // At the end, the oldest runs in their order.
  table->setContentOffset({0, table->contentSize().height - 88});
  EXPECT_EQ(shown(), (std::vector<std::string>{"10.9:" + std::to_string(at(2025, 1, 2)),
                                               "10.10:" + std::to_string(at(2025, 1, 1))}));
}

// Without a policy set, a load asks each source for a window of months. Three loads follow: the
// first page, an older page and a first page again.
TEST_F(KVSportHistoryHandleTest, PagesByMonthsForBothSources) {
  // Nothing stored, on 2 March 2026: the last 6 months.
  runs->putSummary(userId(), serverSummary(at(2025, 11, 20)));
  runs->putSummary(userId(), serverSummary(at(2026, 2, 3)));
  runs->putSummary(userId(), serverSummary(at(2025, 12, 24), KVSportWatchRunSource));
  // May 2025 lies before the first window, so this run stays on the server and is what makes the
  // first page report that there is more.
  runs->putSummary(userId(), serverSummary(at(2025, 5, 1), KVSportWatchRunSource));
  Page first = loadPage(false);
  EXPECT_EQ(first.count, 3);
  EXPECT_TRUE(first.hasMore) << "the watch has an older run";
  EXPECT_FALSE(first.error);
  // Six months back from March 2026 is September 2025, and both ends are named in the request.
  EXPECT_EQ(historyAsked(KVSportPhoneRunSource), (std::vector<std::string>{"2025-09..2026-03"}));
  EXPECT_EQ(historyAsked(KVSportWatchRunSource), (std::vector<std::string>{"2025-09..2026-03"}));
  EXPECT_EQ(store.totalSummaryCount(), 3);
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(at(2025, 12, 24), KVSportWatchRunSource)->isSynced);
  // From the month of the last record collected (the watch's December run).
  EXPECT_EQ(monthStatDates(), (std::vector<std::string>{"202512,202601,202602,202603,"}));

  // The phone has nothing older (next -1): its window ends at that instant.
  Page second = loadPage(true);
  EXPECT_EQ(second.count, 1);
  EXPECT_FALSE(second.hasMore);
  auto& formatter = KVSportDateFormatter::shareInstance();
  // The expected window is computed with the formatter instead of written out, since the month in
  // which instant -1 falls depends on the time zone.
  EXPECT_EQ(historyAsked(KVSportPhoneRunSource)[1], formatter.dateYYYYMMStringWithTimestampByAddMonths(-1, -6) + ".." +
                                                        formatter.dateYYYYMMStringWithTimestamp(-1));
  // The watch's window ends in the month of its remaining run and reaches six months back from
  // there: May 2025 gives November 2024.
  EXPECT_EQ(historyAsked(KVSportWatchRunSource)[1], "2024-11..2025-05");

  // A first page again covers every month from the oldest stored run.
  Page again = loadPage(false);
  EXPECT_EQ(historyAsked(KVSportPhoneRunSource)[2], "2025-05..2026-03");
  // All four runs were in the store already, so the count is of the records the load collected,
  // not of those that were new.
  EXPECT_EQ(again.count, 4);
}

// Pages by a number of runs instead of months. The watch fails on every load, and the phone's runs
// must be stored and counted all the same.
TEST_F(KVSportHistoryHandleTest, PagesByTrackIdAndKeepsPhoneRunsWhenTheWatchFails) {
  handle->loadPolicy = KVSportHistoryLoadPolicyTrackId;
  handle->setLoadIncrement(3);
  EXPECT_EQ(handle->loadIncrement(), 3);
  // The first request carries the current time as its track id, so this value has to agree with
  // the fixture's clock.
  const int64_t now = at(2026, 3, 2, 8);
  for (int day = 1; day <= 4; ++day) runs->putSummary(userId(), serverSummary(at(2026, 2, day)));
  cloud.setHandler("GET", kHistoryPath, [this](const devcloud::Request& request) {
    if (request.paramOr("source") == KVSportWatchRunSource) return devcloud::envelopeReply(500, "watch down", nullptr);
    return cloud.defaultReply(request);
  });
  Page first = loadPage(false);
  EXPECT_EQ(first.count, 3);
  EXPECT_TRUE(first.hasMore);
  // A page can carry runs and an error together: the three phone runs are in the store while the
  // watch's code 500 is passed on.
  ASSERT_TRUE(first.error);
  EXPECT_EQ(first.error->code, 500);
  EXPECT_EQ(store.totalSummaryCount(), 3);
  Page second = loadPage(true);
  EXPECT_EQ(second.count, 1);
  EXPECT_FALSE(second.hasMore);
  // The first page holds the newest three, 4 to 2 February. The second asks from the oldest of
  // them, 2 February, and gets the one run left.
  EXPECT_EQ(historyAsked(KVSportPhoneRunSource),
            (std::vector<std::string>{std::to_string(now) + "/3", std::to_string(at(2026, 2, 2)) + "/3"}));
}

// The phone is asked first. Unlike a failure of the watch, a failure here stops the load before
// the watch or the monthly figures are requested.
TEST_F(KVSportHistoryHandleTest, AFailingPhonePageEndsTheLoad) {
  failWith("GET", kHistoryPath, 9);
  Page page = loadPage(false);
  EXPECT_EQ(page.count, 0);
  EXPECT_FALSE(page.hasMore);
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.error->code, 9);
  EXPECT_TRUE(historyAsked(KVSportWatchRunSource).empty());
  EXPECT_TRUE(monthStatDates().empty());
}

TEST_F(KVSportHistoryHandleTest, UploadSendsDetailsFirstAndHoldsSummariesBackAfterAFailure) {
  const int64_t newer = at(2026, 2, 20), older = at(2026, 2, 10);
  // Two summaries and two details make four records to upload, which is the total in every
  // progress report below.
  storeRuns({summary(newer), summary(older)}, {detail(newer), detail(older)});
  EXPECT_TRUE(handle->hasUnSyncedData());
  cloud.setHandler("POST", "/v1/sport/run/detail.json", [this, newer](const devcloud::Request& request) {
    if (request.paramOr("trackid") == std::to_string(newer)) return devcloud::envelopeReply(500, "no", nullptr);
    return cloud.defaultReply(request);
  });
  std::vector<std::string> progress;
  std::optional<base::Error> error;
  offMain([&] {
    handle->syncLocalDataProgressCompleteHandle(
        [&](int64_t total, int64_t ok, int64_t failed) {
          progress.push_back(std::to_string(total) + "/" + std::to_string(ok) + "/" + std::to_string(failed));
        },
        [&](const auto& e) { error = e; });
  });
  // The newer detail fails first and the older one then succeeds, so one failure does not stop the
  // other details. The reports end at two of four because the summaries are never sent.
  EXPECT_EQ(progress, (std::vector<std::string>{"4/0/1", "4/1/1"}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500);
  EXPECT_TRUE(requestsTo("/v1/sport/run/summary.json").empty());
  // A detail that got through stays marked as synced although the upload as a whole ended in an
  // error, so a later attempt need not send it again.
  EXPECT_TRUE(store.detailItemFetchByTrackIdSource(older, KVSportPhoneRunSource)->isSynced);

  cloud.restoreAllHandlers();
  // The placeholder error has to be replaced by the callback. Without it, an empty error could
  // also mean that the callback never ran.
  error = base::Error{"unset", 0, ""};
  offMain([&] { handle->syncLocalDataProgressCompleteHandle(nullptr, [&](const auto& e) { error = e; }); });
  EXPECT_FALSE(error);
  EXPECT_FALSE(handle->hasUnSyncedData());
}

// Called directly and not through offMain, so both operations find themselves on the main thread
// and refuse with code 602.
TEST_F(KVSportHistoryHandleTest, BlockingCallsOnTheMainThreadFailAtOnce) {
  std::vector<std::optional<base::Error>> errors;
  handle->syncLocalDataProgressCompleteHandle(nullptr, [&](const auto& e) { errors.push_back(e); });
  handle->diffSummaryItemsFromServerCompleteHandle([&](const auto& e) { errors.push_back(e); });
  // Nothing has been drained yet: both handlers must have run inside the calls themselves.
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& error : errors) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 602);
  }
  EXPECT_TRUE(cloud.requests().empty() || requestsTo(kHistoryPath).empty());
}

TEST_F(KVSportHistoryHandleTest, FullSynchronisationReportsItsStages) {
  runs->putSummary(userId(), serverSummary(at(2026, 1, 9), KVSportPhoneRunSource, 3000));
  std::vector<uint64_t> stages;
  std::optional<KVSportStatItem> totals;
  handle->autoSyncDataProgressCompleteHandle(nullptr, [&](uint64_t stage, const auto& t, const auto&) {
    stages.push_back(stage);
    // Totals do not have to come with every stage, so the last ones seen are kept.
    if (t) totals = t;
  });
  // Stage 0 is reported inside the call; 1 and 2 follow only once the queue runs.
  EXPECT_EQ(stages, (std::vector<uint64_t>{0}));
  platform::runUntilIdle();
  EXPECT_EQ(stages, (std::vector<uint64_t>{0, 1, 2}));
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->count, 1);
  EXPECT_EQ(store.totalSummaryCount(), 1);

  failWith("POST", "/v1/sport/run/summary.json");
  // An unsynced run gives the upload something to send, so that the failing summary request is
  // actually reached.
  storeRuns({summary(at(2026, 2, 2))});
  std::optional<base::Error> failure;
  stages.clear();
  handle->autoSyncDataProgressCompleteHandle(nullptr, [&](uint64_t stage, const auto&, const auto& e) {
    stages.push_back(stage);
    failure = e;
  });
  platform::runUntilIdle();
  // After a failure, stage 3 takes the place of 1 and 2. The error is overwritten at each stage,
  // so the one checked came with the last.
  EXPECT_EQ(stages, (std::vector<uint64_t>{0, 3}));
  EXPECT_TRUE(failure);
}

TEST_F(KVSportHistoryHandleTest, TheRefreshKeepsARunSavedWhileItWaited) {
  const int64_t onServer = at(2026, 2, 5), gone = at(2026, 2, 6), savedMeanwhile = at(2026, 3, 2, 7);
  runs->putSummary(userId(), serverSummary(onServer));
  // Both runs are in the store, but only the first is on the server; the refresh has to remove the
  // other.
  storeRuns({summary(onServer, KVSportPhoneRunSource, true), summary(gone, KVSportPhoneRunSource, true)});
  // The running screen saves a run while the phone page is on its way.
  cloud.setHandler("GET", kHistoryPath, [this, savedMeanwhile](const devcloud::Request& request) {
    // The new run is inserted while the phone's request is being answered, after the refresh began
    // and before it has the server's list to compare with.
    if (request.paramOr("source") == KVSportPhoneRunSource) {
      KVSportRunSummaryItem run = summary(savedMeanwhile);
      store.insertSummaryItem(&run);
    }
    return cloud.defaultReply(request);
  });
  std::optional<base::Error> error = base::Error{"unset", 0, ""};
  offMain([&] { handle->diffSummaryItemsFromServerCompleteHandle([&](const auto& e) { error = e; }); });
  EXPECT_FALSE(error);
  EXPECT_EQ(historyAsked(KVSportPhoneRunSource), (std::vector<std::string>{"2026-02..2026-03"}));
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(onServer, KVSportPhoneRunSource));
  EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(gone, KVSportPhoneRunSource));
  // This run is missing from the server's list just like the removed one. It must survive, and
  // stay unsynced so that it can still be uploaded.
  auto kept = store.summaryItemFetchByTrackIdSource(savedMeanwhile, KVSportPhoneRunSource);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->isSynced);
}

TEST_F(KVSportHistoryHandleTest, DeletingARowDeletesTheRunEverywhere) {
  handle->delegate = listener;
  const int64_t run = at(2026, 2, 11);
  runs->putSummary(userId(), serverSummary(run));
  // The run now exists in three places: on the server, as a stored summary and as a stored detail.
  // The checks at the end look at each of them.
  storeRuns({summary(run, KVSportPhoneRunSource, true)}, {detail(run, true)});
  ASSERT_EQ(handle->sectionCount(), 1u);
  rows->handle = handle;
  table->dataSource = rows;
  table->reloadData();
  ASSERT_EQ(table->visibleCells().size(), 1u);
  auto console = platform::Console::capture();
  std::optional<KVSportStatItem> totals;
  std::optional<base::Error> error = base::Error{"unset", 0, ""};
  handle->deleteItemAtIndexpathCompleteHandle({0, 0}, [&](const auto& t, const auto& e) {
    totals = t;
    error = e;
  });
  platform::runUntilIdle();
  EXPECT_FALSE(error);
  ASSERT_TRUE(totals);
  // The totals handed over already leave the deleted run out.
  EXPECT_EQ(totals->count, 0);
  EXPECT_EQ(handle->sectionCount(), 0u);
  // It was the only row of the only section, so the table has to lose the section in the same
  // update as the row.
  EXPECT_EQ(table->numberOfSections(), 0u);
  EXPECT_TRUE(table->visibleCells().empty());
  EXPECT_FALSE(tableRefused(console.text())) << "the table took the section and its row away: " << console.text();
  EXPECT_TRUE(runs->summary(userId(), KVSportPhoneRunSource, run).is_null());
  EXPECT_FALSE(store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource));
}

}  // namespace
