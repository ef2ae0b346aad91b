#include "ui/lists/CellHeightCache.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST_F(CellHeightCacheTest, AReloadOrAnotherWidthDropsTheHeights) {
  height({1, 0}, std::string(25, 'x'));
  ui::CellHeightCache::reloadData(*table_);
  EXPECT_EQ(height({1, 0}, std::string(5, 'x')), 30) << "measured again after the reload";

  table_->setFrame({{0, 0}, {160, 400}});
  EXPECT_EQ(height({1, 0}, std::string(25, 'x')), 40) << "20 characters a line at the new width";
  EXPECT_EQ(configured_, 3);
  EXPECT_EQ(height({1, 0}, ""), 40);
  EXPECT_EQ(configured_, 3);
}

TEST_F(CellHeightCacheTest, AnIdentifierWithoutRegistrationAnswersTheRowHeightAndKeepsNothing) {
  table_->rowHeight = 61;
  EXPECT_EQ(height({0, 0}, "x", "unknown"), 61);
  EXPECT_EQ(configured_, 0);
  EXPECT_EQ(ui::CellHeightCache::of(*table_).measureCount(), 0u);
  EXPECT_EQ(height({0, 0}, "x"), 30) << "the same path under a registered identifier is its own entry";
}

}  // namespace
