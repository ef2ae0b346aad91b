/*
 * Drives a table view inside a simulated window and checks what it shows, what it asks its data
 * source and what it tells its delegate. One class of section and row strings plays both of those
 * parts: a test edits the strings, then reloads the table or names the update, and the table asks
 * back for counts, heights and cells. The strings must already hold the new state when an update
 * is applied, because the table compares its own arithmetic with them and refuses a mismatch.
 * Layout results are read after the world settles, and animated results after its time is
 * advanced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "support/CallRecorder.h"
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
  // Starts with one empty section, not with no sections, so the constructor can fill sections[0]
  // and a table given Rows(0) still has a section to count.
  std::vector<std::vector<std::string>> sections{{}};
  int cellsMade = 0;
  // Grows with each cell request in the order the table makes them, so the last entry is the row
  // asked for most recently.
  std::vector<IndexPath> asked;
  tarlin::test::CallRecorder events;
  // Applies to row 1 of every section once set; the other rows answer nothing and take the table's
  // default height.
  std::optional<double> tallRowHeight;
  // Two layers give three answers: an empty outer value means the delegate has no opinion and the
  // tapped row is selected, an empty inner value refuses the selection, and a path selects that
  // row in place of the tapped one.
  std::optional<std::optional<IndexPath>> willSelect;
  std::optional<TableViewCellEditingStyle> editingStyle;
  // Commits are only recorded here and the strings stay as they were, so a test can see the
  // request without the row going away. DeletableRows adds the real deletion.
  std::vector<std::pair<TableViewCellEditingStyle, IndexPath>> commits;

  explicit Rows(size_t count = 0) {
    for (size_t r = 0; r < count; ++r) sections[0].push_back("0." + std::to_string(r));
  }

  std::optional<size_t> numberOfSectionsInTableView(TableView&) override { return sections.size(); }
  size_t tableViewNumberOfRowsInSection(TableView&, size_t section) override { return sections[section].size(); }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
    asked.push_back(path);
    // Asks for a used cell before making one, so cellsMade counts the times the reuse pool was
    // empty. The text is set on both paths below, since a reused cell still carries the text of
    // its former row.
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
    // The name is looked up in the current strings, so the path must exist in them at the time of
    // the call. A test that edits the strings first gets the new name in its events.
    events.add("willSelect " + name(p));
    return willSelect;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& p) override { events.add("didSelect " + name(p)); }
  std::optional<std::optional<IndexPath>> tableViewWillDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.add("willDeselect " + name(p));
    return std::nullopt;
  }
  void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.add("didDeselect " + name(p));
  }
  std::optional<TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(TableView&,
                                                                                  const IndexPath&) override {
    return editingStyle;
  }

  std::string name(const IndexPath& p) const { return sections[p.section][p.row]; }
};

struct Fixture {
  UiWorld world;
  // Declared after world because members are initialised in order of declaration and the driver
  // needs the world's window.
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Rows> rows;
  std::shared_ptr<TableView> table = TableView::create(Rect::make(0, 0, 375, 667));

  explicit Fixture(size_t count) : rows(std::make_shared<Rows>(count)) {
    // The same object serves both roles. Both are set before the table joins the window, so the
    // settle at the end loads rows, heights and cells in one go and tests begin with a filled
    // table.
    table->dataSource = rows;
    table->delegate = rows;
    world.keyWindow()->addSubview(table);
    world.settle();
  }
  std::vector<std::string> shownTexts() const {
    std::vector<std::string> texts;
    // Goes by the cells the table counts as visible. A deleted row's cell that is still animating
    // away is not among them, although it still has a superview.
    for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }
};

TEST(TableViewTest, MakesCellsForVisibleRowsOnlyAndReusesThem) {
  Fixture f(100);
  // 667 points show rows 0 to 15 (row 15 in part).
  EXPECT_EQ(f.table->indexPathsForVisibleRows().size(), 16u);
  // 667 / 44 is a little over 15, so 15 whole rows and a part of one more fit. Equal counts of
  // visible rows and cells made show that nothing is built ahead of need.
  EXPECT_EQ(f.rows->cellsMade, 16);
  EXPECT_EQ(f.rows->asked.back(), (IndexPath{0, 15}));
  EXPECT_EQ(f.table->contentSize(), (Size{375, 4400}));

  // A drag of 440 is exactly ten rows of 44, so row 10 lands at the top. The lower edge is at 440
  // + 667 = 1107, inside row 25, which spans 1100 to 1144. Rows 0 to 9 leave and 16 to 25 arrive,
  // so ten cells change hands and none is made.
  f.driver.drag(f.table, {0, -440});
  const auto visible = f.table->indexPathsForVisibleRows();
  EXPECT_EQ(visible.front(), (IndexPath{0, 10}));
  EXPECT_EQ(visible.back(), (IndexPath{0, 25}));
  EXPECT_EQ(f.rows->cellsMade, 16) << "the rows that left gave their cells to the new ones";
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 3}), nullptr);
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 20})->textLabel()->text(), "0.20");
  // Frames are in content coordinates: row 20 sits at 20 x 44 = 880 whatever the scroll offset is.
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 20})->frame(), Rect::make(0, 880, 375, 44));
}

TEST(TableViewTest, LoadsOnTheFirstLayoutAfterADataSourceIsSet) {
  UiWorld world;
  auto table = TableView::create(Rect::make(0, 0, 375, 667));
  world.keyWindow()->addSubview(table);
  world.settle();
  // Without a data source a layout is harmless and the table counts no sections at all.
  EXPECT_EQ(table->numberOfSections(), 0u);
  auto rows = std::make_shared<Rows>(3);
  table->dataSource = rows;
  // The table has already been laid out once while empty, so a new pass is requested by hand; the
  // settle that follows then does the loading.
  table->setNeedsLayout();
  world.settle();
  EXPECT_EQ(table->numberOfRowsInSection(0), 3u);
  EXPECT_EQ(table->visibleCells().size(), 3u);
}

TEST(TableViewTest, HeightsHeadersAndFootersPlaceTheRows) {
  class Sections : public Rows {
   public:
    using Rows::Rows;
    // Section 0 gets 10 points and section 1 gets 30, so a mix-up between the two shows in every
    // position below them.
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, size_t s) override { return s == 1 ? 30 : 10; }
    std::optional<std::shared_ptr<View>> tableViewViewForHeaderInSection(TableView&, size_t s) override {
      // A present but null pointer is an answer of no view. The 10 points of height are still kept
      // free, which is why the first row starts at 60 and not at 50.
      if (s == 0) return std::shared_ptr<View>();
      auto v = View::create();
      v->setAccessibilityIdentifier("header " + std::to_string(s));
      return v;
    }
  };
  UiWorld world;
  // The constructor fills section 0 only; the second section is added by hand with names that
  // follow the same pattern.
  auto rows = std::make_shared<Sections>(2);
  rows->sections.push_back({"1.0", "1.1"});
  rows->tallRowHeight = 100;
  auto table = TableView::create(Rect::make(0, 0, 320, 480), TableViewStyle::grouped);
  // Made 1 point wide on purpose: its height of 50 counts in the layout, while its width is
  // replaced by the table's.
  auto header = View::create(Rect::make(0, 0, 1, 50));
  table->setTableHeaderView(header);
  table->dataSource = rows;
  table->delegate = rows;
  world.keyWindow()->addSubview(table);
  world.settle();
  // Grouped footers default to 18; headers come from the delegate.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), Rect::make(0, 60, 320, 44));
  // Running down the content: table header to 50, section header to 60, row 0 to 104, row 1 with
  // its 100 points to 204, footer to 222. Section 1 then has its header to 252, row 0 to 296, row
  // 1 to 396 and its footer to 414, the content height.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), Rect::make(0, 104, 320, 100));
  EXPECT_EQ(table->rectForHeaderInSection(1), Rect::make(0, 222, 320, 30));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}), Rect::make(0, 296, 320, 100));
  EXPECT_EQ(table->contentSize().height, 414);
  EXPECT_EQ(header->frame(), Rect::make(0, 0, 320, 50)) << "the table header takes the table's width";
  EXPECT_EQ(table->headerViewForSection(0), nullptr) << "an answer of none";
  EXPECT_EQ(table->headerViewForSection(1)->frame(), table->rectForHeaderInSection(1));
  // 300 lies in the row from 296 to 396, while 210 lies between the last row of section 0, ending
  // at 204, and the end of its footer at 222.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 300}), (IndexPath{1, 1}));
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 210}), std::nullopt) << "a footer is no row";
  // Loaded before its frame was final (a screen sets it at layout), the
  // table gives its section headers the new width too.
  table->setFrame(Rect::make(0, 0, 375, 480));
  EXPECT_EQ(table->headerViewForSection(1)->frame(), Rect::make(0, 222, 375, 30));
}

TEST(TableViewTest, SectionViewsAreAskedWhenTheirSectionFirstShows) {
  class Headers : public Rows {
   public:
    std::vector<size_t> headersAsked, footersAsked;
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, size_t) override { return 30; }
    std::optional<std::shared_ptr<View>> tableViewViewForHeaderInSection(TableView&, size_t s) override {
      headersAsked.push_back(s);
      return View::create();
    }
    std::optional<std::shared_ptr<View>> tableViewViewForFooterInSection(TableView&, size_t s) override {
      footersAsked.push_back(s);
      // No view, but the question itself is recorded, so the test can tell a footer that was asked
      // for and declined from one that was never asked for.
      return std::shared_ptr<View>();
    }
  };
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  auto rows = std::make_shared<Headers>();
  // 20 sections of 10 rows: 470 points each.
  rows->sections.assign(20, std::vector<std::string>(10, "row"));
  auto table = TableView::create(Rect::make(0, 0, 375, 667));
  table->dataSource = rows;
  table->delegate = rows;
  world.keyWindow()->addSubview(table);
  world.settle();
  // Section 0 covers 0 to 470 and section 1 covers 470 to 940, so a window of 667 points touches
  // just these two.
  EXPECT_EQ(rows->headersAsked, (std::vector<size_t>{0, 1})) << "the sections in view";
  EXPECT_EQ(rows->footersAsked, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(table->headerViewForSection(5), nullptr) << "never shown";
  EXPECT_EQ(table->contentSize().height, 20 * 470) << "every height is known";

  // The view now spans 2450 to 3117. Section 5 runs from 2350 to 2820 and section 6 from 2820 to
  // 3290, so those two are asked for and sections 2 to 4, jumped over, are not.
  table->setContentOffset({0, 5 * 470 + 100}, false);
  world.settle();
  EXPECT_EQ(rows->headersAsked, (std::vector<size_t>{0, 1, 5, 6})) << "the sections scrolled past are not asked";
  ASSERT_TRUE(table->headerViewForSection(5));
  // The offset is 100 points past the top of section 5, so its header lies above the visible part.
  // It exists all the same, because what counts is that the section shows, not the header itself.
  EXPECT_EQ(table->headerViewForSection(5)->frame(), table->rectForHeaderInSection(5));
  table->setContentOffset({0, 0}, false);
  world.settle();
  // Back at the top, sections 0 and 1 show again with the views they were given before; the
  // answers last until a reload.
  EXPECT_EQ(rows->headersAsked.size(), 4u) << "asked once";

  table->reloadData();
  world.settle();
  EXPECT_EQ(rows->headersAsked, (std::vector<size_t>{0, 1, 5, 6, 0, 1})) << "a reload asks again";
}

TEST(TableViewTest, DequeueByIdentifier) {
  Fixture f(3);
  // Asking by identifier alone gives null when nothing waits for reuse, which is what lets Rows
  // make its own cell. The variant with an index path calls the registered maker instead.
  EXPECT_EQ(f.table->dequeueReusableCellWithIdentifier("other"), nullptr);
  f.table->registerCellForReuseIdentifier(
      "other", [](const std::string& id) { return TableViewCell::make(TableViewCellStyle::subtitle, id); });
  auto made = f.table->dequeueReusableCellWithIdentifierForIndexPath("other", {0, 0});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->style(), TableViewCellStyle::subtitle);
  // Capture has to begin before the failing call. An identifier with neither a waiting cell nor a
  // maker gives null and a console message that names it.
  auto console = platform::Console::capture();
  EXPECT_EQ(f.table->dequeueReusableCellWithIdentifierForIndexPath("unknown", {0, 0}), nullptr);
  EXPECT_NE(console.text().find("unknown"), std::string::npos);
}

TEST(TableViewTest, TappedRowsSelectInThePlatformsOrder) {
  Fixture f(5);
  ASSERT_TRUE(f.driver.selectRow(f.table, {0, 1}));
  ASSERT_TRUE(f.driver.selectRow(f.table, {0, 3}));
  // The new row is asked about before the old one is let go, and the old one is fully deselected
  // before the new one is reported. A delegate that refuses in the first step therefore leaves the
  // old selection untouched.
  EXPECT_EQ(f.rows->events.calls(), (std::vector<std::string>{"willSelect 0.1", "didSelect 0.1", "willSelect 0.3",
                                                              "willDeselect 0.1", "didDeselect 0.1", "didSelect 0.3"}));
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 3}}));
  EXPECT_TRUE(f.table->cellForRowAtIndexPath({0, 3})->isSelected());
  EXPECT_FALSE(f.table->cellForRowAtIndexPath({0, 1})->isSelected());
  EXPECT_FALSE(f.table->cellForRowAtIndexPath({0, 3})->isHighlighted()) << "the highlight ends with the tap";

  f.rows->events.clear();
  // The typed empty value fills the outer optional with an empty inner one, which means refuse.
  // Assigning std::nullopt would empty the outer one and mean no answer.
  f.rows->willSelect = std::optional<IndexPath>();
  f.driver.selectRow(f.table, {0, 4});
  EXPECT_EQ(f.rows->events.calls(), (std::vector<std::string>{"willSelect 0.4"})) << "an answer of none refuses";
  // The tap lands on row 4 but row 0 ends up selected, and the delegate's didSelect names row 0 as
  // well.
  f.rows->willSelect = std::optional<IndexPath>(IndexPath{0, 0});
  f.driver.selectRow(f.table, {0, 4});
  EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath{0, 0})) << "another row redirects";

  // Replaces the selected row 0 as a tap would. The last recorded event is still the one from the
  // redirected tap, so neither the selection nor the deselection was reported.
  f.table->selectRowAtIndexPath({0, 2}, false, TableViewScrollPosition::none);
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(f.rows->events.last(), "didSelect 0.0") << "selection in code tells the delegate nothing";
}

TEST(TableViewTest, MultipleSelectionKeepsTheOrderOfTaps) {
  Fixture f(30);
  f.table->allowsMultipleSelection = true;
  // Row 20 begins at 880, outside the first 667 points, so the taps span more than one screen. The
  // second 2 toggles that row off, and the rest keep the order of the taps instead of being sorted
  // by row.
  for (size_t row : {20, 2, 7, 2, 11}) ASSERT_TRUE(f.driver.selectRow(f.table, {0, row}));
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 20}, {0, 7}, {0, 11}}))
      << "the second tap on row 2 deselected it";
  // 30 rows make 1320 points, so the largest offset is 1320 - 667 = 653 and a drag of 1000 gets
  // back to the top from wherever the taps left the table.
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
  // Where row 1 of a table of 44 point rows stands. Each expected frame is this one shifted by its
  // own width or height; middle shrinks it to no height at its centre line, 44 + 22 = 66.
  const Rect at{{0, 44}, {375, 44}};
  for (const auto& c : std::vector<Case>{{TableViewRowAnimation::fade, at, 0},
                                         {TableViewRowAnimation::automatic, at, 0},
                                         {TableViewRowAnimation::right, Rect::make(375, 44, 375, 44), 1},
                                         {TableViewRowAnimation::left, Rect::make(-375, 44, 375, 44), 1},
                                         {TableViewRowAnimation::top, Rect::make(0, 0, 375, 44), 1},
                                         {TableViewRowAnimation::bottom, Rect::make(0, 88, 375, 44), 1},
                                         {TableViewRowAnimation::middle, Rect::make(0, 66, 375, 0), 1}}) {
    // Each kind gets a fresh table, since the deletion alters both the strings and the cells.
    Fixture f(4);
    f.table->selectRowAtIndexPath({0, 3}, false, TableViewScrollPosition::none);
    auto leaving = f.table->cellForRowAtIndexPath({0, 1});
    // The strings lose the row before the table is told, because a delete call outside a batch is
    // checked against the data source at once: 4 rows less 1 must equal the 3 it reports.
    f.rows->sections[0].erase(f.rows->sections[0].begin() + 1);
    f.table->deleteRowsAtIndexPaths({{0, 1}}, c.kind);
    // Read with no time advanced, so this is the end state the cell is heading for, not its
    // position on the way. Only fade and automatic end transparent; the others move away at full
    // opacity.
    EXPECT_EQ(leaving->frame(), c.frame) << static_cast<int>(c.kind);
    EXPECT_EQ(leaving->alpha(), c.alpha) << static_cast<int>(c.kind);
    EXPECT_NE(leaving->superview(), nullptr) << "still there while it animates";
    EXPECT_EQ(f.shownTexts(), (std::vector<std::string>{"0.0", "0.2", "0.3"}));
    // Row 3 was selected before the deletion of row 1, and the same row is now number 2.
    EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}})) << "the selection moved up";
    f.world.advance(TableView::kUpdateDuration);
    EXPECT_EQ(leaving->superview(), nullptr);
    // The other three cells are still in use by the remaining rows, so the one that left is the
    // single cell the pool can hand out. It gets there only after the animation, otherwise it
    // could be given to a new row while still on screen.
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
  // Inside a batch the strings may change at any point before endUpdates, when the counts are
  // compared. Deletes name rows by their old positions and inserts by their new ones: 4 - 1 + 1 =
  // 4. The reloaded row 3 loses one place and gains one, so it is row 3 in both.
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
    // The cases fill one of the two lists, so each makes a single update call. In the first, 4 - 2
    // = 2 rows are expected but 3 are reported. In the last, 4 + 1 = 5 does agree, so the position
    // 7 alone is what gets refused.
    std::vector<IndexPath> deletes, inserts;
    const char* message;
  };
  for (const auto& c :
       std::vector<Bad>{{"counts that do not add up",
                         {"a", "b", "c"},
                         {{0, 0}, {0, 1}},
                         {},
                         "Invalid update: invalid number of rows in section 0"},
                        {"a delete out of range", {"a", "b", "c"}, {{0, 9}}, {}, "does not exist before the update"},
                        {"a section out of range", {"a", "b", "c"}, {{4, 0}}, {}, "does not exist before the update"},
                        {"an insert past the new end",
                         {"a", "b", "c", "d", "e"},
                         {},
                         {{0, 7}},
                         "does not exist after the update"}}) {
    // Not put back between cases: a refused update leaves the table with its own four rows, so
    // every case starts from the same old state whatever the strings hold.
    f.rows->sections[0] = c.after;
    auto console = platform::Console::capture();
    if (!c.deletes.empty()) f.table->deleteRowsAtIndexPaths(c.deletes, TableViewRowAnimation::none);
    if (!c.inserts.empty()) f.table->insertRowsAtIndexPaths(c.inserts, TableViewRowAnimation::none);
    EXPECT_NE(console.text().find(c.message), std::string::npos) << c.name << ": " << console.text();
    EXPECT_EQ(f.shownTexts(), (std::vector<std::string>{"new", "0.0", "0.2", "changed"})) << c.name;
    // The count comes from the last load or update the table accepted, not from a fresh question
    // to the data source, which by now reports 3 or 5 rows.
    EXPECT_EQ(f.table->numberOfRowsInSection(0), 4u) << c.name;
  }
  auto console = platform::Console::capture();
  f.table->selectRowAtIndexPath({0, 9}, false, TableViewScrollPosition::none);
  f.table->scrollToRowAtIndexPath({2, 0}, TableViewScrollPosition::top, false);
  // One line for each of the two calls: row 9 is past the end and section 2 does not exist. Both
  // calls then do nothing further.
  EXPECT_EQ(console.lines().size(), 2u);
  EXPECT_TRUE(f.table->indexPathsForSelectedRows().empty());
}

TEST(TableViewTest, EditingShowsControlsThatCommitThroughTheDataSource) {
  Fixture f(3);
  f.table->selectRowAtIndexPath({0, 0}, false, TableViewScrollPosition::none);
  // Entering editing drops the current selection.
  f.table->setEditing(true, false);
  EXPECT_TRUE(f.table->indexPathsForSelectedRows().empty());
  auto cell = f.table->cellForRowAtIndexPath({0, 2});
  ASSERT_NE(cell->editingControl(), nullptr);
  // The content view moves aside at layout, so its frame is read after a settle.
  f.world.settle();
  EXPECT_EQ(cell->contentView()->frame().minX(), TableViewCell::kEditingIndent);
  f.driver.tap(cell);
  // The recorder was not cleared since the start, so this also shows that selecting in code and
  // losing the selection to editing were not reported.
  EXPECT_TRUE(f.rows->events.calls().empty()) << "no selection while editing unless allowed";
  ASSERT_TRUE(f.driver.tap(cell->editingControl()));
  ASSERT_EQ(f.rows->commits.size(), 1u);
  EXPECT_EQ(f.rows->commits[0].first, TableViewCellEditingStyle::remove) << "the delegate did not say: remove";
  EXPECT_EQ(f.rows->commits[0].second, (IndexPath{0, 2}));

  f.table->setEditing(false, false);
  EXPECT_EQ(cell->editingControl(), nullptr);
  // The style is set while editing is off and followed by a reload, so the next setEditing finds
  // cells that answer none and gives them no control.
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
  // Nested inside the badge to check that backgrounds are cleared and put back at every depth, not
  // just for direct children of the content view.
  badge->addSubview(inner);
  cell->contentView()->addSubview(badge);
  EXPECT_TRUE(cell->selectedBackgroundView()->isHidden());

  cell->setHighlighted(true);
  EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());
  EXPECT_FALSE(badge->backgroundColor().has_value());
  EXPECT_FALSE(inner->backgroundColor().has_value());
  // Selected is set before the highlight ends, so the cell is in at least one of the two states
  // throughout. The colours come back when both are off.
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

namespace {

// A table over the whole screen of the world's window, showing `rows`.
std::shared_ptr<TableView> showTable(UiWorld& world, const std::shared_ptr<Rows>& rows) {
  auto table = TableView::create(Rect::make(0, 0, 375, 667));
  table->dataSource = rows;
  table->delegate = rows;
  world.keyWindow()->addSubview(table);
  world.settle();
  return table;
}

// Each visible row as "section.row:text".
std::vector<std::string> shownRows(const TableView& table) {
  std::vector<std::string> rows;
  for (const auto& path : table.indexPathsForVisibleRows()) {
    // Joins the position with the text, so a cell that is right but in the wrong place, or in
    // place with stale text, both fail the comparison.
    rows.push_back(std::to_string(path.section) + "." + std::to_string(path.row) + ":" +
                   table.cellForRowAtIndexPath(path)->textLabel()->text());
  }
  return rows;
}

TEST(TableViewTest, SectionUpdatesAndMovesApplyAsOneAndKeepTheSelection) {
  Fixture f(2);
  f.rows->sections = {{"a0", "a1"}, {"b0"}, {"c0", "c1"}};
  // Replaces the two rows the fixture loaded; from here on the table's old state is the three
  // sections above.
  f.table->reloadData();
  f.table->selectRowAtIndexPath({2, 1}, false, TableViewScrollPosition::none);
  auto moving = f.table->cellForRowAtIndexPath({2, 1});
  // Four rows stand above c1, so it starts at 176 with its middle at 198. After the update it is
  // the third row from the top, at 88.
  const Rect before = moving->frame();

  // Section b goes, a new one comes first, c's rows swap, and a0 moves into c.
  f.table->beginUpdates();
  f.rows->sections = {{"new"}, {"a1"}, {"c1", "c0", "a0"}};
  // Sources are old positions and targets new ones. Section b is old 1 and the new section is new
  // 0, so a goes from 0 to 1 while c loses one and gains one and stays 2. The counts agree: a has
  // 2 - 1 = 1 row and c has 2 + 1 = 3.
  f.table->deleteSections({1}, TableViewRowAnimation::fade);
  f.table->insertSections({0}, TableViewRowAnimation::fade);
  f.table->moveRowAtIndexPathToIndexPath({2, 1}, {2, 0});
  f.table->moveRowAtIndexPathToIndexPath({0, 0}, {2, 2});
  EXPECT_EQ(f.table->numberOfSections(), 3u) << "nothing before endUpdates";
  f.table->endUpdates();
  EXPECT_EQ(shownRows(*f.table), (std::vector<std::string>{"0.0:new", "1.0:a1", "2.0:c1", "2.1:c0", "2.2:a0"}));
  EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{2, 0}})) << "the selection moved with c1";
  EXPECT_EQ(f.table->cellForRowAtIndexPath({2, 0}), moving) << "a moved row keeps its cell";
  EXPECT_TRUE(moving->isSelected());
  EXPECT_EQ(moving->frame(), f.table->rectForRowAtIndexPath({2, 0}));
  // The frame already holds the end position, while the presentation value is what is drawn at
  // this moment: with no time passed, still the old middle.
  EXPECT_EQ(std::get<Point>(*moving->layer()->presentationValue("position", f.world.now())).y, before.midY())
      << "and slides there from where it was";
  f.world.advance(TableView::kUpdateDuration);
  EXPECT_TRUE(UiDriver::runningAnimations(*f.table).empty());

  // A reloaded section takes its new rows whatever their count; a moved one keeps its cells.
  auto kept = f.table->cellForRowAtIndexPath({1, 0});
  // Old section 0 is reloaded and old section 1 moves to 0, which pushes the reloaded one to place
  // 1. Its count goes from 1 row to 3 with no insert named, because a reload takes over whatever
  // the data source reports.
  f.rows->sections = {{"a1"}, {"x", "y", "z"}, {"c1", "c0", "a0"}};
  f.table->beginUpdates();
  f.table->reloadSections({0}, TableViewRowAnimation::none);
  f.table->moveSectionToSection(1, 0);
  f.table->endUpdates();
  EXPECT_EQ(shownRows(*f.table),
            (std::vector<std::string>{"0.0:a1", "1.0:x", "1.1:y", "1.2:z", "2.0:c1", "2.1:c0", "2.2:a0"}));
  EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 0}), kept);
}

TEST(TableViewTest, SectionUpdatesThatDisagreeWithTheDataSourceChangeNothing) {
  struct Bad {
    const char* name;
    std::vector<std::vector<std::string>> after;
    // A function and not a list of paths, since some cases are a single call, applied at once, and
    // others need a whole batch.
    std::function<void(TableView&)> update;
    const char* message;
  };
  const std::vector<Bad> cases = {
      {"a section inserted but not counted",
       {{"a0"}, {"b0"}},
       [](TableView& t) { t.insertSections({2}, TableViewRowAnimation::fade); },
       "attempt to insert section 2, but there are only 2 sections after the update"},
      {"a section count that does not add up",
       {{"a0"}, {"b0"}, {"c0"}},
       [](TableView& t) {
         // Both positions exist among the 3 new sections, so only the sum is wrong: 2 + 2 = 4
         // against 3 reported.
         t.insertSections({1, 2}, TableViewRowAnimation::fade);
       },
       "Invalid update: invalid number of sections"},
      {"a section deleted twice",
       {{"a0"}},
       [](TableView& t) {
         t.beginUpdates();
         t.deleteSections({1}, TableViewRowAnimation::fade);
         // Names old section 1 a second time. It cannot both go away and turn up somewhere else.
         t.moveSectionToSection(1, 0);
         t.endUpdates();
       },
       "section 1 is named by more than one delete, reload or move"},
      {"a row moved but the counts kept",
       {{"a0", "b0"}, {"b0"}},
       [](TableView& t) {
         // Section 0 agrees with 1 + 1 = 2 rows, but section 1 should be left with none and still
         // reports one.
         t.moveRowAtIndexPathToIndexPath({1, 0}, {0, 1});
       },
       "Invalid update: invalid number of rows in section 1"},
      {"a row moved out of a deleted section",
       {{"a0", "b0"}},
       [](TableView& t) {
         t.beginUpdates();
         t.deleteSections({1}, TableViewRowAnimation::fade);
         // The row's old section goes in the same batch. The counts would add up, yet a move needs
         // a section that lives on at both ends.
         t.moveRowAtIndexPathToIndexPath({1, 0}, {0, 1});
         t.endUpdates();
       },
       "across a section that is inserted, deleted or reloaded"},
      {"two rows moved to one place",
       {{"b0", "a0"}, {}},
       [](TableView& t) {
         t.beginUpdates();
         // Both rows aim at the same new place. The counts agree, 1 - 1 + 2 = 2 and 1 - 1 = 0, so
         // the clash of targets has to be found by a check of its own.
         t.moveRowAtIndexPathToIndexPath({1, 0}, {0, 0});
         t.moveRowAtIndexPathToIndexPath({0, 0}, {0, 0});
         t.endUpdates();
       },
       "is the target of more than one insert or move"},
  };
  for (const auto& c : cases) {
    Fixture f(1);
    f.rows->sections = {{"a0"}, {"b0"}};
    f.table->reloadData();
    // Changed after the reload, not before it; otherwise the table would load the new state and
    // have no old one to compare with.
    f.rows->sections = c.after;
    auto console = platform::Console::capture();
    c.update(*f.table);
    EXPECT_NE(console.text().find(c.message), std::string::npos) << c.name << ": " << console.text();
    // The table still shows the two rows it loaded, at their old places, so a refused batch is
    // dropped as a whole, with none of its parts applied.
    EXPECT_EQ(shownRows(*f.table), (std::vector<std::string>{"0.0:a0", "1.0:b0"})) << c.name;
  }
}

// Rows that can be swiped away: the data source takes commits and, as a
// screen does, deletes the row it is told of.
class DeletableRows : public Rows {
 public:
  using Rows::Rows;
  // Set to false, the commit is still recorded but the row stays, as with a data source that
  // declines to delete.
  bool deletes = true;
  std::vector<std::string> editingEvents;
  // The swipe is offered only when this answers true.
  bool implementsCommitEditingStyle() const override { return true; }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, TableViewCellEditingStyle style,
                                                    const IndexPath& path) override {
    Rows::tableViewCommitEditingStyleForRowAtIndexPath(table, style, path);
    if (!deletes) return;
    // The string goes first and the table is told second, because the delete call is checked at
    // once against the new count: with 5 rows, 5 - 1 must equal what the data source then reports.
    sections[path.section].erase(sections[path.section].begin() + static_cast<std::ptrdiff_t>(path.row));
    table.deleteRowsAtIndexPaths({path}, TableViewRowAnimation::left);
  }
  void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath& p) override {
    editingEvents.push_back("begin " + name(p));
  }
  void tableViewDidEndEditingRowAtIndexPath(TableView&, const IndexPath& p) override {
    // Uses the row number and not name(): the row may be erased already, and for the last row the
    // lookup would run past the end of the strings.
    editingEvents.push_back("end " + std::to_string(p.row));
  }
};

TEST(TableViewTest, SwipingARowOffersItsDeleteAndTheDataSourceAnswers) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto rows = std::make_shared<DeletableRows>(5);
  auto table = showTable(world, rows);

  ASSERT_TRUE(driver.swipeToDelete(table, {0, 2}));
  EXPECT_EQ(table->swipedRow(), (IndexPath{0, 2}));
  auto cell = table->cellForRowAtIndexPath({0, 2});
  const auto confirmation = cell->deleteConfirmationView();
  ASSERT_NE(confirmation, nullptr);
  EXPECT_TRUE(cell->subviews().back()->isKindOfClass("TableViewCellDeleteConfirmationView"));
  EXPECT_EQ(confirmation->subviews().front(), confirmation->button()) << "the delete button is its first subview";
  EXPECT_EQ(confirmation->button()->currentTitle(), "Delete");
  // Gives the slide time to finish before the frames are compared. The confirmation then ends at
  // the cell's right edge, and the content has moved left by exactly its width.
  world.advance(0.3);
  EXPECT_EQ(confirmation->frame().maxX(), 375);
  EXPECT_EQ(cell->contentView()->frame().minX(), -confirmation->frame().size.width) << "the content slid aside";
  EXPECT_TRUE(rows->events.calls().empty()) << "no selection";

  // A tap elsewhere only hides it.
  driver.tap(table->cellForRowAtIndexPath({0, 0}));
  world.advance(0.3);
  EXPECT_EQ(table->swipedRow(), std::nullopt);
  EXPECT_EQ(cell->deleteConfirmationView(), nullptr);
  EXPECT_EQ(cell->contentView()->frame().minX(), 0);
  EXPECT_TRUE(rows->events.calls().empty()) << "the tap selected nothing";

  driver.swipeToDelete(table, {0, 3});
  ASSERT_TRUE(driver.tap(table->cellForRowAtIndexPath({0, 3})->deleteConfirmationView()->button()));
  ASSERT_EQ(rows->commits.size(), 1u);
  EXPECT_EQ(rows->commits[0], std::make_pair(TableViewCellEditingStyle::remove, IndexPath{0, 3}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 4u) << "the data source's answer deleted the row";
  // Left is what the data source asked for in its own delete call, which shows that the table
  // leaves the deletion to it.
  EXPECT_EQ(table->lastRowAnimation(), TableViewRowAnimation::left);
  EXPECT_EQ(table->swipedRow(), std::nullopt);
  // Each begin has its end: the first swipe was closed by the tap elsewhere, the second by the
  // deletion of its row.
  EXPECT_EQ(rows->editingEvents, (std::vector<std::string>{"begin 0.2", "end 2", "begin 0.3", "end 3"}));

  // A data source that keeps the row leaves the confirmation up; a reload closes it.
  rows->deletes = false;
  driver.swipeToDelete(table, {0, 0});
  driver.tap(table->cellForRowAtIndexPath({0, 0})->deleteConfirmationView()->button());
  EXPECT_EQ(table->swipedRow(), (IndexPath{0, 0}));
  table->reloadData();
  EXPECT_EQ(table->swipedRow(), std::nullopt);
  for (const auto& c : table->visibleCells()) EXPECT_EQ(c->deleteConfirmationView(), nullptr);
}

// The delete button is the system's own: its word follows the interface's
// language, as the keyboard's keys do.
TEST(TableViewTest, TheDeleteButtonSpeaksTheInterfacesLanguage) {
  // The language is set through a free function and not per world, so the present one is kept to
  // be put back after the loop.
  const std::string language = base::localizationLanguage();
  for (const auto& [interface, title] :
       std::vector<std::pair<std::string, std::string>>{{"zh-Hans", "删除"}, {"en", "Delete"}}) {
    // Set before the world and the table are built, so the button is created under the language
    // being checked.
    base::setLocalizationLanguage(interface);
    UiWorld world;
    UiDriver driver(world.keyWindow());
    auto rows = std::make_shared<DeletableRows>(2);
    auto table = showTable(world, rows);
    ASSERT_TRUE(driver.swipeToDelete(table, {0, 1}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->deleteConfirmationView()->button()->currentTitle(), title)
        << interface;
  }
  base::setLocalizationLanguage(language);
}

TEST(TableViewTest, SwipeToDeleteNeedsACommitAnEditableRowAndTheRemoveStyle) {
  struct Case {
    const char* name;
    bool implements;
    // Empty means the delegate gives no style, which the table takes as remove; that is why the
    // first case is offered.
    std::optional<TableViewCellEditingStyle> style;
    bool editing;
    bool offered;
  };
  // The first case meets every condition, and each of the others breaks exactly one of them, so a
  // failure points at the rule that went wrong.
  for (const auto& c : std::vector<Case>{{"offered", true, std::nullopt, false, true},
                                         {"no commit", false, std::nullopt, false, false},
                                         {"insert style", true, TableViewCellEditingStyle::insert, false, false},
                                         {"while editing", true, std::nullopt, true, false}}) {
    class Source : public DeletableRows {
     public:
      using DeletableRows::DeletableRows;
      bool implements = true;
      bool implementsCommitEditingStyle() const override { return implements; }
    };
    UiWorld world;
    UiDriver driver(world.keyWindow());
    auto rows = std::make_shared<Source>(3);
    rows->implements = c.implements;
    rows->editingStyle = c.style;
    auto table = showTable(world, rows);
    table->setEditing(c.editing, false);
    driver.swipeToDelete(table, {0, 1});
    EXPECT_EQ(table->swipedRow().has_value(), c.offered) << c.name;
    // The table's record of the swiped row and the view in the cell are checked apart, since
    // either could be left behind without the other.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->deleteConfirmationView() != nullptr, c.offered) << c.name;
  }
}

}  // namespace

namespace {

TEST(TableViewTest, ScrollingToARowAnimatedReportsEachStep) {
  class Scrolls : public Rows {
   public:
    using Rows::Rows;
    std::vector<double> offsets;
    int ended = 0;
    // Scroll reports come through the same delegate as the table's own, so showTable needs no
    // extra set-up for them.
    void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset().y); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++ended; }
  };
  UiWorld world;
  auto rows = std::make_shared<Scrolls>(100);
  auto table = showTable(world, rows);
  table->scrollToRowAtIndexPath({0, 50}, TableViewScrollPosition::top, true);
  // An animated scroll does not move in the call itself; the first step comes with the world's
  // time.
  EXPECT_TRUE(rows->offsets.empty());
  world.advance(ScrollView::kGlideDuration);
  ASSERT_GT(rows->offsets.size(), 10u);
  // Row 50 starts at 2200. The largest offset is 4400 - 667 = 3733, so the row can reach the top
  // without being held back by the content's end.
  EXPECT_EQ(rows->offsets.back(), 50 * 44);
  EXPECT_EQ(rows->ended, 1);
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, 50})) << "the rows followed each step";
}

}  // namespace

// Sections of 20 rows each under the index titles; the last title leads back to
// the first section.
class IndexedRows : public Rows {
 public:
  // Four titles for three sections, so the last has no section of its own number and depends on
  // the answer below. Clearing the optional means the table gets no index at all.
  std::optional<std::vector<std::string>> titles = std::vector<std::string>{"", "B", "C", "↑"};
  std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(TableView&) override { return titles; }
  std::optional<size_t> tableViewSectionForSectionIndexTitleAtIndex(TableView&, const std::string& title,
                                                                    size_t) override {
    if (title == "↑") return 0;
    // No answer leaves the choice to the table, which goes by the title's place in the list: B, at
    // place 1, leads to section 1.
    return std::nullopt;
  }
};

TEST(TableViewTest, TheSectionIndexStaysAtTheEdgeAndScrollsToTheTouchedSection) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto rows = std::make_shared<IndexedRows>();
  // Drops the empty section that Rows starts with, so that the loop makes exactly three.
  rows->sections.clear();
  for (int s = 0; s < 3; ++s) {
    rows->sections.emplace_back();
    for (int r = 0; r < 20; ++r) rows->sections.back().push_back(std::to_string(s) + "." + std::to_string(r));
  }
  auto table = TableView::create(Rect::make(0, 0, 375, 667));
  table->dataSource = rows;
  table->delegate = rows;
  world.keyWindow()->addSubview(table);
  world.settle();
  ASSERT_EQ(table->sectionIndexTitles(), (std::vector<std::string>{"", "B", "C", "↑"}));
  auto index = table->sectionIndexView();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->frame(), Rect::make(360, 0, 15, 667));
  // The titles sit centred: 4 x 14 points around the middle.
  EXPECT_EQ(index->subviews()[1]->frame(), Rect::make(0, (667 - 56) / 2.0 + 14, 15, 14));

  // A touch on a title, in window points (titles take no touches themselves).
  auto touchTitle = [&](size_t i) {
    const Rect title = index->subviews()[i]->frame();
    return driver.tapAt({367.5, title.midY() - table->contentOffset().y + index->frame().origin.y});
  };
  // B: the second section's top, 20 rows of 44 down.
  EXPECT_EQ(touchTitle(1), index);
  EXPECT_EQ(table->contentOffset().y, 880);
  EXPECT_EQ(index->frame().origin.y, 880) << "the strip stays in view";
  // C: the last section's top.
  EXPECT_EQ(touchTitle(2), index);
  EXPECT_EQ(table->contentOffset().y, 1760);
  // Fewer rows: the same section can only come as far as the content's end.
  rows->sections[2].resize(5);
  table->reloadData();
  index = table->sectionIndexView();
  EXPECT_EQ(touchTitle(2), index);
  // Section 2 still begins at 1760 but has only 5 x 44 = 220 points. The content ends at 1980, so
  // the offset stops at 1980 - 667 = 1313.
  EXPECT_EQ(table->contentOffset().y, 1760 + 220 - 667);
  // The data source's own answer: "↑" leads to the first section.
  EXPECT_EQ(touchTitle(3), index);
  EXPECT_EQ(table->contentOffset().y, 0);
  // Above the titles: the first.
  table->scrollToSectionAtIndexTitleIndex(2);
  // The titles begin at 305.5, so a touch at 5 hits the strip above them and counts as the first
  // title.
  EXPECT_EQ(driver.tapAt({367, 5}), index);
  EXPECT_EQ(table->contentOffset().y, 0);

  rows->titles.reset();
  table->reloadData();
  EXPECT_FALSE(table->sectionIndexView()) << "no titles, no index";
  EXPECT_TRUE(table->sectionIndexTitles().empty());
}
