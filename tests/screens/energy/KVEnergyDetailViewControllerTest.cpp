/*
 * Feeds the energy history screen hand-made JSON replies and load styles, then reads back its
 * records, labels, rows and layout constants. The fixture registers the energy and web screens,
 * and push() puts a new history screen into a navigation controller and lets the world settle
 * before a test touches it. From there the tests call the screen's own methods directly, so what
 * they check is how it reacts to a reply, not how it fetches one. The last test sets the shared
 * reachability monitor to offline before the screen opens.
 */
#include "screens/energy/KVEnergyDetailViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "foundation/NSDateKVLib.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "screens/energy/EnergyScreens.h"
#include "screens/energy/KVEnergyDetailTableViewCell.h"
#include "support/ui/ScreenWorld.h"
#include "web/KVWebViewController.h"
#include "web/WebScreens.h"

namespace {

using tarlin::test::ScreenWorld;

base::json reply(size_t count) {
  // Made an array explicitly because a default nlohmann value is null: reply(0) must still carry
  // an empty list, which the screen treats differently from a reply with no list.
  base::json items = base::json::array();
  for (size_t i = 0; i < count; ++i) {
    items.push_back({{"eventId", "1000001"}, {"credit", 5}, {"eventTime", 1772409600000}, {"description", "任务"}});
  }
  return {{"items", items}};
}

class KVEnergyDetailViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screens::energy::registerEnergyScreens().ok());
    ASSERT_TRUE(web::registerWebScreens().ok());
  }
  std::shared_ptr<KVEnergyDetailViewController> push() {
    auto screen = std::make_shared<KVEnergyDetailViewController>();
    // Set before the screen is shown, since the first test expects the label to read "128"
    // straight after opening.
    screen->totalScoreString = "128";
    navigation = world.showInNavigation(screen);
    world.settle();
    return screen;
  }
  // The text width of 64 checked further down relies on these fixed metrics, which count half the
  // font size per character.
  ScreenWorld world{{.fixedMetrics = true}};
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVEnergyDetailViewControllerTest, ALongerReplyReplacesTheListAndMovesTheCounterOn) {
  // One screen lives through all the steps, so their order matters. The counter moves only when a
  // reply is longer than the list held: 30 beats 0 and gives 2, 45 beats 30 and gives 3, a second
  // 45 and the empty reply leave 3, and 60 beats 45 and gives 4.
  auto screen = push();
  EXPECT_EQ(screen->totalScoreLbl.lock()->text(), "128");
  EXPECT_EQ(screen->loadStyle(), KVEnergyDetailViewController::kLoading);
  struct Step {
    size_t records;
    size_t shown;
    int64_t counter;
    int64_t style;
  };
  // 45 records: 30, then 45; a further pull asks for 90 and changes nothing;
  // an empty reply says "no records" even after records were shown, and a
  // longer reply takes that away again.
  const Step steps[] = {{30, 30, 2, 1}, {45, 45, 3, 1}, {45, 45, 3, 1}, {0, 45, 3, 3}, {60, 60, 4, 1}};
  for (const Step& step : steps) {
    screen->applyHistoryReply(reply(step.records));
    EXPECT_EQ(screen->energyAry.size(), step.shown) << step.records;
    EXPECT_EQ(screen->fetchCount, step.counter) << step.records;
    EXPECT_EQ(screen->loadStyle(), step.style) << step.records;
  }
  screen->applyHistoryReply({{"items", "not a list"}});
  // A top-level array has no keys, and nlohmann throws when operator[] gets a string on one, so an
  // escaping exception would fail the test here too.
  screen->applyHistoryReply(base::json::array());
  EXPECT_EQ(screen->energyAry.size(), 60u) << "a reply without an items array changes nothing";
  // The table is read after settling, while the list, counter and style above are read right after
  // each call and so must change inside applyHistoryReply itself.
  world.settle();
  EXPECT_EQ(screen->tableView.lock()->numberOfRowsInSection(0), 60u);
  EXPECT_EQ(screen->tableView.lock()->rectForRowAtIndexPath({0, 0}).size.height, 84);
}

TEST_F(KVEnergyDetailViewControllerTest, TheConsoleHearsHowManyRecordsCameNotTheRecords) {
  auto screen = push();
  auto console = platform::Console::capture();
  screen->applyHistoryReply(reply(1000));
  const std::string text = console.text();
  EXPECT_NE(text.find("能量详情数据:1000"), std::string::npos) << text.substr(0, 200);
  // reply() writes this word into each record's description, so finding it would mean record
  // contents were logged.
  EXPECT_EQ(text.find("任务"), std::string::npos) << "a record reached the console";
}

TEST_F(KVEnergyDetailViewControllerTest, NullFieldsShowZeroAndTheFirstDayOf1970) {
  auto screen = push();
  // The first record has null in all four fields; the second leaves out two keys, gives its credit
  // as a string and has a time that is not a whole second.
  screen->applyHistoryReply(
      {{"items", base::json::array(
                     {{{"eventId", nullptr}, {"credit", nullptr}, {"eventTime", nullptr}, {"description", nullptr}},
                      {{"credit", "7"}, {"eventTime", 1772409600999}}})}});
  world.settle();
  auto table = screen->tableView.lock();
  auto cell = std::dynamic_pointer_cast<KVEnergyDetailTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->energyCountLbl.lock()->attributedText()->string(), "获得 0 能量");
  EXPECT_EQ(cell->contentLbl.lock()->text(), "");
  const base::Date epoch{0};
  EXPECT_EQ(cell->dateLbl.lock()->text(), base::Calendar::format(epoch, "MM - dd", base::DateLocale::Default));
  // The expected pattern follows the same 24-hour setting, so the check holds under either clock
  // style.
  EXPECT_EQ(cell->timeLbl.lock()->text(),
            base::Calendar::format(epoch, NSDateKVLib::is24hour() ? "HH:mm" : "hh:mm aa", base::DateLocale::Default));
  EXPECT_EQ(screen->energyAry[1].credit, 0) << "a credit that is not a number";
  // 1772409600999 ms is 1772409600 s with 999 ms left over; rounding would give 1772409601.
  EXPECT_EQ(screen->energyAry[1].receiveEventTime.timeIntervalSince1970(), 1772409600) << "milliseconds cut";
}

TEST_F(KVEnergyDetailViewControllerTest, TheLoadStylesShowTheirTextsAndPlaceTheImage) {
  auto screen = push();
  auto fail = screen->loadFailedView.lock();
  screen->setLoadStyle(KVEnergyDetailViewController::kNoNetwork);
  EXPECT_FALSE(fail->isHidden());
  EXPECT_EQ(screen->failedContentLbl.lock()->text(), "加载失败,请检查网络连接");
  EXPECT_FALSE(screen->retryBtn.lock()->isHidden());
  EXPECT_FALSE(screen->failedLineImgView.lock()->isHidden());
  EXPECT_EQ(screen->failedImgLC.lock()->constant(), 11);
  screen->setLoadStyle(KVEnergyDetailViewController::kNoRecords);
  EXPECT_EQ(screen->failedContentLbl.lock()->text(), "暂无能量明细记录");
  EXPECT_TRUE(screen->retryBtn.lock()->isHidden());
  EXPECT_TRUE(screen->failedLineImgView.lock()->isHidden());
  // Eight characters of 16 points at half their size each: 64 wide.
  EXPECT_EQ(KVEnergyDetailViewController::calculateStringSizeWithString("暂无能量明细记录").width, 64);
  // With a text width of 64 this comes to 139 / 2.0 = 69.5, so the image position follows the
  // length of the text.
  EXPECT_EQ(screen->failedImgLC.lock()->constant(), (203 - 64) / 2.0);
  screen->setLoadStyle(7);
  EXPECT_EQ(screen->loadStyle(), 7) << "stored only";
  screen->setLoadStyle(KVEnergyDetailViewController::kLoading);
  EXPECT_TRUE(fail->isHidden());
}

TEST_F(KVEnergyDetailViewControllerTest, OfflineNothingIsAskedAndTheExplanationIsOurOwnPage) {
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  // Must come before push(), because the screen is expected to show the no-network style as soon
  // as it has opened.
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  auto screen = push();
  EXPECT_EQ(screen->loadStyle(), KVEnergyDetailViewController::kNoNetwork);
  screen->onWealCenterBtn();
  world.advance(1);
  // The cast gives null if the history screen is still on top, so the assertion below also proves
  // that a page was pushed.
  auto page = std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->titleText(), "能量说明");
  ASSERT_TRUE(page->htmlString());
  EXPECT_NE(page->htmlString()->find("<title>能量说明</title>"), std::string::npos);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed);
}

}  // namespace
