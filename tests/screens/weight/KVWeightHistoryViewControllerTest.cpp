// The weight history screen on the development world: its title by
// language, and deleting the weighing read against the cloud's weight-record
// route (server first, nothing offline, a failure keeps the record).
#include "screens/weight/KVWeightHistoryViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WeightWorld.h"
#include "base/Format.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "base/Calendar.h"
#include "devcloud/DevCloud.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Window.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "support/ui/UiDriver.h"
#include "ui/hud/ZRProgressHUD.h"

namespace weighttest {
namespace {

using tarlin::test::UiDriver;

// Runs the screen inside a navigation controller against the development cloud, so a delete can be
// checked at each end: the request sent, the stored records and what the screen shows.
class KVWeightHistoryViewControllerTest : public WeightWorld {
 protected:
  // The language preference and the HUD are shared by the whole process, so without this one
  // test's language or message would reach the next.
  void TearDown() override {
    platform::Preferences::standard().removeObjectForKey("AppleLanguages");
    ZRProgressHUD::sharedView()->clearAll();
  }

  std::shared_ptr<KVWeightHistoryViewController> open(const std::string& memberId) {
    screen = KVWeightHistoryViewController::initWithMemberId(memberId);
    navigation = world.showInNavigation(screen);
    world.settle();
    return screen;
  }
  std::shared_ptr<platform::ui::Button> deleteButton() const {
    return platform::ui::outlet<platform::ui::Button>(screen->view(), KVWeightHistoryViewController::kDeleteId);
  }
  // Needs an open screen: the label is held weakly, and lock() gives null once it is gone.
  std::string title() const { return screen->naviLabel.lock()->text(); }
  // The shown alert with that message (the world may show others).
  static std::shared_ptr<KVAlertView> shownAlert(const std::string& message) {
    // Looks through all windows, because an alert is shown in a window of its own. The message
    // must match exactly. Returns null when no visible alert has it.
    for (const auto& window : platform::ui::Window::windows()) {
      for (const auto& sub : window->subviews()) {
        auto found = std::dynamic_pointer_cast<KVAlertView>(sub);
        if (found && found->isVisible() && found->message() == message) return found;
      }
    }
    return nullptr;
  }
  // Taps delete and confirms the alert.
  void confirmDelete() {
    ASSERT_TRUE(world.driver().tap(deleteButton()));
    world.advance(0.5);
    // The message contains the title on show, so finding it also proves that the alert asks about
    // the weighing being read.
    auto alert = shownAlert(base::stringWithFormat("delete_weight_record", title()));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->cancelButtonTitle(), "public_cancel");
    // The alert has its own window, so the tap needs a driver for that window.
    ASSERT_TRUE(UiDriver(alert->viewWindow()).tap(alert->buttonFirstOther));
  }
  // The cloud's log also holds requests of other kinds, so this filters by method and path. It
  // returns copies, and each call sees the log as it is then.
  std::vector<devcloud::Request> deletes() const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud().requests()) {
      if (request.method == "DELETE" && request.path.find("/weightRecords") != std::string::npos) {
        found.push_back(request);
      }
    }
    return found;
  }
  // Waits on the virtual clock until the screen's answer came (the HUD goes).
  void settleReply() {
    // Waits in steps of 0.05 for at most 5 virtual seconds until the request is logged, then one
    // more second for the reply to be handled. Running out of time is not reported here, so
    // callers check deletes() themselves.
    for (int i = 0; i < 100 && deletes().empty(); ++i) world.advance(0.05);
    world.advance(1);
  }

  std::shared_ptr<KVWeightHistoryViewController> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVWeightHistoryViewControllerTest, TheTitleReadsMonthDayAndTimeByLanguage) {
  const auto date = base::Calendar::dateFromComponents({.year = 2026, .month = 3, .day = 7, .hour = 8, .minute = 15});
  ASSERT_TRUE(date.ok());
  struct Case {
    const char* language;
    const char* title;
  };
  // Of these four, only zh-Hant gets the short month name. Month, day, hour and minute are padded
  // to two digits, so 7 March at 8:15 reads 03 and 07, and the year is left out.
  const Case cases[] = {
      {"zh-Hans", "03月07日 08:15"}, {"ko", "03月07日 08:15"}, {"en", "03月07日 08:15"}, {"zh-Hant", "Mar 07 08:15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The preference is a list in order of preference, so even a single language is stored as an
    // array.
    platform::Preferences::standard().setObjectForKey(base::json::array({c.language}), "AppleLanguages");
    EXPECT_EQ(KVWeightHistoryViewController::titleForDate(date.value()), c.title);
  }
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(KVWeightHistoryViewController::monthNameForMonth(m), months[m - 1]);
  // Months outside 1 to 12 must give an empty name and not read past the ends of a table.
  EXPECT_EQ(KVWeightHistoryViewController::monthNameForMonth(0), "");
  EXPECT_EQ(KVWeightHistoryViewController::monthNameForMonth(13), "");
}

TEST_F(KVWeightHistoryViewControllerTest, DeletingTheNewestAsksTheServerFirstThenRebuildsOnTheNextNewest) {
  const std::string d3 = addMemberThroughCloud("Lin");
  // Given oldest first, and the times come back in the same order: times[2] belongs to the 70 kg
  // weighing, the newest, which the screen reads on opening.
  const auto times = storeWeighings(d3, {{.kg = 72}, {.kg = 71}, {.kg = 70}}, newestTime());
  open(d3);
  EXPECT_EQ(screen->createTime, times[2]);
  EXPECT_EQ(title(), KVWeightHistoryViewController::titleForDate(times[2]));
  EXPECT_TRUE(deleteButton()->isEnabled());

  confirmDelete();
  // Checked before the clock moves on, while the request is still under way.
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingStatusLabel()->text(), "public_deleting");
  settleReply();
  ASSERT_EQ(deletes().size(), 1u);
  // The record id is made from the weighing's time, so this shows that the weighing on display was
  // the one sent for deletion.
  EXPECT_EQ(deletes()[0].param("recordIdStr"), KVFamilyMemberManager::recordIdStr(times[2]));
  EXPECT_EQ(deletes()[0].param("deviceType"), "1");
  EXPECT_EQ(deletes()[0].param("deviceSource"), "101");
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID(d3).size(), 2u);
  // The model lists newest first, so the remaining 72 and 71 appear in reverse of the order
  // stored.
  EXPECT_EQ(screen->model->allWeightRecords, (std::vector<double>{71, 72}));
  EXPECT_EQ(screen->createTime, times[1]);
  EXPECT_EQ(title(), KVWeightHistoryViewController::titleForDate(times[1]));
}

TEST_F(KVWeightHistoryViewControllerTest, OfflineNothingIsSentAndTheRecordStays) {
  const std::string member = addMemberThroughCloud("Lin");
  storeWeighings(member, {{.kg = 70}}, newestTime());
  open(member);
  platform::Reachability::sharedManager().startMonitoring();
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  // The alert still appears offline; the connection matters only after the user confirms.
  confirmDelete();
  world.advance(1);
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingStatusLabel()->text(), "public_netError");
  EXPECT_TRUE(deletes().empty());
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID(member).size(), 1u);
  // The reachability manager is shared by the whole process, so the connection is restored for the
  // tests that follow.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
}

TEST_F(KVWeightHistoryViewControllerTest, AServerFailureSaysSoAndKeepsTheRecordAndTheCurves) {
  const std::string member = addMemberThroughCloud("Lin");
  const auto times = storeWeighings(member, {{.kg = 71}, {.kg = 70}}, newestTime());
  open(member);
  // Replaces just this member's DELETE answer, and does so after the screen has loaded its
  // weighings.
  cloud().setHandler("DELETE", weightRecordsPath(member), [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  confirmDelete();
  settleReply();
  // The request did go out once, so the failure comes from the server's answer, and there is no
  // silent second try.
  EXPECT_EQ(deletes().size(), 1u);
  auto alert = shownAlert("delete_failed_alert");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->cancelButtonTitle(), "public_Iknow");
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID(member).size(), 2u);
  EXPECT_EQ(screen->model->allWeightRecords.size(), 2u);
  // The newest weighing is still the one read, so the user can confirm the same delete again.
  EXPECT_EQ(screen->createTime, times[1]);
}

TEST_F(KVWeightHistoryViewControllerTest, DeletingTheOnlyWeighingLeavesTheEmptyStates) {
  const std::string member = addMemberThroughCloud("Lin");
  storeWeighings(member, {{.kg = 70}}, newestTime());
  open(member);
  confirmDelete();
  settleReply();
  EXPECT_TRUE(KVBodyfatHandler::bodyfatsWithMemberID(member).empty());
  // Looks the cell up after the reply, so the checks see what the table shows once the screen has
  // been rebuilt. It must match a member who never had weighings: no strip, and the empty state on
  // view.
  auto table = screen->tableView.lock();
  auto history = std::dynamic_pointer_cast<KVWeightHistoryCell>(table->visibleCells().front());
  ASSERT_TRUE(history);
  EXPECT_FALSE(history->curveScrollView);
  EXPECT_FALSE(history->zeroViews[0]->isHidden());
}

TEST_F(KVWeightHistoryViewControllerTest, WithoutAWeighingReadDeleteIsOffAndSendsNothing) {
  storeMember("d0", "Tao");
  open("d0");
  EXPECT_FALSE(screen->createTime);
  EXPECT_FALSE(deleteButton()->isEnabled());
  // Calls the action directly, since a disabled button would not pass a tap on. The action must
  // itself stop without a time, or an alert would appear with no weighing to delete.
  screen->deleteButtonAction();
  world.advance(0.5);
  EXPECT_FALSE(shownAlert(base::stringWithFormat("delete_weight_record", title())));
  screen->willDeleteWeight();  // even reached directly, no request goes without a time
  world.advance(1);
  EXPECT_TRUE(deletes().empty());
}

TEST_F(KVWeightHistoryViewControllerTest, TheOwnersWeighingsFromTheScaleAreShownAndBackPops) {
  const std::string owner = KVUserInfo::defaultUserInfo()->getUserId();
  // Counted from storage because the world decides how many weighings the owner has; a fixed
  // number would tie this test to that data.
  const size_t stored = KVBodyfatHandler::bodyfatsWithMemberID(owner).size();
  ASSERT_GT(stored, 0u) << "the data world weighs the owner on the scale";
  open(owner);
  EXPECT_EQ(screen->model->allWeightRecords.size(), stored);
  EXPECT_TRUE(screen->createTime);
  EXPECT_EQ(UiDriver::stackOf(*navigation).back(), "KVWeightHistoryViewController");
  ASSERT_TRUE(world.driver().tap(
      platform::ui::outlet<platform::ui::Button>(screen->view(), KVWeightHistoryViewController::kBackId)));
  // Gives the pop time to finish before the stack is read again.
  world.advance(1);
  EXPECT_NE(UiDriver::stackOf(*navigation).back(), "KVWeightHistoryViewController");
}

}  // namespace
}  // namespace weighttest
