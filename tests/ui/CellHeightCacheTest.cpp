/*
 * Checks how row heights are measured, kept and dropped for a table. The height helper asks the
 * table's cache, which configures a layout cell only when it has no height for that row. The
 * counters made_ and configured_ therefore tell a fresh measurement from a kept height, and a text
 * passed for a kept row has no effect.
 */
#include "ui/lists/CellHeightCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;

// A cell whose height follows its text and its width: 20 pt, plus 10 pt per
// started line of 8-pt characters.
class WrappingCell final : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  Size sizeThatFits(const Size& size) const override {
    // At least one character fits on a line, which avoids a division by zero for widths under 8.
    // At width 80 a line takes 10 characters, so 25 need 3 lines and give 20 + 30 = 50.
    const double perLine = std::max(1.0, std::floor(size.width / 8));
    return {size.width, 20 + 10 * std::ceil(static_cast<double>(text.size()) / perLine)};
  }
  std::string text;
};

class CellHeightCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = TableView::create({{0, 0}, {80, 400}});
    table_->registerCellForReuseIdentifier("wrap", [this](const std::string& id) {
      ++made_;
      return TableViewCell::make<WrappingCell>(TableViewCellStyle::plain, id);
    });
  }
  double height(const IndexPath& path, const std::string& text, const std::string& id = "wrap") {
    return ui::CellHeightCache::of(*table_).heightForCellWithIdentifierCacheByIndexPathConfiguration(
        *table_, id, path, [&](TableViewCell& cell) {
          ++configured_;
          // The cast holds because "wrap" is the only registered identifier and its factory makes
          // a WrappingCell. An unregistered one does not get as far as this callback.
          static_cast<WrappingCell&>(cell).text = text;
        });
  }

  tarlin::test::UiWorld world_;
  std::shared_ptr<TableView> table_;
  int made_ = 0;
  int configured_ = 0;
};

TEST_F(CellHeightCacheTest, EachRowIsMeasuredOnceAtTheTablesWidthFromOneLayoutCell) {
  EXPECT_EQ(height({0, 0}, std::string(25, 'x')), 50) << "10 characters a line: 3 lines";
  EXPECT_EQ(height({0, 1}, "short"), 30);
  EXPECT_EQ(height({0, 0}, "ignored now"), 50) << "kept for the index path";
  EXPECT_EQ(configured_, 2);
  EXPECT_EQ(made_, 1) << "one layout cell for the identifier";
  EXPECT_EQ(ui::CellHeightCache::of(*table_).measureCount(), 2u);
}

// The table's rows of one section, for the reloads and updates.
class Rows final : public TableViewDataSource {
 public:
  size_t count = 2;
  size_t tableViewNumberOfRowsInSection(TableView&, size_t) override { return count; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
    return table.dequeueReusableCellWithIdentifierForIndexPath("wrap", path);
  }
};

TEST_F(CellHeightCacheTest, AnyChangeOfTheTablesDataOrWidthDropsTheHeights) {
  auto rows = std::make_shared<Rows>();
  table_->dataSource = rows;
  table_->reloadData();
  struct Case {
    const char* change;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"a reload of the table", [&] { table_->reloadData(); }},
      {"an inserted row",
       [&] {
         // The count changes first, so the data source already answers with the new number of rows
         // when the table asks during the update.
         rows->count = 3;
         table_->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::none);
       }},
      {"a deleted row",
       [&] {
         rows->count = 2;
         table_->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::none);
       }},
      {"another width",
       [&] {
         table_->setFrame({{0, 0}, {160, 400}});
       }},
  };
  for (const Case& c : cases) {
    // Makes sure that a height is kept before the change. Without it the second call would measure
    // in any case and prove nothing.
    height({0, 0}, std::string(25, 'x'));
    c.apply();
    const int before = configured_;
    height({0, 0}, std::string(5, 'x'));
    EXPECT_EQ(configured_, before + 1) << "measured again after " << c.change;
  }
  // At the new width of 160 a line takes 20 characters, so measuring these 25 would give 2 lines
  // and 40. The answer 30 shows that the height from the last pass is still used.
  EXPECT_EQ(height({0, 0}, std::string(25, 'x')), 30) << "kept until the next change: 5 characters, one line";
  EXPECT_EQ(height({0, 0}, std::string(25, 'x')), 30);
}

// With no cell to measure, the table's own rowHeight is the answer, and neither the configuration
// nor the measure count moves.
TEST_F(CellHeightCacheTest, AnIdentifierWithoutRegistrationAnswersTheRowHeightAndKeepsNothing) {
  table_->rowHeight = 61;
  EXPECT_EQ(height({0, 0}, "x", "unknown"), 61);
  EXPECT_EQ(configured_, 0);
  EXPECT_EQ(ui::CellHeightCache::of(*table_).measureCount(), 0u);
  EXPECT_EQ(height({0, 0}, "x"), 30) << "the same path under a registered identifier is its own entry";
}

}  // namespace
