/*
 * Drops heights that no longer match the table's width or data version, then looks the row up, and
 * on a miss fills, lays out and measures the identifier's layout cell.
 */
#include "ui/lists/CellHeightCache.h"

#include <limits>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

CellHeightCache& CellHeightCache::of(platform::ui::TableView& table) { return table.attached<CellHeightCache>(); }

double CellHeightCache::heightForCellWithIdentifierCacheByIndexPathConfiguration(platform::ui::TableView& table,
                                                                                 const std::string& identifier,
                                                                                 const platform::ui::IndexPath& path,
                                                                                 const Configure& configure) {
  const double width = table.bounds().size.width;
  // width_ starts at -1, so the first call normally records the real width here; layout cells
  // survive the clearing.
  if (width != width_ || table.dataVersion() != dataVersion_) {
    heights_.clear();
    width_ = width;
    dataVersion_ = table.dataVersion();
  }
  auto key = std::make_pair(identifier, path);
  if (auto found = heights_.find(key); found != heights_.end()) return found->second;

  auto& cell = layoutCells_[identifier];
  if (!cell) cell = table.dequeueReusableCellWithIdentifierForIndexPath(identifier, path);
  if (!cell) {
    // The operator[] above inserted a null entry, which is removed again here.
    layoutCells_.erase(identifier);
    return table.rowHeight;
  }
  // Filling and sizing precede the layout pass, so the measured height reflects this row's
  // content.
  if (configure) configure(*cell);
  cell->setFrame({{0, 0}, {width, cell->frame().size.height}});
  cell->layoutIfNeeded();
  const double height = cell->sizeThatFits({width, std::numeric_limits<double>::infinity()}).height;
  ++measures_;
  heights_[key] = height;
  return height;
}

// Layout cells stay, so the next miss reuses them.
void CellHeightCache::invalidate() { heights_.clear(); }

}  // namespace ui
