/*
 * Checks the profile rows from their models to the styled text they show. The factory decides
 * which item types a list holds and in what order, and a bound scale lengthens the edit list. The
 * cell's static helpers turn a number into text, or into nothing for a unit or date they can't
 * read, then find the digit runs in that text so that numbers and units get different fonts and
 * spacing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "ProfileRowsFixture.h"
#include "scalecontrol/KVScaleInfo.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileDetailCellModelFactory.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::graphics::TextRange;
using Cell = KVProfileDetailCell;

class KVProfileDetailCellTest : public ::testing::Test {
 protected:
  void SetUp() override { tarlin::test::useShippedStrings(); }
  tarlin::test::UiWorld world;
};

// Reduces a list to its item types so that one comparison covers both content and order, and
// checks on the way that these lists hold text rows, not rulers.
std::vector<int64_t> types(const KVProfileDetailCellModelFactory::Rows& rows) {
  std::vector<int64_t> made;
  for (const auto& row : rows) {
    EXPECT_EQ(row->accessoryType, KVProfileDetailAccessoryTypeText);
    made.push_back(row->itemType);
  }
  return made;
}

TEST_F(KVProfileDetailCellTest, FactoryBuildsEachListAnewInItsOrder) {
  auto factory = KVProfileDetailCellModelFactory::sharedInstance();
  EXPECT_EQ(types(factory->guideTypeProfileModels()), (std::vector<int64_t>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(types(factory->editTypeProfileModels()), (std::vector<int64_t>{1, 0, 8, 2, 3, 4}));
  EXPECT_EQ(types(factory->addMemberTypeProfileModels()), (std::vector<int64_t>{1, 0, 2, 6, 3, 7}));
  // The edit list above was built with no scale bound. Binding one inserts type 6 after 2 and type
  // 7 after 3, taking it from six rows to eight.
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
      true, "C8:0F:10:00:00:01", "1", "scale", "1.0");
  auto edit = factory->editTypeProfileModels();
  EXPECT_EQ(types(edit), (std::vector<int64_t>{1, 0, 8, 2, 6, 3, 7, 4}));
  EXPECT_EQ(edit[4]->itemName, "Activity type");
  // A caller's edits stay with its copy.
  edit.clear();
  EXPECT_EQ(factory->editTypeProfileModels().size(), 8u);
}

TEST_F(KVProfileDetailCellTest, ValueTextsRoundAndClampPerUnit) {
  struct Case {
    int64_t unit;
    double weight;
    std::optional<std::string> text;
  };
  // Kilograms go to the nearest quarter and the other two units to the nearest half, with ties
  // going up: 62.125 × 4 = 248.5 becomes 249, so 62.25. Results stay within 3 to 635 kg, and NaN
  // falls to the lower end. Units outside 0 to 2 give no text.
  const Case weights[] = {
      {0, 640, "635.00kg"},   {0, 0.1, "3.00kg"}, {0, 62.13, "62.25kg"},  {0, 62.125, "62.25kg"},
      {0, NAN, "3.00kg"},     {0, -5, "3.00kg"},  {1, 150.26, "150.5lb"}, {1, 1500, "1399.0lb"},
      {2, 2000, "1270.0jin"}, {2, 5.9, "6.0jin"}, {3, 60, std::nullopt},  {-1, 60, std::nullopt},
  };
  for (const Case& c : weights) {
    SCOPED_TRACE(c.weight);
    EXPECT_EQ(Cell::weightText(c.unit, c.weight), c.text);
  }
  EXPECT_EQ(Cell::heightText(0, 170, 0), "170cm");
  // Unit 1 reads the third argument, in inches, and drops the fraction: 66.9 counts as 66, which
  // is 5 × 12 + 6.
  EXPECT_EQ(Cell::heightText(1, 170, 66.9), "5ft6in");
  EXPECT_EQ(Cell::heightText(1, 0, NAN), "0ft0in");
  EXPECT_EQ(Cell::heightText(2, 170, 66), std::nullopt);
  EXPECT_EQ(Cell::birthdayText("1990-07"), "1990-07");
  // A birthday needs exactly a year and a month, so one part or three parts are refused.
  EXPECT_EQ(Cell::birthdayText("1990"), std::nullopt);
  EXPECT_EQ(Cell::birthdayText("1990-07-01"), std::nullopt);
  EXPECT_EQ(Cell::birthdayText(""), std::nullopt);
  EXPECT_EQ(Cell::stepText(8000), "8000 steps");
}

TEST_F(KVProfileDetailCellTest, NumberRunsAreFoundInUtf16Units) {
  EXPECT_EQ(Cell::searchNumberAndPointWithString("170cm"), (std::vector<TextRange>{{0, 3}}));
  EXPECT_EQ(Cell::searchNumberAndPointWithString("5ft6in"), (std::vector<TextRange>{{0, 1}, {3, 1}}));
  // "😀" is two units, "年" one; '|' and '.' count as part of a run.
  EXPECT_EQ(Cell::searchNumberAndPointWithString("😀1990年07|.月"), (std::vector<TextRange>{{2, 4}, {7, 4}}));
  EXPECT_TRUE(Cell::searchNumberAndPointWithString("").empty());
  // Only ASCII digits make a run; these are Arabic-Indic ones.
  EXPECT_TRUE(Cell::searchNumberAndPointWithString("١٢٣").empty());
}

TEST_F(KVProfileDetailCellTest, ValueTextStylesRunsAndSpacesThemFromTheUnits) {
  auto form = std::make_shared<tarlin::test::FakeProfileForm>();
  auto cell = platform::ui::TableViewCell::make<Cell>(platform::ui::TableViewCellStyle::plain, Cell::kReuseIdentifier);
  // The number colour is taken from the controller's form, so it is set before the text.
  cell->controller = form;
  cell->setCellLabelAttribute("5ft6in");
  const auto& text = *cell->labelItemDetailName()->attributedText();
  EXPECT_EQ(text.string(), "5 ft 6 in");
  const auto& runs = text.runs();
  // Seven runs: 5, space, ft, space, 6, space, in. The added spaces are runs of their own, at 14
  // points.
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].attributes.font, KVAppFonts::boldSystemFontOfSize(17));
  EXPECT_EQ(runs[0].attributes.foregroundColor, form->yellowColor());
  EXPECT_EQ(runs[1].attributes.font->pointSize, 14);
  EXPECT_EQ(runs[2].attributes.font, KVAppFonts::systemFontOfSize(12));
  EXPECT_EQ(runs[2].attributes.foregroundColor, KVAppColor::kvLightGrayTextColor());
  // A run at the end gets no space after it; the ruler's texts keep the label's colour.
  auto ruler = Cell::valueText("a170", form->yellowColor(), std::nullopt);
  EXPECT_EQ(ruler.string(), "a 170");
  EXPECT_FALSE(ruler.runs()[0].attributes.foregroundColor);
}

}  // namespace
