/*
 * Checks the two-row band reminder list, first its look and then where its rows lead. The screen
 * is created through the nib registry and shown by the base fixture, which also supplies the
 * world, the navigation stack and the band logic. The rows are read back from the table as cells,
 * so the checks cover what the table shows and not just the data behind it. The second test walks
 * into both target screens and back out, letting the clock run after each change of screen before
 * it looks at the stack.
 */
#include "screens/devices/KVBandRemindViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "band/sync/BandLogic.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "screens/devices/KVAlarmClockViewController.h"
#include "screens/devices/KVBandRemindTableViewCell.h"
#include "screens/devices/KVFunctionCallReminderViewController.h"
#include "ui/style/KVAppColor.h"
#include "DevicesTestSupport.h"

namespace {

using Remind = KVBandRemindViewController;

// The older band reminder list as its interface file makes it.
class KVBandRemindViewControllerTest : public devices::test::BandScreensTest {
 protected:
  // Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. A failed
  // creation or a wrong class comes back as null, and it is the caller's ASSERT_NE that ends the
  // test.
  std::shared_ptr<Remind> open() {
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(Remind::kNibName);
    EXPECT_TRUE(made.ok());
    screen = std::dynamic_pointer_cast<Remind>(made.ok() ? *made : nullptr);
    show(screen);
    return screen;
  }
  // Needs open() to have run, since it reads the stored screen. A cell of another class gives
  // null.
  std::shared_ptr<KVBandRemindTableViewCell> cell(size_t row) const {
    return std::dynamic_pointer_cast<KVBandRemindTableViewCell>(screen->myTableView->cellForRowAtIndexPath({0, row}));
  }

  std::shared_ptr<Remind> screen;
};

// Fixed Chinese texts, both rows grey and without an icon, 80 points high.
TEST_F(KVBandRemindViewControllerTest, BothRowsShowTheirFixedTextsInTheDisabledGrey) {
  ASSERT_NE(open(), nullptr);
  // Indexed by row, with the title first and the subtitle second.
  const std::pair<const char*, const char*> texts[] = {
      {"\u6765\u7535\u63D0\u9192", "\u6765\u7535\u65F6\u624B\u73AF\u9707\u52A8\uFF0C\u4E0D\u9519\u8FC7\u7535\u8BDD"},
      {"\u95F9\u949F", "\u624B\u73AF\u9707\u52A8\u53EB\u9192\uFF0C\u4E0D\u6253\u6270\u522B\u4EBA"},
  };
  ASSERT_EQ(screen->myTableView->numberOfRowsInSection(0), 2u);
  for (size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    auto shown = cell(row);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->titleLabel->text(), texts[row].first);
    EXPECT_EQ(shown->subTitleLabel->text(), texts[row].second);
    EXPECT_FALSE(shown->item()->enabled);
    EXPECT_EQ(shown->titleLabel->textColor(), KVAppColor::kvDisabledLightGrayTextColor());
    EXPECT_EQ(shown->subTitleLabel->textColor(), KVAppColor::kvDisabledLightGrayTextColor());
    EXPECT_EQ(shown->iconImageView->image(), nullptr);
    EXPECT_EQ(shown->iconImageView->alpha(), KVBandRemindTableViewCell::kDisabledAlpha);
    // The grey is only a look: the cell still takes touches, and the next test relies on that to
    // select both rows.
    EXPECT_TRUE(shown->isUserInteractionEnabled());
    EXPECT_EQ(screen->myTableView->rectForRowAtIndexPath({0, row}).size.height, Remind::kRowHeight);
  }
  // Enabled, the title turns the lighter grey and the subtitle dark.
  cell(0)->setEnabledAnimated(true, false);
  // Every check asks the table for the cell anew, so it counts on getting back the one just
  // changed.
  EXPECT_EQ(cell(0)->titleLabel->textColor(), KVAppColor::kvLightGrayTextColor());
  EXPECT_EQ(cell(0)->subTitleLabel->textColor(), KVAppColor::kvDarkTextColor());
  EXPECT_EQ(cell(0)->iconImageView->alpha(), 1);
  cell(0)->setItem(nullptr);
  EXPECT_EQ(cell(0)->titleLabel->text(), texts[0].first) << "an empty item changes nothing";
}

// Grey yet opening: row 0 the older call reminder list, row 1 the alarm
// list, which connects to the band as on any other way in.
TEST_F(KVBandRemindViewControllerTest, BothRowsOpenTheirScreens) {
  ASSERT_NE(open(), nullptr);
  ASSERT_TRUE(world.driver().selectRow(screen->myTableView, {0, 0}));
  world.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<KVFunctionCallReminderViewController>(navigation->topViewController()), nullptr);
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  // Coming back has to clear the selection, or row 0 would stay marked while row 1 is chosen.
  EXPECT_TRUE(screen->myTableView->indexPathsForSelectedRows().empty());
  ASSERT_TRUE(world.driver().selectRow(screen->myTableView, {0, 1}));
  world.advance(1);
  auto alarms = std::dynamic_pointer_cast<KVAlarmClockViewController>(navigation->topViewController());
  ASSERT_NE(alarms, nullptr);
  // The test itself never asks for a connection, so opening the alarm list must start it; the wait
  // gives up at the limit of 60.
  EXPECT_TRUE(runUntil([&] { return alarms->isConnected(); }, 60));
  EXPECT_TRUE(logic_->isConnectedBand());
  tap(world.one<platform::ui::Button>(KVAlarmClockViewController::kBackId));
  world.advance(1);
  tap(world.one<platform::ui::Button>(Remind::kBackId));
  world.advance(1);
  // Two taps on back leave one controller, so the stack was three deep: the root, this list and
  // the alarm list.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace
