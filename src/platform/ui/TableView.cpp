/*
 * Shows rows grouped in sections inside a scroll view, creating cells just for the rows in sight.
 * loadModel asks the data source and delegate for counts and heights and caches them in sections_,
 * from which the rect methods work out positions. tile then compares those positions with the
 * scroll offset, sends cells that left to pool_ and builds the missing ones through makeCell.
 * Batched edits gather in pending_ until the outermost endUpdates, when applyUpdate moves visible_
 * and selected_ to the new paths before loading again. Both of these, and swiped_, are keyed by
 * path, so they must change together with the model.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/detail/ListUpdate.h"
#include "platform/ui/SystemText.h"

namespace platform::ui {

namespace {

void consoleError(const std::string& text) { Console::write(text); }

std::string describe(const IndexPath& path) {
  return "section " + std::to_string(path.section) + " row " + std::to_string(path.row);
}

}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      sectionHeaderHeight(style == TableViewStyle::grouped ? 18 : 0),
      sectionFooterHeight(style == TableViewStyle::grouped ? 18 : 0),
      style_(style) {
  alwaysBounceVertical = true;
  setBackgroundColor(Color::white());
}

TableView::~TableView() = default;

// Null when the delegate is gone or implements only the scroll view's interface, so callers test
// the result. The returned pointer also keeps the delegate alive during a call.
std::shared_ptr<TableViewDelegate> TableView::tableDelegate() const {
  return std::dynamic_pointer_cast<TableViewDelegate>(delegate.lock());
}

namespace {

// The row swipe goes along with the scroll view's pan.
class SwipeAlongsidePan : public GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) override {
    return true;
  }
};

}  // namespace

void TableView::didMoveToWindow() {
  ScrollView::didMoveToWindow();
  // The recognizers are made once, at the first window, and survive later moves. Their targets
  // need weak_from_this, which is empty while the constructor runs, so they cannot be set up
  // there.
  if (tap_ || !window()) return;
  tap_ = TapGestureRecognizer::create();
  tap_->cancelsTouchesInView = false;
  tap_->addTarget(weak_from_this(), [this](GestureRecognizer& recognizer) {
    // A tap while a row shows its delete confirmation only hides it.
    if (swiped_) {
      endSwipe(true);
      return;
    }
    // A point on a header, a footer or empty space gives no path, and the tap is then ignored.
    if (auto path = indexPathForRowAtPoint(recognizer.locationInView(this))) userTappedRow(*path);
  });
  addGestureRecognizer(tap_);
  swipe_ = SwipeGestureRecognizer::create();
  swipe_->direction = kSwipeLeft;
  swipe_->cancelsTouchesInView = false;
  swipeDelegate_ = std::make_shared<SwipeAlongsidePan>();
  swipe_->delegate = swipeDelegate_;
  swipe_->addTarget(weak_from_this(), [this](GestureRecognizer& recognizer) {
    if (auto path = indexPathForRowAtPoint(recognizer.locationInView(this))) userSwipedRow(*path);
  });
  addGestureRecognizer(swipe_);
  if (!loaded_) reloadData();
}

void TableView::contentOffsetDidChange() {
  // Only a drag by the user closes an open delete confirmation; an offset set in code leaves it
  // open.
  if (swiped_ && isDragging()) endSwipe(true);
  tile();
}

void TableView::frameDidChange() {
  // Section views and the content size depend on the table's width, so they are placed again
  // before the rows.
  if (loaded_) placeHeadersAndFooters();
  tile();
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) {
    reloadData();
  } else {
    tile();
  }
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // Every section starts below this view, so a new one shifts all the rows and the content size.
  if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) reloadData();
}

// ---- cells and the pool

void TableView::registerCellForReuseIdentifier(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

// Takes the cell pooled last and resets it before handing it out. A null result means the pool has
// none for this identifier and the caller has to make one.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = pool_.find(identifier);
  if (it == pool_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                        const IndexPath& /*path*/) {
  if (auto cell = dequeueReusableCellWithIdentifier(identifier)) return cell;
  // An empty pool falls back to the registered factory. The result is null when no factory is
  // known, and makeCell then leaves the row without a cell.
  auto it = factories_.find(identifier);
  if (it == factories_.end()) {
    consoleError("unable to dequeue a cell with identifier " + identifier +
                 " - must register a cell for the identifier");
    return nullptr;
  }
  return it->second(identifier);
}

// Answers only for rows that have a cell now; a valid row scrolled out of sight gives null.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const {
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  // The map is sorted by path, so the cells come out in path order.
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (const auto& [path, shown] : visible_) {
    // Compares addresses, so a cell that is pooled or still animating away has no path.
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(size_t section) const {
  return section < sections_.size() ? sections_[section].headerView : nullptr;
}

std::shared_ptr<View> TableView::footerViewForSection(size_t section) const {
  return section < sections_.size() ? sections_[section].footerView : nullptr;
}

// ---- geometry

size_t TableView::numberOfRowsInSection(size_t section) const {
  return section < sections_.size() ? sections_[section].rowHeights.size() : 0;
}

bool TableView::validPath(const IndexPath& path) const {
  return path.section < sections_.size() && path.row < sections_[path.section].rowHeights.size();
}

// Adds up everything above the section. With a table header of 40 and a section 0 made of an 18
// point header, two rows of 44 and an 18 point footer, section 1 starts at 40 + 36 + 88 = 164.
// Passing the section count gives the end of the last section, which placeHeadersAndFooters uses.
double TableView::sectionTop(size_t section) const {
  double y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
  for (size_t s = 0; s < section && s < sections_.size(); ++s) {
    y += sections_[s].headerHeight + sections_[s].footerHeight;
    for (double h : sections_[s].rowHeights) y += h;
  }
  return y;
}

Rect TableView::rectForHeaderInSection(size_t section) const {
  if (section >= sections_.size()) return {};
  return Rect::make(0, sectionTop(section), bounds().size.width, sections_[section].headerHeight);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& path) const {
  // An invalid path gives an empty rect instead of reading past the arrays. tile depends on this,
  // as it asks for the rect before it checks the path.
  if (!validPath(path)) return {};
  const Section& s = sections_[path.section];
  double y = sectionTop(path.section) + s.headerHeight;
  for (size_t r = 0; r < path.row; ++r) y += s.rowHeights[r];
  return Rect::make(0, y, bounds().size.width, s.rowHeights[path.row]);
}

Rect TableView::rectForFooterInSection(size_t section) const {
  if (section >= sections_.size()) return {};
  const Section& s = sections_[section];
  double y = sectionTop(section) + s.headerHeight;
  for (double h : s.rowHeights) y += h;
  return Rect::make(0, y, bounds().size.width, s.footerHeight);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const Point& point) const {
  for (size_t s = 0; s < sections_.size(); ++s) {
    for (size_t r = 0; r < sections_[s].rowHeights.size(); ++r) {
      const Rect rect = rectForRowAtIndexPath({s, r});
      // The lower edge is excluded, so neighbouring rows never both claim a point. With rows at 0
      // to 44 and 44 to 88, y = 44 belongs to the second.
      if (point.y >= rect.minY() && point.y < rect.maxY() && point.x >= 0 && point.x < rect.maxX()) {
        return IndexPath{s, r};
      }
    }
  }
  return std::nullopt;
}

// ---- loading and tiling

void TableView::loadModel() {
  // Clearing sections_ drops only the table's pointers, so the old section views have to leave the
  // tree first or they would stay on screen.
  for (const auto& s : sections_) {
    if (s.headerView) s.headerView->removeFromSuperview();
    if (s.footerView) s.footerView->removeFromSuperview();
  }
  sections_.clear();
  auto source = dataSource.lock();
  auto d = tableDelegate();
  // Without a data source yet, the first layout after one is set loads.
  if (!source) return;
  // A data source that gives no section count has one section.
  const size_t count = source->numberOfSectionsInTableView(*this).value_or(1);
  sections_.resize(count);
  for (size_t s = 0; s < count; ++s) {
    Section& section = sections_[s];
    // The delegate's height for this section wins; without a delegate or an answer the table-wide
    // value applies. Footers and rows follow the same rule.
    section.headerHeight =
        (d ? d->tableViewHeightForHeaderInSection(*this, s) : std::nullopt).value_or(sectionHeaderHeight);
    section.footerHeight =
        (d ? d->tableViewHeightForFooterInSection(*this, s) : std::nullopt).value_or(sectionFooterHeight);
    const size_t rows = source->tableViewNumberOfRowsInSection(*this, s);
    section.rowHeights.resize(rows);
    for (size_t r = 0; r < rows; ++r) {
      section.rowHeights[r] =
          (d ? d->tableViewHeightForRowAtIndexPath(*this, {s, r}) : std::nullopt).value_or(rowHeight);
    }
  }
  // All heights must be known by this point, because the calls below compute frames and the
  // content size from them.
  loaded_ = true;
  placeHeadersAndFooters();
  showSectionViews();
  loadSectionIndex(*source);
}

// Asks the delegate for header and footer views only as a section comes into sight. The loop
// carries a running end, so it needs no sectionTop call per section, and it stops at the first
// section starting below the visible part.
void TableView::showSectionViews() {
  auto d = tableDelegate();
  const double top = contentOffset().y, bottom = top + bounds().size.height;
  if (!d || bounds().size.height <= 0) return;
  double end = sectionTop(0);
  for (size_t s = 0; s < sections_.size(); ++s) {
    Section& section = sections_[s];
    const double start = end;
    end += section.headerHeight + section.footerHeight;
    for (double h : section.rowHeights) end += h;
    if (start >= bottom) break;
    // Sections wholly above the visible part are passed over until they scroll in. The second half
    // of the test lets through an empty section that lies exactly at the top edge, where start and
    // end both equal top.
    if (section.viewsAsked || (end <= top && start < top)) continue;
    // Marked before the delegate is called, so a nested pass does not ask again. The mark also
    // covers a delegate that gives no view, which would otherwise be asked at every scroll step.
    section.viewsAsked = true;
    section.headerView = d->tableViewViewForHeaderInSection(*this, s).value_or(nullptr);
    section.footerView = d->tableViewViewForFooterInSection(*this, s).value_or(nullptr);
    if (section.headerView) {
      section.headerView->setFrame(rectForHeaderInSection(s));
      addSubview(section.headerView);
    }
    if (section.footerView) {
      section.footerView->setFrame(rectForFooterInSection(s));
      addSubview(section.footerView);
    }
  }
}

// Builds the strip of titles anew on each load. An empty list removes the strip altogether.
void TableView::loadSectionIndex(TableViewDataSource& source) {
  indexTitles_ = source.sectionIndexTitlesForTableView(*this).value_or(std::vector<std::string>{});
  if (indexView_) indexView_->removeFromSuperview();
  indexView_.reset();
  if (indexTitles_.empty()) return;
  indexView_ = View::create();
  indexView_->setAccessibilityIdentifier("section index");
  for (size_t i = 0; i < indexTitles_.size(); ++i) {
    auto title = Label::create(Rect::make(0, i * kIndexTitleHeight, kSectionIndexWidth, kIndexTitleHeight));
    title->setText(indexTitles_[i]);
    title->setFont(Font::boldSystemFontOfSize(11));
    title->setTextColor(Color{0, 0.478, 1, 1});
    title->setTextAlignment(TextAlignment::center);
    indexView_->addSubview(title);
  }
  // A tap or a finger along the strip picks the title at its height.
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  // The strip holds this closure through its recognizers and the table holds the strip, so a
  // strong pointer here would keep the table alive for good.
  auto pick = [weak](GestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (!self || !self->indexView_ || self->indexTitles_.empty()) return;
    // The titles are centred in the strip, so the touch is measured from the top of their block.
    // In a strip 400 high with a block of 100 the block starts at 150, and a touch at 140 gives
    // -10.
    const double block = self->indexTitles_.size() * kIndexTitleHeight;
    const double top = (self->indexView_->bounds().size.height - block) / 2;
    const double y = recognizer.locationInView(self->indexView_.get()).y - top;
    const double slot = std::floor(y / kIndexTitleHeight);
    // Clamping comes before the cast, because converting a negative double to size_t is undefined.
    // Touches above the block pick the first title and those below it the last. The list is not
    // empty here, so size() - 1 cannot wrap.
    const size_t index = static_cast<size_t>(std::clamp(slot, 0.0, static_cast<double>(self->indexTitles_.size() - 1)));
    self->scrollToSectionAtIndexTitleIndex(index);
  };
  auto tap = TapGestureRecognizer::create();
  tap->addAction(pick);
  indexView_->addGestureRecognizer(tap);
  auto pan = PanGestureRecognizer::create();
  pan->addAction(pick);
  indexView_->addGestureRecognizer(pan);
  addSubview(indexView_);
  placeSectionIndex();
}

void TableView::placeSectionIndex() {
  if (!indexView_) return;
  const Rect visible = bounds();
  // The strip is placed from the bounds origin, which moves with scrolling, so it has to be placed
  // again in every tile pass to stay at the right edge of the visible part.
  indexView_->setFrame(
      Rect::make(visible.maxX() - kSectionIndexWidth, visible.minY(), kSectionIndexWidth, visible.size.height));
  const double top = (visible.size.height - indexTitles_.size() * kIndexTitleHeight) / 2;
  const auto& titles = indexView_->subviews();
  for (size_t i = 0; i < titles.size(); ++i) {
    titles[i]->setFrame(Rect::make(0, top + i * kIndexTitleHeight, kSectionIndexWidth, kIndexTitleHeight));
  }
  // Section views are added on top as they appear, so the strip is raised above them again.
  bringSubviewToFront(indexView_);
}

void TableView::scrollToSectionAtIndexTitleIndex(size_t index) {
  auto source = dataSource.lock();
  if (!source || index >= indexTitles_.size()) return;
  const size_t section =
      source->tableViewSectionForSectionIndexTitleAtIndex(*this, indexTitles_[index], index).value_or(index);
  if (section >= sections_.size()) return;
  // A section near the end may not reach the top: with offsets limited to 0 through 400, a section
  // starting at 800 scrolls to 400.
  const double y = std::clamp(sectionTop(section), minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, false);
}

// Gives the section views and the table's own header and footer their frames and sets the content
// height. If the sections end at 500 and the footer view is 60 high, the content is 560 high.
void TableView::placeHeadersAndFooters() {
  const double width = bounds().size.width;
  if (tableHeaderView_) {
    tableHeaderView_->setFrame(Rect::make(0, 0, width, tableHeaderView_->frame().size.height));
  }
  for (size_t s = 0; s < sections_.size(); ++s) {
    if (auto& v = sections_[s].headerView) {
      v->setFrame(rectForHeaderInSection(s));
      addSubview(v);
    }
    if (auto& v = sections_[s].footerView) {
      v->setFrame(rectForFooterInSection(s));
      addSubview(v);
    }
  }
  const double end = sectionTop(sections_.size());
  if (tableFooterView_) {
    tableFooterView_->setFrame(Rect::make(0, end, width, tableFooterView_->frame().size.height));
  }
  setContentSize({width, end + (tableFooterView_ ? tableFooterView_->frame().size.height : 0)});
}

void TableView::reloadData() {
  ++dataVersion_;
  // The swipe ends while visible_ still maps its path to the cell, so the confirmation can be
  // hidden on the right one.
  endSwipe(false);
  // Cells go to the pool before the new model is tiled, which lets tile use them again at once.
  // The selection is dropped too, since its paths may now name other rows.
  for (const auto& [path, cell] : visible_) enqueue(cell);
  visible_.clear();
  selected_.clear();
  loadModel();
  tile();
}

// Gets a cell from the data source and brings it in line with the table's state. A null result
// leaves the row empty, and the next tile pass asks for it again.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& path) {
  auto source = dataSource.lock();
  if (!source) return nullptr;
  auto cell = source->tableViewCellForRowAtIndexPath(*this, path);
  if (!cell) {
    consoleError("the data source gave no cell for " + describe(path));
    return nullptr;
  }
  const bool canEdit = source->tableViewCanEditRowAtIndexPath(*this, path).value_or(true);
  auto d = tableDelegate();
  // A row that may not be edited gets no style and the delegate is not asked. Otherwise the
  // delegate's answer counts, and remove is the default.
  const auto style = !canEdit ? TableViewCellEditingStyle::none
                              : (d ? d->tableViewEditingStyleForRowAtIndexPath(*this, path) : std::nullopt)
                                    .value_or(TableViewCellEditingStyle::remove);
  cell->attach(selfAs<TableView>(), style);
  cell->setFrame(rectForRowAtIndexPath(path));
  // A reused cell may carry another row's look, so selection and editing are set from the table's
  // state without animation.
  cell->setSelected(std::find(selected_.begin(), selected_.end(), path) != selected_.end(), false);
  cell->setEditing(editing_, false);
  // The delegate comes last, so whatever it changes on the cell is not overwritten by the settings
  // above.
  if (d) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, path);
  return cell;
}

// Matches the cells to the visible range. With an offset of 100, a height of 200 and rows of 44
// starting at 0, row 2 (88 to 132) is the first shown and row 6 (264 to 308) the last; row 7
// starts at 308, beyond 300.
void TableView::tile() {
  if (!loaded_) return;
  placeSectionIndex();
  showSectionViews();
  const double top = contentOffset().y, bottom = top + bounds().size.height;
  // Cells that left are pooled before new ones are asked for, so a row scrolling in can take the
  // cell of one scrolling out.
  for (auto it = visible_.begin(); it != visible_.end();) {
    const Rect rect = rectForRowAtIndexPath(it->first);
    if (!validPath(it->first) || rect.maxY() <= top || rect.minY() >= bottom) {
      enqueue(it->second);
      it = visible_.erase(it);
    } else {
      it->second->setFrame(rect);
      ++it;
    }
  }
  if (bounds().size.height <= 0) return;
  for (size_t s = 0; s < sections_.size(); ++s) {
    for (size_t r = 0; r < sections_[s].rowHeights.size(); ++r) {
      const IndexPath path{s, r};
      const Rect rect = rectForRowAtIndexPath(path);
      if (rect.maxY() <= top) continue;
      // Row positions only grow along the sections, so the first row below the visible part ends
      // the whole search.
      if (rect.minY() >= bottom) return;
      if (visible_.count(path)) continue;
      if (auto cell = makeCell(path)) {
        // Index 0 puts the cell behind the other subviews, so section views and the index strip
        // stay on top.
        insertSubviewAtIndex(cell, 0);
        visible_[path] = cell;
      }
    }
  }
}

// Takes a cell off the screen and keeps it for reuse. The confirmation is closed first so that it
// does not turn up on another row, and a cell without an identifier is not kept, as no dequeue
// could find it.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  cell->hideDeleteConfirmation(false);
  cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// Sends off the cell of a row that is going away. When animated, the cell stays in the tree and
// out of the pool until the animation ends, so it cannot be handed out for another row halfway
// through.
void TableView::retire(const std::shared_ptr<TableViewCell>& cell, std::optional<TableViewRowAnimation> animation) {
  if (!animation || *animation == TableViewRowAnimation::none) {
    enqueue(cell);
    return;
  }
  const Rect frame = cell->frame();
  View::animate(
      kUpdateDuration,
      [&] {
        // Each case sets the frame the cell leaves to. In a table 320 wide, right ends at x = 320
        // and left at -320, while middle shrinks the row to no height at its centre.
        switch (*animation) {
          case TableViewRowAnimation::right:
            cell->setFrame(Rect::make(frame.size.width, frame.minY(), frame.size.width, frame.size.height));
            break;
          case TableViewRowAnimation::left:
            cell->setFrame(Rect::make(-frame.size.width, frame.minY(), frame.size.width, frame.size.height));
            break;
          case TableViewRowAnimation::top:
            cell->setFrame(Rect::make(0, frame.minY() - frame.size.height, frame.size.width, frame.size.height));
            break;
          case TableViewRowAnimation::bottom:
            cell->setFrame(Rect::make(0, frame.maxY(), frame.size.width, frame.size.height));
            break;
          case TableViewRowAnimation::middle:
            cell->setFrame(Rect::make(0, frame.midY(), frame.size.width, 0));
            break;
          default:
            cell->setAlpha(0);
            break;
        }
      },
      [weak = weakSelfAs<TableView>(), cell](bool) {
        // A faded cell has alpha 0 and would be invisible when reused, so it is restored first. If
        // the table is gone there is no pool left and the cell just leaves the tree.
        cell->setAlpha(1);
        auto self = weak.lock();
        if (self) {
          self->enqueue(cell);
        } else {
          cell->removeFromSuperview();
        }
      });
}

// ---- updates

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  if (updateDepth_ == 0) {
    consoleError("endUpdates without beginUpdates");
    return;
  }
  // Nested batches only count down; the outermost end applies all the changes together.
  if (--updateDepth_ > 0) return;
  // The batch is moved out and pending_ emptied before it is applied, so changes made from
  // callbacks start a new batch.
  Update update = std::move(pending_);
  pending_ = {};
  applyUpdate(update);
}

// Adds one change to the batch. Outside beginUpdates it opens and closes a batch of its own, so
// the change applies at once. The last animation given counts for the whole batch, and moves pass
// none so as to leave it alone.
void TableView::record(std::optional<TableViewRowAnimation> animation, const std::function<void(Update&)>& change) {
  change(pending_);
  if (animation) pending_.animation = *animation;
  if (updateDepth_ == 0) {
    ++updateDepth_;
    endUpdates();
  }
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  record(animation, [&](Update& u) { u.inserts.insert(paths.begin(), paths.end()); });
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  record(animation, [&](Update& u) { u.deletes.insert(paths.begin(), paths.end()); });
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  record(animation, [&](Update& u) { u.reloads.insert(paths.begin(), paths.end()); });
}

void TableView::moveRowAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to) {
  record(std::nullopt, [&](Update& u) { u.moves.emplace_back(from, to); });
}

void TableView::insertSections(const std::vector<size_t>& sections, TableViewRowAnimation animation) {
  record(animation, [&](Update& u) { u.sectionInserts.insert(sections.begin(), sections.end()); });
}

void TableView::deleteSections(const std::vector<size_t>& sections, TableViewRowAnimation animation) {
  record(animation, [&](Update& u) { u.sectionDeletes.insert(sections.begin(), sections.end()); });
}

void TableView::reloadSections(const std::vector<size_t>& sections, TableViewRowAnimation animation) {
  record(animation, [&](Update& u) { u.sectionReloads.insert(sections.begin(), sections.end()); });
}

void TableView::moveSectionToSection(size_t section, size_t newSection) {
  record(std::nullopt, [&](Update& u) { u.sectionMoves.emplace_back(section, newSection); });
}

void TableView::applyUpdate(const Update& update) {
  if (update.empty()) return;
  auto source = dataSource.lock();
  // Without a data source or a loaded model there are no former counts to compare, so a full load
  // takes the place of the update.
  if (!source || !loaded_) {
    reloadData();
    return;
  }
  // before comes from the cached model and after from the data source, which therefore must hold
  // the new data already: a one-row insert into a section of 3 gives {3} and {4}. Nothing has
  // changed yet when planning fails, so the error return leaves the table as it was.
  std::vector<size_t> before, after;
  for (const auto& section : sections_) before.push_back(section.rowHeights.size());
  const size_t sectionCount = source->numberOfSectionsInTableView(*this).value_or(1);
  for (size_t s = 0; s < sectionCount; ++s) after.push_back(source->tableViewNumberOfRowsInSection(*this, s));
  detail::ListPlan plan;
  if (auto error = detail::planListUpdate(before, after, update, "row", plan)) {
    consoleError(*error);
    return;
  }
  ++dataVersion_;
  // swiped_ names a row by its old path, so it is closed before the cells get their new ones.
  endSwipe(false);
  lastRowAnimation_ = update.animation;
  // automatic is carried out as a fade, while lastRowAnimation_ keeps the value that was asked
  // for.
  const auto kind =
      update.animation == TableViewRowAnimation::automatic ? TableViewRowAnimation::fade : update.animation;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
  std::map<TableViewCell*, Rect> formerFrames;
  // A cell whose old path has a new one stays and is filed under that: when row 0 is deleted, the
  // cell of row 2 moves to row 1. The others are retired. The former frames are noted now because
  // tile overwrites them.
  for (const auto& [path, cell] : visible_) {
    auto to = plan.moved.find(path);
    if (to == plan.moved.end()) {
      retire(cell, kind);
    } else {
      kept[to->second] = cell;
      formerFrames[cell.get()] = cell->frame();
    }
  }
  visible_ = std::move(kept);
  std::vector<IndexPath> selection;
  // Selected rows follow their new paths, and those without one lose their selection.
  for (const auto& path : selected_) {
    if (auto to = plan.moved.find(path); to != plan.moved.end()) selection.push_back(to->second);
  }
  selected_ = std::move(selection);
  // visible_ must hold the new paths by now, since tile measures every cell by its path in the
  // reloaded model and builds cells just for paths that have none.
  loadModel();
  tile();
  for (const auto& [path, cell] : visible_) {
    const Rect end = cell->frame();
    if (auto former = formerFrames.find(cell.get()); former != formerFrames.end()) {
      // A row that stays slides from where it was.
      if (former->second == end || kind == TableViewRowAnimation::none) continue;
      // tile has already put the cell at its final frame, so it is set back first to give the
      // slide a starting point.
      cell->setFrame(former->second);
      View::animate(kUpdateDuration, [&, c = cell] { c->setFrame(end); });
      continue;
    }
    // The new rows come in from where the leaving ones go.
    if (!plan.fresh.count(path) || kind == TableViewRowAnimation::none) continue;
    if (kind == TableViewRowAnimation::fade || kind == TableViewRowAnimation::middle) cell->setAlpha(0);
    View::animate(kUpdateDuration, [&, c = cell] {
      c->setAlpha(1);
      c->setFrame(end);
    });
  }
}

// ---- selection

bool TableView::multipleSelectionNow() const {
  return editing_ ? allowsMultipleSelectionDuringEditing : allowsMultipleSelection;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // Rows are kept in the order they were selected, so with several this is the earliest.
  return selected_.front();
}

// The one place where a single row's selection changes. It keeps selected_ free of duplicates and
// works for rows without a cell, which makeCell marks as selected when they scroll in.
void TableView::setCellSelected(const IndexPath& path, bool selected, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), path);
  if (selected && it == selected_.end()) selected_.push_back(path);
  if (!selected && it != selected_.end()) selected_.erase(it);
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(selected, animated);
}

void TableView::selectRowAtIndexPath(const IndexPath& path, bool animated, TableViewScrollPosition position) {
  if (!validPath(path)) {
    consoleError("attempt to select " + describe(path) + ", which is out of range");
    return;
  }
  if (!multipleSelectionNow()) {
    // Walks a copy, because setCellSelected erases from selected_ during the loop. Selection
    // through this method does not call the delegate, unlike a user's tap.
    for (const auto& other : std::vector<IndexPath>(selected_)) {
      if (other != path) setCellSelected(other, false, animated);
    }
  }
  setCellSelected(path, true, animated);
  if (position != TableViewScrollPosition::none) scrollToRowAtIndexPath(path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
  if (!validPath(path)) {
    consoleError("attempt to deselect " + describe(path) + ", which is out of range");
    return;
  }
  setCellSelected(path, false, animated);
}

void TableView::userTappedRow(const IndexPath& path) {
  if (!validPath(path)) {
    consoleError("attempt to tap " + describe(path) + ", which is out of range");
    return;
  }
  // Editing has its own switch for whether rows can be selected, and only the one for the current
  // mode counts.
  if (editing_ ? !allowsSelectionDuringEditing : !allowsSelection) return;
  auto d = tableDelegate();
  if (d && !d->tableViewShouldHighlightRowAtIndexPath(*this, path).value_or(true)) return;
  // The delegate calls below may release the table, so it is held until the end, and the cell is
  // held likewise to have its highlight removed.
  auto keep = shared_from_this();
  auto cell = cellForRowAtIndexPath(path);
  if (cell) cell->setHighlighted(true, false);
  const bool alreadySelected = std::find(selected_.begin(), selected_.end(), path) != selected_.end();
  auto deselect = [&](const IndexPath& row) {
    std::optional<IndexPath> target = row;
    // The delegate can name another row than the one proposed, so the target is checked again
    // before use. The same goes for will-select below.
    if (d) target = d->tableViewWillDeselectRowAtIndexPath(*this, row).value_or(row);
    if (!target || !validPath(*target)) return;
    setCellSelected(*target, false, false);
    if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
  };
  // With multiple selection a tap on a selected row turns it off. With single selection the same
  // tap goes through will-select and did-select again and the row stays selected.
  if (multipleSelectionNow() && alreadySelected) {
    deselect(path);
  } else {
    std::optional<IndexPath> target = path;
    if (d) target = d->tableViewWillSelectRowAtIndexPath(*this, path).value_or(path);
    if (target && validPath(*target)) {
      if (!multipleSelectionNow()) {
        // Other rows are deselected only after will-select has given a valid target, so a refused
        // tap keeps the old selection. The copy is needed because deselect erases from the list.
        for (const auto& other : std::vector<IndexPath>(selected_)) {
          if (other != *target) deselect(other);
        }
      }
      setCellSelected(*target, true, false);
      if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
    }
  }
  if (cell) cell->setHighlighted(false, false);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated) {
  if (!validPath(path)) {
    consoleError("attempt to scroll to " + describe(path) + ", which is out of range");
    return;
  }
  const Rect row = rectForRowAtIndexPath(path);
  const double height = bounds().size.height;
  double y = contentOffset().y;
  // Take a height of 600, an offset of 100 and a row from 680 to 724. top asks for 680, middle for
  // 702 - 300 = 402 and bottom for 124; none also gives 124, because the row ends below 700.
  switch (position) {
    case TableViewScrollPosition::top:
      y = row.minY();
      break;
    case TableViewScrollPosition::middle:
      y = row.midY() - height / 2;
      break;
    case TableViewScrollPosition::bottom:
      y = row.maxY() - height;
      break;
    case TableViewScrollPosition::none:
      // Just enough to show the whole row.
      if (row.minY() < y)
        y = row.minY();
      else if (row.maxY() > y + height)
        y = row.maxY() - height;
      break;
  }
  // Rows near either end cannot always reach the wished position, so the offset is held within the
  // scroll limits.
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

// ---- editing

void TableView::setEditing(bool editing, bool animated) {
  if (editing_ == editing) return;
  // A swipe confirmation and editing mode do not go together, so the open one is closed before the
  // mode changes.
  endSwipe(animated);
  editing_ = editing;
  // Selection does not carry across editing, as on the platform.
  for (const auto& path : std::vector<IndexPath>(selected_)) setCellSelected(path, false, false);
  for (const auto& [path, cell] : visible_) cell->setEditing(editing, animated);
}

// Passes the request on to the data source and leaves the rows alone; they change when the data
// source calls back with an update or a reload. Ignored outside editing mode or when the cell no
// longer stands for a visible row.
void TableView::commitEditing(const TableViewCell& cell) {
  auto path = indexPathForCell(cell);
  auto source = dataSource.lock();
  if (!path || !source || !editing_) return;
  source->tableViewCommitEditingStyleForRowAtIndexPath(*this, cell.editingStyle_, *path);
}

}  // namespace platform::ui

namespace platform::ui {

// ---- swipe-to-delete

bool TableView::offersSwipeToDelete(const IndexPath& path) {
  auto source = dataSource.lock();
  // Swiping is for tables outside editing mode whose data source can carry out the deletion. The
  // row's own answers follow, with the same defaults as in makeCell: editable, and style remove.
  if (!source || editing_ || !validPath(path) || !source->implementsCommitEditingStyle()) return false;
  if (!source->tableViewCanEditRowAtIndexPath(*this, path).value_or(true)) return false;
  auto d = tableDelegate();
  return (d ? d->tableViewEditingStyleForRowAtIndexPath(*this, path) : std::nullopt)
             .value_or(TableViewCellEditingStyle::remove) == TableViewCellEditingStyle::remove;
}

void TableView::userSwipedRow(const IndexPath& path) {
  if (!validPath(path)) {
    consoleError("attempt to swipe " + describe(path) + ", which is out of range");
    return;
  }
  // A second swipe on the open row changes nothing, so its delegate call is not repeated.
  if (swiped_ == path || !offersSwipeToDelete(path)) return;
  auto keep = shared_from_this();
  // Closes the row opened earlier, so at most one confirmation is open at a time.
  endSwipe(true);
  auto cell = cellForRowAtIndexPath(path);
  if (!cell) return;
  auto d = tableDelegate();
  const std::string title =
      (d ? d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, path) : std::nullopt)
          .value_or(systemText("Delete"));
  // Recorded before the delegate hears of it, so if the delegate reloads the table in this call,
  // endSwipe finds the row and sends the matching did-end.
  swiped_ = path;
  if (d) d->tableViewWillBeginEditingRowAtIndexPath(*this, path);
  cell->showDeleteConfirmation(title, true);
}

void TableView::endSwipe(bool animated) {
  if (!swiped_) return;
  const IndexPath path = *swiped_;
  // Cleared before the calls below, so a delegate that reloads from did-end comes back here, finds
  // nothing open and does not loop. The path was copied out first for the same reason.
  swiped_.reset();
  if (auto cell = cellForRowAtIndexPath(path)) cell->hideDeleteConfirmation(animated);
  // Sent even when the row has scrolled away and has no cell, so each begin gets its end.
  if (auto d = tableDelegate()) d->tableViewDidEndEditingRowAtIndexPath(*this, path);
}

void TableView::commitSwipe(const TableViewCell& cell) {
  auto path = indexPathForCell(cell);
  auto source = dataSource.lock();
  // Only the cell of the row that is open now may commit; a late call from another cell is
  // dropped.
  if (!path || !source || swiped_ != path) return;
  // Deleting the row may lead the data source to let go of the table, so it is held through the
  // call.
  auto keep = shared_from_this();
  // The confirmation stays until the data source's answer deletes the row
  // or the table hides it.
  source->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::remove, *path);
}

}  // namespace platform::ui
