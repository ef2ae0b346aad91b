// The tip card's panel and texts and the grid lines' pixel height.
#include "activity/KVDayDetailTipsView.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailPanels.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Rect;

TEST(KVDayDetailTipsViewTest, TheCardsPanelSitsInsideItsMarginsWithTheTipsTexts) {
  tarlin::test::UiWorld world;
  // The card's subviews come from registered interface files, so this has to succeed before the
  // card is created.
  ASSERT_TRUE(activity::registerActivityInterfaceFiles().ok());
  const base::json tip = {{"KVDayDetailTipImage", "state_index_sleep_icon"},
                          {"KVDayDetailTipTitle", "Go to bed earlier"},
                          {"KVDayDetailTipContent", "A regular bedtime makes deep sleep longer."}};
  // The frame is only 200 wide on purpose, to show that the card takes the screen's width of 375
  // but keeps the frame's height of 120.
  auto card = KVDayDetailTipsView::initWithFrameWithTipsInfo({{0, 40}, {200, 120}}, tip);
  ASSERT_TRUE(card->tipViewContainer && card->shadowView && card->tipTitleLabel && card->tipContentLabel);
  EXPECT_EQ(card->view->frame(), (Rect{{0, 0}, {375, 120}})) << "the screen's width whatever the frame's";
  // Margins of 16 at the sides and 12 above and below leave 375 - 32 = 343 by 120 - 24 = 96.
  EXPECT_EQ(card->tipViewContainer->frame(), (Rect{{16, 12}, {343, 96}}));
  EXPECT_EQ(card->shadowView->frame(), card->tipViewContainer->frame());
  EXPECT_EQ(card->tipViewContainer->layer()->cornerRadius(), 2);
  EXPECT_TRUE(card->tipViewContainer->clipsToBounds());
  EXPECT_EQ(card->shadowView->layer()->shadowRadius(), 6);
  EXPECT_EQ(card->shadowView->layer()->shadowOpacity(), 0.5);
  // The shadow path is in the shadow view's own coordinates and sticks out 6 points on both sides:
  // 343 + 12 = 355 wide, from x = -6.
  EXPECT_EQ(card->shadowPath.bounds(), (Rect{{-6, 0}, {355, 96}}));

  const auto title = card->tipTitleLabel->attributedText().value();
  EXPECT_EQ(title.string(), "Go to bed earlier");
  EXPECT_EQ(title.attributesAt(0).value().font->name, "STHeitiSC-Medium");
  EXPECT_EQ(title.attributesAt(0).value().font->pointSize, 16);
  EXPECT_EQ(*title.attributesAt(0).value().foregroundColor, KVAppColor::kvDayDetailSleepPurpleColor());
  const auto content = card->tipContentLabel->attributedText().value();
  EXPECT_EQ(content.attributesAt(0).value().paragraphStyle->lineSpacing, 5);
  EXPECT_EQ(*content.attributesAt(0).value().font, KVAppFonts::systemFontOfSize(13));
  EXPECT_TRUE(card->tipImageView->image());
}

TEST(KVDayDetailTipsViewTest, GridLinesAreOneDevicePixelHigh) {
  // One device pixel is 1 / scale points, so the line is a third of a point high on the 3x screen
  // and half a point on the 2x one.
  for (const auto& [profile, height] : {std::pair{platform::ui::DeviceProfile::phone5Point5Inch(), 1.0 / 3},
                                        std::pair{platform::ui::DeviceProfile::phone4Point7Inch(), 0.5}}) {
    tarlin::test::UiWorld world(profile);
    // The registry is shared across the process, so an earlier test or the first pass of this loop
    // may have registered the files already. The check lets the test run alone or after others.
    if (!platform::ui::NibRegistry::shared().hasNib(KVDayDetailLineView::kNibName)) {
      ASSERT_TRUE(activity::registerActivityInterfaceFiles().ok());
    }
    auto lines = KVDayDetailLineView::initWithFrame({{0, 0}, {300, 90}});
    world.keyWindow()->addSubview(lines);
    // Line heights are read after layout, so the view has to be in the window and settled first.
    world.settle();
    for (const auto& line :
         {lines->headerLineView, lines->centerLineView, lines->footLineView, lines->bottomLineView}) {
      ASSERT_TRUE(line);
      EXPECT_NEAR(line->frame().size.height, height, 1e-9);
      EXPECT_EQ(line->backgroundColor(), UIColorExtension::colorWithHEXStrAlpha("FA8F2B", 0.12));
    }
    // The lines are already laid out here, so the new colour must reach existing views, not just
    // ones created later.
    lines->setLineColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.03));
    EXPECT_EQ(lines->bottomLineView->backgroundColor(), UIColorExtension::colorWithHEXStrAlpha("000000", 0.03));
    // The line's lower edge, not its top, meets the view's height of 90, so the line isn't cut
    // off.
    EXPECT_NEAR(lines->bottomLineView->frame().maxY(), 90, 1e-9) << "the last line on the bottom edge";
  }
}

}  // namespace
