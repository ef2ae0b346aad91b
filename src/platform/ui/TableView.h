#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/detail/ListUpdate.h"

namespace platform::ui {

class GestureRecognizerDelegate;
class SwipeGestureRecognizer;
class TableView;
class TapGestureRecognizer;

enum class TableViewStyle { plain, grouped };
enum class TableViewRowAnimation { fade, right, left, top, bottom, none, middle, automatic };
enum class TableViewScrollPosition { none, top, middle, bottom };

// Where the rows come from. Optional operations return std::nullopt when
// not implemented (the default), which is not the same as an answer.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual size_t tableViewNumberOfRowsInSection(TableView& tableView, size_t section) = 0;
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tableView,
                                                                        const IndexPath& indexPath) = 0;
  // Not implemented: one section.
  virtual std::optional<size_t> numberOfSectionsInTableView(TableView& /*tableView*/) { return std::nullopt; }
  // The titles of the section index along the table's right edge (asked when
  // the data loads); none or none at all: no index.
  virtual std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(TableView& /*tableView*/) {
    return std::nullopt;
  }
  // The section a touched index title leads to; none: the title's own index.
  virtual std::optional<size_t> tableViewSectionForSectionIndexTitleAtIndex(TableView& /*tableView*/,
                                                                            const std::string& /*title*/,
                                                                            size_t /*index*/) {
    return std::nullopt;
  }
  // Not implemented: every row can be edited.
  virtual std::optional<bool> tableViewCanEditRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*path*/) {
    return std::nullopt;
  }
  // The user confirmed the editing control of a row, or the delete
  // confirmation of a swiped one. The answer, when the row goes, is to change
  // the data and delete the row.
  virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView& /*tableView*/,
                                                            TableViewCellEditingStyle /*style*/,
                                                            const IndexPath& /*path*/) {}
  // Whether the commit above is implemented: as on the platform, only then
  // does a row offer swipe-to-delete.
  virtual bool implementsCommitEditingStyle() const { return false; }
};

// What a table tells and asks its delegate, besides the scroll events.
// Set it as the scroll view's delegate. Optional answers as above; for
// will-select and will-deselect, an answer of none refuses the change and
// another index path redirects it.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView& /*t*/, const IndexPath& /*path*/) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView& /*t*/, size_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForFooterInSection(TableView& /*t*/, size_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<std::shared_ptr<View>> tableViewViewForHeaderInSection(TableView& /*t*/, size_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<std::shared_ptr<View>> tableViewViewForFooterInSection(TableView& /*t*/, size_t /*section*/) {
    return std::nullopt;
  }
  virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView& /*t*/, TableViewCell& /*cell*/,
                                                         const IndexPath& /*path*/) {}
  virtual std::optional<bool> tableViewShouldHighlightRowAtIndexPath(TableView& /*t*/, const IndexPath& /*path*/) {
    return std::nullopt;
  }
  virtual std::optional<std::optional<IndexPath>> tableViewWillSelectRowAtIndexPath(TableView& /*t*/,
                                                                                    const IndexPath& /*path*/) {
    return std::nullopt;
  }
  virtual void tableViewDidSelectRowAtIndexPath(TableView& /*t*/, const IndexPath& /*path*/) {}
  virtual std::optional<std::optional<IndexPath>> tableViewWillDeselectRowAtIndexPath(TableView& /*t*/,
                                                                                      const IndexPath& /*path*/) {
    return std::nullopt;
  }
  virtual void tableViewDidDeselectRowAtIndexPath(TableView& /*t*/, const IndexPath& /*path*/) {}
  // Not implemented: remove.
  virtual std::optional<TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(TableView& /*t*/,
                                                                                          const IndexPath& /*path*/) {
    return std::nullopt;
  }
  // Not implemented: "Delete".
  virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      TableView& /*t*/, const IndexPath& /*path*/) {
    return std::nullopt;
  }
  // A swiped row shows its delete confirmation, and hides it again.
  virtual void tableViewWillBeginEditingRowAtIndexPath(TableView& /*t*/, const IndexPath& /*path*/) {}
  virtual void tableViewDidEndEditingRowAtIndexPath(TableView& /*t*/, const IndexPath& /*path*/) {}
};

// A vertical list of sections of rows. Heights of every row, header and
// footer are asked when the data is (re)loaded; cells are asked only for the
// rows that intersect the visible bounds, and a cell that leaves them goes to
// the reuse pool of its identifier. A section's header and footer views are
// asked the first time the section comes into the visible bounds (and again
// after a reload), so a section never shown has none. The content: the table header view, then
// per section its header, rows and footer, then the table footer view.
// Section headers scroll with the content.
//
// Selection: a tap on a row highlights it, asks will-select, deselects the
// former row (single selection), selects and tells did-select; with multiple
// selection a tap on a selected row deselects it. The selected rows are kept
// in the order they were selected. Calls that select or deselect tell the
// delegate nothing.
//
// Updates: deletes, inserts, reloads and moves of rows and of sections
// (alone, or collected between beginUpdates and endUpdates and applied as one
// at the last endUpdates) must agree with the data source's new counts, as
// detail::planListUpdate checks; places out of range, a place named twice or
// counts that do not add up write a console error and change nothing. Rows
// that stay slide to their new places and keep their selection; leaving
// cells animate out by their animation kind over kUpdateDuration and then go
// to the reuse pool; new rows fade in.
//
// Section index: when the data source gives index titles, a strip
// kSectionIndexWidth wide stands at the right edge of the visible bounds,
// over the rows, with the titles stacked and centred in it, kIndexTitleHeight
// each. A touch on it (a tap, or a finger moving along it) takes the title at
// that height (the first above the titles, the last below) and scrolls,
// without animation, so that the section's header is at the top (clamped to
// the content); the delegate is told of the scroll only.
//
// Swipe-to-delete: when the data source implements the commit and the row
// can be edited in the remove style, a swipe to the left on a row (not while
// editing) slides its content aside for a delete confirmation (a
// TableViewCellDeleteConfirmationView whose first subview is the delete
// button). The button commits the remove to the data source; a tap elsewhere
// in the table, a drag, an update, reloadData or editing hides it. Main
// thread only.
class TableView : public ScrollView {
 public:
  UI_VIEW_CLASS(TableView, ScrollView)
  static constexpr double kUpdateDuration = 0.3;
  static constexpr double kSectionIndexWidth = 15;
  static constexpr double kIndexTitleHeight = 14;

  explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::plain);
  ~TableView() override;
  static std::shared_ptr<TableView> create(const Rect& frame = {}, TableViewStyle style = TableViewStyle::plain) {
    return std::make_shared<TableView>(frame, style);
  }

  std::weak_ptr<TableViewDataSource> dataSource;
  std::shared_ptr<TableViewDelegate> tableDelegate() const;
  TableViewStyle style() const { return style_; }

  // Used when the delegate does not answer. Section header and footer
  // heights default to 0 in a plain table and 18 in a grouped one.
  double rowHeight = TableViewCell::kDefaultHeight;
  double sectionHeaderHeight;
  double sectionFooterHeight;
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);

  // Cells.
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
  void registerCellForReuseIdentifier(const std::string& identifier, CellFactory factory);
  // A cell from the pool, or null when it is empty.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // A cell from the pool, else a new one from the registered factory; null
  // (with a console error) when nothing is registered for the identifier.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                               const IndexPath& path);
  // The shown cell of the row; null when the row is not visible.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& path) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  std::shared_ptr<View> headerViewForSection(size_t section) const;
  std::shared_ptr<View> footerViewForSection(size_t section) const;

  // Geometry (in content coordinates).
  size_t numberOfSections() const { return sections_.size(); }
  size_t numberOfRowsInSection(size_t section) const;
  Rect rectForRowAtIndexPath(const IndexPath& path) const;
  Rect rectForHeaderInSection(size_t section) const;
  Rect rectForFooterInSection(size_t section) const;
  std::optional<IndexPath> indexPathForRowAtPoint(const Point& point) const;

  // Data.
  void reloadData();
  void beginUpdates();
  void endUpdates();
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void moveRowAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to);
  void insertSections(const std::vector<size_t>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::vector<size_t>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::vector<size_t>& sections, TableViewRowAnimation animation);
  void moveSectionToSection(size_t section, size_t newSection);
  // The kind of the last update's animation (none before any).
  std::optional<TableViewRowAnimation> lastRowAnimation() const { return lastRowAnimation_; }
  // Grows with every reloadData and every applied update, before the
  // delegate is asked for the new heights: what a cache keeps per index path
  // is stale once it has changed.
  uint64_t dataVersion() const { return dataVersion_; }

  // Selection.
  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  bool allowsSelectionDuringEditing = false;
  bool allowsMultipleSelectionDuringEditing = false;
  std::optional<IndexPath> indexPathForSelectedRow() const;
  const std::vector<IndexPath>& indexPathsForSelectedRows() const { return selected_; }
  void selectRowAtIndexPath(const IndexPath& path, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& path, bool animated);
  // What a tap on the row does (the tap recogniser calls it).
  void userTappedRow(const IndexPath& path);

  void scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated);

  // The section index: its titles as last loaded, its strip (null without
  // titles), and what a touch on the title at `index` does.
  const std::vector<std::string>& sectionIndexTitles() const { return indexTitles_; }
  const std::shared_ptr<View>& sectionIndexView() const { return indexView_; }
  void scrollToSectionAtIndexTitleIndex(size_t index);

  // Editing.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated);
  // The row showing its delete confirmation after a swipe (none: none).
  const std::optional<IndexPath>& swipedRow() const { return swiped_; }
  // What a swipe to the left over the row does (the swipe recogniser calls it).
  void userSwipedRow(const IndexPath& path);

 protected:
  void contentOffsetDidChange() override;
  // Section headers and footers take the new width, as the table header does.
  void frameDidChange() override;
  void didMoveToWindow() override;
  // Loads the data on the first layout.
  void layoutSubviews() override;

 private:
  friend class TableViewCell;
  struct Section {
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowHeights;
    std::shared_ptr<View> headerView;
    std::shared_ptr<View> footerView;
    bool viewsAsked = false;  // header and footer views are asked once the section shows
  };
  struct Update : detail::ListUpdate {
    TableViewRowAnimation animation = TableViewRowAnimation::automatic;
  };

  void loadModel();
  void placeHeadersAndFooters();
  // Asks the delegate for the header and footer views of the sections that
  // reach into the visible bounds and have not had theirs.
  void showSectionViews();
  void loadSectionIndex(TableViewDataSource& source);
  void placeSectionIndex();
  void tile();
  std::shared_ptr<TableViewCell> makeCell(const IndexPath& path);
  void retire(const std::shared_ptr<TableViewCell>& cell, std::optional<TableViewRowAnimation> animation);
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  bool validPath(const IndexPath& path) const;
  void record(std::optional<TableViewRowAnimation> animation, const std::function<void(Update&)>& change);
  void applyUpdate(const Update& update);
  void commitEditing(const TableViewCell& cell);
  void commitSwipe(const TableViewCell& cell);
  void endSwipe(bool animated);
  bool offersSwipeToDelete(const IndexPath& path);
  double sectionTop(size_t section) const;
  bool multipleSelectionNow() const;
  void setCellSelected(const IndexPath& path, bool selected, bool animated);

  TableViewStyle style_;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::vector<Section> sections_;
  std::vector<std::string> indexTitles_;
  std::shared_ptr<View> indexView_;
  bool loaded_ = false;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::map<std::string, CellFactory> factories_;
  std::vector<IndexPath> selected_;
  bool editing_ = false;
  int updateDepth_ = 0;
  Update pending_;
  std::optional<TableViewRowAnimation> lastRowAnimation_;
  uint64_t dataVersion_ = 0;
  std::shared_ptr<TapGestureRecognizer> tap_;
  std::shared_ptr<SwipeGestureRecognizer> swipe_;
  std::shared_ptr<GestureRecognizerDelegate> swipeDelegate_;
  std::optional<IndexPath> swiped_;
};

}  // namespace platform::ui
