// The family list: rows in creation order with the add row last and their
// heights and separator styles, the editor opened per row, the full family,
// and the rows rebuilt on the editor's notifications.
#include "screens/weight/KVFamilyViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WeighingViews.h"
#include "base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/weight/KVFamilyTableCell.h"
#include "support/ui/UiDriver.h"
#include "ui/hud/ZRProgressHUD.h"

namespace weighttest {
namespace {

class KVFamilyViewControllerTest : public WeighingViewsTest {
 protected:
  void TearDown() override {
    // The progress indicator is shared, so a text left by the full family must not reach the next
    // test.
    ZRProgressHUD::sharedView()->clearAll();
    WeighingViewsTest::TearDown();
  }
  // Creation times rise with the index, so the members are listed in the order of their numbers.
  // The ids start at m0 on each call, so a later call writes the earlier members again.
  void storeMembers(int count) {
    for (int i = 0; i < count; ++i) storeMember("m" + std::to_string(i), "Member " + std::to_string(i), 1000.0 + i);
  }
  std::shared_ptr<KVFamilyViewController> open() {
    screen = std::make_shared<KVFamilyViewController>();
    navigation = world().showInNavigation(screen);
    return screen;
  }
  // The screen's tableView is a weak reference, so this is null once the table is gone.
  std::shared_ptr<platform::ui::TableView> table() const { return screen->tableView.lock(); }
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> texts;
    for (size_t i = 0; i < screen->dataSource().size(); ++i) {
      // A row without a cell is reported as off screen, which keeps the number of texts equal to
      // the data source's rows.
      auto cell = std::dynamic_pointer_cast<KVFamilyTableCell>(table()->cellForRowAtIndexPath({0, i}));
      texts.push_back(cell ? cell->memberLabel->text() : "off screen");
    }
    return texts;
  }
  bool tapRow(size_t row) { return world().driver().selectRow(table(), {0, row}); }

  std::shared_ptr<KVFamilyViewController> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVFamilyViewControllerTest, WithoutMembersTheAddRowStandsAloneFiftyPointsHigh) {
  open();
  ASSERT_EQ(screen->dataSource().size(), 1u);
  auto cell = std::dynamic_pointer_cast<KVFamilyTableCell>(table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  // The add row's cell has item type 1 and a height of its own, 50 against a member row's 72.
  EXPECT_EQ(cell->itemType(), 1);
  EXPECT_EQ(cell->frame().size.height, 50);
  EXPECT_EQ(cell->memberLabel->text(), "family_member_add");
  EXPECT_FALSE(cell->topLineView()->isHidden()) << "a lone row";
  EXPECT_FALSE(cell->bottomLineView()->isHidden());
  EXPECT_TRUE(cell->middleLineView()->isHidden());
}

TEST_F(KVFamilyViewControllerTest, MembersFollowTheirCreationTimeWithRoundPhotosAndTheAddRowLast) {
  // Bo is stored first but created later, so the order Ann, Bo comes from the creation times 1000
  // and 2000 and not from the order of storing.
  storeMember("b", "Bo", 2000, 1);
  storeMember("a", "Ann", 1000, 0);
  open();
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Ann", "Bo", "family_member_add"}));
  auto first = std::dynamic_pointer_cast<KVFamilyTableCell>(table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame().size.height, 72);
  // A radius of half the side turns the square image view into a circle, and the clipping cuts the
  // photo to it.
  EXPECT_EQ(first->iconImageView->layer()->cornerRadius(), KVFamilyTableCell::kIconSide / 2);
  EXPECT_TRUE(first->iconImageView->clipsToBounds());
  EXPECT_EQ(table()->rectForHeaderInSection(0).size.height, 16);
}

TEST_F(KVFamilyViewControllerTest, AMemberRowOpensTheEditorToEditAndTheAddRowToAdd) {
  storeMembers(2);
  open();
  ASSERT_TRUE(tapRow(1));
  world().advance(1);
  auto editor = topEditor(*navigation);
  ASSERT_TRUE(editor);
  ASSERT_TRUE(editor->memberInfo);
  EXPECT_EQ(editor->memberInfo->memberid(), "m1");
  EXPECT_EQ(editor->viewType, KVFamilyProfileInputs::kViewTypeEdit);
  EXPECT_EQ(editor->fromType, KVFamilyProfileInputs::kFromFamilyList);
  // The editor is taken off so that the list is on top again for the next tap.
  navigation->popViewControllerAnimated(false);
  world().settle();
  // Two members take rows 0 and 1, so row 2 is the add row.
  ASSERT_TRUE(tapRow(2));
  world().advance(1);
  editor = topEditor(*navigation);
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->memberInfo);
  EXPECT_EQ(editor->viewType, KVFamilyProfileInputs::kViewTypeAdd);
  EXPECT_EQ(editor->fromType, KVFamilyProfileInputs::kFromFamilyList);
}

TEST_F(KVFamilyViewControllerTest, FromSixteenRowsTheAddRowSaysTheFamilyIsFull) {
  // The add row counts: 14 members make 15 rows and the editor still opens, 15 make 16 and it is
  // refused, and 40 stay refused.
  for (int members : {14, 15, 40}) {
    SCOPED_TRACE(members);
    storeMembers(members);
    open();
    const size_t addRow = screen->dataSource().size() - 1;
    ASSERT_TRUE(tapRow(addRow));
    world().advance(1);
    const bool refused = members >= 15;
    EXPECT_EQ(topEditor(*navigation) == nullptr, refused);
    EXPECT_EQ(ZRProgressHUD::sharedView()->statusLabel()->text(), refused ? "家庭成员已满" : "");
    // Cleared in each round, so the status text read next belongs to that round.
    ZRProgressHUD::sharedView()->clearAll();
  }
}

TEST_F(KVFamilyViewControllerTest, TheEditorsNotificationsRebuildTheRows) {
  storeMembers(1);
  open();
  auto& center = base::NotificationCenter::defaultCenter();
  storeMember("new", "Neo", 5000);
  // The member is stored before the notification goes out, because the list rebuilds its rows from
  // the store; the notification carries just the id.
  center.postNotificationName("NewMemberAddSuccessed", {{"NewMemberId", "new"}});
  world().settle();
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Member 0", "Neo", "family_member_add"}));
  ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId("m0"));
  center.postNotificationName("RefreshFamilyMemberList");
  world().settle();
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Neo", "family_member_add"}));
  // Released, the list hears nothing more.
  navigation.reset();
  // The fixture's two pointers and the window's root controller keep the list alive, so all three
  // are let go before the check.
  screen.reset();
  world().keyWindow()->setRootViewController(nullptr);
  world().settle();
  // Taken after the release: the post that follows must find no trace of the list and leave the
  // count as it was.
  const size_t observers = center.observerCount();
  center.postNotificationName("RefreshFamilyMemberList");
  EXPECT_EQ(center.observerCount(), observers);
}

}  // namespace
}  // namespace weighttest
