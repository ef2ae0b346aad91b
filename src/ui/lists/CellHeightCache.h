#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/IndexPath.h"

namespace platform::ui {
class TableView;
class TableViewCell;
}  // namespace platform::ui

namespace ui {

// Row heights measured from cells, kept per table: the height of a row is
// measured once per reuse identifier and index path, from a layout cell of
// that identifier that `configure` fills and that is sized at the table's
// width; its sizeThatFits({width, unbounded}) answers the height. One layout
// cell per identifier, taken from the table's registration and never shown.
//
// The heights are kept until the table's data changes (a reloadData or an
// applied update, which move rows to other index paths), and all dropped
// when the table's width differs from the width they were measured at. A
// measure of an identifier the table has no registration for answers the
// table's rowHeight and keeps nothing. Main thread only.
class CellHeightCache {
 public:
  using Configure = std::function<void(platform::ui::TableViewCell& cell)>;

  // The cache of `table` (made on first use, kept with the table).
  static CellHeightCache& of(platform::ui::TableView& table);

  double heightForCellWithIdentifierCacheByIndexPathConfiguration(platform::ui::TableView& table,
                                                                  const std::string& identifier,
                                                                  const platform::ui::IndexPath& path,
                                                                  const Configure& configure);
  void invalidate();

  // How many measures were taken since the table was made (tests, benchmarks).
  uint64_t measureCount() const { return measures_; }

 private:
  std::map<std::pair<std::string, platform::ui::IndexPath>, double> heights_;
  std::map<std::string, std::shared_ptr<platform::ui::TableViewCell>> layoutCells_;
  double width_ = -1;
  uint64_t dataVersion_ = 0;
  uint64_t measures_ = 0;
};

}  // namespace ui
