#pragma once

#include <cstddef>
#include <optional>

#include "platform/ui/TableView.h"
#include "screens/common/KVProfileDetailCellModelFactory.h"

// The one ruler row of a profile form (the profile form, the family member
// editor), opened under the row it belongs to. Main thread.
class KVProfileRulerRows {
 public:
  // A tap on the ruler-backed row `r`: with no ruler open one opens under it;
  // tapping the row that owns the open ruler closes it; tapping another
  // ruler-backed row moves the ruler under that row; tapping the ruler row
  // itself changes nothing. The table's rows follow with the fade animation.
  static void toggleRulerUnder(KVProfileDetailCellModelFactory::Rows& rows,
                               std::optional<platform::ui::IndexPath>& rulerIndexPath, size_t r,
                               platform::ui::TableView& table);
  // When the open ruler's next row (the last row when the ruler is last)
  // would end below `visibleBottom` (rows of `rowHeight` under a header of
  // `headerHeight`, the table scrolled), the table scrolls, animated, to
  // show that row at the bottom.
  static void scrollToShowRuler(const KVProfileDetailCellModelFactory::Rows& rows,
                                const std::optional<platform::ui::IndexPath>& rulerIndexPath,
                                platform::ui::TableView& table, double rowHeight, double headerHeight,
                                double visibleBottom);
};
