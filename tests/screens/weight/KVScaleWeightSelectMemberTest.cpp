// The member picker: its grid of three entries a row with the add entry
// last, the weight as passed, the answers of a member, the add entry and the
// close button, one picker on the window, and the add entry's ring.
#include "screens/weight/KVScaleWeightSelectMember.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WeighingViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/weight/KVScaleWeightSelectMemberCell.h"
#include "ui/style/KVAppColor.h"

namespace weighttest {
namespace {

// Counts the calls, which lets the tests tell the close button, one call, from a chosen member,
// the add entry or a replaced picker, none.
class Owner : public KVScaleWeightSelectMemberDelegate {
 public:
  void selectedMemberPopViewDismiss() override { ++dismissals; }
  int dismissals = 0;
};

class KVScaleWeightSelectMemberTest : public WeighingViewsTest {
 protected:
  // The third value falls as the number rises: m0 gets 1000 and m3 gets 997. The picker lists the
  // oldest first, so its order is the reverse of the order of storing.
  void storeMembers(int count) {
    for (int i = 0; i < count; ++i) storeMember("m" + std::to_string(i), "Member " + std::to_string(i), 1000.0 - i);
  }
  // The delegate and the navigation controller are set before the picker is shown. Its callback
  // writes into this fixture, so the picker must not answer after the fixture is gone.
  std::shared_ptr<KVScaleWeightSelectMember> open(double weight = 61.25) {
    navigation = world().showInNavigation(platform::ui::ViewController::create());
    auto picker = KVScaleWeightSelectMember::initWithFrame(world().keyWindow()->bounds());
    picker->delegate = owner;
    picker->pushFromController = navigation;
    picker->showWeightMemberViewWeightCallback(weight, [this](const std::string& id) { picked.push_back(id); });
    world().settle();
    return picker;
  }
  static std::shared_ptr<KVScaleWeightSelectMemberCell> cell(const KVScaleWeightSelectMember& picker, size_t item) {
    return std::dynamic_pointer_cast<KVScaleWeightSelectMemberCell>(
        picker.collectionView->cellForItemAtIndexPath({0, item}));
  }

  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::vector<std::string> picked;
};

TEST_F(KVScaleWeightSelectMemberTest, WithoutMembersTheGridHoldsTheAddEntryAlone) {
  auto picker = open();
  // The count is the stored members plus one for the add entry, so it does not drop to zero.
  ASSERT_EQ(picker->collectionView->numberOfItemsInSection(0), 1u);
  auto add = cell(*picker, 0);
  ASSERT_TRUE(add);
  EXPECT_TRUE(add->isAddEntry());
  EXPECT_FALSE(add->emptyView->isHidden());
  EXPECT_TRUE(add->imageView->isHidden());
  ASSERT_TRUE(add->addRoundView);
  EXPECT_EQ(add->addRoundView->bounds().size, (platform::ui::Size{64, 64}));
  // 58 is half the entry's height of 116, which puts the ring in the middle of the cell.
  EXPECT_EQ(add->addRoundView->center(), (platform::ui::Point{add->bounds().size.width / 2, 58}));
  EXPECT_EQ(add->addRoundView->layer()->borderColor(), KVAppColor::kvLightGrayTextColor());
}

TEST_F(KVScaleWeightSelectMemberTest, FourMembersFillARowOfThreeThenTheFourthAndTheAddEntry) {
  storeMembers(4);
  auto picker = open();
  const double third = picker->collectionView->bounds().size.width / 3;
  ASSERT_EQ(picker->collectionView->numberOfItemsInSection(0), 5u);
  // Item i sits in column i % 3 and row i / 3. Item 3 starts the second row at x 0 and y 116, and
  // item 4, the add entry, stands beside it at one third of the width.
  const std::vector<platform::ui::Point> origins = {{0, 0}, {third, 0}, {2 * third, 0}, {0, 116}, {third, 116}};
  for (size_t i = 0; i < origins.size(); ++i) {
    auto entry = cell(*picker, i);
    ASSERT_TRUE(entry) << i;
    EXPECT_EQ(entry->frame().origin, origins[i]) << i;
    EXPECT_EQ(entry->frame().size, (platform::ui::Size{third, 116})) << i;
  }
  // Oldest first: "m3" was created first.
  EXPECT_EQ(cell(*picker, 0)->nameLabel->text(), "Member 3");
  EXPECT_FALSE(cell(*picker, 0)->imageView->isHidden());
  EXPECT_TRUE(cell(*picker, 0)->emptyView->isHidden());
  EXPECT_TRUE(cell(*picker, 4)->isAddEntry());
}

TEST_F(KVScaleWeightSelectMemberTest, TheWeightShowsAsPassedInTheUsersUnitName) {
  useUnit(KVWeightUnit::pound);
  auto picker = open(135.03);
  // The value is only cut to one decimal. Had it been taken for kilograms and converted to pounds,
  // the label would show about 297.7.
  EXPECT_EQ(picker->resultLabel->text(), "135.0") << "no conversion: the caller's unit";
  EXPECT_EQ(picker->unitLabel->text(), "profile_detail_pound");
}

TEST_F(KVScaleWeightSelectMemberTest, AMemberAnswersItsIdAndClosesWithoutTellingTheOwner) {
  storeMembers(2);
  auto picker = open();
  // With two members m1 is the older, 999 against 1000, so item 1 is m0.
  ASSERT_TRUE(world().driver().tap(cell(*picker, 1)));
  EXPECT_EQ(picked, std::vector<std::string>{"m0"});
  EXPECT_EQ(owner->dismissals, 0);
  EXPECT_TRUE(onKeyWindow("KVScaleWeightSelectMember").empty());
}

TEST_F(KVScaleWeightSelectMemberTest, TheAddEntryOpensTheEditorToAddAndAnswersNothing) {
  storeMembers(1);
  auto picker = open();
  auto add = cell(*picker, 1);
  // The finger stays down after the hold, which is what makes the pressed colour visible; the
  // editor is looked for only after it lifts.
  ASSERT_TRUE(world().driver().pressAndHold(add, 0.2));
  EXPECT_EQ(add->addRoundView->layer()->borderColor(), KVAppColor::weekStepsColor()) << "pressed";
  world().driver().liftFinger();
  world().settle();
  EXPECT_EQ(add->addRoundView->layer()->borderColor(), KVAppColor::kvLightGrayTextColor()) << "released";
  world().advance(1);
  auto editor = topEditor(*navigation);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->viewType, KVFamilyProfileInputs::kViewTypeAdd);
  EXPECT_FALSE(editor->memberInfo);
  EXPECT_TRUE(picked.empty());
  EXPECT_EQ(owner->dismissals, 0);
  EXPECT_TRUE(onKeyWindow("KVScaleWeightSelectMember").empty());
}

TEST_F(KVScaleWeightSelectMemberTest, TheCloseButtonTellsTheOwnerAndASecondPickerReplacesTheFirst) {
  auto first = open();
  // Made by hand and not by open(), which would also put up a new navigation controller.
  auto second = KVScaleWeightSelectMember::initWithFrame(world().keyWindow()->bounds());
  second->delegate = owner;
  second->showWeightMemberViewWeightCallback(70, {});
  EXPECT_EQ(onKeyWindow("KVScaleWeightSelectMember"), (std::vector<std::shared_ptr<platform::ui::View>>{second}));
  EXPECT_EQ(owner->dismissals, 0) << "replaced, not closed";
  world().settle();
  ASSERT_TRUE(world().driver().tap(second->removeButton));
  EXPECT_EQ(owner->dismissals, 1);
  EXPECT_TRUE(onKeyWindow("KVScaleWeightSelectMember").empty());
  // Only the first picker had a callback that fills this list, so the empty list shows that being
  // replaced did not count as an answer.
  EXPECT_TRUE(picked.empty());
}

}  // namespace
}  // namespace weighttest
