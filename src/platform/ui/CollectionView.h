#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/detail/ListUpdate.h"

namespace platform::ui {

class CollectionView;
class TapGestureRecognizer;

// Optional operations return std::nullopt when not implemented (the default).
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual size_t collectionViewNumberOfItemsInSection(CollectionView& collectionView, size_t section) = 0;
  virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& collectionView,
                                                                                   const IndexPath& path) = 0;
  // Not implemented: one section.
  virtual std::optional<size_t> numberOfSectionsInCollectionView(CollectionView& /*c*/) { return std::nullopt; }
};

// Selection events and the flow layout's questions; set it as the scroll
// view's delegate.
class CollectionViewDelegateFlowLayout : public ScrollViewDelegate {
 public:
  virtual std::optional<bool> collectionViewShouldSelectItemAtIndexPath(CollectionView& /*c*/, const IndexPath& /*p*/) {
    return std::nullopt;
  }
  // A tap highlights its item (the finger down), unhighlights it (the finger
  // up) and then selects it.
  virtual void collectionViewDidHighlightItemAtIndexPath(CollectionView& /*c*/, const IndexPath& /*p*/) {}
  virtual void collectionViewDidUnhighlightItemAtIndexPath(CollectionView& /*c*/, const IndexPath& /*p*/) {}
  virtual void collectionViewDidSelectItemAtIndexPath(CollectionView& /*c*/, const IndexPath& /*p*/) {}
  virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView& /*c*/, const IndexPath& /*p*/) {}
  virtual void collectionViewWillDisplayCellForItemAtIndexPath(CollectionView& /*c*/, CollectionViewCell& /*cell*/,
                                                               const IndexPath& /*p*/) {}
  virtual std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView& /*c*/,
                                                                         const IndexPath& /*p*/) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(CollectionView& /*c*/, size_t /*s*/) {
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView& /*c*/,
                                                                                        size_t /*s*/) {
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView& /*c*/,
                                                                                             size_t /*s*/) {
    return std::nullopt;
  }
};

enum class CollectionViewScrollPosition { none, top, centeredVertically, bottom, left, centeredHorizontally, right };

// A grid of items placed by a flow layout. Only the items whose frames
// intersect the visible bounds have cells; a cell that leaves goes to the
// reuse pool of its identifier. A tap on an item highlights and
// unhighlights its cell, telling the delegate each time, then selects it
// (with multiple selection a tap on a selected item deselects it); the
// selected items keep the order they were selected in.
//
// Sections: the flow layout lays each section out after the one before,
// with its own inset and spacings.
//
// Updates: deletes, inserts, reloads and moves of items and of sections,
// alone or collected by performBatchUpdates, must agree with the data
// source's new counts, as detail::planListUpdate checks; places out of
// range, a place named twice or counts that do not add up write a console
// error and change nothing (the batch's completion hears false). Items that
// stay slide to their new places and keep their selection, new ones fade
// in, leaving cells fade out over kUpdateDuration, then go to the pool; the
// completion runs after that. Main thread only.
class CollectionView : public ScrollView {
 public:
  UI_VIEW_CLASS(CollectionView, ScrollView)
  static constexpr double kUpdateDuration = 0.3;

  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);
  ~CollectionView() override;
  static std::shared_ptr<CollectionView> create(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
  }

  std::weak_ptr<CollectionViewDataSource> dataSource;
  std::shared_ptr<CollectionViewDelegateFlowLayout> flowDelegate() const;
  const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }

  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const std::string& reuseIdentifier)>;
  void registerCellForReuseIdentifier(const std::string& identifier, CellFactory factory);
  // From the pool, else made by the registered factory; null (with a
  // console error) when nothing is registered for the identifier.
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(const std::string& identifier,
                                                                                         const IndexPath& path);
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& path) const;
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  std::optional<IndexPath> indexPathForItemAtPoint(const Point& point) const;

  size_t numberOfSections() const { return counts_.size(); }
  size_t numberOfItemsInSection(size_t section) const { return section < counts_.size() ? counts_[section] : 0; }

  void reloadData();
  // Runs `updates` (which call the three below), then applies them as one.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  void moveItemAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to);
  void insertSections(const std::vector<size_t>& sections);
  void deleteSections(const std::vector<size_t>& sections);
  void reloadSections(const std::vector<size_t>& sections);
  void moveSectionToSection(size_t section, size_t newSection);

  void scrollToItemAtIndexPath(const IndexPath& path, CollectionViewScrollPosition position, bool animated);

  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  const std::vector<IndexPath>& indexPathsForSelectedItems() const { return selected_; }
  void selectItemAtIndexPath(const IndexPath& path, bool animated, CollectionViewScrollPosition position);
  void deselectItemAtIndexPath(const IndexPath& path, bool animated);
  // What a tap on the item does (the tap recogniser calls it).
  void userTappedItem(const IndexPath& path);

 protected:
  void contentOffsetDidChange() override { tile(); }
  void frameDidChange() override;
  void didMoveToWindow() override;
  void layoutSubviews() override;

 private:
  friend class CollectionViewFlowLayout;
  void load();
  void tile();
  void retire(const std::shared_ptr<CollectionViewCell>& cell);
  void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
  bool validPath(const IndexPath& path) const;
  void record(const std::function<void(detail::ListUpdate&)>& change);
  bool apply(const detail::ListUpdate& update);
  void setItemSelected(const IndexPath& path, bool selected);

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::vector<size_t> counts_;
  bool loaded_ = false;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> pool_;
  std::map<std::string, CellFactory> factories_;
  std::vector<IndexPath> selected_;
  bool batching_ = false;
  detail::ListUpdate pending_;
  std::shared_ptr<TapGestureRecognizer> tap_;
};

}  // namespace platform::ui
