/*
 * Builds the rows, section bar and header of the run history and checks the texts, icons,
 * visibility and frames they derive from run data. The run() helper supplies one fixed run whose
 * source, sync state and type vary, and views are fed through updateWithItem or their setters.
 * Expected labels are mostly string keys, compared as they stand. Several tests reuse one row for
 * many items, so each update also has to undo what the previous one left. The last test puts real
 * rows into a table and follows a swipe through to the data source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSDateKVLib.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/run/KVRunHistorySectionView.h"
#include "screens/run/KVRunHistoryTableViewCell.h"
#include "screens/run/KVRunHistoryTableViewHeader.h"
#include "screens/run/KVSportHistoryTableViewCell.h"
#include "screens/run/RunScreens.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportStatItem.h"
#include "support/ui/ScreenWorld.h"
#include "support/ui/UiQuery.h"

namespace {

using platform::ui::Rect;

// The figures agree with each other: 1712 seconds over 5230 metres is about 0.3273 seconds per
// metre. Change them together, because the distance and time texts expected below are derived from
// them.
KVSportRunSummaryItem run(const char* source, bool synced, uint64_t type = 1) {
  KVSportRunSummaryItem item;
  item.trackId = 1772409600;  // 2026-03-02 00:00 UTC
  item.source = std::string(source);
  item.isSynced = synced;
  item.type = type;
  item.dis = 5230;
  item.run_time = 1712;
  item.avg_pace = 0.3273f;
  return item;
}

class RunHistoryRowsTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes GoogleTest skip the test body, so no row is loaded from a nib
  // after a failed registration.
  void SetUp() override { ASSERT_TRUE(screens::run::registerRunScreens().ok()); }
  tarlin::test::ScreenWorld world;
};

// The watch marker wins over the unsynced one: a watch run shows its source whether or not it is
// synced. A phone run is marked just while unsynced, and once synced both the label and its image
// are hidden.
TEST_F(RunHistoryRowsTest, SourceMarkerPrecedenceAndTypeTable) {
  auto row = KVSportHistoryTableViewCell::fromNib();
  ASSERT_TRUE(row);
  struct Marker {
    const char* source;
    bool synced;
    const char* text;  // null: hidden
  };
  for (const Marker& m : {Marker{KVSportWatchRunSource, false, "run_history_lbl_fromSouce"},
                          Marker{KVSportWatchRunSource, true, "run_history_lbl_fromSouce"},
                          Marker{KVSportPhoneRunSource, false, "run_history_lbl_unsynced"},
                          Marker{KVSportPhoneRunSource, true, nullptr}}) {
    row->updateWithItem(run(m.source, m.synced));
    auto label = row->sourceLabel.lock();
    EXPECT_EQ(label->isHidden(), m.text == nullptr) << m.source << m.synced;
    if (m.text) EXPECT_EQ(label->text(), m.text);
    EXPECT_EQ(row->sourceImageView.lock()->isHidden(), m.text == nullptr);
  }
  struct Type {
    uint64_t type;
    std::string label;
    const char* icon;  // the icon after the type (from the run row before it)
  };
  // The order of these entries matters, because one row is updated through all of them. Type 9 is
  // unknown to the row: its label falls back to the run name, but the image is left alone and
  // still shows the cross-country icon set by type 7.
  const std::vector<Type> types = {
      {1, "run_history_type_name_run", "run_result_run_icon"},
      {2, "run_history_type_name_distance", "run_result_run_icon"},
      {3, "卡路里", "run_result_run_icon"},
      {4, "run_history_type_name_time", "run_result_run_icon"},
      {5, "间歇", "run_result_run_icon"},
      {6, "run_history_type_name_walking", "run_result_walk_icon"},
      {7, "run_history_type_name_cross_country", "run_result_cross_country_icon"},
      {9, "run_history_type_name_run", "run_result_cross_country_icon"},
  };
  for (const Type& t : types) {
    row->updateWithItem(run(KVSportPhoneRunSource, true, t.type));
    EXPECT_EQ(row->runTypeLabel.lock()->text(), t.label) << t.type;
    EXPECT_EQ(row->runTypeImageView.lock()->image()->name(), t.icon) << t.type;
  }
  // The row still shows the last item: 5230 metres become 5.23, and 1712 seconds are 28 * 60 + 32,
  // hence 00:28:32.
  EXPECT_EQ(row->distanceLabel.lock()->text(), "5.23");
  EXPECT_EQ(row->consumeTimeLabel.lock()->text(), "00:28:32");
  EXPECT_EQ(row->unitLabel.lock()->text(), "run_history_lbl_km");
}

TEST_F(RunHistoryRowsTest, StartTimeFollowsTheClockStyle) {
  // Time zone and locale are process-wide defaults. Restoring them in a destructor also covers the
  // early return of a failed ASSERT, so later tests do not inherit them.
  struct Restore {
    std::string zone = base::Calendar::defaultTimeZone(), locale = base::Calendar::defaultLocale();
    ~Restore() {
      base::Calendar::setDefaultTimeZone(zone);
      base::Calendar::setDefaultLocale(locale);
    }
  } restore;
  // UTC makes the clock time equal to the offset added below: 21 * 3600 + 5 * 60 seconds after
  // midnight is 21:05.
  base::Calendar::setDefaultTimeZone("UTC");
  const int64_t evening = 1772409600 + 21 * 3600 + 5 * 60;
  base::Calendar::setDefaultLocale("en_GB");
  // Confirms that the locale really switched the clock style. Otherwise the comparison below could
  // exercise the wrong branch.
  ASSERT_TRUE(NSDateKVLib::is24hour());
  EXPECT_EQ(KVSportHistoryTableViewCell::startTimeText(evening),
            base::Calendar::format(base::Date::fromTimeIntervalSince1970(evening), "dayDetail_24_monthAndDayAndTime",
                                   base::DateLocale::Default));
  base::Calendar::setDefaultLocale("en_US");
  ASSERT_FALSE(NSDateKVLib::is24hour());
  // In the 24-hour style one format covers date and time. In the 12-hour style the date is
  // formatted alone, and the time, converted from its 24-hour string, is appended after a space.
  const std::string text = KVSportHistoryTableViewCell::startTimeText(evening);
  const std::string time = NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString("21:05");
  EXPECT_EQ(text, base::Calendar::format(base::Date::fromTimeIntervalSince1970(evening), "dayDetail_12_monthAndDay",
                                         base::DateLocale::Default) +
                      " " + time);
  EXPECT_EQ(time.find("21"), std::string::npos) << time;
}

TEST_F(RunHistoryRowsTest, SectionBarFramesAndAMonthWithoutRuns) {
  auto bar = KVRunHistorySectionView::create(Rect::make(0, 0, 375, 32));
  EXPECT_EQ(bar->topLineView->frame(), Rect::make(0, 0, 375, 0.5));
  EXPECT_EQ(bar->dateLabel->frame(), Rect::make(15, 0, 100, 32));
  // The distance label ends 15 points from the right edge, mirroring the date label on the left:
  // 260 + 100 = 375 - 15.
  EXPECT_EQ(bar->distanceLabel->frame(), Rect::make(260, 0, 100, 32));
  EXPECT_EQ(bar->bottomLineView->frame(), Rect::make(0, 31.5, 375, 0.5));
  bar->setDateString("2026-03");
  // A month without runs still shows a figure with its unit instead of an empty label.
  bar->setDistance(0);
  EXPECT_EQ(bar->dateLabel->text(), "2026-03");
  EXPECT_EQ(bar->distanceLabel->text(), "0.00run_history_lbl_km");
  bar->setDistance(12345);
  ASSERT_TRUE(bar->distanceLabel->attributedText());
  EXPECT_EQ(bar->distanceLabel->attributedText()->runs().size(), 2u);
}

TEST_F(RunHistoryRowsTest, HeaderCountsRunsAndTitlesFollowTheUnit) {
  // The reader has to be in place before the header is loaded, because the titles are checked
  // before any item is set. It is static state, so the end of the test clears it again.
  KVUserInfo::setUnitSettingsReader(
      [] { return std::optional<KVUserUnitCodes>(KVUserUnitCodes{.distance = KVDistanceUnit::mile}); });
  auto header = KVRunHistoryTableViewHeader::fromNib();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->distanceTitle.lock()->text(), "run_history_lbl_totalDistance_mile");
  EXPECT_EQ(header->timeTitle.lock()->text(), "run_history_lbl_totalTimes");
  KVSportStatItem totals;
  totals.dis = 42195;
  totals.count = 7;
  // A conspicuous run time that must not show up: the field called timeContent displays the count.
  totals.run_time = 99999;
  totals.calorie = 2800;
  header->updateWithItem(totals);
  EXPECT_EQ(header->timeContent.lock()->text(), "7") << "runs, not time";
  EXPECT_EQ(header->calorieContent.lock()->text(), "2800");
  world.keyWindow()->addSubview(header);
  // The gradient is checked after the header has been put into a window and laid out. As the first
  // sublayer it lies behind the other content of its view.
  world.settle();
  ASSERT_TRUE(header->gradient);
  EXPECT_EQ(header->gradient->locations, (std::vector<double>{0, 0.7, 1}));
  EXPECT_EQ(header->topBgView.lock()->layer()->sublayers().front(), header->gradient);
  KVUserInfo::setUnitSettingsReader(nullptr);
}

TEST_F(RunHistoryRowsTest, OlderRowBadges) {
  auto row = platform::ui::TableViewCell::make<KVRunHistoryTableViewCell>();
  EXPECT_EQ(row->syncStatusLabel->text(), "run_history_lbl_unsynced");
  struct Badge {
    int64_t state;
    bool fresh;
    const char* text;  // null: hidden
  };
  // The two setters read the same number differently: state 0 shows a badge through setFsSyncState
  // but hides it through setFsNewSyncState. States 3 and 9 share one text.
  for (const Badge& b : {Badge{0, false, "未上传云端"}, Badge{3, false, "本地仅概要"}, Badge{9, false, "本地仅概要"},
                         Badge{2, true, "新云端下载"}, Badge{0, true, nullptr}}) {
    b.fresh ? row->setFsNewSyncState(b.state) : row->setFsSyncState(b.state);
    EXPECT_EQ(row->fsSyncStateLabel->isHidden(), b.text == nullptr) << b.state;
    if (b.text) EXPECT_EQ(row->fsSyncStateLabel->text(), b.text);
  }
  row->updateWithItem(run(KVSportPhoneRunSource, true));
  EXPECT_TRUE(row->syncStatusLabel->isHidden());
}

// A swiped row shows the white bin over its delete button, which still deletes.
class Rows : public platform::ui::TableViewDataSource {
 public:
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) override { return count; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(platform::ui::TableView&,
                                                                              const platform::ui::IndexPath&) override {
    auto row = KVSportHistoryTableViewCell::fromNib();
    row->updateWithItem(run(KVSportPhoneRunSource, true));
    return row;
  }
  std::optional<bool> tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                                     const platform::ui::IndexPath&) override {
    return true;
  }
  // A caller cannot tell from a virtual method whether it was overridden, so the data source
  // states explicitly that it handles the commit.
  bool implementsCommitEditingStyle() const override { return true; }
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView&, platform::ui::TableViewCellEditingStyle,
                                                    const platform::ui::IndexPath&) override {
    // Counts the call without removing a row, so the table keeps reporting three rows.
    deletes += 1;
  }
  size_t count = 3;
  int deletes = 0;
};

TEST_F(RunHistoryRowsTest, ASwipedRowShowsTheWhiteBin) {
  auto screen = platform::ui::ViewController::create();
  world.setRoot(screen);
  auto table = platform::ui::TableView::create(screen->view()->bounds());
  auto rows = std::make_shared<Rows>();
  table->dataSource = rows;
  table->rowHeight = KVSportHistoryTableViewCell::kRowHeight;
  screen->view()->addSubview(table);
  world.settle();
  // The index path is section 0, row 1, the middle one of three. The half second after it lets the
  // confirmation view appear before it is looked up.
  ASSERT_TRUE(world.driver().swipeToDelete(table, {0, 1}));
  world.advance(0.5);
  auto cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell && cell->deleteConfirmationView());
  const auto& button = cell->deleteConfirmationView()->button();
  auto bin = tarlin::test::UiQuery(button).identifier("run.history.deleteBin").one<platform::ui::View>();
  ASSERT_TRUE(bin);
  // The bin covers the button, so it must not take touches itself. The tap below has to reach the
  // button and commit the deletion once.
  EXPECT_FALSE(bin->isUserInteractionEnabled());
  EXPECT_EQ(bin->subviews().front()->frame().size, (platform::ui::Size{25, 25}));
  ASSERT_TRUE(world.driver().tap(button));
  EXPECT_EQ(rows->deletes, 1);
}

}  // namespace
