/*
 * Checks a container that shows a run's figures in one of four layouts, chosen by number. The
 * container tests turn share info into JSON, hand it to markViewWithTypeInfo and read the labels,
 * pictures and frames of the style views behind it. A style is filled when it is first shown and
 * reused after that, so the place text has to be set beforehand and later figures do not reach it.
 * Colour inversion is remembered per style. Other tests call a style's own text splitting and
 * layout directly.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KVUserInfo.h"
#include "platform/graphics/Image.h"
#include "screens/run/KVLocalStyleFourView.h"
#include "screens/run/KVLocalStyleOneView.h"
#include "screens/run/KVLocalStyleThreeView.h"
#include "screens/run/KVLocalStyleTwoView.h"
#include "screens/run/KVLocalWatermarkView.h"
#include "screens/run/detail/ShareInfo.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::graphics::Image;
using platform::ui::Color;
using platform::ui::Rect;
using screens::run::detail::shareInfoJson;

// One flat colour throughout, so a single pixel tells which picture is showing. At scale 2 it has
// 90 by 76 pixels.
std::shared_ptr<const Image> filled(const Color& color) {
  return std::make_shared<const Image>(Image::filled(color, {45, 38}, 2).value());
}

class WatermarkStylesTest : public ::testing::Test {
 protected:
  // The unit reader is static and would outlive the test that installs it, leaving miles set for
  // the tests that expect kilometres.
  void TearDown() override { KVUserInfo::setUnitSettingsReader(nullptr); }
  // The run share info as the run detail makes it.
  static KVRunCameraInputs::ShareInfo runInfo(const std::string& distance = "5.23") {
    platform::location::Location start;
    start.coordinate = {31.2304, 121.4737};
    start.horizontalAccuracy = 5;
    return {{.key = "kDistance", .text = distance},
            {.key = "kRunPace", .text = "05'30''"},
            {.key = "kRunDate", .text = "03/02 07:15"},
            {.key = "kSpentTime", .text = "00:28:45"},
            {.key = "kLocation", .location = start},
            {.key = "kTrackImage", .image = filled(Color::white())},
            {.key = "kBlackTrackImage", .image = filled(Color::black())}};
  }
  static std::string imageName(const std::shared_ptr<platform::ui::ImageView>& view) {
    return view->image() ? view->image()->name() : "(none)";
  }

  // Text measures the same on every run: 7 points a character, the figure behind the expected
  // widths below.
  tarlin::test::ScreenWorld world{{.fixedMetrics = true}};
};

TEST_F(WatermarkStylesTest, EachStyleHasItsSizeAndShowsItsFigures) {
  auto container = KVLocalWatermarkView::create();
  // Set before the first style is shown, because the place is taken over when a style is filled
  // for the first time.
  container->locationStr = "Shenzhen Nanshan";
  const base::json info = shareInfoJson(runInfo());
  struct Case {
    int64_t type;
    platform::ui::Size size;
  };
  // Style 2 is as wide as the place text: 167 + 8 characters of 7 points + 10.
  const Case cases[] = {{0, {320, 73}}, {1, {160, 120}}, {2, {233, 60}}, {3, {240, 120}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    container->markViewWithTypeInfo(c.type, info);
    ASSERT_TRUE(container->currentMarkView());
    EXPECT_EQ(container->frame(), (Rect{{0, 0}, c.size}));
    EXPECT_EQ(container->subviews().size(), 1u) << "one style at a time";
    // False on a fresh style although its text is white; the flag follows the inversions and turns
    // true at the second one.
    EXPECT_FALSE(container->isWhiteStyle());
  }
  auto one = container->styleOneView;
  EXPECT_EQ(one->paceLbl->text(), "05'30''");
  EXPECT_EQ(one->timeLbl->text(), "00:28:45");
  EXPECT_EQ(one->distanceLbl->text(), "5.23");
  EXPECT_EQ(one->distanceTitleLbl->text(), "run_watermark_lbl_distance");
  EXPECT_EQ(one->rightLine->frame(), Rect::make(223, 21, 0.5, 39));
  EXPECT_EQ(container->styleTwoView->dateLbl->text(), "03/02 07:15");
  EXPECT_EQ(container->styleTwoView->unitLbl->text(), "run_history_lbl_km");
  auto three = container->styleThreeView;
  EXPECT_EQ(three->bigDistanceLbl->text(), "5.");
  EXPECT_EQ(three->smallDistanceLbl->text(), "23");
  EXPECT_EQ(three->unitLbl->text(), "run_watermark_lbl_km_other");
  EXPECT_EQ(three->placeLbl->text(), "Shenzhen\n Nanshan");
  // Both lines have 8 characters, the leading space included, so 8 * 7 gives 56; two lines of 14 *
  // 1.2 make 33.6.
  EXPECT_EQ(three->placeLbl->frame(), Rect::make(167, 8, 56, 2 * 14 * 1.2));
  EXPECT_EQ(three->trackImgView->image()->pixel(0, 0).r, 255) << "the white track";
  EXPECT_EQ(container->styleFourView->distanceLbl->text(), "5.23 run_history_lbl_km");

  // Types run from 0 to 3, so 4 is the first one past the end.
  container->markViewWithTypeInfo(4, info);
  EXPECT_FALSE(container->currentMarkView());
  EXPECT_TRUE(container->subviews().empty()) << "an unknown type leaves it empty";
}

TEST_F(WatermarkStylesTest, AStyleIsMadeOnceAndKeepsItsFirstFigures) {
  auto container = KVLocalWatermarkView::create();
  container->markViewWithTypeInfo(2, shareInfoJson(runInfo("5.23")));
  auto first = container->styleThreeView;
  container->locationStr = "Later Place";
  container->markViewWithTypeInfo(0, shareInfoJson(runInfo("9.99")));
  // Style 2 already exists and is shown again as it was, while style 0 was new in the call before
  // and took the 9.99.
  container->markViewWithTypeInfo(2, shareInfoJson(runInfo("9.99")));
  EXPECT_EQ(container->styleThreeView, first);
  EXPECT_EQ(first->bigDistanceLbl->text(), "5.");
  EXPECT_TRUE(first->placeLbl->isHidden()) << "a place that came later is not shown";
  EXPECT_EQ(container->frame(), Rect::make(0, 0, 168, 60)) << "without a place: just past the divider";
  EXPECT_EQ(container->styleOneView->distanceLbl->text(), "9.99");
}

TEST_F(WatermarkStylesTest, StyleTwoBreaksThePlaceInTheMiddleAndSplitsTheDistance) {
  // The break comes after half the UTF-16 units, rounded up: 3 units break after 2, 5 after 3. The
  // four-byte character counts as two units, so in the last case a break after 2 would split it
  // and moves behind it instead.
  const std::pair<std::string, std::string> places[] = {
      {"Shenzhen Nanshan", "Shenzhen\n Nanshan"},  // 16 units: after the eighth
      {"abc", "ab\nc"},
      {"a", "a\n"},
      {"南山区深圳", "南山区\n深圳"},
      {"ab\xF0\x9F\x98\x80", "ab\n\xF0\x9F\x98\x80"},
      {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80\n"},  // the half falls inside the last character
  };
  for (const auto& [place, broken] : places) EXPECT_EQ(KVLocalStyleThreeView::placeInTwoLines(place), broken) << place;

  struct Split {
    const char* distance;
    const char* large;
    const char* small;
  };
  // The last two characters go to the small part, whatever they are, so "12.5" gives "12" and
  // ".5". Text shorter than two characters stays whole in the large part.
  const Split splits[] = {{"5.23", "5.", "23"}, {"12.5", "12", ".5"}, {"123", "1", "23"}, {"0.00", "0.", "00"},
                          {"42", "", "42"},     {"7", "7", ""},       {"", "", ""}};
  for (const Split& s : splits) {
    EXPECT_EQ(KVLocalStyleThreeView::splitDistance(s.distance), (std::pair<std::string, std::string>{s.large, s.small}))
        << s.distance;
  }
}

TEST_F(WatermarkStylesTest, AVeryLongPlaceIsCutToTwoLinesOfTheBox) {
  auto style = KVLocalStyleThreeView::create();
  // The 1000 characters break into halves of 500, which still wrap far past the box. A 20th
  // character in a line would need 140 points, and a third line a height of 50.4.
  style->updateInfoWithPlaceDistanceTrackImageBlackImage(std::string(1000, 'x'), "5.23", nullptr, nullptr);
  // 19 characters of 7 points fit in 134; the third line passes 44.
  EXPECT_EQ(style->placeLbl->frame(), Rect::make(167, 8, 133, 2 * 14 * 1.2));
  EXPECT_EQ(style->frame(), Rect::make(0, 0, 167 + 133 + 10, 60));
  EXPECT_EQ(style->placeLbl->numberOfLines(), 2);
}

TEST_F(WatermarkStylesTest, MilesGiveTheMileLabels) {
  // Installed before the styles are made, since their unit labels already carry their text when
  // create returns.
  KVUserInfo::setUnitSettingsReader(
      [] { return std::optional<KVUserUnitCodes>(KVUserUnitCodes{.distance = KVDistanceUnit::mile}); });
  EXPECT_EQ(KVLocalStyleThreeView::create()->unitLbl->text(), "run_watermark_lbl_mile_other");
  EXPECT_EQ(KVLocalStyleTwoView::create()->unitLbl->text(), "run_history_lbl_mile");
}

TEST_F(WatermarkStylesTest, InversionFollowsEachStylesTestPartAndTwiceIsWhiteAgain) {
  auto container = KVLocalWatermarkView::create();
  // With no style shown, inverting has to leave the container as it was.
  container->reverseColor();
  EXPECT_FALSE(container->isWhiteStyle()) << "nothing to invert";
  const base::json info = shareInfoJson(runInfo());
  struct Look {
    Color text;
    std::string image;
  };
  // What each style shows now: a recoloured part and its swapped picture.
  const auto look = [&container](int64_t type) -> Look {
    // The styles are separate view types, so each has its own parts to read; the answer is reduced
    // to a text colour and a word for the picture.
    switch (type) {
      case 0:
        return {container->styleOneView->paceTitleLbl->textColor(),
                container->styleOneView->leftLine->backgroundColor()->red == 1 ? "white" : "black"};
      case 1:
        return {container->styleTwoView->dateLbl->textColor(), imageName(container->styleTwoView->lineImgView)};
      case 2:
        return {container->styleThreeView->placeLbl->textColor(),
                container->styleThreeView->trackImgView->image()->pixel(0, 0).r == 255 ? "white" : "black"};
      default:
        return {container->styleFourView->distanceLbl->textColor(), imageName(container->styleFourView->goodImgView)};
    }
  };
  struct Case {
    int64_t type;
    std::string whiteImage, blackImage;
  };
  const Case cases[] = {{0, "white", "black"},
                        {1, "run_photo_line", "run_photo_lineblack"},
                        {2, "white", "black"},
                        {3, "run_camera_good", "run_camera_good_black"}};
  // The first inversion gives black with the flag false, the second white with the flag true. Each
  // style starts its own count, although they share one container.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    container->markViewWithTypeInfo(c.type, info);
    EXPECT_EQ(look(c.type).text, Color::white());
    EXPECT_EQ(look(c.type).image, c.whiteImage);
    container->reverseColor();
    EXPECT_FALSE(container->isWhiteStyle());
    EXPECT_EQ(look(c.type).text, Color::black());
    EXPECT_EQ(look(c.type).image, c.blackImage);
    container->reverseColor();
    EXPECT_TRUE(container->isWhiteStyle());
    EXPECT_EQ(look(c.type).text, Color::white());
    EXPECT_EQ(look(c.type).image, c.whiteImage);
  }
  // A style that was inverted keeps its colour when it is shown again.
  container->reverseColor();
  // Type 3 has now been inverted three times and type 0 twice, so the flag reads true for 0 and
  // false on going back to 3.
  container->markViewWithTypeInfo(0, info);
  EXPECT_TRUE(container->isWhiteStyle());
  container->markViewWithTypeInfo(3, info);
  EXPECT_FALSE(container->isWhiteStyle());
}

TEST_F(WatermarkStylesTest, ShareInfoWithMissingOrMistypedEntriesGivesEmptyLabels) {
  // Entries of the wrong kind: a number, a null and an object in place of text, then unusable
  // values for the pictures and the latitude.
  const base::json info = {{"kDistance", 5.23},
                           {"kRunPace", nullptr},
                           {"kRunDate", {{"text", "03/02"}}},
                           {"kTrackImage", "not a picture"},
                           {"kBlackTrackImage", {{"png", "not bytes"}}},
                           {"kLocation", {{"latitude", "north"}}}};
  // Besides the mistyped object, a null value and an array are tried, which have no named entries
  // at all.
  for (const base::json& shown : {info, base::json(), base::json::array({1, 2})}) {
    auto container = KVLocalWatermarkView::create();
    for (int64_t type = 0; type < KVLocalWatermarkView::kStyleCount; ++type)
      container->markViewWithTypeInfo(type, shown);
    EXPECT_EQ(container->styleOneView->distanceLbl->text(), "");
    EXPECT_EQ(container->styleOneView->paceLbl->text(), "");
    EXPECT_EQ(container->styleTwoView->dateLbl->text(), "");
    EXPECT_EQ(container->styleThreeView->bigDistanceLbl->text(), "");
    EXPECT_FALSE(container->styleThreeView->trackImgView->image());
    // Distance, a space and the unit share one label, so an empty distance leaves the space in
    // front.
    EXPECT_EQ(container->styleFourView->distanceLbl->text(), " run_history_lbl_km");
    EXPECT_FALSE(screens::run::detail::shareLocation(shown));
  }
}

TEST_F(WatermarkStylesTest, ShareInfoKeepsItsPlaceAndPicturesThroughJson) {
  // As the photo picker carries it: a copy of the value.
  const base::json carried = shareInfoJson(runInfo());
  EXPECT_EQ(screens::run::detail::shareText(carried, "kSpentTime"), "00:28:45");
  const auto start = screens::run::detail::shareLocation(carried);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->coordinate, (platform::location::Coordinate2D{31.2304, 121.4737}));
  EXPECT_EQ(start->horizontalAccuracy, 5);
  const auto black = screens::run::detail::shareImage(carried, "kBlackTrackImage");
  ASSERT_TRUE(black);
  // The scale has to travel with the pixels: 90 by 76 pixels read at scale 1 would be twice the
  // size in points.
  EXPECT_EQ(black->scale(), 2);
  EXPECT_EQ(black->size(), (platform::ui::Size{45, 38}));
  EXPECT_EQ(black->pixel(10, 10), (platform::graphics::Rgba{0, 0, 0, 255}));
}

}  // namespace
