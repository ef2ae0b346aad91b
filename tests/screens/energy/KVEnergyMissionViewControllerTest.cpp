/*
 * Follows energy missions from finished event to claimed credit, mostly through the missions
 * screen and a simulated development cloud. A finished event waits in TLEnergyEventManager's queue
 * until the screen opens and uploads it; the reply is merged into a fixed list of eleven missions,
 * whose status goes from 0 (undone) to 1 (claimable) to 2 (claimed). Events therefore have to be
 * finished before push() is called. Each screen test builds its own ScreenWorld and moves its
 * clock in small steps until the awaited state appears or a turn limit runs out, so a missing
 * answer ends in a failed expectation, not a hang.
 */
#include "screens/energy/KVEnergyMissionViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "blesim/SimulatedBand.h"
#include "cloud/network/KVNetworkCommon.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "screens/devices/KVPhoneReminderCell.h"
#include "screens/devices/KVPhoneReminderViewController.h"
#include "screens/energy/EnergyScreens.h"
#include "screens/energy/KVEnergyDetailViewController.h"
#include "screens/energy/KVEnergyMissionCellCache.h"
#include "screens/energy/KVEnergyMissionTableViewCell.h"
#include "support/ui/ScreenWorld.h"
#include "web/CreditNavigationController.h"
#include "web/CreditWebViewController.h"

namespace {

using platform::ui::IndexPath;
using tarlin::test::ScreenWorld;

// Reduces the list to its status column so one comparison covers all the missions and also catches
// one that changed when it should not have.
std::vector<int64_t> statuses(const std::vector<TLEnergyEvent>& list) {
  std::vector<int64_t> out;
  for (const auto& event : list) out.push_back(event.status);
  return out;
}

// Gives null when the table has no cell at the path or the cell has another type. Tests call it
// again after a change instead of keeping the old cell, because the table may have rebuilt the
// row.
std::shared_ptr<KVEnergyMissionTableViewCell> row(const KVEnergyMissionViewController& screen, IndexPath path) {
  return std::dynamic_pointer_cast<KVEnergyMissionTableViewCell>(screen.tableView.lock()->cellForRowAtIndexPath(path));
}

TEST(KVEnergyMissionRulesTest, RowHeightsAndTheMergeOfAStatusReply) {
  struct Height {
    double text;
    double row;
  };
  // The row is the text height plus 57, but at least 80: 0 gives 57 and is lifted to 80, 23 gives
  // exactly 80, 23.5 gives 80.5 and 300 gives 357. The values around 23 pin down where the minimum
  // stops applying.
  for (const Height& h : {Height{0, 80}, Height{23, 80}, Height{23.5, 80.5}, Height{24, 81}, Height{300, 357}}) {
    EXPECT_EQ(KVEnergyMissionCellCache::rowHeightForTextHeight(h.text), h.row) << h.text;
  }
  // Entries are matched by eventId, not by position: "1000003" is first in the reply but lands at
  // index 2. An unknown id and an id that is a number instead of a string are skipped without
  // spoiling the valid entry.
  const auto merged =
      KVEnergyMissionViewController::mergedList({{"items", base::json::array({{{"eventId", "1000003"}, {"status", 1}},
                                                                              {{"eventId", "1999999"}, {"status", 2}},
                                                                              {{"eventId", 7}, {"status", 2}}})}});
  ASSERT_TRUE(merged);
  EXPECT_EQ(statuses(*merged), (std::vector<int64_t>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}))
      << "the listed mission in its place, every other at 0, strangers ignored";
  // No list comes back when there is nothing to merge. As unlisted missions become 0 in a merge,
  // treating an empty reply as a valid one would wipe the statuses already known.
  EXPECT_FALSE(KVEnergyMissionViewController::mergedList({{"items", base::json::array()}}));
  EXPECT_FALSE(KVEnergyMissionViewController::mergedList({{"items", nullptr}}));
  EXPECT_FALSE(KVEnergyMissionViewController::mergedList(base::json::array()));
}

class KVEnergyMissionViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screens::energy::registerEnergyScreens().ok()); }
  // The world is passed in because each test chooses its own device profile and sign-in state. It
  // must be set up completely, including reachability and finished events, before this call opens
  // the screen.
  std::shared_ptr<KVEnergyMissionViewController> push(ScreenWorld& world) {
    auto screen = std::make_shared<KVEnergyMissionViewController>();
    navigation = world.showInNavigation(screen);
    world.settle();
    return screen;
  }
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVEnergyMissionViewControllerTest, AFreshInstallationOfflineShowsElevenUndoneMissionsBehindTheFailureView) {
  ScreenWorld world;
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  auto screen = push(world);
  EXPECT_FALSE(screen->loadFailedView.lock()->isHidden());
  // The eleven missions are split over two sections, 5 and 6 rows, so row r of the second section
  // is index 5 + r in datasAry. Later tests use this: path {1, 1} is index 6.
  EXPECT_EQ(screen->datasAry.size(), 11u);
  auto table = screen->tableView.lock();
  EXPECT_EQ(table->numberOfRowsInSection(0), 5u);
  EXPECT_EQ(table->numberOfRowsInSection(1), 6u);
  EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 36);
  auto first = row(*screen, {0, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->stateLbl.lock()->text(), "未完成");
  EXPECT_TRUE(first->getBtn.lock()->isHidden());
  EXPECT_EQ(first->scoreLbl.lock()->text(), "5");
  EXPECT_EQ(first->titleLbl.lock()->text(), "言出必行");
  EXPECT_EQ(screen->fetchEnergyEnventWithIndexPath({1, 0}).eventId, "1100000");
  // Retrying without a network must leave the failure view up instead of hiding it while waiting
  // for an answer.
  screen->onRetryBtn();
  EXPECT_FALSE(screen->loadFailedView.lock()->isHidden()) << "still offline";
}

TEST_F(KVEnergyMissionViewControllerTest, ALongDescriptionExpandsForGoodOnItsShowAllButton) {
  ScreenWorld world{{.profile = platform::ui::DeviceProfile::phone4Inch()}};
  auto screen = push(world);
  const IndexPath longest{0, 0};
  // Guards the premise of the test: if the text fitted into the 80-point row, there would be no
  // button to tap. The cache holds the full height even while the table still shows the row
  // collapsed.
  ASSERT_GT(screen->cellCache->heightForEventId("1000001"), 80) << "two lines on the narrow phone";
  EXPECT_TRUE(screen->needShowAllBtnOnCell(longest));
  auto table = screen->tableView.lock();
  EXPECT_EQ(table->rectForRowAtIndexPath(longest).size.height, 80);
  auto cell = row(*screen, longest);
  EXPECT_FALSE(cell->showAllBtn.lock()->isHidden());
  // With the button visible the text ends 15 points earlier than without it, -105 against -90; the
  // last line of the test checks that the space is given back.
  EXPECT_EQ(cell->contentLblRightTrailingLC.lock()->constant(), -105);
  ASSERT_TRUE(world.driver().tap(cell->showAllBtn.lock()));
  world.settle();
  // After the tap the table takes the height the cache had all along, so expanding changes which
  // height is used, not how it is measured.
  EXPECT_EQ(table->rectForRowAtIndexPath(longest).size.height, screen->cellCache->heightForEventId("1000001"));
  EXPECT_FALSE(screen->needShowAllBtnOnCell(longest));
  EXPECT_TRUE(row(*screen, longest)->showAllBtn.lock()->isHidden());
  EXPECT_EQ(row(*screen, longest)->contentLblRightTrailingLC.lock()->constant(), -90);
}

// Against the development cloud, signed in.
TEST_F(KVEnergyMissionViewControllerTest, MissionsUploadReconcileClaimOnceAndRefreshTheTotal) {
  ScreenWorld world{{.signedInWeek = true}};
  // Both events are queued before the screen opens, one from each section, at indexes 0 and 6.
  // They are expected to travel in a single upload.
  TLEnergyEventManager::eventFinished("1000001");
  TLEnergyEventManager::eventFinished("1100001");
  auto screen = push(world);
  auto& cloud = world.data().development().cloud();
  const std::string user = KVUserInfo::defaultUserInfo()->getUserId();
  auto count = [&](const std::string& method, const std::string& path) {
    // Kept in a local so that begin and end below come from the same container, even if requests()
    // hands out a new copy on each call.
    const auto requests = cloud.requests();
    return std::count_if(requests.begin(), requests.end(), [&](const devcloud::Request& r) {
      return r.method == method && r.path == "/users/" + user + path;
    });
  };
  // At most 100 steps of 0.1, thus 10 seconds of world time. The loop itself reports nothing; the
  // expectations after it fail if the status never arrived.
  for (int turn = 0; turn < 100 && screen->datasAry[0].status != 1; ++turn) world.advance(0.1);
  EXPECT_EQ(count("POST", "/taskStatuses"), 1);
  EXPECT_EQ(statuses(screen->datasAry), (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(TLEnergyEventManager::unsyncEvents().empty()) << "the queue lost what the service listed";
  EXPECT_TRUE(TLEnergyEventManager::getEnergyEventsFromLocal()) << "the list was kept";
  auto claim = row(*screen, {0, 0})->getBtn.lock();
  ASSERT_FALSE(claim->isHidden());
  // Two claims of the row before the first answers: one goes out.
  claim->sendActionsForControlEvents(platform::ui::kTouchUpInside);
  // Checked before the clock moves, so the flag must be set by the tap itself. That is what makes
  // the second tap below a no-op while the first claim is unanswered.
  EXPECT_TRUE(screen->isClaiming());
  claim->sendActionsForControlEvents(platform::ui::kTouchUpInside);
  for (int turn = 0; turn < 100 && screen->datasAry[0].status != 2; ++turn) world.advance(0.1);
  EXPECT_EQ(count("POST", "/credit"), 1) << "one claim";
  EXPECT_EQ(screen->datasAry[0].status, 2);
  EXPECT_EQ(screen->totalScoreLbl.lock()->text(), "5");
  EXPECT_EQ(row(*screen, {0, 0})->stateLbl.lock()->text(), "已完成");

  // The history asks for 30 records and shows the claim.
  screen->goEnergyDetailVC();
  world.advance(1);
  auto history = std::dynamic_pointer_cast<KVEnergyDetailViewController>(navigation->topViewController());
  ASSERT_TRUE(history);
  EXPECT_EQ(history->totalScoreLbl.lock()->text(), "5");
  for (int turn = 0; turn < 50 && history->energyAry.empty(); ++turn) world.advance(0.1);
  // Fatal on purpose, because the next line indexes the first record.
  ASSERT_EQ(history->energyAry.size(), 1u);
  EXPECT_EQ(history->energyAry[0].credit, 5);
  bool askedForThirty = false;
  for (const auto& request : cloud.requests()) {
    // Each history request overwrites the flag, so the last one recorded decides the result.
    if (request.path == "/users/" + user + "/creditHistory") askedForThirty = request.param("count") == "30";
  }
  EXPECT_TRUE(askedForThirty);
  // Brings the missions screen back to the top before the mall is opened from it; without
  // animation there is no transition to wait for.
  navigation->popViewControllerAnimated(false);
  world.settle();

  // The mall opens with the signed request; closing it refreshes the total.
  screen->onWealCenterBtn();
  // The mall is presented over the navigation controller, not pushed onto it, so topViewController
  // would not reveal it.
  for (int turn = 0; turn < 50 && !navigation->presentedViewController(); ++turn) world.advance(0.1);
  auto mall = std::dynamic_pointer_cast<CreditNavigationController>(navigation->presentedViewController());
  ASSERT_TRUE(mall);
  auto root = std::dynamic_pointer_cast<CreditWebViewController>(mall->topViewController());
  ASSERT_TRUE(root && root->muRequest);
  EXPECT_EQ(root->muRequest->url, KVNetworkCommon::appServerHost() + "users/" + user + "/credit/login");
  EXPECT_TRUE(root->muRequest->valueForHTTPHeaderField("apptoken"));
  // The title is the sign that the entry page was really loaded, which takes longer than
  // presenting the controller.
  for (int turn = 0; turn < 50 && root->title() != "积分商城"; ++turn) world.advance(0.1);
  EXPECT_EQ(root->title(), "积分商城") << "the development cloud's entry page";
  // Taken just before closing, so that credit requests made earlier in the visit do not count
  // towards the one expected from the dismissal.
  const auto creditGets = count("GET", "/credit");
  root->dismiss();
  world.advance(1);
  EXPECT_EQ(count("GET", "/credit"), creditGets + 1);
}

// A person opens the call reminder for the first time: it shows on, the band
// is told, and the missions screen counts "如虎添翼" (switch the call
// reminder on) as done.
TEST_F(KVEnergyMissionViewControllerTest, TheCallReminderTurnedOnAtItsFirstOpeningIsADoneMission) {
  ScreenWorld world{{.signedInWeek = true}};
  auto store = KVBandInfo::defaultBandInfo();
  ASSERT_EQ(store->getPhoneCallNotify(), "") << "never set in the world";
  auto reminder = std::make_shared<KVPhoneReminderViewController>();
  navigation = world.showInNavigation(reminder);
  world.settle();
  // This local hides the row() helper for the rest of the test, which deals with a different cell
  // type.
  auto row = std::dynamic_pointer_cast<KVPhoneReminderCell>(reminder->tableView->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->reminderSwitch->isOn());
  const std::string stored = store->getPhoneCallNotify();
  ASSERT_TRUE(!stored.empty() && stored != "-1") << "the reminder is on: " << stored;
  // Both outcomes are accepted because the band may or may not be connected at this point. A
  // connected band must receive the setting within 300 steps, 30 seconds of world time; otherwise
  // the store must remember that the write is still due.
  if (BandLogic::shareInstance()->isConnectedBand()) {
    for (int turn = 0; turn < 300 && !world.data().band()->phoneNotifySetting(); ++turn) world.advance(0.1);
    EXPECT_EQ(world.data().band()->phoneNotifySetting(), base::Bytes({1, 3})) << "the band vibrates after 3 s";
  } else {
    EXPECT_TRUE(store->isNendWritePhoneCallNotify()) << "written at the band's next connection";
  }

  auto screen = push(world);
  // The list size stands for "not found": if no mission has the id, index keeps this value and the
  // assertion below stops the test before it is used as a subscript.
  size_t index = screen->datasAry.size();
  for (size_t i = 0; i < screen->datasAry.size(); ++i) {
    if (screen->datasAry[i].eventId == "1100001") index = i;
  }
  ASSERT_LT(index, screen->datasAry.size());
  // Waits only for the status to leave 0, so a jump straight to 2 also ends the loop and is then
  // caught by the comparison with 1.
  for (int turn = 0; turn < 100 && screen->datasAry[index].status == 0; ++turn) world.advance(0.1);
  EXPECT_EQ(screen->datasAry[index].status, 1) << "done and claimable";
}

// The claim flag holds one claim at a time, not one a visit: it clears with
// each answer, a refused claim included.
TEST_F(KVEnergyMissionViewControllerTest, EachClaimOfAVisitGoesOutOnceTheOneBeforeIsAnswered) {
  ScreenWorld world{{.signedInWeek = true}};
  TLEnergyEventManager::eventFinished("1000001");
  TLEnergyEventManager::eventFinished("1100001");
  auto screen = push(world);
  auto& cloud = world.data().development().cloud();
  const std::string credit = "/users/" + KVUserInfo::defaultUserInfo()->getUserId() + "/credit";
  // Counts claims for all missions together since the start of the test, which is why the expected
  // totals below run 1, 2, 3.
  auto claims = [&] {
    const auto requests = cloud.requests();
    return std::count_if(requests.begin(), requests.end(),
                         [&](const devcloud::Request& r) { return r.method == "POST" && r.path == credit; });
  };
  // The path names the table row and index the same mission in the flat list; the caller must keep
  // the two in step.
  auto claimAndWait = [&](IndexPath path, size_t index, int64_t status) {
    // What the row's claim button calls (the second section's rows lie below the screen).
    screen->onGetBtn(path);
    // Waits for the flag and the status together. For a refused claim the expected status is the 1
    // it already has, so only the cleared flag shows that the answer arrived.
    for (int turn = 0; turn < 100 && (screen->isClaiming() || screen->datasAry[index].status != status); ++turn) {
      world.advance(0.1);
    }
  };
  // Claims start only once the upload has made both missions claimable.
  for (int turn = 0; turn < 100 && screen->datasAry[6].status != 1; ++turn) world.advance(0.1);
  ASSERT_EQ(statuses(screen->datasAry), (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));

  // Replaces the answer for this user's claims alone. The refused request still appears in the
  // cloud's record, so claims() counts it.
  cloud.setHandler("POST", credit, [](const devcloud::Request&) { return devcloud::Reply::json(500, {}); });
  claimAndWait({0, 0}, 0, 1);
  EXPECT_EQ(claims(), 1);
  EXPECT_FALSE(screen->isClaiming()) << "a refused claim clears the flag";
  EXPECT_EQ(screen->datasAry[0].status, 1);

  cloud.restoreHandler("POST", credit);
  // The refusal left the mission at 1, so the same row can be claimed again without reopening the
  // screen, and this time it reaches 2.
  claimAndWait({0, 0}, 0, 2);
  EXPECT_EQ(claims(), 2) << "the same mission again";
  EXPECT_EQ(screen->datasAry[0].status, 2);
  // Second section, second row: index 5 + 1 = 6. It goes out only because the flag was cleared by
  // the successful answer before it.
  claimAndWait({1, 1}, 6, 2);
  EXPECT_EQ(claims(), 3) << "a second mission in the same visit";
  EXPECT_EQ(screen->datasAry[6].status, 2);
}

}  // namespace
