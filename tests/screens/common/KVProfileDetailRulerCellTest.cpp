/*
 * Drives the ruler row from its scale tables to the stores its picks end up in. Configuring a row
 * reads the label's digits, or a default, as the start position and at once writes it back as a
 * pick. A pick adds the ruler's first value to the major index, then updates the label and,
 * depending on the form's member, owner and edit flags, the profile, the band or the member
 * buffer. Those stores are shared between tests, so the order of clearing, opening and picking
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/ui/ViewController.h"
#include "ProfileRowsFixture.h"
#include "screens/common/KVFaimilyMemberToServerInfo.h"
#include "screens/common/KVProfileDetailRulerCell.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using Cell = KVProfileDetailRulerCell;
using platform::ui::Point;
using platform::ui::Rect;
using tarlin::test::FakeProfileForm;

// Starts each test with a cleared profile and band, and with units the test can change at any
// moment. Opening a row already stores a value, so expectations about untouched stores have to
// allow for it.
class KVProfileDetailRulerCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarlin::test::useShippedStrings();
    profile()->clear();
    KVBandInfo::defaultBandInfo()->clear();
    KVUserInfo::setUnitSettingsReader([this] { return std::optional<KVUserUnitCodes>(units); });
  }
  // The reader captures this fixture, so it has to go before the fixture and its units are
  // destroyed.
  void TearDown() override { KVUserInfo::setUnitSettingsReader(nullptr); }
  static std::shared_ptr<KVUserInfo> profile() { return KVUserInfo::defaultUserInfo(); }
  static base::DateComponents today() { return base::Calendar::components(platform::Clock::current().now()); }

  // A ruler row of `itemType` under a label showing `shown`, configured.
  std::shared_ptr<Cell> open(int64_t itemType, const std::string& shown = "") {
    // The label is filled before the row is configured, because the start position is read from
    // its text.
    form->valueLabelForItemType(itemType)->setText(shown);
    auto cell = platform::ui::TableViewCell::make<Cell>(platform::ui::TableViewCellStyle::plain,
                                                        Cell::reuseIdentifierFor(itemType));
    cell->controller = form;
    cell->configureWithModel(KVProfileDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType(
        "", "", itemType, KVProfileDetailAccessoryTypeRuler));
    return cell;
  }
  void pick(Cell& cell, int64_t major, int64_t minor, bool ended = true) {
    // Calls the ruler's callback directly, so a pick needs no window, layout or scrolling.
    cell.rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(*cell.rulerView(), major, minor, ended);
  }

  tarlin::test::UiWorld world;
  // Read again at each pick, so a row that is already open follows a change of unit.
  KVUserUnitCodes units;
  std::shared_ptr<FakeProfileForm> form = std::make_shared<FakeProfileForm>();
};

TEST(KVProfileDetailRulerCellScale, ScalesPerKindAndUnit) {
  struct Case {
    int64_t type, height, weight;
    int64_t majors, minors;
    double spacing;
    bool shown;
  };
  // The number of majors fixes the last value. Kilograms start at 3, so 633 majors end at 635;
  // pounds start at 6 and 1394 majors end at 1399; steps go in thousands from 2000, so 29 majors
  // end at 30000. Four minors make quarter kilograms, two make halves.
  const Case cases[] = {
      {2, 0, 0, 102, 12, 13, true}, {3, 0, 0, 204, 2, 30, false}, {3, 1, 0, 8, 12, 13, true},
      {4, 0, 0, 633, 4, 30, true},  {7, 0, 1, 1394, 2, 30, true}, {4, 0, 2, 1265, 2, 30, true},
      {5, 1, 2, 29, 2, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto scale = Cell::scaleOf(c.type, c.height, c.weight);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->majors, c.majors);
    EXPECT_EQ(scale->minors, c.minors);
    EXPECT_EQ(scale->spacing, c.spacing);
    EXPECT_EQ(scale->showMinor, c.shown);
  }
  // An unknown unit, or an item type without a ruler such as 0, gives no scale instead of a
  // default one.
  EXPECT_FALSE(Cell::scaleOf(3, 7, 0));
  EXPECT_FALSE(Cell::scaleOf(4, 0, -1));
  EXPECT_FALSE(Cell::scaleOf(0, 0, 0));
}

TEST(KVProfileDetailRulerCellScale, StartsFromTheLabelsDigitsOrTheDefaults) {
  struct Case {
    int64_t type, height, weight, gender;
    std::string label;
    int64_t major;
    std::optional<int64_t> minor;
  };
  // A fixed year keeps the birthday rows independent of the clock. Major 0 is the year 100 before
  // it, 1917, so 1990 is major 73, and July is minor 6 because months count from 0.
  const int y = 2017;
  // Each major is the label's number less the ruler's first value: 170 cm less 40 is 130, and
  // 60.50 kg is 60 less 3, so 57, with minor 2 for two quarters. Numbers out of range land on the
  // nearest end, even one too long for an integer. Labels without digits fall back to defaults: 24
  // years back in July, 60 kg, 8000 steps, and a height of 170 or 160 cm depending on gender.
  const Case cases[] = {
      {2, 0, 0, 0, "1990 - 07", 73, 6},
      {2, 0, 0, 0, "", 76, 6},
      {2, 0, 0, 0, "1800-13", 0, 11},
      {2, 0, 0, 0, "profileDetail_select", 76, 6},
      {3, 0, 0, 0, "170 cm", 130, std::nullopt},
      {3, 0, 0, 1, "", 120, std::nullopt},
      {3, 0, 0, 0, "20cm", 0, std::nullopt},
      {3, 1, 0, 0, "5 ft 6 in", 4, 6},
      {3, 1, 0, 0, "", 4, 6},
      {3, 1, 0, 1, "", 4, 2},
      {4, 0, 0, 0, "60.50 kg", 57, 2},
      {4, 0, 0, 0, "", 57, std::nullopt},
      {7, 0, 0, 0, "640.00kg", 632, 0},
      {4, 0, 1, 0, "120.5 lb", 114, 1},
      {4, 0, 2, 0, "", 114, std::nullopt},
      {4, 0, 0, 0, "99999999999999999999.75", 632, 0},
      {5, 0, 0, 0, "8000 steps", 6, std::nullopt},
      {5, 0, 0, 0, "", 6, std::nullopt},
      {5, 0, 0, 0, "١٢٣", 6, std::nullopt},  // digits of another script are not digits here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto [major, minor] = Cell::startPosition(c.type, c.height, c.weight, c.gender, c.label, y);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
}

// No pick is made here: configuring the row alone stores the birthday, rewrites the label, marks
// the record and runs the finish rule once. The stored form has no spaces around the dash, the
// shown one does.
TEST_F(KVProfileDetailRulerCellTest, OpeningWritesTheStartPositionAsAPick) {
  auto cell = open(KVProfileDetailItemTypeBirthday);
  const int year = today().year - 24;
  EXPECT_EQ(profile()->getUserBrithday(), std::to_string(year) + "-07");
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeBirthday), std::to_string(year) + " - 07");
  EXPECT_EQ(form->record[KVProfileDetailItemTypeBirthday], 1);
  EXPECT_EQ(form->finishRuleRuns, 1);
  EXPECT_EQ(cell->rulerView()->majorScaleCount(), 102);
}

TEST_F(KVProfileDetailRulerCellTest, PicksStoreValuesInTheProfileAndTheBand) {
  auto height = open(KVProfileDetailItemTypeHeight, "170 cm");
  EXPECT_DOUBLE_EQ(profile()->getUserHeight(), 170);
  // Major 140 plus the ruler's first value of 40 is 180 cm.
  pick(*height, 140, 0);
  EXPECT_DOUBLE_EQ(profile()->getUserHeight(), 180);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeHeight), "180 cm");

  units.height = KVHeightUnit::inch;
  auto feet = open(KVProfileDetailItemTypeHeight);
  pick(*feet, 4, 7);
  // The profile keeps centimetres whatever the unit: 5 ft 7 in is 67 inches, and 67 × 2.54 =
  // 170.18.
  EXPECT_NEAR(profile()->getUserHeight(), 170.18, 1e-9);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeHeight), "5 ft 7 in");

  auto weight = open(KVProfileDetailItemTypeWeight);
  pick(*weight, 632, 0);
  EXPECT_DOUBLE_EQ(profile()->getUserWeight(), 635);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeWeight), "635.00 kg");
  units.weight = KVWeightUnit::pound;
  // The same cell is used after the change of unit. Major 144 plus 6 and one half is 150.5 lb,
  // stored as about 68.27 kg.
  pick(*weight, 144, 1);
  EXPECT_NEAR(profile()->getUserWeight(), 68.27, 0.005);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeWeight), "150.5 lb");
  units.weight = KVWeightUnit::jin;
  pick(*weight, 144, 1);
  // Two jin make a kilogram, so 150.5 jin is stored as 75.25.
  EXPECT_DOUBLE_EQ(profile()->getUserWeight(), 75.25);
  pick(*weight, 1264, 0);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeWeight), "1270.0 jin");

  // The own form's target weight shows only; the profile's weight stays.
  auto target = open(KVProfileDetailItemTypeTargetWeight);
  pick(*target, 10, 1);
  // Still the 635 kg stored by the 1270 jin pick before, not the 8.25 kg that 16.5 jin would be.
  EXPECT_DOUBLE_EQ(profile()->getUserWeight(), 635);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeTargetWeight), "16.5 jin");

  auto steps = open(KVProfileDetailItemTypeStepTarget, "profileDetail_select");
  // The placeholder label holds no digits, so opening the row writes the default goal.
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getCurrentGoal(), 8000);
  pick(*steps, 28, 0);
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getCurrentGoal(), 30000);
  EXPECT_EQ(form->shown(KVProfileDetailItemTypeStepTarget), "30000 steps");
  // Every type opened in this test is marked; the birthday, type 2, was not opened and stays at 0.
  for (int64_t type : {2, 3, 4, 5, 7}) EXPECT_EQ(form->record[type], type == 2 ? 0 : 1) << type;
}

TEST_F(KVProfileDetailRulerCellTest, TheBandConfigurationIsSavedOnlyAtAnEndedPickInEditMode) {
  // The goal to write to the band is what the saved configuration keeps.
  std::filesystem::create_directories(KVBandInfo::getDirPath());
  auto steps = open(KVProfileDetailItemTypeStepTarget);
  pick(*steps, 3, 0, true);
  // Reloading replaces what is in memory with what was saved, so a goal that was picked but not
  // saved loses its flag.
  KVBandInfo::reloadFromFile();
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal());
  form->edit = true;
  // Opening in edit mode writes a start value too. The reload below shows that neither this nor
  // the pick made while still scrolling was saved.
  steps = open(KVProfileDetailItemTypeStepTarget);
  pick(*steps, 4, 0, false);
  KVBandInfo::reloadFromFile();
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal());
  // The same row with the scroll ended: this one is saved, 5 + 2 thousands making 7000.
  pick(*steps, 5, 0, true);
  KVBandInfo::reloadFromFile();
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal());
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getCurrentGoal(), 7000);
}

TEST_F(KVProfileDetailRulerCellTest, MemberPicksGoToTheBufferAndOnlyTheOwnersReachTheProfile) {
  form->member = true;
  auto buffer = KVFaimilyMemberToServerInfo::sharedInstance();
  auto birthday = open(KVProfileDetailItemTypeBirthday, "2010 - 03");
  auto height = open(KVProfileDetailItemTypeHeight, "120 cm");
  auto weight = open(KVProfileDetailItemTypeWeight, "30.00 kg");
  // With member set and owner not, the values written on opening reach the buffer alone, and the
  // profile keeps its cleared state.
  EXPECT_EQ(buffer->toServer_birthDay(), "2010-03");
  EXPECT_DOUBLE_EQ(buffer->toServer_height(), 120);
  EXPECT_DOUBLE_EQ(buffer->toServer_weightGoal(), 30);
  EXPECT_EQ(profile()->getUserBrithday(), "");
  EXPECT_DOUBLE_EQ(profile()->height(), 0);

  form->owner = true;
  pick(*birthday, 90, 1);
  pick(*height, 135, 0);
  pick(*weight, 60, 2);
  // Compared with the buffer and not with a literal, since the year of major 90 moves with the
  // clock.
  EXPECT_EQ(profile()->getUserBrithday(), buffer->toServer_birthDay().value());
  EXPECT_DOUBLE_EQ(profile()->getUserHeight(), 175);
  // Major 60 is 63 kg, and two quarters make it 63.5.
  EXPECT_DOUBLE_EQ(buffer->toServer_weightGoal(), 63.5);
  EXPECT_DOUBLE_EQ(profile()->weight(), 0);  // a weight goal never becomes the weight
}

// A new member's height ruler starts at the member's sex as chosen on the
// form, whatever the owner's; none chosen starts at a woman's height.
TEST_F(KVProfileDetailRulerCellTest, AMembersHeightStartsFromTheMembersSexNotTheOwners) {
  struct Case {
    bool member;
    int64_t ownerGender;   // the profile's code: 0 a man
    int64_t chosenGender;  // the member buffer's: 1 a man, -1 none chosen
    int64_t heightUnit;
    int64_t major;
    std::optional<int64_t> minor;
  };
  // The two gender codes run opposite ways, so equal numbers mean different sexes. In the first
  // row the owner is a man and the member a woman: the ruler starts at major 120, 160 cm, where
  // the owner's sex would give 130.
  const Case cases[] = {
      {true, 0, 0, 0, 120, std::nullopt},
      {true, 1, 1, 0, 130, std::nullopt},
      {true, 0, -1, 0, 120, std::nullopt},
      {true, 0, 0, 1, 4, 2},
      {true, 1, 1, 1, 4, 6},
      {false, 0, 0, 0, 130, std::nullopt},
      {false, 1, 1, 0, 120, std::nullopt},
  };
  auto buffer = KVFaimilyMemberToServerInfo::sharedInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "member " << c.member << ", owner " << c.ownerGender << ", chosen "
                                      << c.chosenGender << ", unit " << c.heightUnit);
    form->member = c.member;
    profile()->updateUserGender(c.ownerGender);
    buffer->clearToServerInfo();
    // Storing -1 leaves the gender as unset as the clear above did, which is the row with none
    // chosen.
    buffer->setToServer_gender(c.chosenGender);
    units.height = static_cast<KVHeightUnit>(c.heightUnit);
    auto cell = open(KVProfileDetailItemTypeHeight);
    EXPECT_EQ(cell->rulerView()->initialMajorScaleIndex, c.major);
    if (c.minor) EXPECT_EQ(cell->rulerView()->initialMinorScaleIndex, *c.minor);
  }
  // The buffer outlives this test, so the last row's choice is taken out again.
  buffer->clearToServerInfo();
}

TEST_F(KVProfileDetailRulerCellTest, ABirthdayAfterTheCurrentMonthSlidesBackWhenTheScrollStops) {
  auto cell = open(KVProfileDetailItemTypeBirthday);
  auto screen = std::make_shared<platform::ui::ViewController>();
  // A real drag needs the row in a window and laid out, unlike the direct picks in the other
  // tests.
  world.keyWindow()->setRootViewController(screen);
  cell->setFrame(Rect::make(0, 300, 375, 72));
  screen->view()->addSubview(cell);
  world.settle();
  const base::DateComponents now = today();
  // Past the last year's end: next January, then the slide back.
  tarlin::test::UiDriver driver(world.keyWindow());
  // One month is 13 points wide. The row opens at major 76, July, which is month 918 of the ruler;
  // 25 years less 6 months is 294 months, or 3822 points, and ends at month 1212, January of major
  // 101.
  ASSERT_TRUE(driver.drag(cell->rulerView()->collectionView(), Point{-(101 - 76) * 12 * 13.0 + 6 * 13.0, 0}));
  world.advance(1);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%04d-%02d", now.year, now.month);
  EXPECT_EQ(profile()->getUserBrithday(), expected);
  // Major 100 is the current year, so in June the ruler rests at month 1205, 15665 points in.
  EXPECT_EQ(cell->rulerView()->collectionView()->contentOffset().x, (100 * 12 + now.month - 1) * 13.0);
}

}  // namespace
