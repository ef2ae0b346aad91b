/*
 * Drives a collection view and its flow layout through a test window and checks frames, cell
 * reuse, batch updates and selection. The view asks a data source for counts and cells and a
 * delegate for sizes or insets, and reports touches back to that delegate, which records them.
 * Tests change the source's items first and then tell the view, either with a reload or with
 * updates whose arithmetic must match the new counts. Layout and animation move on a test world
 * that is settled or advanced by hand, so states before and after an animation can be checked
 * separately.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "support/CallRecorder.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Carries the item's name on the cell itself, so a test can tell which item a cell was filled for,
// not only where it stands.
class NamedCell : public CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  std::string name;
};

// Items named by the test; sizes per item when given.
class Items : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  std::vector<std::string> items;
  // Keyed by row alone, so the section plays no part. A row that is absent gives no size, and the
  // layout's itemSize stands for it.
  std::map<size_t, Size> sizes;
  // Counts cells built by the registered factory, not cells handed out, so reuse shows as a number
  // that stops growing.
  int made = 0;
  tarlin::test::CallRecorder events;

  size_t collectionViewNumberOfItemsInSection(CollectionView&, size_t) override { return items.size(); }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                           const IndexPath& path) override {
    // The cast is unchecked: whatever is registered under "item" has to build a NamedCell.
    auto cell =
        std::static_pointer_cast<NamedCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath("item", path));
    // Set on each request, because a reused cell still bears the name of the item it showed
    // before.
    cell->name = items[path.row];
    return cell;
  }
  std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    auto it = sizes.find(path.row);
    if (it == sizes.end()) return std::nullopt;
    return it->second;
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    events.add("select " + items[p.row]);
  }
  void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    events.add("deselect " + items[p.row]);
  }
  void collectionViewDidHighlightItemAtIndexPath(CollectionView& view, const IndexPath& p) override {
    // Looks at the cell during the callback to prove that it is highlighted by the time the
    // delegate hears of it; otherwise the recorded text gains a suffix that fails the comparison.
    const bool cell = view.cellForItemAtIndexPath(p)->isHighlighted();
    if (highlights) events.add("highlight " + items[p.row] + (cell ? "" : " (cell not)"));
  }
  void collectionViewDidUnhighlightItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    if (highlights) events.add("unhighlight " + items[p.row]);
  }
  // Off by default, so that tests about selection compare select and deselect events alone.
  bool highlights = false;
};

// A window, a view and a source already laid out when the constructor returns. The world is
// declared before the driver because the driver is built from its key window, and members are
// initialised in the order of declaration.
struct Fixture {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Items> items = std::make_shared<Items>();
  std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
  std::shared_ptr<CollectionView> view;

  explicit Fixture(size_t count, Size frame = {330, 480}) {
    for (size_t i = 0; i < count; ++i) items->items.push_back("i" + std::to_string(i));
    // With the default frame, 330 less the two side insets leaves 320, which is exactly three
    // items of 100 and two gaps of 10.
    layout->itemSize = {100, 100};
    layout->sectionInset = {5, 5, 5, 5};
    view = CollectionView::create({{0, 0}, frame}, layout);
    // The factory keeps a pointer to this fixture for its count, so the fixture must stay where it
    // was built while the view can still make cells.
    view->registerCellForReuseIdentifier("item", [this](const std::string& id) {
      ++items->made;
      return CollectionViewCell::make<NamedCell>(id);
    });
    view->dataSource = items;
    view->delegate = items;
    world.keyWindow()->addSubview(view);
    // Runs the first layout, so cells exist before a test asks for them.
    world.settle();
  }
  // Reads names from the cells and not from the source, so a cell that was not refilled after an
  // update is noticed.
  std::vector<std::string> shown() const {
    std::vector<std::string> names;
    for (const auto& cell : view->visibleCells()) names.push_back(std::static_pointer_cast<NamedCell>(cell)->name);
    return names;
  }
};

TEST(CollectionViewTest, FlowLayoutPlacesItemsInLines) {
  struct Case {
    const char* name;
    CollectionViewScrollDirection direction;
    std::map<size_t, Size> sizes;
    std::vector<Rect> frames;
    Size content;
  };
  // A frame of 230 leaves 220 between the insets: two items need 210, a third does not fit. In the
  // second case item 1 is 40 high on a line of 100, so it starts at 5 + (100 - 40) / 2 = 35. Item
  // 2 is 200 wide and fills a line alone, which puts item 3 at 115 + 60 + 10 = 185 and the
  // content's end at 185 + 100 + 5 = 290.
  const std::vector<Case> cases = {
      {"two a line, the rest on the next",
       CollectionViewScrollDirection::vertical,
       {},
       {Rect::make(5, 5, 100, 100), Rect::make(115, 5, 100, 100), Rect::make(5, 115, 100, 100),
        Rect::make(115, 115, 100, 100)},
       {230, 220}},
      {"sizes per item, centred on the line",
       CollectionViewScrollDirection::vertical,
       {{1, {50, 40}}, {2, {200, 60}}},
       {Rect::make(5, 5, 100, 100), Rect::make(115, 35, 50, 40), Rect::make(5, 115, 200, 60),
        Rect::make(5, 185, 100, 100)},
       {230, 290}},
      {"horizontal: columns",
       CollectionViewScrollDirection::horizontal,
       {},
       {Rect::make(5, 5, 100, 100), Rect::make(5, 115, 100, 100), Rect::make(115, 5, 100, 100),
        Rect::make(115, 115, 100, 100)},
       {220, 230}},
  };
  for (const auto& c : cases) {
    Fixture f(4, {230, 230});
    f.layout->scrollDirection = c.direction;
    f.items->sizes = c.sizes;
    // The fixture has already laid out with the default direction and no sizes; the reload makes
    // the layout ask again before frames are read.
    f.view->reloadData();
    std::vector<Rect> frames;
    for (size_t i = 0; i < 4; ++i) frames.push_back(f.layout->layoutAttributesForItemAtIndexPath({0, i})->frame);
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(f.view->contentSize(), c.content) << c.name;
  }
  Fixture f(4, {230, 230});
  // The strip from x 110 to 120 touches only the second column, which starts at 115, so the items
  // are 1 and 3.
  const auto inRect = f.layout->layoutAttributesForElementsInRect(Rect::make(110, 0, 10, 500));
  ASSERT_EQ(inRect.size(), 2u);
  EXPECT_EQ(inRect[0].indexPath, (IndexPath{0, 1}));
  EXPECT_EQ(inRect[1].indexPath, (IndexPath{0, 3}));
  // From 106 to 114 the strip lies wholly in the gap between the columns, which runs from 105 to
  // 115.
  EXPECT_TRUE(f.layout->layoutAttributesForElementsInRect(Rect::make(106, 0, 8, 500)).empty()) << "the spacing";
}

TEST(CollectionViewTest, CellsForVisibleItemsOnlyReusedWhileScrolling) {
  Fixture f(60);
  // Lines of three 110 points apart: 480 points show lines 0 to 4.
  EXPECT_EQ(f.view->visibleCells().size(), 15u);
  EXPECT_EQ(f.items->made, 15);
  f.view->scrollToItemAtIndexPath({0, 40}, CollectionViewScrollPosition::top, false);
  EXPECT_EQ(f.view->contentOffset(), (Point{0, 1435}));
  EXPECT_EQ(f.view->indexPathsForVisibleItems().front(), (IndexPath{0, 39}));
  EXPECT_EQ(f.items->made, 15) << "cells that left were reused";
  f.view->scrollToItemAtIndexPath({0, 59}, CollectionViewScrollPosition::top, false);
  EXPECT_EQ(f.view->contentOffset().y, f.view->maximumContentOffset().y) << "no further than the end";
  auto console = platform::Console::capture();
  // One past the last item: the request is answered with a single console line.
  f.view->scrollToItemAtIndexPath({0, 60}, CollectionViewScrollPosition::top, false);
  EXPECT_EQ(console.lines().size(), 1u);
}

TEST(CollectionViewTest, BatchUpdatesMoveCellsAndRefuseBadCounts) {
  Fixture f(6);
  f.view->selectItemAtIndexPath({0, 4}, false, CollectionViewScrollPosition::none);
  // Held here because the cell has left the visible cells once the update runs, while its fade
  // still has to be checked.
  auto leaving = f.view->cellForItemAtIndexPath({0, 1});
  std::optional<bool> finished;
  f.view->performBatchUpdates(
      [&] {
        f.items->items = {"i0", "new", "i2", "i3", "i4", "i5 again"};
        // The delete names a place in the old list and the insert one in the new list, so both can
        // say row 1. The count holds: 6 - 1 + 1 = 6.
        f.view->deleteItemsAtIndexPaths({{0, 1}});
        f.view->insertItemsAtIndexPaths({{0, 1}});
        // Without the reload the cell of row 5 would keep its old name, since the item neither
        // moved nor went away.
        f.view->reloadItemsAtIndexPaths({{0, 5}});
      },
      [&](bool done) { finished = done; });
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"i0", "new", "i2", "i3", "i4", "i5 again"}));
  EXPECT_EQ(leaving->alpha(), 0) << "fading out";
  EXPECT_EQ(f.view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
  // The new cells are in place at once, but completion waits for the animation to run out.
  EXPECT_FALSE(finished);
  f.world.advance(CollectionView::kUpdateDuration);
  EXPECT_EQ(finished, true);
  EXPECT_EQ(leaving->superview(), nullptr);

  // A single delete outside a batch follows the same rule: the source changes first. The selected
  // i4 slides from row 4 to row 3.
  f.items->items.erase(f.items->items.begin());
  f.view->deleteItemsAtIndexPaths({{0, 0}});
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"new", "i2", "i3", "i4", "i5 again"}));
  EXPECT_EQ(f.view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));

  // Sets up a mismatch: the source now holds 4 items, while the view's 5 less two deletes would
  // give 3. The update is refused, completion gets false without the clock moving, and the view
  // keeps its count of 5.
  f.items->items.pop_back();
  auto console = platform::Console::capture();
  finished.reset();
  f.view->performBatchUpdates(
      [&] {
        f.view->deleteItemsAtIndexPaths({{0, 0}, {0, 1}});
      },
      [&](bool done) { finished = done; });
  EXPECT_NE(console.text().find("Invalid update: invalid number of items in section 0"), std::string::npos);
  EXPECT_EQ(finished, false);
  EXPECT_EQ(f.view->numberOfItemsInSection(0), 5u) << "nothing changed";
}

TEST(CollectionViewTest, LoadsOnTheFirstLayoutAfterADataSourceIsSet) {
  UiWorld world;
  auto items = std::make_shared<Items>();
  items->items = {"a", "b"};
  auto view = CollectionView::create(Rect::make(0, 0, 320, 480), nullptr);
  view->registerCellForReuseIdentifier("item",
                                       [](const std::string& id) { return CollectionViewCell::make<NamedCell>(id); });
  world.keyWindow()->addSubview(view);
  // Lets a layout pass go by with no data source, so the later load cannot be credited to the
  // first pass.
  world.settle();
  view->dataSource = items;
  // Asks for the pass in which the view is to pick up its new source; no reload is called.
  view->setNeedsLayout();
  world.settle();
  EXPECT_EQ(view->numberOfItemsInSection(0), 2u);
  EXPECT_EQ(view->visibleCells().size(), 2u);
}

TEST(CollectionViewTest, TapsSelectItemsInOrder) {
  Fixture f(6);
  f.view->allowsMultipleSelection = true;
  // The second tap on item 0 takes it out again. What remains is 4 then 2, the order of selection
  // and not of rows.
  for (size_t i : {4, 0, 2, 0}) ASSERT_TRUE(f.driver.tap(f.view->cellForItemAtIndexPath({0, i})));
  EXPECT_EQ(f.items->events.calls(), (std::vector<std::string>{"select i4", "select i0", "select i2", "deselect i0"}));
  EXPECT_EQ(f.view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}, {0, 2}}));
  EXPECT_TRUE(f.view->cellForItemAtIndexPath({0, 2})->isSelected());
  // Items 4 and 2 are still selected from before; after the next tap only item 1 is.
  f.view->allowsMultipleSelection = false;
  f.driver.tap(f.view->cellForItemAtIndexPath({0, 1}));
  EXPECT_EQ(f.view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));

  // Starts a fresh record so that the exact order of one tap can be compared: the highlight comes
  // and goes first, then the old item is deselected before the new one is selected.
  f.items->events.clear();
  f.items->highlights = true;
  f.driver.tap(f.view->cellForItemAtIndexPath({0, 3}));
  EXPECT_EQ(f.items->events.calls(),
            (std::vector<std::string>{"highlight i3", "unhighlight i3", "deselect i1", "select i3"}));
  EXPECT_FALSE(f.view->cellForItemAtIndexPath({0, 3})->isHighlighted());
}

}  // namespace

namespace {

// Items in several sections, "s.i" names, with a different inset per section.
class Sections : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // The outer index is the section and the inner one the row; an empty inner list is a section
  // without items.
  std::vector<std::vector<std::string>> sections;
  size_t collectionViewNumberOfItemsInSection(CollectionView&, size_t section) override {
    return sections[section].size();
  }
  std::optional<size_t> numberOfSectionsInCollectionView(CollectionView&) override { return sections.size(); }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                           const IndexPath& path) override {
    auto cell =
        std::static_pointer_cast<NamedCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath("item", path));
    cell->name = sections[path.section][path.row];
    return cell;
  }
  std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(CollectionView&, size_t s) override {
    // Only the top inset differs, and it depends on the section's current index, so a section
    // moved to the front loses its 20 points.
    return EdgeInsets{s == 0 ? 0.0 : 20.0, 0, 0, 0};
  }
};

// Joins each path with the name on its cell, as in "0.2:b0", so both a wrong place and a wrong
// cell show up in one comparison.
std::vector<std::string> shownItems(const CollectionView& view) {
  std::vector<std::string> names;
  for (const auto& path : view.indexPathsForVisibleItems()) {
    names.push_back(std::to_string(path.section) + "." + std::to_string(path.row) + ":" +
                    std::static_pointer_cast<NamedCell>(view.cellForItemAtIndexPath(path))->name);
  }
  return names;
}

TEST(CollectionViewTest, SeveralSectionsLayOutTapAndUpdateTogether) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto source = std::make_shared<Sections>();
  // The first line is 100 high, so b starts at 100 + 20 = 120 and c at 220 + 20 = 240, ending at
  // 340. Three items and two gaps fill the width of 320 exactly.
  source->sections = {{"a0", "a1", "a2"}, {"b0"}, {"c0", "c1"}};
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->itemSize = {100, 100};
  layout->minimumInteritemSpacing = 10;
  auto view = CollectionView::create(Rect::make(0, 0, 320, 600), layout);
  view->registerCellForReuseIdentifier("item",
                                       [](const std::string& id) { return CollectionViewCell::make<NamedCell>(id); });
  view->dataSource = source;
  view->delegate = source;
  world.keyWindow()->addSubview(view);
  world.settle();
  // Three a line; each section starts a line of its own below its inset.
  EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 2})->frame, Rect::make(220, 0, 100, 100));
  EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({1, 0})->frame, Rect::make(0, 120, 100, 100));
  EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({2, 1})->frame, Rect::make(110, 240, 100, 100));
  EXPECT_EQ(view->contentSize(), (Size{320, 340}));
  ASSERT_TRUE(driver.tap(view->cellForItemAtIndexPath({2, 1})));
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{2, 1}}));

  // Kept to show that a moved item brings the same cell object along and is not given another.
  auto moved = view->cellForItemAtIndexPath({2, 1});
  std::optional<bool> finished;
  view->performBatchUpdates(
      [&] {
        // c goes first and takes b's item, a new section follows, a goes last.
        source->sections = {{"c0", "c1", "b0"}, {"new"}, {}, {"a0", "a1", "a2"}};
        // Sources of moves are indices before the update, targets and inserts are indices after
        // it. Section b is not named: it loses its only item and ends up, empty, at index 2, the
        // one place left.
        view->moveSectionToSection(2, 0);
        view->moveSectionToSection(0, 3);
        view->moveItemAtIndexPathToIndexPath({1, 0}, {0, 2});
        view->insertSections({1});
      },
      [&](bool done) { finished = done; });
  EXPECT_EQ(shownItems(*view),
            (std::vector<std::string>{"0.0:c0", "0.1:c1", "0.2:b0", "1.0:new", "3.0:a0", "3.1:a1", "3.2:a2"}));
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}})) << "the selection moved with c1";
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 1}), moved);
  world.advance(CollectionView::kUpdateDuration);
  EXPECT_EQ(finished, true);

  auto console = platform::Console::capture();
  finished.reset();
  // Leaves 3 sections in the source, while deleting two of the view's 4 would leave 2, so the
  // update is refused as a whole.
  source->sections.pop_back();
  view->performBatchUpdates([&] { view->deleteSections({0, 2}); }, [&](bool done) { finished = done; });
  EXPECT_NE(console.text().find("Invalid update: invalid number of sections"), std::string::npos) << console.text();
  EXPECT_EQ(finished, false);
  EXPECT_EQ(view->numberOfSections(), 4u);
}

}  // namespace
