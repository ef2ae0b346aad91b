/*
 * Runs the split page of a finished run against made-up split texts. The static helpers that cut,
 * count and rate splits are called directly. The other tests go through the fixture, which builds
 * a detail and a summary item, shows the screen in a navigation controller and lets the world's
 * clock run before labels, cells and the shared picture are read. The unit setting, the share
 * operation and the analytics events are shared objects outside the fixture, and the unit setting
 * is put back after each test.
 */
#include "screens/run/KVRunDetailMoreViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/run/RunScreens.h"
#include "social/KVShareOperation.h"
#include "social/ZRStat.h"
#include "sport/KVSportUnitsTool.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::IndexPath;

// A split text of these times, as the recorder writes it.
std::string splitText(const std::vector<int64_t>& times) {
  std::string text;
  for (size_t i = 0; i < times.size(); ++i) {
    // Fields are index, time in seconds, a fixed text, index times 300 and a fixed 150. {300, 310}
    // becomes "0,300,wtw3sj,0,150;1,310,wtw3sj,300,150".
    text += base::stringWithFormat("%zu,%lld,wtw3sj,%zu,150", i, static_cast<long long>(times[i]), i * 300);
    // The separator goes between records and not after the last one, and an empty list gives an
    // empty text.
    if (i + 1 < times.size()) text += ";";
  }
  return text;
}

// Holds the world, the screen and its navigation controller. The screen and navigation pointers
// stay null until open() is called, so table() and row() may be used only after it.
class KVRunDetailMoreViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
    // registered screens.
    ASSERT_TRUE(screens::run::registerRunScreens().ok());
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  }
  void TearDown() override {
    // Both calls change static state that outlives the fixture. Without them the miles test would
    // leave its unit to whichever test runs next.
    KVUserInfo::setUnitSettingsReader(nullptr);
    KVSportUnitsTool::setupUnitType(0);
  }
  // Shows a run of the given length. The distance decides how many of the splits become rows, so a
  // test has to choose both together; leaving out the miles gives an empty mile text.
  void open(int32_t metres, const std::vector<int64_t>& kilometres, const std::vector<int64_t>& miles = {}) {
    screen = std::make_shared<KVRunDetailMoreViewController>();
    auto detail = std::make_shared<KVSportRunDetailItem>();
    detail->trackId = 1772431500;
    detail->kilo_pace = splitText(kilometres);
    detail->mile_pace = splitText(miles);
    screen->detailItem = detail;
    KVSportRunSummaryItem summary;
    // Detail and summary carry the same track id, as two halves of one run. The title date test
    // relies on the value above being seconds since 1970.
    summary.trackId = detail->trackId;
    summary.dis = metres;
    summary.avg_pace = 0.3f;
    screen->summaryItem = summary;
    navigation = world.showInNavigation(screen);
    world.advance(1);
  }
  std::shared_ptr<platform::ui::TableView> table() const { return screen->tableView.lock(); }
  // Scrolls the row into view and lays the table out first, so that a row below the visible part
  // has a cell to return. A missing cell or one of another class comes back as null, which callers
  // must check.
  std::shared_ptr<KVRunDetailMoreTableViewCell> row(size_t index) const {
    table()->scrollToRowAtIndexPath({0, index}, platform::ui::TableViewScrollPosition::middle, false);
    table()->layoutIfNeeded();
    return std::dynamic_pointer_cast<KVRunDetailMoreTableViewCell>(table()->cellForRowAtIndexPath({0, index}));
  }
  static std::string text(const std::weak_ptr<platform::ui::Label>& label) {
    auto shown = label.lock();
    // An expired label yields a text that no expectation uses, so the comparison fails with a
    // message instead of dereferencing null.
    return shown ? shown->text() : "(none)";
  }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<KVRunDetailMoreViewController> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVRunDetailMoreViewControllerTest, OnlyTheOneUnfinishedSplitIsDropped) {
  struct Case {
    const char* name;
    std::string text;
    double metres;
    size_t rows;
  };
  // The last split is dropped when there are more splits than whole kilometres: 5300 m holds five,
  // so the sixth split goes, while 5000 m with five splits keeps them all. At 2000 m four splits
  // are too many, yet one row is removed and five stay. The cut text has four pieces between
  // semicolons, one of them empty, and must still give three rows.
  const Case cases[] = {
      {"5.30 km, six splits", splitText({300, 310, 305, 320, 330, 90}), 5300, 5},
      {"5.00 km, five splits", splitText({300, 310, 305, 320, 330}), 5000, 5},
      {"2.00 km, six splits: one dropped only", splitText({300, 310, 305, 320, 330, 90}), 2000, 5},
      {"no split text", "", 5300, 0},
      {"cut records", "0,300;1;;2,abc,", 3000, 3},
      {"a negative distance", splitText({300}), -50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KVRunDetailMoreViewController::splitsForDistance(c.text, c.metres).size(), c.rows);
  }
  // An absent text counts as no splits, whatever the distance.
  EXPECT_TRUE(KVRunDetailMoreViewController::splitsForDistance(std::nullopt, 9000).empty());
}

TEST_F(KVRunDetailMoreViewControllerTest, TheBestPaceIsTheSmallestPositiveSplit) {
  const auto best = [](const std::vector<int64_t>& times) {
    // The distance is exactly one kilometre per split, so no split is dropped before the best one
    // is chosen. Zero and negative times are passed over, and 0 is the answer when no positive
    // time is left.
    return KVRunDetailMoreViewController::bestSplitTime(
        KVRunDetailMoreViewController::splitsForDistance(splitText(times), 1000.0 * static_cast<double>(times.size())));
  };
  EXPECT_EQ(best({320, 0, 305, 340}), 305);
  EXPECT_EQ(best({0, 0}), 0);
  EXPECT_EQ(best({}), 0);
  EXPECT_EQ(best({-5, 400}), 400);
}

TEST_F(KVRunDetailMoreViewControllerTest, RowsShowTheSplitPaceAndTheTimeSoFar) {
  // Six splits over 5.3 km leave five rows, so the closing 90 never appears and cannot become the
  // best pace.
  open(5300, {300, 310, 6001, 0, 330, 90});
  ASSERT_EQ(table()->numberOfRowsInSection(0), 5u);
  // The summary holds 0.3 as a float and the expectation uses a double; they are compared as
  // formatted texts, not as numbers.
  EXPECT_EQ(text(screen->averagePaceLbl), KVSportUnitsTool::paceStringByAveragePace(0.3));
  EXPECT_EQ(text(screen->bestPaceLbl), "05'00\"");
  EXPECT_EQ(text(screen->titleLbl), "run_runningDetail_lbl_detail");
  struct Row {
    size_t index;
    std::string number, pace, total;
  };
  // The pace is capped for display but the running total is not. The third split of 6001 s would
  // read 100'01" and shows 99'59", while its total is 300 + 310 + 6001 = 6611 s, or 01:50:11. The
  // zero split leaves the total unchanged, and 330 more makes 6941 s, or 01:55:41.
  for (const Row& r : {Row{0, "1", "05'00\"", "00:05:00"}, Row{2, "3", "99'59\"", "01:50:11"},
                       Row{3, "4", "00'00\"", "01:50:11"}, Row{4, "5", "05'30\"", "01:55:41"}}) {
    SCOPED_TRACE(r.number);
    auto cell = row(r.index);
    ASSERT_TRUE(cell);
    EXPECT_EQ(text(cell->indexContent), r.number);
    EXPECT_EQ(text(cell->unitLabel), "run_history_lbl_km");
    EXPECT_EQ(text(cell->paceContent), r.pace);
    EXPECT_EQ(text(cell->spentTimeContent), r.total);
    EXPECT_EQ(cell->selectionStyle(), platform::ui::TableViewCellSelectionStyle::none);
  }
  auto header = screen->tableViewHeader;
  ASSERT_TRUE(header);
  EXPECT_EQ(text(header->paceTitle), "run_runningDetail_lbl_pace");
  EXPECT_EQ(header->view()->frame().size.height, KVRunDetailMoreViewController::kHeaderHeight);
}

TEST_F(KVRunDetailMoreViewControllerTest, InMilesTheMileSplitsAreShownWithTheMileLabel) {
  KVUserInfo::setUnitSettingsReader(
      [] { return std::optional<KVUserUnitCodes>(KVUserUnitCodes{.distance = KVDistanceUnit::mile}); });
  // The unit is set in two places, the settings reader and the units tool, and this test sets both
  // before the screen is opened.
  KVSportUnitsTool::setupUnitType(1);
  // Both split texts are given so that a mix-up would show. The fourth mile split of 200 s is
  // beyond the three whole miles; were it kept, the best pace would be 03'20" instead of 470 s, or
  // 07'50".
  open(5300, {300, 310, 305, 320, 330, 90}, {480, 500, 470, 200});
  ASSERT_EQ(table()->numberOfRowsInSection(0), 3u) << "3.29 miles: three whole miles";
  auto cell = row(1);
  ASSERT_TRUE(cell);
  EXPECT_EQ(text(cell->unitLabel), "run_history_lbl_mile");
  EXPECT_EQ(text(cell->paceContent), "08'20\"");
  EXPECT_EQ(text(screen->bestPaceLbl), "07'50\"");
}

TEST_F(KVRunDetailMoreViewControllerTest, ALongPageIsSharedWholeAndTheLayoutComesBack) {
  std::vector<int64_t> times(30, 300);
  open(30000, times);
  // Both heights are read before the tap, because they are compared with the layout again once the
  // picture has been made.
  const double screenHeight = platform::ui::Screen::main().bounds().size.height;
  const double tableHeight = table()->frame().size.height;
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(KVRunDetailMoreViewController::kShareId)));
  world.settle();
  ASSERT_TRUE(screen->destineImage);
  // The picture is the screen with the table's visible height exchanged for its full content:
  // thirty rows and the header.
  const double page = screenHeight + 30 * KVRunDetailMoreViewController::kRowHeight +
                      KVRunDetailMoreViewController::kHeaderHeight - tableHeight;
  EXPECT_NEAR(screen->destineImage->size().height, page, 1);
  EXPECT_EQ(screen->view()->frame().size.height, screenHeight);
  EXPECT_EQ(table()->frame().size.height, tableHeight);
  EXPECT_EQ(screen->topView.lock()->subviews().size(), 4u) << "the dated title goes again";
  const auto events = platform::analytics::UsageAnalytics::shared()->events();
  // Calling back() on an empty list is undefined, so the test stops here if no event was recorded.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "RunShareRunDetailedPage");
  auto operation = KVShareOperation::sharedInstance();
  EXPECT_EQ(operation->viewController(), screen);
  EXPECT_EQ(operation->contentType(), 1u);
  auto content = std::dynamic_pointer_cast<ZRSocialShareImageProtocol>(operation->shareProtocol());
  ASSERT_TRUE(content);
  auto bytes = content->zrShareImageWithImageData();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(content->zrShareImageWithTitle(), "Tarlina");
}

TEST_F(KVRunDetailMoreViewControllerTest, APageTallerThanAPictureMayBeIsScaledToFit) {
  std::vector<int64_t> times(400, 300);
  open(400000, times);
  ASSERT_TRUE(screen->combineImges());
  // The two bounds together show that the picture is scaled and not cut: its pixels stay within
  // the limit while its size in points still exceeds the height of all 400 rows.
  EXPECT_LE(screen->destineImage->pixelHeight(), KVRunDetailMoreViewController::kMaxImageSide);
  EXPECT_GT(screen->destineImage->size().height, 400 * KVRunDetailMoreViewController::kRowHeight);
  EXPECT_EQ(screen->view()->frame().size.height, platform::ui::Screen::main().bounds().size.height);
}

TEST_F(KVRunDetailMoreViewControllerTest, FooterTextsAndTheTitleDate) {
  EXPECT_EQ(KVRunDetailMoreViewController::valideDateString(5), "05");
  EXPECT_EQ(KVRunDetailMoreViewController::valideDateString(10), "10");
  const base::DateComponents now = base::Calendar::components(platform::Clock::current().now());
  // The expected text comes from a clock reading taken just before, so both must fall within the
  // same minute.
  EXPECT_EQ(KVRunDetailMoreViewController::getCurrentTime(),
            base::stringWithFormat("%d/%02d/%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute));
  open(1000, {300});
  EXPECT_EQ(screen->getTrackTime(),
            base::Calendar::format(base::Date::fromTimeIntervalSince1970(1772431500), "yyyy年MM月dd"));
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(KVRunDetailMoreViewController::kBackId)));
  world.advance(1);
  // One controller remains after going back, the one beneath this screen.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace
