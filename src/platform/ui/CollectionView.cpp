/*
 * Shows a grid through a small set of live cells: the layout says which items meet the visible
 * bounds, and tile() brings visible_ into line with that. Loading stores the data source's counts
 * in counts_, and scrolling, resizing and updates then work from them. Edits gather in pending_
 * and go through apply(), which compares the old counts with new ones from the data source before
 * it touches anything. Selection is kept by path in selected_, apart from the cells, so it
 * outlives a cell that scrolls away. The data source must therefore hold its new data by the time
 * a batch's updates have run.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

namespace {

std::string describe(const IndexPath& path) {
  return "section " + std::to_string(path.section) + " item " + std::to_string(path.row);
}

}  // namespace

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

CollectionView::~CollectionView() = default;

std::shared_ptr<CollectionViewDelegateFlowLayout> CollectionView::flowDelegate() const {
  return std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(delegate.lock());
}

// The recogniser is made here and not in the constructor, where weak_from_this() would still be
// empty. The check on tap_ keeps a later move to a window from adding a second one, and a view
// without a window waits.
void CollectionView::didMoveToWindow() {
  ScrollView::didMoveToWindow();
  if (tap_ || !window()) return;
  tap_ = TapGestureRecognizer::create();
  tap_->cancelsTouchesInView = false;
  tap_->addTarget(weak_from_this(), [this](GestureRecognizer& recognizer) {
    if (auto path = indexPathForItemAtPoint(recognizer.locationInView(this))) userTappedItem(*path);
  });
  addGestureRecognizer(tap_);
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) {
    reloadData();
  } else {
    tile();
  }
}

// A new size can change how items are arranged, so the layout is prepared again before tiling.
// Before the first load there are no counts to lay out.
void CollectionView::frameDidChange() {
  if (!loaded_) return;
  layout_->prepareLayout(*this);
  setContentSize(layout_->collectionViewContentSize());
  tile();
}

void CollectionView::registerCellForReuseIdentifier(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

// Takes the cell pooled last and resets it before handing it out. enqueue files a cell under its
// own reuseIdentifier(), so a factory must give its cells the identifier it was called with, or
// they will not be found here again.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, const IndexPath& /*path*/) {
  auto& pool = pool_[identifier];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = factories_.find(identifier);
  if (it == factories_.end()) {
    Console::write("could not dequeue a view of kind: cell with identifier " + identifier +
                   " - must register a cell for the identifier");
    return nullptr;
  }
  return it->second(identifier);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& path) const {
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const Point& point) const {
  // The layout answers for rectangles, so the point becomes a tiny one and the first item it meets
  // wins. The point is in content coordinates, like the bounds that tile() passes.
  for (const auto& a : layout_->layoutAttributesForElementsInRect(Rect::make(point.x, point.y, 0.001, 0.001))) {
    return a.indexPath;
  }
  return std::nullopt;
}

bool CollectionView::validPath(const IndexPath& path) const {
  // The section is tested first, so counts_ is not indexed past its end.
  return path.section < counts_.size() && path.row < counts_[path.section];
}

void CollectionView::load() {
  counts_.clear();
  auto source = dataSource.lock();
  // Without a data source yet, the first layout after one is set loads.
  if (!source) return;
  // These answers are kept as the old counts against which apply() checks the next update.
  const size_t sections = source->numberOfSectionsInCollectionView(*this).value_or(1);
  for (size_t s = 0; s < sections; ++s) counts_.push_back(source->collectionViewNumberOfItemsInSection(*this, s));
  loaded_ = true;
  layout_->prepareLayout(*this);
  setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::reloadData() {
  // The cells go to the pool before tile() asks for new ones, so they can be used again at once.
  // The selection is dropped, as old paths may now name other items.
  for (const auto& [path, cell] : visible_) enqueue(cell);
  visible_.clear();
  selected_.clear();
  load();
  tile();
}

// Cells that left are pooled before new ones are requested, so one pass can recycle them: going
// from items 0 to 9 to items 3 to 12 frees three cells, and items 10 to 12 can take them. Cells
// still in view are only moved to their current frames, without asking the data source again.
void CollectionView::tile() {
  if (!loaded_) return;
  auto source = dataSource.lock();
  std::map<IndexPath, Rect> shown;
  for (const auto& a : layout_->layoutAttributesForElementsInRect(bounds())) shown[a.indexPath] = a.frame;
  for (auto it = visible_.begin(); it != visible_.end();) {
    auto place = shown.find(it->first);
    if (place == shown.end()) {
      enqueue(it->second);
      it = visible_.erase(it);
    } else {
      it->second->setFrame(place->second);
      ++it;
    }
  }
  if (!source) return;
  auto d = flowDelegate();
  for (const auto& [path, frame] : shown) {
    if (visible_.count(path)) continue;
    auto cell = source->collectionViewCellForItemAtIndexPath(*this, path);
    if (!cell) {
      Console::write("the data source gave no cell for " + describe(path));
      // The path stays out of visible_, so the next tile() asks for it again.
      continue;
    }
    cell->setFrame(frame);
    // Set for selected and unselected items alike, because a recycled cell may still carry the
    // state of the item it showed before.
    cell->setSelected(std::find(selected_.begin(), selected_.end(), path) != selected_.end());
    // The delegate hears of the cell when its frame and selection are set but before it is in the
    // view tree.
    if (d) d->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, path);
    insertSubviewAtIndex(cell, 0);
    visible_[path] = cell;
  }
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
  cell->removeFromSuperview();
  // A cell without an identifier is not pooled, as no request could name it.
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// Fades a cell out and pools it only afterwards; pooled earlier, it could be handed out for
// another item while still fading. The caller must take it out of visible_ itself.
void CollectionView::retire(const std::shared_ptr<CollectionViewCell>& cell) {
  View::animate(
      kUpdateDuration, [&] { cell->setAlpha(0); },
      [weak = weakSelfAs<CollectionView>(), cell](bool) {
        // The alpha goes back to 1 before pooling, or the cell's next item would be invisible.
        cell->setAlpha(1);
        // The view may be gone when the fade ends, so it is held weakly; the cell is then just
        // detached.
        if (auto self = weak.lock()) {
          self->enqueue(cell);
        } else {
          cell->removeFromSuperview();
        }
      });
}

// ---- updates

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool finished)> completion) {
  if (batching_) {
    // A batch inside a batch joins it.
    if (updates) updates();
    if (completion) mainQueue().after(kUpdateDuration, [completion] { completion(true); });
    return;
  }
  batching_ = true;
  if (updates) updates();
  batching_ = false;
  // The changes are taken out and pending_ is reset before apply() calls the data source and the
  // delegate, so an update they start does not mix with this one. The reset is needed because a
  // moved-from object need not be empty.
  detail::ListUpdate update = std::move(pending_);
  pending_ = {};
  const bool applied = apply(update);
  if (!completion) return;
  if (!applied) {
    // A refused update animates nothing, so its completion runs at once.
    completion(false);
    return;
  }
  mainQueue().after(kUpdateDuration, [completion] { completion(true); });
}

// Outside a batch a single change is wrapped in an empty batch of its own, so both ways share the
// same checks and animations.
void CollectionView::record(const std::function<void(detail::ListUpdate&)>& change) {
  change(pending_);
  if (!batching_) performBatchUpdates({});
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  record([&](detail::ListUpdate& u) { u.deletes.insert(paths.begin(), paths.end()); });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  record([&](detail::ListUpdate& u) { u.inserts.insert(paths.begin(), paths.end()); });
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  record([&](detail::ListUpdate& u) { u.reloads.insert(paths.begin(), paths.end()); });
}

void CollectionView::moveItemAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to) {
  record([&](detail::ListUpdate& u) { u.moves.emplace_back(from, to); });
}

void CollectionView::insertSections(const std::vector<size_t>& sections) {
  record([&](detail::ListUpdate& u) { u.sectionInserts.insert(sections.begin(), sections.end()); });
}

void CollectionView::deleteSections(const std::vector<size_t>& sections) {
  record([&](detail::ListUpdate& u) { u.sectionDeletes.insert(sections.begin(), sections.end()); });
}

void CollectionView::reloadSections(const std::vector<size_t>& sections) {
  record([&](detail::ListUpdate& u) { u.sectionReloads.insert(sections.begin(), sections.end()); });
}

void CollectionView::moveSectionToSection(size_t section, size_t newSection) {
  record([&](detail::ListUpdate& u) { u.sectionMoves.emplace_back(section, newSection); });
}

bool CollectionView::apply(const detail::ListUpdate& update) {
  if (update.empty()) return true;
  auto source = dataSource.lock();
  // With nothing loaded there are no old counts to compare, so a full reload stands in for the
  // update and counts as applied.
  if (!source || !loaded_) {
    reloadData();
    return true;
  }
  std::vector<size_t> after;
  const size_t sections = source->numberOfSectionsInCollectionView(*this).value_or(1);
  for (size_t s = 0; s < sections; ++s) after.push_back(source->collectionViewNumberOfItemsInSection(*this, s));
  detail::ListPlan plan;
  // On an error the function leaves before counts_, visible_ or selected_ change.
  if (auto error = detail::planListUpdate(counts_, after, update, "item", plan)) {
    Console::write(*error);
    return false;
  }
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> kept;
  std::map<CollectionViewCell*, Rect> formerFrames;
  // plan.moved maps old paths to new ones, and a path missing from it means the item's cell
  // leaves. An item that stays put therefore needs an entry too. After deleting item 1, the cell
  // of item 2 is kept under path 1 and the old cell of item 1 fades out.
  for (const auto& [path, cell] : visible_) {
    auto to = plan.moved.find(path);
    if (to == plan.moved.end()) {
      retire(cell);
    } else {
      kept[to->second] = cell;
      // The frame is noted now because tile() below overwrites it.
      formerFrames[cell.get()] = cell->frame();
    }
  }
  visible_ = std::move(kept);
  std::vector<IndexPath> selection;
  // Selected items that left drop out; the others take their new paths in the same order.
  for (const auto& path : selected_) {
    if (auto to = plan.moved.find(path); to != plan.moved.end()) selection.push_back(to->second);
  }
  selected_ = std::move(selection);
  // From here the order matters: the new counts must be in place before the layout is prepared,
  // and the layout before tile() asks it for frames.
  counts_ = after;
  layout_->prepareLayout(*this);
  setContentSize(layout_->collectionViewContentSize());
  tile();
  for (const auto& [path, cell] : visible_) {
    const Rect end = cell->frame();
    if (auto former = formerFrames.find(cell.get()); former != formerFrames.end()) {
      // An item that stays slides from where it was.
      if (former->second == end) continue;
      // tile() has already put the cell at its end, so it is set back first. A cell going from y
      // 100 to y 50 returns to 100 and is then animated to 50.
      cell->setFrame(former->second);
      View::animate(kUpdateDuration, [&, c = cell] { c->setFrame(end); });
    } else if (plan.fresh.count(path)) {
      cell->setAlpha(0);
      View::animate(kUpdateDuration, [&, c = cell] { c->setAlpha(1); });
    }
  }
  return true;
}

// ---- selection and scrolling

void CollectionView::setItemSelected(const IndexPath& path, bool selected) {
  // A path is added only if absent, so selected_ holds no duplicates. An item without a cell just
  // has its path recorded, and tile() passes the state on when a cell appears.
  auto it = std::find(selected_.begin(), selected_.end(), path);
  if (selected && it == selected_.end()) selected_.push_back(path);
  if (!selected && it != selected_.end()) selected_.erase(it);
  if (auto cell = cellForItemAtIndexPath(path)) cell->setSelected(selected);
}

void CollectionView::selectItemAtIndexPath(const IndexPath& path, bool animated,
                                           CollectionViewScrollPosition position) {
  if (!validPath(path)) {
    Console::write("attempt to select " + describe(path) + ", which is out of range");
    return;
  }
  // Selecting from code tells the delegate nothing, unlike a tap.
  if (!allowsMultipleSelection) {
    // Loops over a copy, since setItemSelected erases from selected_.
    for (const auto& other : std::vector<IndexPath>(selected_)) {
      if (other != path) setItemSelected(other, false);
    }
  }
  setItemSelected(path, true);
  // Here none means no scrolling, while scrollToItemAtIndexPath takes it as the shortest scroll
  // that shows the item.
  if (position != CollectionViewScrollPosition::none) scrollToItemAtIndexPath(path, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& path, bool /*animated*/) {
  if (!validPath(path)) {
    Console::write("attempt to deselect " + describe(path) + ", which is out of range");
    return;
  }
  setItemSelected(path, false);
}

void CollectionView::userTappedItem(const IndexPath& path) {
  if (!allowsSelection || !validPath(path)) return;
  // Holds the view alive if a delegate call below drops its last other owner.
  auto keep = shared_from_this();
  auto d = flowDelegate();
  for (const bool down : {true, false}) {
    // The cell is looked up anew each time, as the delegate may have reloaded in between.
    if (auto cell = cellForItemAtIndexPath(path)) cell->setHighlighted(down);
    if (!d) continue;
    if (down) d->collectionViewDidHighlightItemAtIndexPath(*this, path);
    if (!down) d->collectionViewDidUnhighlightItemAtIndexPath(*this, path);
  }
  const bool selected = std::find(selected_.begin(), selected_.end(), path) != selected_.end();
  if (allowsMultipleSelection && selected) {
    setItemSelected(path, false);
    if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, path);
    return;
  }
  // A delegate that gives no answer allows the selection. Deselecting by tap, above, does not ask.
  if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, path).value_or(true)) return;
  if (!allowsMultipleSelection) {
    for (const auto& other : std::vector<IndexPath>(selected_)) {
      // In single selection a tap on the selected item keeps it, and the delegate hears of the
      // selection again.
      if (other == path) continue;
      setItemSelected(other, false);
      if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, other);
    }
  }
  setItemSelected(path, true);
  if (d) d->collectionViewDidSelectItemAtIndexPath(*this, path);
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& path, CollectionViewScrollPosition position,
                                             bool animated) {
  auto attributes = validPath(path) ? layout_->layoutAttributesForItemAtIndexPath(path) : std::nullopt;
  if (!attributes) {
    Console::write("attempt to scroll to " + describe(path) + ", which is out of range");
    return;
  }
  const Rect item = attributes->frame;
  const Size view = bounds().size;
  // Starting from the current offset keeps the axis that the position does not name where it is.
  Point offset = contentOffset();
  switch (position) {
    case CollectionViewScrollPosition::top:
      offset.y = item.minY();
      break;
    case CollectionViewScrollPosition::centeredVertically:
      // An item centred at y 500 in a view 200 high gives an offset of 400.
      offset.y = item.midY() - view.height / 2;
      break;
    case CollectionViewScrollPosition::bottom:
      offset.y = item.maxY() - view.height;
      break;
    case CollectionViewScrollPosition::left:
      offset.x = item.minX();
      break;
    case CollectionViewScrollPosition::centeredHorizontally:
      offset.x = item.midX() - view.width / 2;
      break;
    case CollectionViewScrollPosition::right:
      offset.x = item.maxX() - view.width;
      break;
    case CollectionViewScrollPosition::none:
      // Moves each axis only as far as needed. With a view 200 high at offset 0, an item from 300
      // to 350 scrolls it to 150, and one already in full view leaves it alone.
      if (item.minY() < offset.y)
        offset.y = item.minY();
      else if (item.maxY() > offset.y + view.height)
        offset.y = item.maxY() - view.height;
      if (item.minX() < offset.x)
        offset.x = item.minX();
      else if (item.maxX() > offset.x + view.width)
        offset.x = item.maxX() - view.width;
      break;
  }
  // Items near an end cannot always reach the wanted place: putting the bottom of a first item 50
  // high at the bottom of a 200 high view asks for -150, which is held to the minimum.
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  setContentOffset({std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)}, animated);
}

}  // namespace platform::ui
