// The member card on the development world: texts, marks, bands and their
// colours, the enabled buttons, the advice height and the index taps.
#include "screens/weight/KVWeightTableViewCell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WeightWorld.h"
#include "activity/KVDayDetailTipsView.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "scale/KVScaleIndexStandard.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/common/KVBodyFatScaleWeightChartView.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/common/KVScaleTipPopView.h"
#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightTableView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace weighttest {
namespace {

using platform::ui::Rect;

// Each test stores members and weighings through the WeightWorld helpers, calls show() to put a
// card on the window, and then reads the labels, marks and buttons of the first row's cell. The
// card stays in the fixture, so a test can point it at another member with
// configWeightDataWithMemberId() and see what a reused card displays. Taps on the index buttons
// are judged by the recorded events and by the pop-up found on the key window.
class KVWeightTableViewCellTest : public WeightWorld {
 protected:
  // No band, scale or run: the cards and curves read only what a test stores.
  KVWeightTableViewCellTest() : WeightWorld(SignedInOnly{}) {}
  // The card of `memberId` filling the window under the status bar.
  std::shared_ptr<KVWeightTableViewCell> show(const std::string& memberId) {
    auto screen = platform::ui::ViewController::create();
    world.setRoot(screen);
    const Rect bounds = world.keyWindow()->bounds();
    // The card starts at y 20 and loses the same 20 points in height, so it ends at the window's
    // lower edge: in a 667-point window, 20 + 647 = 667.
    card = KVWeightTableView::initWithFrame(Rect::make(0, 20, bounds.size.width, bounds.size.height - 20));
    screen->view()->addSubview(card);
    card->configWeightDataWithMemberId(memberId);
    world.settle();
    auto cells = card->weightTableView->visibleCells();
    // An empty table and a first row of another class both give null, so callers assert the cell
    // before they read its labels.
    return cells.empty() ? nullptr : std::dynamic_pointer_cast<KVWeightTableViewCell>(cells.front());
  }

  // Looks at the key window's direct subviews and returns the first match. A pop-up left over from
  // an earlier tap would therefore be found in place of the new one, so a test that opens several
  // must remove each in turn.
  static std::shared_ptr<KVScaleTipPopView> shownPopUp() {
    for (const auto& view : platform::ui::Window::keyWindow()->subviews()) {
      if (auto pop = std::dynamic_pointer_cast<KVScaleTipPopView>(view)) return pop;
    }
    return nullptr;
  }

  // Set anew by show(). Tests keep using it to switch members, to ask for row heights and to reach
  // the last pop-up.
  std::shared_ptr<KVWeightTableView> card;
};

TEST_F(KVWeightTableViewCellTest, TextsShowAbsoluteDifferencesInTheUsersUnitWithTheirMarks) {
  storeMember("m-lb", "Lin", 1, 65);
  // The last entry is the newest weighing, so the card shows 68.75 kg and compares it with the 70
  // kg before it. Fields left out take the helper's defaults, which is where the body fat, bone
  // and visceral fat values checked below come from.
  storeWeighings("m-lb", {{.kg = 70.0}, {.kg = 68.75, .bmi = 22.4}}, newestTime());
  useUnit(KVWeightUnit::pound);
  auto cell = show("m-lb");
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->withRecords());
  EXPECT_EQ(cell->nameLabel->text(), "Lin");
  // 68.75 kg is 151.57 pounds, shown as 151.6. The 2.8 below must come from the unrounded loss of
  // 1.25 kg (2.756 pounds): subtracting the rounded texts, 154.3 - 151.6, would give 2.7.
  EXPECT_EQ(cell->weightLabel->text(), "151.6 profile_detail_pound");
  // A loss of 1.25 kg: 2.8 pounds, down; 3.75 kg above the goal: 8.3 pounds, up.
  EXPECT_EQ(cell->compareLastWeightContentLabel->text(), "2.8 profile_detail_pound");
  EXPECT_EQ(cell->compareWeightGoalContentLabel->text(), "8.3 profile_detail_pound");
  // The texts carry no sign, so these two images alone tell a loss from a gain.
  EXPECT_EQ(cell->lastWeightImageView->image()->name(), "weight_icon_down");
  EXPECT_EQ(cell->weightGoalImageView->image()->name(), "weight_icon_up");
  // BMI has no unit, yet the blank that separates value and unit stays, hence the trailing space.
  // Visceral fat below follows the same pattern.
  EXPECT_EQ(cell->BMIContentLabel->text(), "22.4 ");
  EXPECT_EQ(cell->BFRContentLabel->text(), "20.0 %");
  EXPECT_EQ(cell->boneMassContentLabel->text(), "6.6 profile_detail_pound");
  EXPECT_EQ(cell->visceralFatContentLabel->text(), "8 ");

  // Two runs: the value in the condensed face, then a blank and the unit.
  const auto& runs = cell->weightLabel->attributedText()->runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].attributes.font, KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
  EXPECT_EQ(runs[1].attributes.font, KVAppFonts::systemFontOfSize(12));
  EXPECT_EQ(runs[1].attributes.foregroundColor, KVAppColor::kvLightGrayTextColor());
  EXPECT_EQ(cell->compareLastWeightContentLabel->attributedText()->runs()[0].attributes.font,
            KVAppFonts::avenirNextCondensedDemiBoldOfSize(17));
  EXPECT_EQ(cell->BFRContentLabel->attributedText()->runs()[0].attributes.font,
            KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));

  // The small curve: newest at the right edge, the goal line shown with its text.
  ASSERT_TRUE(cell->weightChart);
  EXPECT_EQ(cell->weightChart->pointsArray().size(), 4u);  // with the two base points
  EXPECT_EQ(cell->weightChart->pointDistanceWidth, cell->bounds().size.width / 3);
  EXPECT_FALSE(cell->weightChart->dashView->isHidden());
  // The goal of 65 kg in pounds. Unlike the card's own labels, the dashed line's label puts no
  // blank between value and unit.
  EXPECT_EQ(cell->weightChart->dashView->weightLabel->text(), "143.3profile_detail_pound");
}

// With a single weighing there is nothing earlier to compare with, and both differences read zero.
// Zero counts as up, so the mark never depends on a missing record.
TEST_F(KVWeightTableViewCellTest, ASingleRecordShowsZeroDifferencesMarkedUp) {
  storeMember("m-one", "Bo");
  storeWeighings("m-one", {{.kg = 58.3}}, newestTime());
  auto cell = show("m-one");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->compareLastWeightContentLabel->text(), "0.0 profile_detail_kg");
  EXPECT_EQ(cell->compareWeightGoalContentLabel->text(), "0.0 profile_detail_kg");
  EXPECT_EQ(cell->lastWeightImageView->image()->name(), "weight_icon_up");
  EXPECT_EQ(cell->weightGoalImageView->image()->name(), "weight_icon_up");
}

TEST_F(KVWeightTableViewCellTest, WeightOnlyDisablesTheFiveCompositionButtonsAndKeepsBmi) {
  storeMember("m-w", "Mei");
  storeWeighings(
      "m-w",
      {{.kg = 70, .fat = 21}, {.kg = 69, .fat = 0, .bmi = 22.5, .muscle = 0, .bone = 0, .water = 0, .visceral = 0}},
      newestTime());
  auto cell = show("m-w");
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->onlyWeightData);
  // Buttons, content labels and state labels share one index order with BMI at 0, so a single loop
  // from 1 checks the composition values in all three arrays.
  const auto buttons = cell->indexButtons();
  EXPECT_TRUE(buttons[0]->isEnabled());
  for (int i = 1; i < KVWeightTableViewCell::kIndexCount; ++i) {
    EXPECT_FALSE(buttons[i]->isEnabled()) << i;
    EXPECT_EQ(cell->contentLabels()[i]->text(), KVWeightTableViewCell::kEmptyValueText) << i;
    EXPECT_EQ(cell->stateLabels()[i]->text(), "") << i;
  }
  EXPECT_EQ(cell->BMIContentLabel->text(), "22.5 ");
  EXPECT_FALSE(cell->BMIStateLabel->text().empty());

  // Tapping body fat does nothing; tapping BMI opens the pop-up.
  const size_t before = events().size();
  // The driver reports the tap as made even though the button is disabled. Only the missing pop-up
  // and the unchanged event count show that it had no effect.
  EXPECT_TRUE(world.driver().tap(cell->fatRateButton));
  EXPECT_FALSE(shownPopUp());
  EXPECT_EQ(events().size(), before);
  ASSERT_TRUE(world.driver().tap(cell->BMIButton));
  ASSERT_TRUE(shownPopUp());
  EXPECT_EQ(events().back(), "WeightClickBMI");
}

TEST_F(KVWeightTableViewCellTest, AFullRecordAfterAWeightOnlyOneAndBackShowsOnlyTheNewest) {
  storeMember("m-full", "Lin");
  storeWeighings("m-full", {{.kg = 71}, {.kg = 70}}, newestTime());
  storeMember("m-w", "Mei");
  storeWeighings("m-w", {{.kg = 69, .fat = 0}}, newestTime() - 3600);
  auto cell = show("m-full");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->BFRContentLabel->text(), "20.0 %");
  // The same card is pointed at another member instead of being built again, because stale values
  // can only survive in a reused view. The cell is then looked up afresh, so the test doesn't
  // depend on the table handing back the same object.
  card->configWeightDataWithMemberId("m-w");
  world.settle();
  auto again = std::dynamic_pointer_cast<KVWeightTableViewCell>(card->weightTableView->visibleCells().front());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->BFRContentLabel->text(), KVWeightTableViewCell::kEmptyValueText);
  EXPECT_FALSE(again->fatRateButton->isEnabled());
  card->configWeightDataWithMemberId("m-full");
  world.settle();
  again = std::dynamic_pointer_cast<KVWeightTableViewCell>(card->weightTableView->visibleCells().front());
  EXPECT_TRUE(again->fatRateButton->isEnabled());
  // By now the card has been configured three times. If each pass only added its curve, older
  // curves would lie under the new one and the count would be above one.
  EXPECT_EQ(again->curveView->subviews().size(), 1u);  // the earlier curve removed
}

TEST_F(KVWeightTableViewCellTest, AMemberWithoutWeighingsGetsTheSecondCellAndBackAgain) {
  storeMember("m-none", "Tao");
  storeMember("m-some", "Lin");
  storeWeighings("m-some", {{.kg = 70}}, newestTime());
  auto cell = show("m-none");
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->withRecords());
  EXPECT_EQ(cell->nameLabel->text(), "Tao");
  // 450 is the row's height without advice; the advice test below adds its measured height to the
  // same figure.
  EXPECT_EQ(card->weightTableView->rectForRowAtIndexPath({0, 0}).size.height, 450);
  // The page reused for a member with weighings gets the first cell.
  card->configWeightDataWithMemberId("m-some");
  world.settle();
  auto other = std::dynamic_pointer_cast<KVWeightTableViewCell>(card->weightTableView->visibleCells().front());
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->withRecords());
}

// Works out the advice height independently with the installed measurer, then expects the static
// height method, the table row and the tips card's frame to agree on it. If one of them changed
// alone, the advice would be cut off or leave a gap.
TEST_F(KVWeightTableViewCellTest, TheRowGrowsByTheMeasuredAdvice) {
  storeAdvice("a1", "Keep the pace", "One line.\nTwo lines.\nThree lines.");
  storeMember("m-a", "Lin");
  storeWeighings("m-a", {{.kg = 71}, {.kg = 70}}, newestTime(), "a1");
  auto cell = show("m-a");
  ASSERT_TRUE(cell);
  const KVWeightModel model = KVWeightModel::initWithMemberId("m-a");
  ASSERT_TRUE(model.suggestionModel);
  const auto measurer = platform::graphics::TextMeasurer::installed();
  const double W = world.keyWindow()->bounds().size.width;
  const double title =
      measurer
          ->sizeFor(platform::graphics::AttributedString(
                        "Keep the pace", {.font = platform::graphics::Font::fontWithNameSize("STHeitiSC-Medium", 16)}),
                    W - 98)
          .height;
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = 5;
  const double content = measurer
                             ->sizeFor(platform::graphics::AttributedString(
                                           "One line.\nTwo lines.\nThree lines.",
                                           {.font = KVAppFonts::systemFontOfSize(13), .paragraphStyle = paragraph}),
                                       W - 64)
                             .height;
  // Fixed metrics: 16 · 1.2 for the title, three lines of 15.6 and two gaps of 5.
  EXPECT_DOUBLE_EQ(title, 19.2);
  EXPECT_DOUBLE_EQ(content, 3 * 15.6 + 10);
  // 68 is the fixed part around the two texts: 19.2 + 56.8 + 68 = 144, which makes the whole row
  // 450 + 144 = 594.
  const double advice = title + content + 68;
  EXPECT_DOUBLE_EQ(KVWeightTableView::configSuggestionViewHeight(model), advice);
  EXPECT_DOUBLE_EQ(card->weightTableView->rectForRowAtIndexPath({0, 0}).size.height, 450 + advice);
  ASSERT_TRUE(cell->tipsCard);
  EXPECT_DOUBLE_EQ(cell->tipsCard->frame().size.height, advice);
  EXPECT_EQ(cell->tipView->frame().origin.y, 450);
}

TEST_F(KVWeightTableViewCellTest, TappingBoneMassRecordsItsEventAndOpensThePopUpInTheUsersUnit) {
  storeMember("m-b", "Lin");
  storeWeighings("m-b", {{.kg = 71}, {.kg = 70, .bone = 2.5}}, newestTime());
  useUnit(KVWeightUnit::jin);
  auto cell = show("m-b");
  ASSERT_TRUE(cell);
  ASSERT_TRUE(world.driver().tap(cell->boneRateButton));
  EXPECT_EQ(events().back(), "WeightClickBone");
  auto pop = shownPopUp();
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->titleLabel->text(), "scale_rate_pop_body_bone_title");
  EXPECT_EQ(pop->chartView->result(), 5.0);  // 2.5 kg in jin
  // The expected bands are those for the newest weighing's 70 kg. The 71 kg before it must not be
  // used to choose them.
  EXPECT_EQ(pop->scaleArray, KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(
                                 1, KVWeightModel::initWithMemberId("m-b").memberAge, 70, BodyIndexItemTypeBone));
  EXPECT_EQ(pop->chartView->resultLabel->text(), "5.0 profile_detail_jin");
}

TEST_F(KVWeightTableViewCellTest, CardIndexTapsFollowTheirTable) {
  struct Case {
    long index;
    const char* event;
    const char* title;
  };
  // Index 3, bone mass, has its own test above and is left out here.
  const Case cases[] = {
      {0, "WeightClickBMI", "scale_rate_pop_body_BMI_title"},
      {1, "WeightClickFat", "scale_rate_pop_body_fat_title"},
      {2, "WeightClickMuscle", "scale_rate_pop_body_muscle_mass_title"},
      {4, "WeightClickWater", "scale_rate_pop_body_water_title"},
      {5, "WeightClickVisceralFat", "scale_rate_pop_body_visceral_fat_title"},
  };
  storeMember("m-t", "Lin");
  storeWeighings("m-t", {{.kg = 70, .visceral = 11}}, newestTime());
  auto cell = show("m-t");
  ASSERT_TRUE(cell);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ASSERT_TRUE(world.driver().tap(cell->indexButtons()[c.index]));
    auto pop = shownPopUp();
    ASSERT_TRUE(pop);
    EXPECT_EQ(events().back(), c.event);
    EXPECT_EQ(pop->titleLabel->text(), c.title);
    // Without this, shownPopUp() would find the first pop-up again on the next round and compare
    // its title with the wrong case.
    pop->removeFromSuperview();
  }
  // Visceral fat goes in as a number.
  card->selectedItemAtIndex(5);
  // The card holds its pop-up weakly. Locking works here because the pop-up is still on the
  // window, so it has to be read before it is removed.
  EXPECT_EQ(card->lastPopView.lock()->chartView->result(), 11);
  card->lastPopView.lock()->removeFromSuperview();
  // An index outside the table shows the pop-up unfilled and records nothing.
  const size_t before = events().size();
  card->selectedItemAtIndex(9);
  ASSERT_TRUE(shownPopUp());
  EXPECT_EQ(shownPopUp()->titleLabel->text(), "");
  EXPECT_EQ(events().size(), before);
}

TEST_F(KVWeightTableViewCellTest, AMansBodyFatBandComesFromTheMaleTableThroughTheProfileConversion) {
  // The owner's member record was made from the profile through the conversion.
  const std::string owner = KVUserInfo::defaultUserInfo()->getUserId();
  const int64_t profileGender = KVUserInfo::defaultUserInfo()->getUserGender();
  const KVWeightModel before = KVWeightModel::initWithMemberId(owner);
  // Member records and the profile code gender separately. The comparison goes through the
  // conversion, so the band checks below rest on a member who is male in the member coding, where
  // 1 is male and 0 female.
  ASSERT_EQ(before.memberGender, foundation::familyMemberGenderFromProfileGender(profileGender));
  ASSERT_TRUE(foundation::profileGenderIsMale(profileGender)) << "the demo user is a man";
  storeWeighings(owner, {{.kg = 69, .fat = 21.5}}, newestTime());
  auto cell = show(owner);
  ASSERT_TRUE(cell);
  const KVWeightModel model = KVWeightModel::initWithMemberId(owner);
  const auto male = KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(
      1, model.memberAge, 69, BodyIndexItemTypeBodyfat, 21.5);
  const auto female = KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(
      0, model.memberAge, 69, BodyIndexItemTypeBodyfat, 21.5);
  ASSERT_TRUE(male && female);
  // Guards the test itself: if both tables put 21.5 % in the same band, the label would match even
  // when the card used the wrong gender.
  ASSERT_NE(*male, *female) << "21.5 % lies in different bands for men and women";
  EXPECT_EQ(cell->BFRStateLabel->text(), *male);
  EXPECT_EQ(cell->BFRStateLabel->textColor(), KVWeightTableViewCell::getStatusLabelTextColorWithTypeNumber(
                                                  1, model.memberAge, 69, BodyIndexItemTypeBodyfat, 21.5));
}

TEST_F(KVWeightTableViewCellTest, BandColoursFollowTheMatchCode) {
  // Adult BMI: thin (1) low, normal (4) grey, overweight (8) and obese (16) high.
  struct Case {
    double bmi;
    platform::ui::Color colour;
  };
  const Case cases[] = {
      {17, KVAppColor::kvWeightStandardLowColor()},   {22, platform::ui::Color::fromWhite(0, 0.64)},
      {26, KVAppColor::kvWeightStandardHightColor()}, {40, KVAppColor::kvWeightStandardHightColor()},
      {75, platform::ui::Color::fromWhite(0, 0.64)},  // above every band: no code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bmi);
    // Gender, age and weight stay fixed at 1, 36 and 70 so that only the BMI varies. The normal
    // band and a value outside all bands share one grey, so the colour alone can't tell them
    // apart.
    EXPECT_EQ(KVWeightTableViewCell::getStatusLabelTextColorWithTypeNumber(1, 36, 70, BodyIndexItemTypeBMI, c.bmi),
              c.colour);
  }
}

// A record with BMI 0 (no height, or stored without an age) has none: the
// placeholder and no band, never "0.0" labelled thin.
TEST_F(KVWeightTableViewCellTest, ARecordWithoutABmiShowsThePlaceholderAndNoBand) {
  storeMember("m-zero", "Zed");
  // Body fat is set, so this isn't a weight-only record. Only the BMI is missing, and the other
  // values must still show.
  storeWeighings("m-zero", {{.kg = 70, .fat = 20, .bmi = 0}}, newestTime());
  auto cell = show("m-zero");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->BMIContentLabel->text(), KVWeightTableViewCell::kEmptyValueText);
  EXPECT_EQ(cell->BMIStateLabel->text(), "");
  EXPECT_NE(cell->BFRContentLabel->text(), KVWeightTableViewCell::kEmptyValueText) << "the rest of the record shows";
}

TEST_F(KVWeightTableViewCellTest, ThePagerGivesEachMemberACardOfTheScreensHeightLessBars) {
  auto layout = KVWeightCollectionLayout::initWithOffY(124);
  EXPECT_EQ(layout->itemSize, (platform::ui::Size{375, 667 - 124}));
  EXPECT_EQ(layout->scrollDirection, platform::ui::CollectionViewScrollDirection::horizontal);
  // With no spacing and items as wide as the screen, page n starts at n times the width. Any gap
  // would shift each later page a little further.
  EXPECT_EQ(layout->minimumLineSpacing, 0);
  EXPECT_EQ(layout->minimumInteritemSpacing, 0);
  storeMember("m-p", "Lin");
  auto page = std::dynamic_pointer_cast<KVWeightCollectionViewCell>(
      platform::ui::NibRegistry::shared().loadNibNamed(KVWeightCollectionViewCell::kNibName).value());
  ASSERT_TRUE(page && page->weightTableView);
  EXPECT_EQ(page->reuseIdentifier(), "WeightCollectionCell");
  // The nib must size the card inside the page to the layout's item, 375 by 543, or the card would
  // run past the page or fall short of it.
  EXPECT_EQ(page->weightTableView->frame(), Rect::make(0, 0, 375, 667 - 124));
  page->configWeightData("m-p");
  EXPECT_EQ(page->weightTableView->memberId, "m-p");
}

}  // namespace
}  // namespace weighttest
