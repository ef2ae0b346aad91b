/*
 * Checks how the helper joins a left, a middle and a right text into one styled line, with and
 * without a left text.
 */
#include "training/KVTrainingCenterHelper.h"

#include <gtest/gtest.h>

#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::graphics::AttributedString;
using platform::graphics::TextRange;

TEST(KVTrainingCenterHelperTest, TheMiddleTextStandsInBlanksInItsOwnStyleBelowTheBaseline) {
  // The empty left text gets no run of its own. The middle run covers both blanks: blank, 1, 2,
  // blank make the four characters from 0.
  const AttributedString text =
      KVTrainingCenterHelper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText("", "12", "人参与训练");
  EXPECT_EQ(text.string(), " 12 人参与训练");
  ASSERT_EQ(text.runs().size(), 2u);
  EXPECT_EQ(text.runs()[0].range, (TextRange{0, 4}));
  const auto& middle = text.runs()[0].attributes;
  EXPECT_EQ(middle.font, KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
  EXPECT_EQ(middle.foregroundColor, KVAppColor::kvLightWhiteTextColor());
  EXPECT_EQ(middle.baselineOffset, -2);
  const auto& side = text.runs()[1].attributes;
  EXPECT_EQ(side.font->name, "STHeitiSC-Light");
  EXPECT_EQ(side.font->pointSize, 16);
  EXPECT_EQ(side.foregroundColor, platform::graphics::Color::white());
  EXPECT_FALSE(side.baselineOffset);

  const AttributedString three =
      KVTrainingCenterHelper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText("已消耗", "320", "千卡");
  EXPECT_EQ(three.string(), "已消耗 320 千卡");
  ASSERT_EQ(three.runs().size(), 3u);
  // Left and right share one style, so comparing the two runs is enough; the right one's values
  // were checked above.
  EXPECT_EQ(three.runs()[0].attributes, three.runs()[2].attributes);
}

}  // namespace
