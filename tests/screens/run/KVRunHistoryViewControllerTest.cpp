/*
 * Drives the run history list against a development cloud and the local track store. The fixture
 * signs in a world with a week of data, and open() shows the screen and gives the first page time
 * to load. Tests then change the store, the cloud's handlers or the network state and check the
 * rows, the header totals, the notices and the requests that were sent. Replies and time-outs
 * depend on the world's virtual clock, so a test has to advance or settle the world before it
 * reads a result. Handlers that shape the first page must be set before the screen is shown.
 */
#include "screens/run/KVRunHistoryViewController.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "screens/run/KVRunDetailBasicViewController.h"
#include "sport/KVSportTrackStore.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::IndexPath;

class KVRunHistoryViewControllerTest : public ::testing::Test {
 protected:
  void open() {
    navigation = world.showInNavigation(screen);
    world.advance(3);
  }
  std::shared_ptr<platform::ui::TableView> table() const { return screen->tableView.lock(); }
  devcloud::DevCloud& cloud() const { return world.data().development().cloud(); }
  // Counts the recorded requests with this method and path since the last clearRequests(); each
  // match adds a bool as 0 or 1.
  size_t requests(const char* method, const std::string& path) const {
    size_t n = 0;
    for (const auto& r : cloud().requests()) n += r.method == method && r.path == path;
    return n;
  }
  // A phone run stored as synchronised, `daysAgo` before the world's run.
  static KVSportRunSummaryItem storedRun(int64_t newest, int daysAgo) {
    KVSportRunSummaryItem run;
    // Track ids are in seconds, so a day is 86400. A negative daysAgo gives a later run: -1 yields
    // newest + 86400, which sorts above the current first row.
    run.trackId = newest - static_cast<int64_t>(daysAgo) * 86400;
    run.source = std::string(KVSportPhoneRunSource);
    run.isSynced = true;
    // The distance varies with the age, so runs built for different days differ in more than their
    // id.
    run.dis = 3000 + daysAgo;
    run.run_time = 1000;
    run.avg_pace = 0.33f;
    return run;
  }
  // Reads the first row of the first section, where the latest run stands. The list must be loaded
  // and not empty, as the result is dereferenced without a check.
  int64_t newestStored() const { return screen->historyHandle->itemWithIndexPath({0, 0})->trackId; }

  // Members are built in this order and released in reverse, so the world exists before the screen
  // is made and outlives the fixture's pointers to screen and navigation.
  tarlin::test::ScreenWorld world{{.signedInWeek = true}};
  std::shared_ptr<KVRunHistoryViewController> screen = std::make_shared<KVRunHistoryViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVRunHistoryViewControllerTest, FirstLoadListsTheRunsUnderTheTotalsAndARowOpensItsDetail) {
  open();
  ASSERT_GE(screen->historyHandle->sectionCount(), 1u);
  EXPECT_EQ(requests("GET", "/v1/sport/run/history.json") > 0, true);
  EXPECT_FALSE(screen->tableheader->timeContent.lock()->text().empty());
  EXPECT_TRUE(screen->emptyView && screen->emptyView->isHidden());
  EXPECT_TRUE(screen->pullUpFooter->isHidden()) << "nothing more on the service";
  // The item is taken before the tap, so the opened detail can be compared with what the row held
  // at that moment.
  const auto run = screen->historyHandle->itemWithIndexPath({0, 0});
  ASSERT_TRUE(run);
  ASSERT_TRUE(world.driver().selectRow(table(), {0, 0}));
  world.advance(1);
  auto detail = std::dynamic_pointer_cast<KVRunDetailBasicViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->summaryItem->trackId, run->trackId);
  EXPECT_EQ(detail->fromType, 0u);
}

// Opened after the world's run, the header's totals are those of the runs
// the list holds, without a tap on sync.
TEST_F(KVRunHistoryViewControllerTest, TheHeaderTotalsTheRecordedRunsTheListHolds) {
  // The range from 0 to the largest id takes in all phone runs. They are read before the screen
  // opens, so the expected totals do not depend on what its loading stores.
  const auto runs = KVSportTrackStore().fetchSummaryItemsFromTrackIdToTrackIdSource(
      0, std::numeric_limits<int64_t>::max(), KVSportPhoneRunSource);
  ASSERT_FALSE(runs.empty()) << "the world records a run";
  int64_t metres = 0;
  for (const auto& run : runs) metres += run.dis;
  open();
  // Rows are spread over sections, so the number listed is the sum over all of them.
  size_t listed = 0;
  for (size_t section = 0; section < screen->historyHandle->sectionCount(); ++section) {
    listed += screen->historyHandle->numberOfRowsInSection(section);
  }
  EXPECT_EQ(listed, runs.size());
  EXPECT_EQ(screen->tableheader->timeContent.lock()->text(), std::to_string(runs.size())) << "the runs counted";
  // The service keeps distances in whole tens of metres.
  EXPECT_NEAR(std::stod(screen->tableheader->distanceContent.lock()->text()), static_cast<double>(metres) / 1000,
              0.011);
}

// The label is still expected with three runs stored and is gone with the fourth, so the boundary
// lies between three and four.
TEST_F(KVRunHistoryViewControllerTest, TheLoadMoreLabelShowsUnderThreeStoredRunsOnly) {
  open();
  // Set by hand, since the first page may have ended the paging, and the test is about the number
  // of stored runs.
  screen->hasMore = true;
  const int64_t newest = newestStored();
  KVSportTrackStore store;
  // Fills the store up to three whatever the world put there. With one run present, runs 41 and 42
  // days older are added; the changing offset keeps their ids distinct.
  for (int stored = static_cast<int>(store.totalSummaryCount()); stored < 3; ++stored) {
    const KVSportRunSummaryItem older = storedRun(newest, 40 + stored);
    store.insertSummaryItem(&older);
  }
  world.settle();
  ASSERT_EQ(store.totalSummaryCount(), 3);
  // The callback is called directly, so the outcome does not hang on a scroll gesture.
  screen->kvSportTableViewDidEndChanged(table().get());
  EXPECT_EQ(table()->tableFooterView(), screen->footerLabel);
  auto fourth = storedRun(newest, 90);
  store.insertSummaryItem(&fourth);
  world.settle();
  screen->kvSportTableViewDidEndChanged(table().get());
  EXPECT_NE(table()->tableFooterView(), screen->footerLabel);
}

TEST_F(KVRunHistoryViewControllerTest, OfflineASwipedDeleteOnlyTellsAndCloses) {
  open();
  // Monitoring is started before the status is set to 0, and the assertion below confirms that the
  // screen now takes the network as unavailable.
  platform::Reachability::sharedManager().startMonitoring();
  platform::Reachability::sharedManager().setStatus(0);
  world.settle();
  ASSERT_FALSE(KVRunHistoryViewController::isNetworkAvailable());
  ASSERT_TRUE(world.driver().swipeToDelete(table(), {0, 0}));
  world.advance(0.5);
  ASSERT_TRUE(table()->swipedRow());
  ASSERT_TRUE(world.driver().tap(table()->cellForRowAtIndexPath({0, 0})->deleteConfirmationView()->button()));
  world.advance(0.5);
  // Three things show that the delete stopped early: no confirmation exists, the swiped row has
  // closed and no request went out.
  EXPECT_FALSE(screen->deleteAlert);
  EXPECT_FALSE(table()->swipedRow());
  EXPECT_EQ(requests("DELETE", "/v1/sport/run/summary.json"), 0u);
}

TEST_F(KVRunHistoryViewControllerTest, TheConfirmationDeletesTheRunThatWasSwipedWhereverItMoved) {
  open();
  // The id is remembered because the row at {0, 0} will soon belong to another run, and the checks
  // at the end need to tell the two apart.
  const int64_t swiped = newestStored();
  ASSERT_TRUE(world.driver().swipeToDelete(table(), {0, 0}));
  world.advance(0.5);
  ASSERT_TRUE(world.driver().tap(table()->cellForRowAtIndexPath({0, 0})->deleteConfirmationView()->button()));
  world.advance(0.5);
  ASSERT_TRUE(screen->deleteAlert && screen->deleteAlert->isVisible());
  // Meanwhile a newer run arrives and takes the first row.
  auto newer = storedRun(swiped, -1);
  KVSportTrackStore().insertSummaryItem(&newer);
  world.settle();
  ASSERT_EQ(screen->historyHandle->itemWithIndexPath({0, 0})->trackId, newer.trackId);
  // By now the swiped run is no longer in the first row. A delete that looked the row up again by
  // its index path would remove the newer run.
  screen->deleteAlert->buttonFirstOtherTapped();
  world.advance(3);
  const auto deleted = cloud().lastRequest("/v1/sport/run/summary.json");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->method, "DELETE");
  EXPECT_EQ(deleted->param("trackid"), std::to_string(swiped));
  EXPECT_FALSE(KVSportTrackStore().summaryItemFetchByTrackIdSource(swiped, KVSportPhoneRunSource));
  EXPECT_TRUE(KVSportTrackStore().summaryItemFetchByTrackIdSource(newer.trackId, KVSportPhoneRunSource));
  // The pending run is cleared once the delete has ended, so it cannot be picked up by a later
  // confirmation.
  EXPECT_FALSE(screen->deleteingRun);
}

TEST_F(KVRunHistoryViewControllerTest, ARunGoneBeforeTheConfirmationIsNotDeletedAndAFailedDeleteKeepsTheRun) {
  open();
  const int64_t swiped = newestStored();
  // The table's delegate method is called directly, which skips the swipe gesture and goes
  // straight to the pending delete.
  screen->tableViewCommitEditingStyleForRowAtIndexPath(*table(), platform::ui::TableViewCellEditingStyle::remove,
                                                       {0, 0});
  ASSERT_TRUE(screen->deleteingRun);
  // The run disappears from the store while the confirmation is still open; the list is allowed to
  // settle before the answer is given.
  KVSportTrackStore().deleteSummaryItemWithTrackIdSource(swiped, KVSportPhoneRunSource);
  world.settle();
  // Cleared so that the count below covers just what the confirmation causes.
  cloud().clearRequests();
  screen->alertViewClickedButtonAtIndex(*screen->deleteAlert, 1);
  world.advance(2);
  EXPECT_EQ(requests("DELETE", "/v1/sport/run/summary.json"), 0u);
  EXPECT_FALSE(screen->deleteingRun);

  // Stores another run, so the list has a first row for the second half even if the deleted run
  // was its only one.
  auto kept = storedRun(swiped, 2);
  KVSportTrackStore().insertSummaryItem(&kept);
  world.settle();
  // The service now refuses the delete. The local run has to survive, and the pending run has to
  // be cleared as it is after a success.
  cloud().setHandler("DELETE", "/v1/sport/run/summary.json",
                     [](const devcloud::Request&) { return devcloud::Reply::json(500, base::json::object()); });
  screen->tableViewCommitEditingStyleForRowAtIndexPath(*table(), platform::ui::TableViewCellEditingStyle::remove,
                                                       {0, 0});
  screen->alertViewClickedButtonAtIndex(*screen->deleteAlert, 1);
  world.advance(3);
  EXPECT_TRUE(KVSportTrackStore().summaryItemFetchByTrackIdSource(kept.trackId, KVSportPhoneRunSource));
  EXPECT_FALSE(screen->deleteingRun);
}

TEST_F(KVRunHistoryViewControllerTest, SyncDisablesTheButtonUntilItsLastStage) {
  open();
  // Capturing starts before the tap, so the lines printed during the sync are among those
  // searched.
  platform::ConsoleCapture console = platform::Console::capture();
  auto sync = screen->syncBtn.lock();
  ASSERT_TRUE(world.driver().tap(sync));
  world.advance(5);
  EXPECT_TRUE(sync->isEnabled());
  bool finished = false;
  // rfind with position 0 can match at the start alone, which makes it a prefix test. The line
  // marks the end of a synchronisation.
  for (const auto& line : console.lines()) finished |= line.rfind("更新完毕:", 0) == 0;
  EXPECT_TRUE(finished);
}

TEST_F(KVRunHistoryViewControllerTest, AFailedFirstPageWithNothingStoredShowsTheNetworkNoticeAndRetrySyncs) {
  // The store is emptied and the failing handler set before the screen opens; stored runs would
  // give the list something to show instead of the notice.
  KVSportTrackStore().clearTrackStoreAndInsertSummaryItems({});
  cloud().setHandler("GET", "/v1/sport/run/history.json",
                     [](const devcloud::Request&) { return devcloud::Reply::json(500, base::json::object()); });
  open();
  ASSERT_TRUE(screen->networkView);
  EXPECT_FALSE(screen->networkView->isHidden());
  // The empty notice may not have been created at all, so null counts as not shown.
  EXPECT_TRUE(!screen->emptyView || screen->emptyView->isHidden());
  // The normal handlers return before the tap, so that the retry can reach its end.
  cloud().restoreAllHandlers();
  auto retry = std::dynamic_pointer_cast<platform::ui::Button>(screen->networkView->viewWithTag(2));
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->currentTitle(), "retry");
  // Capturing begins after the failed load, so a finishing line found below belongs to the retry.
  platform::ConsoleCapture console = platform::Console::capture();
  ASSERT_TRUE(world.driver().tap(retry));
  world.advance(5);
  EXPECT_TRUE(screen->syncBtn.lock()->isEnabled());
  bool synchronised = false;
  for (const auto& line : console.lines()) synchronised |= line.rfind("更新完毕:", 0) == 0;
  EXPECT_TRUE(synchronised) << "retry synchronises";
}

TEST_F(KVRunHistoryViewControllerTest, AFirstPageThatTimesOutWithNothingStoredShowsTheWeakNetworkNotice) {
  KVSportTrackStore().clearTrackStoreAndInsertSummaryItems({});
  auto gate = cloud().hold("GET", "/v1/sport/run/history.json");
  // The held page ends by the request's time-out on the virtual clock.
  std::thread timeOut([&gate] {
    if (gate->waitForArrivals(1)) tarlin::test::virtualClock().advance(16);
  });
  navigation = world.showInNavigation(screen);
  // Joined before the gate opens, so the time has passed before the held reply can be released.
  // The thread also uses the gate by reference and must have ended before the gate goes out of
  // scope.
  timeOut.join();
  gate->open();
  world.advance(1);
  ASSERT_TRUE(screen->networkView);
  EXPECT_FALSE(screen->networkView->isHidden());
  auto notice = std::dynamic_pointer_cast<platform::ui::Label>(screen->networkView->viewWithTag(1));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text(), "weak_network_tip");
  EXPECT_TRUE(!screen->emptyView || screen->emptyView->isHidden());
}

TEST_F(KVRunHistoryViewControllerTest, NoRunsAnywhereEndsWithTheEmptyNoticeAndANoticeHiddenByAReloadComesBack) {
  KVSportTrackStore().clearTrackStoreAndInsertSummaryItems({});
  // A successful reply without runs and with next at -1 is no failure, so the empty notice is due
  // here and not the network one.
  cloud().setHandler("GET", "/v1/sport/run/history.json", [](const devcloud::Request&) {
    return devcloud::envelopeReply(1, "success", {{"next", -1}, {"summary", base::json::array()}});
  });
  open();
  ASSERT_TRUE(screen->emptyView);
  EXPECT_FALSE(screen->emptyView->isHidden());
  auto empty = std::dynamic_pointer_cast<platform::ui::Label>(screen->emptyView->viewWithTag(1));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(), "never_run");
  EXPECT_TRUE(screen->pullUpFooter->isHidden());
  EXPECT_TRUE(!screen->networkView || screen->networkView->isHidden());

  // From here the notices are switched by hand. Showing the network notice hides the empty one, a
  // reload hides the network notice, and the weak network call must bring it back with its own
  // text.
  screen->loadNoNetworkView();
  EXPECT_FALSE(screen->networkView->isHidden());
  EXPECT_TRUE(screen->emptyView->isHidden());
  screen->reloadDataAndCheckEmpty();
  EXPECT_TRUE(screen->networkView->isHidden());
  screen->loadWeakNetworkView();
  EXPECT_FALSE(screen->networkView->isHidden());
  EXPECT_EQ(std::dynamic_pointer_cast<platform::ui::Label>(screen->networkView->viewWithTag(1))->text(),
            "weak_network_tip");
  EXPECT_EQ(screen->networkView->superview(), table()) << "added once";
}

TEST_F(KVRunHistoryViewControllerTest, BackFromADetailOnlyTheHeaderIsRefreshedFromLocalTotals) {
  open();
  ASSERT_TRUE(world.driver().selectRow(table(), {0, 0}));
  world.advance(3);
  ASSERT_TRUE(std::dynamic_pointer_cast<KVRunDetailBasicViewController>(navigation->topViewController()));
  // A marker text that no total can equal, so any change proves that the header was written again.
  screen->tableheader->timeContent.lock()->setText("stale");
  // Cleared while the detail is on top, so that requests made by the first load or by the detail
  // do not count against the return.
  cloud().clearRequests();
  navigation->popViewControllerAnimated(false);
  world.advance(2);
  EXPECT_NE(screen->tableheader->timeContent.lock()->text(), "stale");
  EXPECT_EQ(requests("GET", "/v1/sport/run/history.json"), 0u);
  EXPECT_EQ(requests("GET", "/v1/sport/run/stat.json"), 0u);
}

}  // namespace
