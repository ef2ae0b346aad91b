/*
 * Checks a table that refuses content offsets outside a band, first by setting offsets directly
 * and then through simulated drags. The band runs from minus the maximum to the minimum, and both
 * ends are excluded. A refused offset leaves the table at its last accepted one, which is also how
 * a drag or glide comes to a stop at the limit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/lists/KVLimitTableView.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

class Rows : public TableViewDataSource {
 public:
  // Enough rows for the table to scroll past 400, which the last check of the drag test needs.
  size_t tableViewNumberOfRowsInSection(TableView&, size_t) override { return 40; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override {
    return TableViewCell::make();
  }
};

TEST(KVLimitTableViewTest, OffsetsOutsideTheBandAreRefused) {
  UiWorld world;  // 667 points high: the pull-down limit is 66.7
  auto table = KVLimitTableView::create(Rect::make(0, 0, 375, 600));
  EXPECT_DOUBLE_EQ(table->maxDraggingOffsetY(), 66.7);
  // By default the upward limit is so large that it does not restrict scrolling.
  EXPECT_EQ(table->minDraggingOffsetY(), std::numeric_limits<double>::max());
  struct Case {
    double max, min, y;
    bool taken;
  };
  for (const auto& c : std::vector<Case>{{66.7, 1e308, -60, true},
                                         {66.7, 1e308, -70, false},
                                         {0, 1e308, 0, false},
                                         {0, 1e308, 0.5, true},
                                         {10, 300, 299, true},
                                         {10, 300, 300, false}}) {
    table->setMaxDraggingOffsetY(c.max);
    table->setMinDraggingOffsetY(c.min);
    // 123 lies inside the band of each case, so it is accepted and serves as the value a refused
    // offset must leave standing.
    table->setContentOffset({0, 123});
    table->setContentOffset({0, c.y}, false);
    EXPECT_EQ(table->contentOffset().y, c.taken ? c.y : 123) << c.y << " within " << -c.max << ".." << c.min;
  }
}

TEST(KVLimitTableViewTest, DragsAndDecelerationStayInTheBand) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto rows = std::make_shared<Rows>();
  auto table = KVLimitTableView::create(Rect::make(0, 0, 375, 600), TableViewStyle::grouped);
  table->dataSource = rows;
  table->setMinDraggingOffsetY(500);
  world.keyWindow()->addSubview(table);
  world.settle();
  std::vector<double> seen;
  table->addContentOffsetObserver([&](ScrollView& s) { seen.push_back(s.contentOffset().y); });
  driver.drag(table, {0, 300});
  // Checked before the second drag. The 300-point pull is far more than 66.7, so offsets past the
  // limit must have been refused on the way.
  for (double y : seen) EXPECT_GT(y, -66.7);
  EXPECT_EQ(table->contentOffset().y, 0) << "sprung back";
  driver.drag(table, {0, -200}, Point{0, 900});
  for (double y : seen) EXPECT_LT(y, 500);
  EXPECT_GT(table->contentOffset().y, 400) << "the glide stopped at its last offset inside the band";
}

}  // namespace
