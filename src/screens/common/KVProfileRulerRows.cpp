/*
 * Keeps the row models, the open ruler's index path and the table's displayed rows in step.
 * toggleRulerUnder changes all three together on a tap; scrollToShowRuler changes none of the rows
 * and works from the index path the toggle left.
 */
#include "screens/common/KVProfileRulerRows.h"

#include <algorithm>

using platform::ui::IndexPath;

void KVProfileRulerRows::toggleRulerUnder(KVProfileDetailCellModelFactory::Rows& rows,
                                          std::optional<IndexPath>& rulerIndexPath, size_t r,
                                          platform::ui::TableView& table) {
  if (r >= rows.size()) return;
  auto rulerRow = [&] {
    return KVProfileDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType("", "", rows[r]->itemType,
                                                                                KVProfileDetailAccessoryTypeRuler);
  };
  const auto fade = platform::ui::TableViewRowAnimation::fade;
  if (!rulerIndexPath) {
    rows.insert(rows.begin() + static_cast<long>(r + 1), rulerRow());
    rulerIndexPath = IndexPath{0, r + 1};
    table.insertRowsAtIndexPaths({*rulerIndexPath}, fade);
    return;
  }
  const size_t k = rulerIndexPath->row;
  if (k == r + 1) {
    rows.erase(rows.begin() + static_cast<long>(k));
    rulerIndexPath.reset();
    table.deleteRowsAtIndexPaths({IndexPath{0, k}}, fade);
    return;
  }
  if (k == r) return;
  // Below the ruler the tapped row moves up one place once the ruler goes.
  const size_t at = k < r ? r : r + 1;
  // Made before the erase, because rulerRow reads rows[r], and r points at another row, or past
  // the end, once a ruler above it is gone.
  auto made = rulerRow();
  // One batch: k counts the rows before the change, `at` the rows after it.
  table.beginUpdates();
  rows.erase(rows.begin() + static_cast<long>(k));
  rows.insert(rows.begin() + static_cast<long>(at), made);
  table.deleteRowsAtIndexPaths({IndexPath{0, k}}, fade);
  table.insertRowsAtIndexPaths({IndexPath{0, at}}, fade);
  table.endUpdates();
  rulerIndexPath = IndexPath{0, at};
}

void KVProfileRulerRows::scrollToShowRuler(const KVProfileDetailCellModelFactory::Rows& rows,
                                           const std::optional<IndexPath>& rulerIndexPath,
                                           platform::ui::TableView& table, double rowHeight, double headerHeight,
                                           double visibleBottom) {
  if (!rulerIndexPath || rows.empty()) return;
  const size_t k = rulerIndexPath->row;
  // Rows 0 to k + 1 are k + 2 rows: with k = 3, rows of 50, a header of 144 and no scrolling, 5 ×
  // 50 + 144 = 394.
  const double bottom = double(k + 2) * rowHeight + headerHeight - table.contentOffset().y;
  if (bottom <= visibleBottom) return;
  const size_t shown = std::min(k + 1, rows.size() - 1);
  table.scrollToRowAtIndexPath(IndexPath{0, shown}, platform::ui::TableViewScrollPosition::bottom, true);
}
