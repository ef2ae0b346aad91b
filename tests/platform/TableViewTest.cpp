#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Rows named "s.r"; answers what the test sets and writes down what it is asked.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<std::string>> sections{{}};
  int cellsMade = 0;
  std::vector<IndexPath> asked;
  std::vector<std::string> events;
  std::optional<double> tallRowHeight;
  std::optional<std::optional<IndexPath>> willSelect;
  std::optional<TableViewCellEditingStyle> editingStyle;
  std::vector<std::pair<TableViewCellEditingStyle, IndexPath>> commits;

  explicit Rows(size_t count = 0) {
    for (size_t r = 0; r < count; ++r) sections[0].push_back("0." + std::to_string(r));
  }

  std::optional<size_t> numberOfSectionsInTableView(TableView&) override { return sections.size(); }
  size_t tableViewNumberOfRowsInSection(TableView&, size_t section) override { return sections[section].size(); }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
    asked.push_back(path);
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      cell = TableViewCell::make(TableViewCellStyle::plain, "row");
      ++cellsMade;
    }
    cell->textLabel()->setText(sections[path.section][path.row]);
    return cell;
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle style,
                                                    const IndexPath& path) override {
    commits.emplace_back(style, path);
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& path) override {
    if (tallRowHeight && path.row == 1) return tallRowHeight;
    return std::nullopt;
  }
  std::optional<std::optional<IndexPath>> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("willSelect " + name(p));
    return willSelect;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("didSelect " + name(p));
  }
  std::optional<std::optional<IndexPath>> tableViewWillDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("willDeselect " + name(p));
    return std::nullopt;
  }
  void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("didDeselect " + name(p));
  }
  std::optional<TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(TableView&,
                                                                                  const IndexPath&) override {
    return editingStyle;
  }

  std::string name(const IndexPath& p) const { return sections[p.section][p.row]; }
};

struct Fixture {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Rows> rows;
  std::shared_ptr<TableView> table = TableView::create(Rect::make(0, 0, 375, 667));

  explicit Fixture(size_t count) : rows(std::make_shared<Rows>(count)) {
    table->dataSource = rows;
    table->delegate = rows;
    world.keyWindow()->addSubview(table);
    world.settle();
  }
  std::vector<std::string> shownTexts() const {
    std::vector<std::string> texts;
    for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }
};

TEST(TableViewTest, MakesCellsForVisibleRowsOnlyAndReusesThem) {
  Fixture f(100);
  // 667 points show rows 0 to 15 (row 15 in part).
  EXPECT_EQ(f.table->indexPathsForVisibleRows().size(), 16u);
  EXPECT_EQ(f.rows->cellsMade, 16);
  EXPECT_EQ(f.rows->asked.back(), (IndexPath{0, 15}));
  EXPECT_EQ(f.table->contentSize(), (Size{375, 4400}));

  f.driver.drag(f.table, {0, -440});
  const auto visible = f.table->indexPathsForVisibleRows();
  EXPECT_EQ(visible.front(), (IndexPath{0, 10}));
  EXPECT_EQ(visible.back(), (IndexPath{0, 25}));
  EXPECT_EQ(f.rows->cellsMade, 16) << "the rows that left gave their cells to the new ones";
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 3}), nullptr);
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 20})->textLabel()->text(), "0.20");
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 20})->frame(), Rect::make(0, 880, 375, 44));
}

TEST(TableViewTest, HeightsHeadersAndFootersPlaceTheRows) {
  class Sections : public Rows {
   public:
    using Rows::Rows;
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, size_t s) override { return s == 1 ? 30 : 10; }
    std::optional<std::shared_ptr<View>> tableViewViewForHeaderInSection(TableView&, size_t s) override {
      if (s == 0) return std::shared_ptr<View>();
      auto v = View::create();
      v->setAccessibilityIdentifier("header " + std::to_string(s));
      return v;
    }
  };
  UiWorld world;
  auto rows = std::make_shared<Sections>(2);
  rows->sections.push_back({"1.0", "1.1"});
  rows->tallRowHeight = 100;
  auto table = TableView::create(Rect::make(0, 0, 320, 480), TableViewStyle::grouped);
  auto header = View::create(Rect::make(0, 0, 1, 50));
  table->setTableHeaderView(header);
  table->dataSource = rows;
  table->delegate = rows;
  world.keyWindow()->addSubview(table);
  world.settle();
  // Grouped footers default to 18; headers come from the delegate.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), Rect::make(0, 60, 320, 44));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), Rect::make(0, 104, 320, 100));
  EXPECT_EQ(table->rectForHeaderInSection(1), Rect::make(0, 222, 320, 30));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}), Rect::make(0, 296, 320, 100));
  EXPECT_EQ(table->contentSize().height, 414);
  EXPECT_EQ(header->frame(), Rect::make(0, 0, 320, 50)) << "the table header takes the table's width";
  EXPECT_EQ(table->headerViewForSection(0), nullptr) << "an answer of none";
  EXPECT_EQ(table->headerViewForSection(1)->frame(), table->rectForHeaderInSection(1));
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 300}), (IndexPath{1, 1}));
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 210}), std::nullopt) << "a footer is no row";
}

TEST(TableViewTest, DequeueByIdentifier) {
  Fixture f(3);
  EXPECT_EQ(f.table->dequeueReusableCellWithIdentifier("other"), nullptr);
  f.table->registerCellForReuseIdentifier("other", [](const std::string& id) {
    return TableViewCell::make(TableViewCellStyle::subtitle, id);
  });
  auto made = f.table->dequeueReusableCellWithIdentifierForIndexPath("other", {0, 0});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->style(), TableViewCellStyle::subtitle);
  auto console = platform::Console::capture();
  EXPECT_EQ(f.table->dequeueReusableCellWithIdentifierForIndexPath("unknown", {0, 0}), nullptr);
  EXPECT_NE(console.text().find("unknown"), std::string::npos);
}

TEST(TableViewTest, TappedRowsSelectInThePlatformsOrder) {
  Fixture f(5);
  ASSERT_TRUE(f.driver.selectRow(f.table, {0, 1}));
  ASSERT_TRUE(f.driver.selectRow(f.table, {0, 3}));
  EXPECT_EQ(f.rows->events, (std::vector<std::string>{"willSelect 0.1", "didSelect 0.1", "willSelect 0.3",
                                                      "willDeselect 0.1", "didDeselect 0.1", "didSelect 0.3"}));
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 3}}));
  EXPECT_TRUE(f.table->cellForRowAtIndexPath({0, 3})->isSelected());
  EXPECT_FALSE(f.table->cellForRowAtIndexPath({0, 1})->isSelected());
  EXPECT_FALSE(f.table->cellForRowAtIndexPath({0, 3})->isHighlighted()) << "the highlight ends with the tap";

  f.rows->events.clear();
  f.rows->willSelect = std::optional<IndexPath>();
  f.driver.selectRow(f.table, {0, 4});
  EXPECT_EQ(f.rows->events, (std::vector<std::string>{"willSelect 0.4"})) << "an answer of none refuses";
  f.rows->willSelect = std::optional<IndexPath>(IndexPath{0, 0});
  f.driver.selectRow(f.table, {0, 4});
  EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath{0, 0})) << "another row redirects";

  f.table->selectRowAtIndexPath({0, 2}, false, TableViewScrollPosition::none);
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(f.rows->events.back(), "didSelect 0.0") << "selection in code tells the delegate nothing";
}

TEST(TableViewTest, MultipleSelectionKeepsTheOrderOfTaps) {
  Fixture f(30);
  f.table->allowsMultipleSelection = true;
  for (size_t row : {20, 2, 7, 2, 11}) ASSERT_TRUE(f.driver.selectRow(f.table, {0, row}));
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 20}, {0, 7}, {0, 11}}))
      << "the second tap on row 2 deselected it";
  f.driver.drag(f.table, {0, 1000});
  EXPECT_TRUE(f.table->cellForRowAtIndexPath({0, 7})->isSelected()) << "a reused cell shows its row's selection";
  EXPECT_FALSE(f.table->cellForRowAtIndexPath({0, 2})->isSelected());
}

TEST(TableViewTest, DeletedRowsLeaveByTheirAnimationKind) {
  struct Case {
    TableViewRowAnimation kind;
    Rect frame;
    double alpha;
  };
  const Rect at{{0, 44}, {375, 44}};
  for (const auto& c : std::vector<Case>{{TableViewRowAnimation::fade, at, 0},
                                         {TableViewRowAnimation::automatic, at, 0},
                                         {TableViewRowAnimation::right, Rect::make(375, 44, 375, 44), 1},
                                         {TableViewRowAnimation::left, Rect::make(-375, 44, 375, 44), 1},
                                         {TableViewRowAnimation::top, Rect::make(0, 0, 375, 44), 1},
                                         {TableViewRowAnimation::bottom, Rect::make(0, 88, 375, 44), 1},
                                         {TableViewRowAnimation::middle, Rect::make(0, 66, 375, 0), 1}}) {
    Fixture f(4);
    f.table->selectRowAtIndexPath({0, 3}, false, TableViewScrollPosition::none);
    auto leaving = f.table->cellForRowAtIndexPath({0, 1});
    f.rows->sections[0].erase(f.rows->sections[0].begin() + 1);
    f.table->deleteRowsAtIndexPaths({{0, 1}}, c.kind);
    EXPECT_EQ(leaving->frame(), c.frame) << static_cast<int>(c.kind);
    EXPECT_EQ(leaving->alpha(), c.alpha) << static_cast<int>(c.kind);
    EXPECT_NE(leaving->superview(), nullptr) << "still there while it animates";
    EXPECT_EQ(f.shownTexts(), (std::vector<std::string>{"0.0", "0.2", "0.3"}));
    EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}})) << "the selection moved up";
    f.world.advance(TableView::kUpdateDuration);
    EXPECT_EQ(leaving->superview(), nullptr);
    EXPECT_EQ(f.table->dequeueReusableCellWithIdentifier("row"), leaving) << "then it waits for reuse";
  }
  Fixture f(2);
  auto leaving = f.table->cellForRowAtIndexPath({0, 0});
  f.rows->sections[0].erase(f.rows->sections[0].begin());
  f.table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::none);
  EXPECT_EQ(leaving->superview(), nullptr) << "no animation: gone at once";
}

TEST(TableViewTest, BatchUpdatesInsertReloadAndRefuseBadCounts) {
  Fixture f(4);
  f.table->beginUpdates();
  f.rows->sections[0] = {"new", "0.0", "0.2", "changed"};
  f.table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::fade);
  f.table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::fade);
  f.table->reloadRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::fade);
  EXPECT_EQ(f.shownTexts(), (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3"})) << "nothing before endUpdates";
  f.table->endUpdates();
  EXPECT_EQ(f.shownTexts(), (std::vector<std::string>{"new", "0.0", "0.2", "changed"}));
  EXPECT_EQ(f.table->lastRowAnimation(), TableViewRowAnimation::fade);

  struct Bad {
    const char* name;
    std::vector<std::string> after;
    std::vector<IndexPath> deletes, inserts;
    const char* message;
  };
  for (const auto& c : std::vector<Bad>{
           {"counts that do not add up", {"a", "b", "c"}, {{0, 0}, {0, 1}}, {}, "Invalid update: invalid number of rows in section 0"},
           {"a delete out of range", {"a", "b", "c"}, {{0, 9}}, {}, "does not exist before the update"},
           {"a section out of range", {"a", "b", "c"}, {{4, 0}}, {}, "does not exist before the update"},
           {"an insert past the new end", {"a", "b", "c", "d", "e"}, {}, {{0, 7}}, "does not exist after the update"}}) {
    f.rows->sections[0] = c.after;
    auto console = platform::Console::capture();
    if (!c.deletes.empty()) f.table->deleteRowsAtIndexPaths(c.deletes, TableViewRowAnimation::none);
    if (!c.inserts.empty()) f.table->insertRowsAtIndexPaths(c.inserts, TableViewRowAnimation::none);
    EXPECT_NE(console.text().find(c.message), std::string::npos) << c.name << ": " << console.text();
    EXPECT_EQ(f.shownTexts(), (std::vector<std::string>{"new", "0.0", "0.2", "changed"})) << c.name;
    EXPECT_EQ(f.table->numberOfRowsInSection(0), 4u) << c.name;
  }
  auto console = platform::Console::capture();
  f.table->selectRowAtIndexPath({0, 9}, false, TableViewScrollPosition::none);
  f.table->scrollToRowAtIndexPath({2, 0}, TableViewScrollPosition::top, false);
  EXPECT_EQ(console.lines().size(), 2u);
  EXPECT_TRUE(f.table->indexPathsForSelectedRows().empty());
}

TEST(TableViewTest, EditingShowsControlsThatCommitThroughTheDataSource) {
  Fixture f(3);
  f.table->selectRowAtIndexPath({0, 0}, false, TableViewScrollPosition::none);
  f.table->setEditing(true, false);
  EXPECT_TRUE(f.table->indexPathsForSelectedRows().empty());
  auto cell = f.table->cellForRowAtIndexPath({0, 2});
  ASSERT_NE(cell->editingControl(), nullptr);
  f.world.settle();
  EXPECT_EQ(cell->contentView()->frame().minX(), TableViewCell::kEditingIndent);
  f.driver.tap(cell);
  EXPECT_TRUE(f.rows->events.empty()) << "no selection while editing unless allowed";
  ASSERT_TRUE(f.driver.tap(cell->editingControl()));
  ASSERT_EQ(f.rows->commits.size(), 1u);
  EXPECT_EQ(f.rows->commits[0].first, TableViewCellEditingStyle::remove) << "the delegate did not say: remove";
  EXPECT_EQ(f.rows->commits[0].second, (IndexPath{0, 2}));

  f.table->setEditing(false, false);
  EXPECT_EQ(cell->editingControl(), nullptr);
  f.rows->editingStyle = TableViewCellEditingStyle::none;
  f.table->reloadData();
  f.table->setEditing(true, false);
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 0})->editingControl(), nullptr) << "an answer of none: no control";
}

TEST(TableViewTest, SelectionClearsContentBackgroundsAndRestoresThem) {
  UiWorld world;
  auto cell = TableViewCell::make(TableViewCellStyle::plain, "c");
  auto badge = View::create(Rect::make(0, 0, 10, 10));
  badge->setBackgroundColor(Color{1, 0, 0, 1});
  auto inner = View::create(Rect::make(0, 0, 4, 4));
  inner->setBackgroundColor(Color{0, 0, 1, 1});
  badge->addSubview(inner);
  cell->contentView()->addSubview(badge);
  EXPECT_TRUE(cell->selectedBackgroundView()->isHidden());

  cell->setHighlighted(true);
  EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());
  EXPECT_FALSE(badge->backgroundColor().has_value());
  EXPECT_FALSE(inner->backgroundColor().has_value());
  cell->setSelected(true);
  cell->setHighlighted(false);
  EXPECT_FALSE(badge->backgroundColor().has_value()) << "still selected";
  cell->setSelected(false);
  EXPECT_EQ(badge->backgroundColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(inner->backgroundColor(), (Color{0, 0, 1, 1}));

  cell->setSelectionStyle(TableViewCellSelectionStyle::none);
  cell->setSelected(true);
  EXPECT_TRUE(cell->selectedBackgroundView()->isHidden());
  EXPECT_EQ(badge->backgroundColor(), (Color{1, 0, 0, 1})) << "no selection style: nothing is cleared";
}

}  // namespace
