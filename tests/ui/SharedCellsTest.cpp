/*
 * Tests three pieces shared by lists: a cell whose separator lines depend on its row's place in
 * the section, an option cell whose mode sets the inset of its bottom line, and a record of marked
 * rows. The first runs inside a grouped table fed by Groups and is checked down to rendered
 * pixels; the second is laid out by itself, and the third needs no view.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UiPasses.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/lists/KVCellMarkSource.h"
#include "ui/lists/KVMDTableViewCell.h"
#include "ui/lists/KVMultipleLineCell.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Encodes the lines as three characters for top, middle and bottom, with a dash for a hidden one:
// "T-B" means the outer two show.
std::string lines(const KVMDTableViewCell& cell) {
  std::string shown;
  shown += cell.topLineView()->isHidden() ? "-" : "T";
  shown += cell.middleLineView()->isHidden() ? "-" : "M";
  shown += cell.bottomLineView()->isHidden() ? "-" : "B";
  return shown;
}

// A grouped list of sections of KVMDTableViewCell rows, styled by their place.
class Groups : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<std::string>> sections;
  std::optional<size_t> numberOfSectionsInTableView(TableView&) override { return sections.size(); }
  size_t tableViewNumberOfRowsInSection(TableView&, size_t s) override { return sections[s].size(); }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
    // The unchecked cast holds because the cells filed under "md" are created on the next line. A
    // reused cell still carries its former text and lines, so both are set again.
    auto cell = std::static_pointer_cast<KVMDTableViewCell>(table.dequeueReusableCellWithIdentifier("md"));
    if (!cell) cell = TableViewCell::make<KVMDTableViewCell>(TableViewCellStyle::plain, "md");
    cell->textLabel()->setText(sections[path.section][path.row]);
    // The whole section is passed along because a row is last only in relation to the section's
    // length.
    cell->applyStyleAtIndexPathInDataSource(path, sections[path.section]);
    return cell;
  }
};

TEST(SharedCellsTest, GroupLinesFollowTheRowsPlace) {
  UiWorld world;
  auto groups = std::make_shared<Groups>();
  groups->sections = {{"alone"}, {"first", "middle", "last"}, {"one", "two"}};
  auto table = TableView::create(Rect::make(0, 0, 375, 667), TableViewStyle::grouped);
  table->dataSource = groups;
  table->delegate = groups;
  world.keyWindow()->addSubview(table);
  world.settle();
  // The top line marks a section's first row and the bottom line its last; a boundary between two
  // rows is the middle line of the lower one. A row alone has both outer lines.
  const std::vector<std::pair<IndexPath, std::string>> expected = {{{0, 0}, "T-B"}, {{1, 0}, "T--"}, {{1, 1}, "-M-"},
                                                                   {{1, 2}, "-MB"}, {{2, 0}, "T--"}, {{2, 1}, "-MB"}};
  for (const auto& [path, shown] : expected) {
    auto cell = std::static_pointer_cast<KVMDTableViewCell>(table->cellForRowAtIndexPath(path));
    ASSERT_NE(cell, nullptr) << path;
    EXPECT_EQ(lines(*cell), shown) << path;
  }

  auto cell = std::static_pointer_cast<KVMDTableViewCell>(table->cellForRowAtIndexPath({1, 1}));
  world.settle();
  // One device pixel in points, 0.5 at a scale of 2. The bottom line then starts at 43.5 in a row
  // of 44.
  const double pixel = 1 / Screen::main().scale();
  EXPECT_EQ(cell->topLineView()->frame(), Rect::make(0, 0, 375, pixel));
  EXPECT_EQ(cell->middleLineView()->frame(), Rect::make(16, 0, 375 - 32, pixel));
  EXPECT_EQ(cell->bottomLineView()->frame(), Rect::make(0, 44 - pixel, 375, pixel));
  EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), KVAppColor::kvCellSelectionColor());

  UiDriver driver(world.keyWindow());
  ASSERT_TRUE(driver.selectRow(table, {1, 1}));
  EXPECT_TRUE(cell->isSelected());
  EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());
  // UIKit cells clear their subviews' backgrounds on selection, which would make thin lines
  // vanish. The colour is therefore checked after selecting, highlighting and selecting another
  // row.
  for (const auto& line : {cell->topLineView(), cell->middleLineView(), cell->bottomLineView()}) {
    EXPECT_EQ(line->backgroundColor(), KVAppColor::kvLightSeperatorColor()) << "the lines stay while selected";
  }
  cell->setHighlighted(true, false);
  EXPECT_EQ(cell->middleLineView()->backgroundColor(), KVAppColor::kvLightSeperatorColor());

  table->selectRowAtIndexPath({1, 2}, false, TableViewScrollPosition::none);
  EXPECT_EQ(cell->middleLineView()->backgroundColor(), KVAppColor::kvLightSeperatorColor());
  runPasses();
  auto image = Renderer::imageOfScreen(2, currentMediaTime());
  ASSERT_TRUE(image.ok());
  UiDriver::keepRendering(image.value(), "grouped-table-selected-row");
  // A selected row's background shows the selection colour (translucent, over the white cell) beside its text.
  const Rect selected = table->rectForRowAtIndexPath({1, 2});
  const auto c = KVAppColor::kvCellSelectionColor();
  // The point at x = 360 lies right of the text. The row's table coordinates serve as screen
  // coordinates because the table starts at the origin and is not scrolled.
  const auto p = image.value().pixel(2 * 360, static_cast<int>(2 * selected.midY()));
  // Blends a component over white: 0 at an alpha of 0.1 leaves 255 * 0.9 = 229.5, so the
  // comparisons allow 1 for rounding.
  const auto over = [&](double component) { return 255 * (component * c.alpha + (1 - c.alpha)); };
  EXPECT_NEAR(p.r, over(c.red), 1);
  EXPECT_NEAR(p.g, over(c.green), 1);
  EXPECT_NEAR(p.b, over(c.blue), 1);
}

TEST(SharedCellsTest, MultipleLineCellModesSetTheBottomInsets) {
  UiWorld world;
  auto cell = TableViewCell::make<KVMultipleLineCell>(TableViewCellStyle::plain, "option");
  cell->setFrame(Rect::make(0, 0, 320, 44));
  struct Case {
    int mode;
    double inset;
    bool topHidden;
  };
  // One cell goes through the modes in this order. Mode 7 follows mode 2 and keeps its inset of 0
  // and its hidden top line, so moving that row would change what it must expect.
  for (const auto& c : std::vector<Case>{{0, 15, false}, {1, 15, true}, {2, 0, true}, {7, 0, true}}) {
    cell->setupCellWithModeAndTitle(c.mode, "kg");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->buttomLineLeftLC()->constant(), c.inset) << c.mode;
    // The right constant is negative to pull the line inwards; with 15 on either side it is 320 -
    // 30 = 290 wide.
    EXPECT_EQ(cell->buttomLineRightLC()->constant(), -c.inset) << c.mode;
    EXPECT_EQ(cell->buttomLineLeftLC()->firstItem()->frame().size.width, 320 - 2 * c.inset) << c.mode;
    EXPECT_EQ(cell->topLineView()->isHidden(), c.topHidden) << c.mode << (c.mode == 7 ? " (unknown: unchanged)" : "");
  }
  EXPECT_EQ(cell->titleLbl()->text(), "kg");
  cell->setMarkImgHidden(true);
  EXPECT_TRUE(cell->selectedMarkImgView()->isHidden());
  cell->setMarkImgHidden(false);
  EXPECT_FALSE(cell->selectedMarkImgView()->isHidden());
}

TEST(SharedCellsTest, MarkSourceTogglesRows) {
  using P = IndexPath;
  struct Case {
    const char* name;
    bool multiple;
    bool emptyAble;
    std::vector<P> before;
    P tap;
    std::vector<P> after;
  };
  for (const auto& c : std::vector<Case>{
           {"single: replaces the section's mark", false, true, {{0, 1}, {1, 0}}, {0, 2}, {{1, 0}, {0, 2}}},
           {"single, empty allowed: unmarks", false, true, {{0, 1}}, {0, 1}, {}},
           {"single, never empty: stays", false, false, {{0, 1}}, {0, 1}, {{0, 1}}},
           {"multiple: adds beside the others", true, true, {{0, 1}, {0, 3}}, {0, 2}, {{0, 1}, {0, 3}, {0, 2}}},
           {"multiple: unmarks one", true, true, {{0, 1}, {0, 3}}, {0, 1}, {{0, 3}}}}) {
    // The comparison depends on order, and a new mark goes to the end. In the first case {0, 1} is
    // dropped, {1, 0} stays because it belongs to another section, and {0, 2} is appended.
    auto source = KVCellMarkSource::initWithDefaultMarkedAry(c.before);
    source.setNeedMultipleSelected(c.multiple);
    source.setIsEmptyAble(c.emptyAble);
    EXPECT_EQ(source.updateCellMarkWithIndexPath(c.tap), c.after) << c.name;
    EXPECT_EQ(source.markedAry(), c.after) << c.name;
  }
  EXPECT_TRUE(KVCellMarkSource::initWithDefaultMarkedAry(std::nullopt).markedAry().empty());
}

}  // namespace
